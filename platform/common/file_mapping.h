#pragma once
// A whole file mapped for reading, guarded against the file changing under its reader. A drawing on a network share
// or one a CAD program is rewriting can shrink while it is read; a plain mapping then ends the process with SIGBUS
// at the first page past the new end. Here such a page reads as zeros instead, and Changed() tells the reader that
// what it read cannot be trusted.

#include <QtGlobal>

#include <cstddef>

namespace tvxl {

class TFileMapping
{
public:
    TFileMapping() = default;
    ~TFileMapping();
    TFileMapping(const TFileMapping &) = delete;
    TFileMapping &operator=(const TFileMapping &) = delete;

    // Maps the whole of the open file fd (which may be closed afterwards). False, mapping nothing, for an empty file
    // or one the system cannot map: the caller reads it instead.
    bool Map(int fd);
    void Unmap();

    const unsigned char *Data() const { return static_cast<const unsigned char *>(fData); }
    qint64 Size() const { return fSize; }
    // True when the file was cut short under the mapping, or its size or modification time is no longer what it was
    // when it was mapped.
    bool Changed() const;

private:
    void *fData = nullptr;
    qint64 fSize = 0;
    size_t fLength = 0; // fSize rounded up to whole pages
    int fSlot = -1;
    int fFd = -1;
    qint64 fModifiedNs = 0;
};

} // namespace tvxl

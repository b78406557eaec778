#pragma once
// Shared by the sources of this folder only: how a loaded document and its objects are held over qpdf. Nothing
// outside platform/pdf includes this file.

#include "platform/pdf/qpdf_compat.h"

#include "platform/pdf/pdf_object.h"

#include <QByteArray>

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <memory>
#include <stdexcept>
#include <string>

// The document and the bytes qpdf reads lazily from: the bytes must outlive the QPDF object, so both live and die
// together, and every object handed out keeps this alive.
struct PdfDocumentData
{
    QByteArray Bytes;
    QPDF Pdf;
};

struct PdfObject::Handle
{
    std::shared_ptr<PdfDocumentData> Owner;
    QPDFObjectHandle Object;
};

class PdfObjectAccess
{
public:
    static PdfObject Wrap(const std::shared_ptr<PdfDocumentData> &owner, const QPDFObjectHandle &object);
    static const QPDFObjectHandle *Unwrap(const PdfObject &object);
    static std::shared_ptr<PdfDocumentData> Owner(const PdfObject &object);
};

// Collects decoded stream data up to a limit. Past the limit it throws, which stops the decoder at once instead of
// inflating the rest of a compression bomb; the caller looks at Overflow() afterwards.
class BoundedBuffer : public Pipeline
{
public:
    explicit BoundedBuffer(size_t limit, std::string &out)
        : Pipeline("bounded buffer", nullptr), fLimit(limit), fOut(out)
    {
    }
    void write(unsigned char const *data, size_t len) override
    {
        const size_t room = fOut.size() < fLimit ? fLimit - fOut.size() : 0;
        if (len > room) {
            fOut.append(reinterpret_cast<const char *>(data), room);
            fOverflow = true;
            throw std::length_error("decoded stream exceeds the size limit");
        }
        fOut.append(reinterpret_cast<const char *>(data), len);
    }
    void finish() override {}
    bool Overflow() const { return fOverflow; }

private:
    size_t fLimit;
    std::string &fOut;
    bool fOverflow = false;
};

// Decodes one stream into out (appending) with the limit above; true when the whole stream came through.
bool PipeStreamBounded(const QPDFObjectHandle &stream, size_t limit, std::string &out);

#pragma once
// A read-only view of one object of a loaded PDF (dictionary, array, number, name, string, stream). It keeps its
// document alive, resolves indirect references on every access and never throws: asking a number for a key, an
// array for a missing item or a broken reference for anything gives the null object or the default.

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <string_view>

class PdfObject
{
public:
    PdfObject();
    ~PdfObject();
    PdfObject(const PdfObject &other);
    PdfObject &operator=(const PdfObject &other);
    PdfObject(PdfObject &&other) noexcept;
    PdfObject &operator=(PdfObject &&other) noexcept;

    bool IsNull() const;
    bool IsBool() const;
    bool IsNumber() const;
    bool IsInteger() const;
    bool IsName() const;
    bool IsString() const;
    bool IsArray() const;
    // Streams answer true as well: their dictionary is what Get() reads.
    bool IsDictionary() const;
    bool IsStream() const;

    bool Bool(bool def = false) const;
    double Number(double def = 0) const;
    long long Integer(long long def = 0) const;
    // A name without its leading '/'; empty for anything else.
    QByteArray Name() const;
    bool IsName(std::string_view name) const;
    // The bytes of a string object as stored (literal and hexadecimal forms decoded, no text decoding).
    QByteArray StringBytes() const;
    // A PDF text string: UTF-16BE with its byte-order mark, else PDFDocEncoding.
    QString Text() const;

    int Count() const;
    PdfObject At(int index) const;

    // Keys are given without the leading '/'.
    bool Has(std::string_view key) const;
    PdfObject Get(std::string_view key) const;
    QList<QByteArray> Keys() const;

    // The object number of an indirect object (as it was reached, before resolving); -1 for a direct object.
    int ObjectNumber() const;
    int Generation() const;
    bool SameObject(const PdfObject &other) const;

    // The decoded data of a stream, at most maxBytes of it; *complete tells whether all of it came through
    // (false when it was cut at maxBytes or a filter failed part way).
    QByteArray StreamData(qsizetype maxBytes, bool *complete = nullptr) const;

    struct Handle;

private:
    friend class PdfObjectAccess;
    explicit PdfObject(std::shared_ptr<const Handle> handle);
    std::shared_ptr<const Handle> fHandle;
};

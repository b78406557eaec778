/*
 * Implements the PdfObject view over qpdf object handles. Each PdfObject holds a shared Handle
 * that pairs the qpdf handle with the document data that owns it, and every child reached through
 * At or Get carries the same owner. All accessors run their qpdf call inside Guarded, which
 * returns a caller-given default for an empty object or any exception. PdfObjectAccess wraps qpdf
 * handles into PdfObjects and unwraps them back. PipeStreamBounded decodes a stream into a capped
 * buffer and backs StreamData.
 */
#include "platform/pdf/pdf_object.h"

#include "platform/pdf/pdf_qpdf.h"

#include <qpdf/QUtil.hh>

namespace {

// Every accessor runs its qpdf call through this: a damaged file can make qpdf throw on any resolve.
template <typename T, typename F>
T Guarded(const std::shared_ptr<const PdfObject::Handle> &h, T def, F f)
{
    // An empty handle (the default-constructed null object) gets the default without running f.
    if (!h)
        return def;
    // catch (...) swallows every exception, which is what keeps each accessor from throwing.
    try {
        return f(h->Object);
    } catch (...) {
        return def;
    }
}

// qpdf keys carry their leading slash, so "Type" becomes "/Type".
std::string KeyOf(std::string_view key)
{
    std::string k;
    k.reserve(key.size() + 1);
    k += '/';
    k.append(key.data(), key.size());
    return k;
}

} // namespace

PdfObject PdfObjectAccess::Wrap(const std::shared_ptr<PdfDocumentData> &owner, const QPDFObjectHandle &object)
{
    // An uninitialized qpdf handle becomes a PdfObject with no Handle, so its queries answer from
    // Guarded's defaults without touching qpdf.
    if (!object.isInitialized())
        return PdfObject();
    auto h = std::make_shared<PdfObject::Handle>();
    h->Owner = owner;
    h->Object = object;
    return PdfObject(std::move(h));
}

const QPDFObjectHandle *PdfObjectAccess::Unwrap(const PdfObject &object)
{
    // The pointer points into the object's shared Handle and stays valid only while some PdfObject
    // still holds that Handle.
    return object.fHandle ? &object.fHandle->Object : nullptr;
}

std::shared_ptr<PdfDocumentData> PdfObjectAccess::Owner(const PdfObject &object)
{
    return object.fHandle ? object.fHandle->Owner : nullptr;
}

bool PipeStreamBounded(const QPDFObjectHandle &stream, size_t limit, std::string &out)
{
    // The sink's cap is start + limit, so limit counts only the bytes this call appends: with 100
    // bytes already in out and a limit of 50, the cap is 150.
    const size_t start = out.size();
    BoundedBuffer sink(start + limit, out);
    bool ok = false;
    try {
        QPDFObjectHandle s = stream;
        // The stream is decoded up to the specialized filter level with no re-encoding, and qpdf
        // warnings are suppressed.
        ok = s.pipeStreamData(&sink, 0, qpdf_dl_specialized, true, false);
    } catch (...) {
        ok = false;
    }
    // Success needs both a complete pipe and no overflow; whatever was written before a failure
    // stays in out.
    return ok && !sink.Overflow();
}

PdfObject::PdfObject() = default;
PdfObject::~PdfObject() = default;
PdfObject::PdfObject(const PdfObject &other) = default;
PdfObject &PdfObject::operator=(const PdfObject &other) = default;
PdfObject::PdfObject(PdfObject &&other) noexcept = default;
PdfObject &PdfObject::operator=(PdfObject &&other) noexcept = default;
PdfObject::PdfObject(std::shared_ptr<const Handle> handle) : fHandle(std::move(handle)) {}

bool PdfObject::IsNull() const
{
    return Guarded(fHandle, true, [](QPDFObjectHandle o) { return o.isNull(); });
}
bool PdfObject::IsBool() const
{
    return Guarded(fHandle, false, [](QPDFObjectHandle o) { return o.isBool(); });
}
bool PdfObject::IsNumber() const
{
    return Guarded(fHandle, false, [](QPDFObjectHandle o) { return o.isNumber(); });
}
bool PdfObject::IsInteger() const
{
    return Guarded(fHandle, false, [](QPDFObjectHandle o) { return o.isInteger(); });
}
bool PdfObject::IsName() const
{
    return Guarded(fHandle, false, [](QPDFObjectHandle o) { return o.isName(); });
}
bool PdfObject::IsString() const
{
    return Guarded(fHandle, false, [](QPDFObjectHandle o) { return o.isString(); });
}
bool PdfObject::IsArray() const
{
    return Guarded(fHandle, false, [](QPDFObjectHandle o) { return o.isArray(); });
}
bool PdfObject::IsDictionary() const
{
    return Guarded(fHandle, false, [](QPDFObjectHandle o) { return o.isDictionary() || o.isStream(); });
}
bool PdfObject::IsStream() const
{
    return Guarded(fHandle, false, [](QPDFObjectHandle o) { return o.isStream(); });
}

bool PdfObject::Bool(bool def) const
{
    return Guarded(fHandle, def, [def](QPDFObjectHandle o) { return o.isBool() ? o.getBoolValue() : def; });
}

double PdfObject::Number(double def) const
{
    return Guarded(fHandle, def, [def](QPDFObjectHandle o) { return o.isNumber() ? o.getNumericValue() : def; });
}

long long PdfObject::Integer(long long def) const
{
    return Guarded(fHandle, def, [def](QPDFObjectHandle o) -> long long {
        if (o.isInteger())
            return o.getIntValue();
        if (o.isReal()) {
            const double v = o.getNumericValue();
            // The bounds sit just inside the long long range (about 9.22e18), so the cast cannot
            // overflow: 2.7 gives 2 and 1e19 gives def.
            if (v >= -9.2e18 && v <= 9.2e18)
                return static_cast<long long>(v);
        }
        return def;
    });
}

QByteArray PdfObject::Name() const
{
    return Guarded(fHandle, QByteArray(), [](QPDFObjectHandle o) {
        if (!o.isName())
            return QByteArray();
        const std::string n = o.getName();
        // getName includes the slash, which is dropped here: "/Type" gives "Type".
        return n.empty() ? QByteArray() : QByteArray(n.data() + 1, static_cast<qsizetype>(n.size() - 1));
    });
}

bool PdfObject::IsName(std::string_view name) const
{
    return Guarded(fHandle, false, [name](QPDFObjectHandle o) {
        if (!o.isName())
            return false;
        const std::string &n = o.getName();
        // The length check plus the comparison after the slash means IsName("Type") matches
        // "/Type" but not "/Types".
        return n.size() == name.size() + 1 && std::string_view(n).substr(1) == name;
    });
}

QByteArray PdfObject::StringBytes() const
{
    return Guarded(fHandle, QByteArray(), [](QPDFObjectHandle o) {
        if (!o.isString())
            return QByteArray();
        const std::string s = o.getStringValue();
        return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
    });
}

QString PdfObject::Text() const
{
    return Guarded(fHandle, QString(), [](QPDFObjectHandle o) {
        if (!o.isString())
            return QString();
        // getUTF8Value decodes the PDF text string to UTF-8, which fromStdString then reads.
        return QString::fromStdString(o.getUTF8Value());
    });
}

int PdfObject::Count() const
{
    return Guarded(fHandle, 0, [](QPDFObjectHandle o) { return o.isArray() ? o.getArrayNItems() : 0; });
}

PdfObject PdfObject::At(int index) const
{
    // this is captured so that the child shares fHandle->Owner and keeps the same document alive.
    return Guarded(fHandle, PdfObject(), [this, index](QPDFObjectHandle o) {
        if (!o.isArray() || index < 0 || index >= o.getArrayNItems())
            return PdfObject();
        return PdfObjectAccess::Wrap(fHandle->Owner, o.getArrayItem(index));
    });
}

bool PdfObject::Has(std::string_view key) const
{
    return Guarded(fHandle, false, [key](QPDFObjectHandle o) {
        // A stream is asked through its dictionary, matching IsDictionary's answer for streams.
        QPDFObjectHandle d = o.isStream() ? o.getDict() : o;
        return d.isDictionary() && d.hasKey(KeyOf(key));
    });
}

PdfObject PdfObject::Get(std::string_view key) const
{
    return Guarded(fHandle, PdfObject(), [this, key](QPDFObjectHandle o) {
        QPDFObjectHandle d = o.isStream() ? o.getDict() : o;
        if (!d.isDictionary())
            return PdfObject();
        QPDFObjectHandle v = d.getKey(KeyOf(key));
        // A key whose value is null and a missing key both give the null object here, although Has
        // answers true for the first.
        if (v.isNull())
            return PdfObject();
        return PdfObjectAccess::Wrap(fHandle->Owner, v);
    });
}

QList<QByteArray> PdfObject::Keys() const
{
    return Guarded(fHandle, QList<QByteArray>(), [](QPDFObjectHandle o) {
        QList<QByteArray> keys;
        QPDFObjectHandle d = o.isStream() ? o.getDict() : o;
        if (!d.isDictionary())
            return keys;
        for (const std::string &k : d.getKeys())
            keys.append(QByteArray(k.data() + 1, static_cast<qsizetype>(k.size() - 1)));
        return keys;
    });
}

int PdfObject::ObjectNumber() const
{
    return Guarded(fHandle, -1, [](QPDFObjectHandle o) { return o.isIndirect() ? o.getObjectID() : -1; });
}

int PdfObject::Generation() const
{
    return Guarded(fHandle, -1, [](QPDFObjectHandle o) { return o.isIndirect() ? o.getGeneration() : -1; });
}

bool PdfObject::SameObject(const PdfObject &other) const
{
    if (!fHandle || !other.fHandle)
        return false;
    // Objects of different documents never match, even with equal object numbers.
    if (fHandle->Owner != other.fHandle->Owner)
        return false;
    try {
        QPDFObjectHandle a = fHandle->Object;
        QPDFObjectHandle b = other.fHandle->Object;
        // Indirect objects compare by object and generation number, so two separately reached
        // references to one object match; direct objects fall back to qpdf's identity test.
        if (a.isIndirect() && b.isIndirect())
            return a.getObjGen() == b.getObjGen();
        return a.isSameObjectAs(b);
    } catch (...) {
        return false;
    }
}

QByteArray PdfObject::StreamData(qsizetype maxBytes, bool *complete) const
{
    if (complete)
        *complete = false;
    // A maxBytes of zero or less, like a non-stream below, gives an empty result with *complete
    // false.
    if (!fHandle || maxBytes <= 0)
        return QByteArray();
    std::string out;
    bool ok = false;
    try {
        if (!QPDFObjectHandle(fHandle->Object).isStream())
            return QByteArray();
        ok = PipeStreamBounded(fHandle->Object, static_cast<size_t>(maxBytes), out);
    } catch (...) {
        ok = false;
    }
    if (complete)
        *complete = ok;
    // Partial data is returned even when ok is false, so callers must check *complete.
    return QByteArray(out.data(), static_cast<qsizetype>(out.size()));
}

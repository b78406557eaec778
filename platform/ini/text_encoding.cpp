/*
 * Converts between file bytes and text for the encodings of TTextEncoding. DecodeText looks for a
 * byte-order mark first, then tries strict UTF-8, and otherwise falls back to a table-driven
 * Windows-1252 decode that gives every byte one character, so decoding cannot fail. EncodeText
 * writes the matching mark and uses the same table in reverse, turning characters it cannot hold
 * into "?". Passing the detected encoding back to EncodeText writes a file in the form it was
 * read.
 */
#include "platform/ini/text_encoding.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace {

// Windows-1252 differs from Latin-1 only in 0x80..0x9F; the five unassigned codes map to the C1 controls, as
// Windows itself does, so every byte decodes and encodes back to itself.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D,
    0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A,
    0x0153, 0x009D, 0x017E, 0x0178,
};

QString decode1252(const char *data, qsizetype size)
{
    QString out(size, Qt::Uninitialized);
    QChar *p = out.data();
    for (qsizetype i = 0; i < size; ++i) {
        const auto b = static_cast<unsigned char>(data[i]);
        // Bytes outside 0x80..0x9F are the same code point in Latin-1 and Unicode, so only that
        // band goes through the table.
        p[i] = (b >= 0x80 && b <= 0x9F) ? QChar(kCp1252High[b - 0x80]) : QChar(b);
    }
    return out;
}

QByteArray encode1252(const QString &text, bool *lossless)
{
    QByteArray out;
    out.reserve(text.size());
    bool exact = true;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // ASCII and 0xA0..0xFF map to themselves; anything else is searched for in the table, and
        // a character found at index 3 is written as byte 0x83.
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out.append(static_cast<char>(u));
            continue;
        }
        int found = -1;
        for (int i = 0; i < 32; ++i)
            if (kCp1252High[i] == u)
                found = i;
        if (found >= 0) {
            out.append(static_cast<char>(0x80 + found));
        } else {
            // The output stays one byte per UTF-16 unit, so a character outside the Basic
            // Multilingual Plane, being a surrogate pair, becomes two "?" and clears the lossless
            // flag.
            out.append('?');
            exact = false;
        }
    }
    if (lossless)
        *lossless = exact;
    return out;
}

bool startsWith(const QByteArray &bytes, std::initializer_list<unsigned char> prefix)
{
    // A prefix longer than the data never matches, so a one-byte file cannot be taken for a marked
    // one.
    if (bytes.size() < static_cast<qsizetype>(prefix.size()))
        return false;
    qsizetype i = 0;
    for (unsigned char b : prefix)
        if (static_cast<unsigned char>(bytes[i++]) != b)
            return false;
    return true;
}

QString decodeUtf16(const QByteArray &bytes, QStringConverter::Encoding e)
{
    QStringDecoder d(e, QStringConverter::Flag::Stateless);
    // The caller has already matched the two-byte mark, so it is dropped before decoding.
    return d.decode(bytes.mid(2));
}

} // namespace

QString DecodeText(const QByteArray &bytes, TTextEncoding *detected)
{
    // Empty input has no mark and decodes as empty UTF-8, so it reports Utf8.
    TTextEncoding enc = TTextEncoding::Utf8;
    QString text;
    if (startsWith(bytes, {0xEF, 0xBB, 0xBF})) {
        enc = TTextEncoding::Utf8Bom;
        const QByteArray body = bytes.mid(3);
        QStringDecoder d(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        text = d.decode(body);
        if (d.hasError()) {
            // A mark followed by bytes that are not UTF-8 is a damaged file; keep every byte readable.
            enc = TTextEncoding::Windows1252;
            text = decode1252(body.constData(), body.size());
        }
    } else if (startsWith(bytes, {0xFF, 0xFE})) {
        enc = TTextEncoding::Utf16LE;
        text = decodeUtf16(bytes, QStringConverter::Utf16LE);
    } else if (startsWith(bytes, {0xFE, 0xFF})) {
        enc = TTextEncoding::Utf16BE;
        text = decodeUtf16(bytes, QStringConverter::Utf16BE);
    } else {
        // Without a mark, the whole input must decode as UTF-8 without error. A single invalid
        // byte, such as a lone 0xE9, switches the whole file to Windows-1252.
        QStringDecoder d(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        text = d.decode(bytes);
        if (d.hasError()) {
            enc = TTextEncoding::Windows1252;
            text = decode1252(bytes.constData(), bytes.size());
        }
    }
    if (detected)
        *detected = enc;
    return text;
}

QByteArray EncodeText(const QString &text, TTextEncoding encoding, bool *lossless)
{
    // Set before the switch so every encoding except Windows-1252 reports lossless; encode1252
    // overwrites the flag with its own result.
    if (lossless)
        *lossless = true;
    switch (encoding) {
    case TTextEncoding::Windows1252:
        return encode1252(text, lossless);
    case TTextEncoding::Utf16LE:
    case TTextEncoding::Utf16BE: {
        const bool le = encoding == TTextEncoding::Utf16LE;
        QStringEncoder e(le ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                         QStringConverter::Flag::Stateless);
        // The mark is written before the encoded text, matching the two bytes DecodeText strips.
        QByteArray out = le ? QByteArray("\xFF\xFE", 2) : QByteArray("\xFE\xFF", 2);
        out += QByteArray(e.encode(text));
        return out;
    }
    case TTextEncoding::Utf8Bom:
        return QByteArray("\xEF\xBB\xBF", 3) + text.toUtf8();
    case TTextEncoding::Utf8:
        break;
    }
    // Utf8, and any value outside the enumeration, falls through to plain UTF-8 with no mark.
    return text.toUtf8();
}

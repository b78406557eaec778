/*
 * Turns DXF string values into QString text and reduces escape and formatting codes. Setup chooses
 * a codec once from the $DWGCODEPAGE name and the UTF-8 flag, and Decode then uses that codec for
 * every raw value. Decode runs ExpandEscapes only when a backslash or percent sign appears in the
 * decoded text. StripMTextCodes takes a QString, so it works on text that has already been
 * decoded.
 */
#include "platform/cad/dxf_text.h"

namespace cad {

void TDxfTextDecoder::Setup(std::string_view codePage, bool utf8)
{
    fUtf8 = utf8;
    std::string cp(codePage);
    // Upper-casing lets "ansi_932" and "utf-8" match in the same way as their capitalised forms.
    for (char &c : cp)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    // Any name not recognised below, the empty name included, keeps this codec.
    fCodec = "windows-1252";
    // rfind with position 0 is a prefix test. For example, "ANSI_1250" leaves n as "1250", which
    // is not one of the four mapped numbers, so the codec becomes "windows-1250".
    if (cp.rfind("ANSI_", 0) == 0) {
        const std::string n = cp.substr(5);
        if (n == "932")
            fCodec = "Shift_JIS";
        else if (n == "936")
            fCodec = "GBK";
        else if (n == "949")
            fCodec = "windows-949";
        else if (n == "950")
            fCodec = "Big5";
        else if (!n.empty() && n.find_first_not_of("0123456789") == std::string::npos)
            fCodec = QByteArray("windows-") + QByteArray::fromStdString(n);
    } else if (cp == "UTF8" || cp == "UTF-8") {
        // A UTF-8 page name can only turn UTF-8 on; it never clears a true utf8 argument.
        fUtf8 = true;
    }
    // A built name that Qt cannot decode, such as windows- followed by digits Qt does not know,
    // falls back to the default.
    if (!QStringDecoder(fCodec.constData()).isValid())
        fCodec = "windows-1252";
}

QString TDxfTextDecoder::Decode(std::string_view raw) const
{
    // Values with no byte at or above 0x80 take the Latin-1 path, so no decoder is built for them.
    bool ascii = true;
    for (char c : raw)
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    QString s;
    if (ascii)
        s = QString::fromLatin1(raw.data(), qsizetype(raw.size()));
    else if (fUtf8)
        s = QString::fromUtf8(raw.data(), qsizetype(raw.size()));
    else {
        // A fresh decoder is built for each call, so no partial multi-byte state carries from one
        // value into the next.
        QStringDecoder dec(fCodec.constData());
        s = dec.decode(QByteArrayView(raw.data(), qsizetype(raw.size())));
    }
    // The check avoids the copy that ExpandEscapes makes when neither marker is present.
    if (s.contains(QLatin1Char('\\')) || s.contains(QLatin1Char('%')))
        s = ExpandEscapes(s);
    return s;
}

QString ExpandEscapes(const QString &t)
{
    QString out;
    out.reserve(t.size());
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        // The escape needs seven characters starting at i: a backslash, U, +, and four hex digits.
        // For "\U+00B0", code is 0xB0, and i += 6 plus the loop's ++i continues just past the last
        // digit.
        if (c == QLatin1Char('\\') && i + 6 < t.size() + 0 && (t[i + 1] == QLatin1Char('U') || t[i + 1] == QLatin1Char('u')) &&
            t[i + 2] == QLatin1Char('+')) {
            bool ok = false;
            // If the four characters are not hex, ok stays false and the backslash falls through
            // to be copied as it is.
            const uint code = t.mid(i + 3, 4).toUInt(&ok, 16);
            if (ok) {
                out += QChar(char16_t(code));
                i += 6;
                continue;
            }
        }
        if (c == QLatin1Char('%') && i + 2 < t.size() && t[i + 1] == QLatin1Char('%')) {
            // The marker is lowercased, so %%C, %%D and %%P work like their lowercase forms.
            const QChar k = t[i + 2].toLower();
            if (k == QLatin1Char('c') || k == QLatin1Char('d') || k == QLatin1Char('p') || k == QLatin1Char('%')) {
                out += k == QLatin1Char('c') ? QChar(0x2300) : k == QLatin1Char('d') ? QChar(0xB0)
                       : k == QLatin1Char('p') ? QChar(0xB1) : QLatin1Char('%');
                i += 2;
                continue;
            }
            // These switches toggle a style that has no plain-text form, so they are dropped
            // without output.
            if (k == QLatin1Char('o') || k == QLatin1Char('u')) { // overline and underline switches
                i += 2;
                continue;
            }
        }
        out += c;
    }
    return out;
}

QString StripMTextCodes(const QString &t)
{
    QString out;
    out.reserve(t.size());
    const qsizetype n = t.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = t[i];
        // Unescaped braces only group formatting and are dropped; \{ and \} reach the switch below
        // instead.
        if (c == QLatin1Char('{') || c == QLatin1Char('}'))
            continue;
        // A backslash as the last character has nothing to escape and is kept.
        if (c != QLatin1Char('\\') || i + 1 >= n) {
            out += c;
            continue;
        }
        const QChar k = t[++i];
        switch (k.unicode()) {
        case 'P': out += QLatin1Char('\n'); break;
        case 'N': out += QLatin1Char('\n'); break; // new column
        case '~': out += QChar(0xA0); break;
        case '\\': case '{': case '}': out += k; break;
        case 'L': case 'l': case 'O': case 'o': case 'K': case 'k': break;
        case 'S': {
            // Stacked text up to ';': numerator and denominator separated by ^, / or #.
            const qsizetype end = t.indexOf(QLatin1Char(';'), i + 1);
            // For "\S1^2;" the stack is "1^2", which becomes "1/2", and i moves to the ';'.
            QString stack = t.mid(i + 1, (end < 0 ? n : end) - i - 1);
            for (QChar &s : stack)
                if (s == QLatin1Char('^') || s == QLatin1Char('#'))
                    s = QLatin1Char('/');
            out += stack.trimmed();
            // Without a ';', the rest of the text is taken as the stack and the loop ends.
            i = end < 0 ? n : end;
            break;
        }
        // Each of these switches carries a parameter up to ';', and the switch and its parameter
        // are dropped together.
        case 'A': case 'C': case 'c': case 'F': case 'f': case 'H': case 'h': case 'Q': case 'q': case 'T':
        case 't': case 'W': case 'w': case 'p': {
            const qsizetype end = t.indexOf(QLatin1Char(';'), i + 1);
            i = end < 0 ? n : end;
            break;
        }
        // Unknown codes are kept with their backslash, so no text is lost.
        default: out += QLatin1Char('\\'), out += k; break;
        }
    }
    return out;
}

} // namespace cad

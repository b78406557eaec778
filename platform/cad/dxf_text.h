#pragma once
// Texts of DXF files: the bytes as the file's code page has them (UTF-8 from release 2007 on), the \U+XXXX and
// %%c/%%d/%%p escapes, and the formatting codes of multi-line text reduced to the characters and line breaks.

#include <QString>
#include <QStringDecoder>

#include <memory>
#include <string_view>

namespace cad {

class TDxfTextDecoder
{
public:
    // codePage as $DWGCODEPAGE names it ("ANSI_1252", "ANSI_932" ...); utf8 for files from release 2007 on.
    void Setup(std::string_view codePage, bool utf8);
    QString Decode(std::string_view raw) const;

private:
    bool fUtf8 = false;
    QByteArray fCodec = "windows-1252";
};

// \U+XXXX escapes to their characters; %%c, %%d, %%p to the diameter, degree and plus-minus signs; %%% to %.
QString ExpandEscapes(const QString &text);
// Multi-line text formatting codes removed: \P becomes a line break, \~ a no-break space, stacked fractions a/b,
// font, colour, height and other switches and the grouping braces dropped, \\ \{ \} their characters.
QString StripMTextCodes(const QString &text);

} // namespace cad

#pragma once
// Field texts: every stored and exchanged line is fields separated by one character, with no quoting and no
// escaping. Readers consume the text from the left; the text variable keeps what is not read yet. Also the small
// conversions around them: drawing keys, significant-digit numbers, paged file names, file kinds and font texts.

#include "core/screen_const.h"
#include "core/vocabulary.h"
#include "platform/common/exception.h"

#include <QFont>
#include <QString>

// A failed precondition of the caller.
TVXL_DECLARE_EXCEPTION(EAssertionFailed);

// The field before the first delimiter; Text keeps what follows it (empty when there is no delimiter).
QString SplitFirst(QString &Text, QChar Delimiter);
QString SplitComma(QString &Text);
QString SplitEquals(QString &Text);
QString SplitTab(QString &Text);
QString SplitBar(QString &Text);
QString SplitDot(QString &Text);
// The part before the last delimiter; Text keeps what follows it (empty when there is no delimiter, the field
// then being the whole text).
QString SplitLast(QString &Text, QChar Delimiter);
QString SplitLastComma(QString &Text);

// The next comma field as an integer, a number ("." separator) or a flag ("1"); Def when it is not one.
int ReadCommaInt(QString &Rest, int Def);
double ReadCommaFloat(QString &Rest, double Def);
bool ReadCommaBool(QString &Rest);
// Drops the first comma field of Rest unread (as SplitComma does, without making a text of it).
void SkipComma(QString &Rest);

// The same readers over a view of a text: Rest moves on past the field read, and nothing is copied. For a reader
// that takes a whole line apart (a cell line has over forty fields), where cutting each field off the front of a
// text would move the rest of the line every time.
QStringView SplitFirst(QStringView &Text, QChar Delimiter);
QStringView SplitComma(QStringView &Text);
QStringView SplitEquals(QStringView &Text);
int ReadCommaInt(QStringView &Rest, int Def);
double ReadCommaFloat(QStringView &Rest, double Def);
bool ReadCommaBool(QStringView &Rest);
void SkipComma(QStringView &Rest);

// Reads a key line "name,a,b=rest". Commas are taken from the right, so the name may hold commas. First is 0 and
// Second -1 when missing or not integers; without "=" the whole line is the key and Rest is empty.
void ParseKeyString(const QString &Line, QString &Name, QString &Rest, int &First, int &Second);

// Text without one trailing CR LF pair.
QString StripTrailingCRLF(const QString &Text);

// Value with Digits significant digits, "." as the separator. Digits below 1 raises EAssertionFailed.
QString FormatSignificant(double Value, int Digits);

// "folder\name - Page 3.ext": the page inserted before the extension.
QString PagedFileName(const QString &FileName, int Page);
// A drawing's name as lists and captions show it: the file and ", Page " with the page, or the file alone for a
// DXF or DWG drawing, whose file has no pages (its layouts are chosen in the window, not by a page number).
QString DrawingPageName(const QString &FileName, int Page);

// The parts of a file name that may come from a Windows project (either separator splits it): the folder up to and
// including the last separator (empty when there is none), and the name after it.
QString ExtractFilePath(const QString &FileName);
QString ExtractFileName(const QString &FileName);

// File kind from the lower-cased extension: CAD and plot files, DWF, PDF, and raster for everything else.
TqzFileType GetFileType(const QString &FileName);

// The largest zoom factor of a page preview of the given pixel area: sqrt(8323072 / area) to two decimals, at
// most 3.
double MaxPageZoom(qint32 Area);

// GDI+ font style of the style bits (bit 0 bold, 1 italic, 2 underline, 3 strike-out): strike-out or underline
// alone, else bold and italic as they are.
int FontStyleToGdiPlus(int Styles);

// The fields of a font text that QFont has no room for.
struct TFontExtras
{
    int Charset = 1; // 0 to 255
    TColor Color = 255;
    int Orientation = 0; // tenths of a degree
    int Pitch = 0;       // 0 default, 1 variable, 2 fixed
};

// Font text: charset, colour, height, name, orientation, pitch, size, bold, italic, underline, strike-out.
// Font names are expected without commas (the text has no quoting).
QString FontToString(const QFont &Font, const TFontExtras &Extras = TFontExtras());
// Applies a font text: every field missing or unreadable takes its default (charset 1, colour 255, size 12, style
// off); each style is set exactly as its field says ("1" on, anything else off).
void StringToFont(QFont &Font, const QString &Text, TFontExtras *Extras = nullptr);

// Display name of a viewer type; type 5 is "Vector PDF" or "PDF" after the vector flag.
QString ViewerTypeName(int ViewerType, bool IsVector);

#pragma once
// Numbers in every stored or exchanged text: "." as the decimal separator whatever the locale, integral values
// written bare, and readers that never throw.

#include <QString>
#include <optional>

// Shortest text of at most 15 significant digits that reads back as the same double where possible; "." as the
// decimal separator; integral values without a fraction ("12", not "12.0"). Fixed notation from 1E-5 up to 15
// digits before the point (16711680, 0.00001), an exponent beyond as "E", "E-7" style (1E15, 1.5E-7); so a text
// that was written reads back and writes again to itself.
// NaN and infinities are written "0" (no stored text may hold them).
QString FloatToStr(double value);
// Fixed notation with exactly `decimals` digits after the point, halves to even on the decimal digit.
QString FloatToStrF(double value, int decimals);
QString IntToStr(long long value);

// Whole-text parses: leading and trailing blanks allowed, nothing else. Integers accept an optional sign and
// decimal digits, or "$"/"0x" followed by hexadecimal digits; out-of-range values fail. Floats accept the "."
// separator, an optional exponent, and no NaN or infinity.
std::optional<long long> TryStrToInt64(QStringView text);
std::optional<int> TryStrToInt(QStringView text);
std::optional<double> TryStrToFloat(QStringView text);

int StrToIntDef(QStringView text, int def);
long long StrToInt64Def(QStringView text, long long def);
double StrToFloatDef(QStringView text, double def);

// Rounds to the nearest integer, halves to the even neighbour; values beyond the int range saturate.
int RoundHalfEven(double value);
// Rounds to `decimals` places (0 to 15), halves to the even neighbour on the last place kept: the one rule for
// results kept as numbers (zoom factors, resolutions, coordinates). Values too large to have such places, and
// NaN and infinities, come back unchanged.
double RoundToDecimals(double value, int decimals);
// Drops the fraction (toward zero); values beyond the int range saturate, NaN gives 0.
int TruncToInt(double value);

// Device coordinates (screen, print and image pixels) are computed in double and handed to the painter once,
// through this: rounded halves to even and kept within +-kDeviceCoordLimit, so that adding an offset, doubling a
// width or taking a rectangle's size of such values can never overflow an int. NaN gives 0.
inline constexpr int kDeviceCoordLimit = 1 << 26;
int ToDeviceCoord(double value);

#pragma once
// Numbers shown to the estimator in fixed notation: the user's decimal separator, never a group separator, so a
// factor of 1200 reads "1200.0000" (or "1200,0000"), never "1,200.0000".

#include <QLocale>
#include <QString>

inline QString LocalFixedText(double Value, int Decimals, char Format = 'f')
{
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale.toString(Value, Format, Decimals);
}

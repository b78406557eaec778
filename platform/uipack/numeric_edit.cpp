/*
 * A numeric line edit built from three parts. A validator refuses characters that cannot belong to
 * a typed number. ParseTypedNumber turns text into a finite value or nothing. The edit remembers
 * the exact value last set together with the text it produced, so FloatValue returns the unrounded
 * value while that text still stands. On validation, the text must be a number before the owner's
 * OnValidate is asked.
 */
#include "platform/uipack/numeric_edit.h"

#include "platform/common/numbers.h"

#include <QLocale>
#include <QValidator>

#include <cmath>

namespace {

QChar localeSeparator()
{
    const QString s = QLocale().decimalPoint();
    // Falls back to "." if the locale gives an empty separator.
    return s.isEmpty() ? QLatin1Char('.') : s.at(0);
}

// Typing may pass through states that are no number yet ("-", "1."), so those are intermediate, not invalid.
class NumberValidator : public QValidator
{
public:
    NumberValidator(bool signedValues, QObject *parent) : QValidator(parent), fSigned(signedValues) {}

    State validate(QString &input, int &) const override
    {
        const QChar sep = localeSeparator();
        bool separator = false;
        for (int i = 0; i < input.size(); ++i) {
            const QChar c = input.at(i);
            // Only ASCII digits are accepted, since isDigit also accepts digits from other
            // scripts.
            if (c.isDigit() && c.unicode() < 128)
                continue;
            if (c == QLatin1Char('-') && i == 0 && fSigned)
                continue;
            // Either "." or the locale's separator may appear, but only one separator in all.
            if ((c == QLatin1Char('.') || c == sep) && !separator) {
                separator = true;
                continue;
            }
            return Invalid;
        }
        // A text made only of allowed characters that is not yet a number, such as "-" or an empty
        // text, is Intermediate so typing can continue.
        return ParseTypedNumber(input) ? Acceptable : Intermediate;
    }

private:
    bool fSigned;
};

} // namespace

std::optional<double> ParseTypedNumber(const QString &text)
{
    QString t = text.trimmed();
    const QChar sep = localeSeparator();
    // The locale's separator becomes "." before parsing. For example, "1,5" under a comma locale
    // is parsed as "1.5".
    if (sep != QLatin1Char('.'))
        t.replace(sep, QLatin1Char('.'));
    // Text set from code passes no validator, so exponents and a leading plus are refused here as
    // well.
    if (t.isEmpty() || t.contains(QLatin1Char('e'), Qt::CaseInsensitive) || t.startsWith(QLatin1Char('+')))
        return std::nullopt;
    bool digit = false;
    for (QChar c : t)
        digit = digit || c.isDigit();
    // A lone sign or separator has no digit and so has no value.
    if (!digit)
        return std::nullopt;
    const std::optional<double> v = TryStrToFloat(t);
    // Infinities and NaN count as no number.
    if (!v || !std::isfinite(*v))
        return std::nullopt;
    return v;
}

TAdvNumericEdit::TAdvNumericEdit(QWidget *parent)
    : TAdvEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    updateValidator();
    // The handler fires for typed changes and for setText alike, including SetFloatValue.
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (OnChange)
            OnChange();
    });
}

void TAdvNumericEdit::SetPrecision(int decimals)
{
    // Decimals are kept between 0 and 15.
    fPrecision = std::clamp(decimals, 0, 15);
}

void TAdvNumericEdit::SetSigned(bool on)
{
    fSigned = on;
    updateValidator();
}

void TAdvNumericEdit::updateValidator()
{
    const QValidator *old = validator();
    setValidator(new NumberValidator(fSigned, this));
    // The old validator is deleted only after the new one is installed, so the edit never points
    // at a deleted validator, and replaced ones do not pile up as children.
    delete old;
}

double TAdvNumericEdit::FloatValue() const
{
    // isNull tells apart "no value set yet" and an empty set text. For example,
    // SetFloatValue(1/3.0) at precision 2 shows "0.33", and FloatValue returns 0.333... until the
    // text is edited.
    if (!fExactText.isNull() && text() == fExactText)
        return fExact;
    return ParseTypedNumber(text()).value_or(0.0);
}

void TAdvNumericEdit::SetFloatValue(double value)
{
    // Non-finite values, and negative values when Signed is off, are shown as 0.
    if (!std::isfinite(value))
        value = 0;
    if (!fSigned && value < 0)
        value = 0;
    fExact = value;
    fExactText = FloatToStrF(value, fPrecision);
    setText(fExactText);
}

void TAdvNumericEdit::ValidateValue(const QString &Value, bool &IsValid)
{
    // The owner's OnValidate is asked only about text that is a number.
    IsValid = ParseTypedNumber(Value).has_value();
    if (IsValid)
        TAdvEdit::ValidateValue(Value, IsValid);
}

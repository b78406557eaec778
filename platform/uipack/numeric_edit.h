#pragma once
// The UI pack's floating-point edit: takes digits, one decimal separator (the locale's or ".") and, when Signed, a
// leading minus; shows a value with Precision decimals. The value of a text that is no number (empty, a lone
// separator or sign) is 0, and IsNumber tells the two apart.

#include <functional>
#include <optional>

#include "platform/uipack/edits.h"

// A number as a user types it: "." or the locale's separator, optional sign; no exponent, no group separators.
// Nothing (no value) for text that is no finite number.
std::optional<double> ParseTypedNumber(const QString &text);

class TAdvNumericEdit : public TAdvEdit
{
    Q_OBJECT

public:
    explicit TAdvNumericEdit(QWidget *parent = nullptr);

    int Precision() const { return fPrecision; }
    void SetPrecision(int decimals);
    bool Signed() const { return fSigned; }
    void SetSigned(bool on);

    // The value set last while the text still shows it (a third stays a third behind "0.33"); otherwise the text's.
    double FloatValue() const;
    // Shows the value with Precision decimals ("." as the separator).
    void SetFloatValue(double value);
    bool IsNumber() const { return ParseTypedNumber(text()).has_value(); }

    // After every change of the text, typed or set.
    std::function<void()> OnChange;

protected:
    void ValidateValue(const QString &Value, bool &IsValid) override;

private:
    void updateValidator();

    int fPrecision = 2;
    bool fSigned = false;
    double fExact = 0;
    QString fExactText;
};

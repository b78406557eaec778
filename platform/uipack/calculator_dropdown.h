#pragma once
// The UI pack's calculator drop-down: a number edit whose button opens a small calculator below it. The calculator
// starts from the edit's value; "=" (or Enter) puts the result into the edit and closes it, Escape closes it and
// keeps the edit as it was. The arithmetic lives in TCalculatorEngine, which needs no window.

#include <QFrame>
#include <QPointer>
#include <functional>
#include <optional>

#include "platform/uipack/edit_button.h"
#include "platform/uipack/tms_style.h"

// Pocket-calculator arithmetic: a display, one pending operation, immediate execution left to right.
class TCalculatorEngine
{
public:
    // Starts over with value on the display.
    void Start(double value);
    // One key: '0'..'9', '.', '+', '-', '*', '/', '=', 'C' (clear), '\b' (backspace), '~' (change sign). Keys
    // after an error are ignored until 'C'.
    void Press(QChar key);
    QString Display() const { return fDisplay; }
    // The displayed number; nothing after an error (a division by zero, a result that is no finite number).
    std::optional<double> Value() const;
    bool Error() const { return fError; }

private:
    void apply();

    QString fDisplay = QStringLiteral("0");
    double fAccumulator = 0;
    QChar fPending;
    bool fStartNew = true;
    bool fError = false;
};

class TAdvCalculatorDropdown : public TAdvEditBtn, public ITMSStyle
{
    Q_OBJECT

public:
    explicit TAdvCalculatorDropdown(QWidget *parent = nullptr);
    ~TAdvCalculatorDropdown() override;

    int Precision() const { return fPrecision; }
    void SetPrecision(int decimals);
    // The value set last while the text still shows it; otherwise the text's.
    double FloatValue() const;
    // Shows the value with Precision decimals.
    void SetFloatValue(double value);
    bool IsNumber() const;

    // Opens the calculator below the edit (what the button does).
    void DropDown();
    // The open calculator; none while it is closed.
    QFrame *Calculator() const { return fPopup; }
    // Presses a key of the open calculator, as a click on its button does.
    void PressKey(QChar key);

    void SetComponentStyle(TTMSStyle AStyle) override;

protected:
    void DoClickBtn() override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void closeUp(bool accept);

    int fPrecision = 4;
    double fExact = 0;
    QString fExactText;
    TCalculatorEngine fEngine;
    QPointer<QFrame> fPopup;
    class QLabel *fDisplay = nullptr;
};

/*
 * The engine keeps display text, an accumulator, one pending operator and two flags, and it
 * carries out each operator as soon as the next one arrives. The drop-down opens a popup of
 * buttons whose clicks, and key presses caught by the event filter, all go through PressKey.
 * PressKey feeds the engine and refreshes the display label. Enter or "=" closes with acceptance
 * and writes the result through SetFloatValue, and Escape closes without it. fExact and fExactText
 * keep the unrounded value for as long as the edit still shows the text it was given.
 */
#include "platform/uipack/calculator_dropdown.h"

#include "platform/common/numbers.h"
#include "platform/uipack/numeric_edit.h"
#include "platform/uipack/theme.h"
#include "platform/uipack/win_color.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValidator>

#include <cmath>

// --- engine -------------------------------------------------------------------------------------------------------

namespace {

// The display is the engine's own text (it may hold an exponent for large results).
double displayValue(const QString &display)
{
    // Text that does not read counts as 0.
    return TryStrToFloat(display).value_or(0.0);
}

} // namespace

void TCalculatorEngine::Start(double value)
{
    // A non-finite start shows "0". fStartNew makes the first digit replace the display.
    fDisplay = std::isfinite(value) ? FloatToStr(value) : QStringLiteral("0");
    fAccumulator = 0;
    fPending = QChar();
    fStartNew = true;
    fError = false;
}

std::optional<double> TCalculatorEngine::Value() const
{
    if (fError)
        return std::nullopt;
    // After an error, or with unreadable text, the result is empty.
    const std::optional<double> v = TryStrToFloat(fDisplay);
    if (!v || !std::isfinite(*v))
        return std::nullopt;
    return v;
}

// The accumulator and the display are combined with the pending operator. With no operator
// pending, the display itself becomes the result. For example, accumulator 7, '/' and display "2"
// give 3.5.
void TCalculatorEngine::apply()
{
    const double operand = displayValue(fDisplay);
    double r = operand;
    switch (fPending.unicode()) {
    case '+': r = fAccumulator + operand; break;
    case '-': r = fAccumulator - operand; break;
    case '*': r = fAccumulator * operand; break;
    case '/':
        // Dividing by zero sets the error, and the display shows "Error".
        if (operand == 0) {
            fError = true;
            break;
        }
        r = fAccumulator / operand;
        break;
    default: break;
    }
    if (!std::isfinite(r))
        fError = true;
    if (fError) {
        fDisplay = QStringLiteral("Error");
        return;
    }
    fAccumulator = r;
    fDisplay = FloatToStr(r);
}

void TCalculatorEngine::Press(QChar key)
{
    const char16_t k = key.unicode();
    if (k == u'C') {
        Start(0);
        return;
    }
    if (fError)
        return;
    if ((k >= u'0' && k <= u'9') || k == u'.') {
        // After an operator or a result, the first digit starts a new number: after "12+",
        // pressing 3 shows "3".
        if (fStartNew) {
            fDisplay = QStringLiteral("0");
            fStartNew = false;
        }
        if (k == u'.') {
            if (!fDisplay.contains(QLatin1Char('.')))
                fDisplay += QLatin1Char('.');
        } else if (fDisplay == QLatin1String("0")) {
            fDisplay = QString(key);
        } else if (fDisplay == QLatin1String("-0")) {
            fDisplay = QLatin1Char('-') + QString(key);
        } else if (fDisplay.size() < 20) {
            fDisplay += key;
        }
        return;
    }
    if (k == u'\b') {
        // Backspace does not edit a result that is on display. "-5" becomes "-" and then "0".
        if (fStartNew)
            return;
        fDisplay.chop(1);
        if (fDisplay.isEmpty() || fDisplay == QLatin1String("-"))
            fDisplay = QStringLiteral("0");
        return;
    }
    if (k == u'~') {
        // The sign flips on the text itself, so it works on a result as well.
        fDisplay = fDisplay.startsWith(QLatin1Char('-')) ? fDisplay.mid(1) : QLatin1Char('-') + fDisplay;
        return;
    }
    if (k == u'+' || k == u'-' || k == u'*' || k == u'/' || k == u'=') {
        // A second operator in a row only replaces the pending one. For 2 + 3 *: at '+' the
        // accumulator becomes 2; at '*' apply gives 5, and '*' is now pending.
        if (!fStartNew || fPending.isNull()) {
            if (fPending.isNull())
                fAccumulator = displayValue(fDisplay);
            else
                apply();
        }
        // "=" clears the pending operator, so the next operator takes the display as its first
        // operand.
        fPending = k == u'=' ? QChar() : key;
        fStartNew = true;
    }
}

// --- drop-down ----------------------------------------------------------------------------------------------------

namespace {

// The edit takes numbers only; the calculator is there for arithmetic.
class CalculatorValidator : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString &input, int &) const override
    {
        // Empty and "-" stay Intermediate so a number can still be typed.
        if (input.isEmpty() || input == QLatin1String("-"))
            return Intermediate;
        for (QChar c : input)
            if (!c.isDigit() && c != QLatin1Char('.') && c != QLatin1Char('-') && c != QLatin1Char(','))
                return Invalid;
        // Only the listed characters pass; whole text is Acceptable only when ParseTypedNumber
        // reads it.
        return ParseTypedNumber(input) ? Acceptable : Intermediate;
    }
};

} // namespace

TAdvCalculatorDropdown::TAdvCalculatorDropdown(QWidget *parent)
    : TAdvEditBtn(parent)
{
    Button()->setText(QStringLiteral("\u25BE"));
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setValidator(new CalculatorValidator(this));
}

TAdvCalculatorDropdown::~TAdvCalculatorDropdown()
{
    // fPopup is null once the popup has closed and been destroyed.
    delete fPopup;
}

void TAdvCalculatorDropdown::SetPrecision(int decimals)
{
    // Out-of-range values are clamped, so 20 becomes 15 and -1 becomes 0.
    fPrecision = std::clamp(decimals, 0, 15);
}

double TAdvCalculatorDropdown::FloatValue() const
{
    // Returns the unrounded value while the text is unchanged. Once the text is edited, the typed
    // number counts, or 0 if it does not read.
    if (!fExactText.isNull() && text() == fExactText)
        return fExact;
    return ParseTypedNumber(text()).value_or(0.0);
}

bool TAdvCalculatorDropdown::IsNumber() const
{
    return ParseTypedNumber(text()).has_value();
}

void TAdvCalculatorDropdown::SetFloatValue(double value)
{
    // A non-finite value is stored and shown as 0.
    fExact = std::isfinite(value) ? value : 0.0;
    fExactText = FloatToStrF(fExact, fPrecision);
    setText(fExactText);
}

void TAdvCalculatorDropdown::SetComponentStyle(TTMSStyle AStyle)
{
    SetBorderColor(ThemeOf(AStyle).Border);
}

void TAdvCalculatorDropdown::DoClickBtn()
{
    TAdvEditBtn::DoClickBtn();
    DropDown();
}

void TAdvCalculatorDropdown::keyPressEvent(QKeyEvent *event)
{
    // Alt+Down opens the calculator like the button does.
    if (event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier)) {
        DropDown();
        return;
    }
    TAdvEditBtn::keyPressEvent(event);
}

bool TAdvCalculatorDropdown::eventFilter(QObject *watched, QEvent *event)
{
    // The filter is installed on the popup by DropDown. Keys it handles return true so the popup
    // itself never sees them. Delete clears, and a comma counts as the decimal point.
    if (watched == fPopup && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter: PressKey(QLatin1Char('\r')); return true;
        case Qt::Key_Escape: PressKey(QLatin1Char('\x1b')); return true;
        case Qt::Key_Backspace: PressKey(QLatin1Char('\b')); return true;
        case Qt::Key_Delete: PressKey(QLatin1Char('C')); return true;
        default: break;
        }
        const QString t = key->text();
        if (t.size() == 1 && QStringLiteral("0123456789.+-*/=").contains(t.at(0))) {
            PressKey(t.at(0));
            return true;
        }
        if (t == QLatin1String(",")) {
            PressKey(QLatin1Char('.'));
            return true;
        }
    }
    return TAdvEditBtn::eventFilter(watched, event);
}

void TAdvCalculatorDropdown::DropDown()
{
    // Only one popup is open at a time.
    if (fPopup)
        return;
    fEngine.Start(FloatValue());
    auto *popup = new QFrame(this, Qt::Popup);
    // Closing deletes the frame, which then clears fPopup.
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setFrameShape(QFrame::Box);
    auto *column = new QVBoxLayout(popup);
    column->setContentsMargins(3, 3, 3, 3);
    fDisplay = new QLabel(fEngine.Display(), popup);
    fDisplay->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    fDisplay->setFrameShape(QFrame::Panel);
    column->addWidget(fDisplay);
    auto *grid = new QGridLayout;
    grid->setSpacing(2);
    // '~' is the sign key and shows a ± label.
    static const char *const rows[] = {"789/", "456*", "123-", "0.~+"};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            const QChar key = QLatin1Char(rows[r][c]);
            auto *b = new QToolButton(popup);
            b->setText(key == QLatin1Char('~') ? QStringLiteral("\u00B1") : QString(key));
            // Buttons take no focus, so key presses stay on the popup, where the filter catches
            // them.
            b->setFocusPolicy(Qt::NoFocus);
            b->setMinimumSize(24, 22);
            connect(b, &QToolButton::clicked, this, [this, key] { PressKey(key); });
            grid->addWidget(b, r, c);
        }
    const struct {
        const char *text;
        QChar key;
        int column;
    } extra[] = {{"C", QLatin1Char('C'), 0}, {"\u2190", QLatin1Char('\b'), 1}, {"=", QLatin1Char('='), 2}};
    for (const auto &e : extra) {
        auto *b = new QToolButton(popup);
        b->setText(QString::fromUtf8(e.text));
        b->setFocusPolicy(Qt::NoFocus);
        b->setMinimumSize(24, 22);
        const QChar key = e.key;
        connect(b, &QToolButton::clicked, this, [this, key] { PressKey(key); });
        grid->addWidget(b, 4, e.column, 1, e.column == 2 ? 2 : 1);
    }
    column->addLayout(grid);
    popup->installEventFilter(this);
    fPopup = popup;
    popup->adjustSize();
    // The popup's right edge lines up with the edit's, just below it.
    popup->move(mapToGlobal(QPoint(width() - popup->width(), height())));
    popup->show();
}

void TAdvCalculatorDropdown::PressKey(QChar key)
{
    if (!fPopup)
        return;
    // Enter and Escape never reach the engine; they only decide whether the result is kept.
    if (key == QLatin1Char('\r')) {
        closeUp(true);
        return;
    }
    if (key == QLatin1Char('\x1b')) {
        closeUp(false);
        return;
    }
    fEngine.Press(key);
    fDisplay->setText(fEngine.Display());
    // closeUp presses "=" once more. With nothing pending, that leaves the display as it is.
    if (key == QLatin1Char('='))
        closeUp(true);
}

void TAdvCalculatorDropdown::closeUp(bool accept)
{
    if (accept) {
        // This finishes a pending operation, so typing "2+3" and pressing Enter stores 5. An error
        // leaves the edit untouched.
        fEngine.Press(QLatin1Char('='));
        if (const std::optional<double> v = fEngine.Value())
            SetFloatValue(*v);
    }
    if (fPopup)
        fPopup->close();
    // Cleared at once because deletion is deferred. This lets PressKey ignore later keys and lets
    // DropDown open again right away.
    fPopup = nullptr;
    fDisplay = nullptr;
    setFocus();
}

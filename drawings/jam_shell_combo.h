#pragma once
// The open dialog's path combo: the browser's combo with an optional one-pixel frame and an event after each paint.

#include <functional>

#include "core/vocabulary.h"
#include "platform/shellbrowser/shell_browser.h"

class TNXWJamShellCombo : public TShellCombo
{
    Q_OBJECT

public:
    explicit TNXWJamShellCombo(QWidget *parent = nullptr);

    // clNone: no frame.
    TColor BorderColor() const { return fBorderColor; }
    void SetBorderColor(TColor value);
    // The inner combo box; the browser's combo is one widget.
    QComboBox *ComboHandle() { return this; }
    // Draws the frame now (nothing with clNone).
    void PaintBorder();

    std::function<void(void *Sender)> OnAfterPaint;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void drawBorder();

    TColor fBorderColor;
};

#pragma once
// The form styler themes the form it belongs to (palette, glow buttons, and every control that follows styles); the
// panel styler only carries a style and its colours for controls that paint themselves.

#include <QColor>
#include <QObject>
#include <QPointer>

#include "platform/uipack/tms_style.h"

class QWidget;

class TAdvFormStyler : public QObject
{
    Q_OBJECT

public:
    explicit TAdvFormStyler(QWidget *form);

    TTMSStyle Style() const { return fStyle; }
    // Stores the style and, while the styler is enabled, applies it to the form.
    void SetStyle(TTMSStyle style);
    bool Enabled() const { return fEnabled; }
    void SetEnabled(bool enabled);
    qint32 AppColor() const { return fAppColor; }
    void SetAppColor(qint32 color) { fAppColor = color; }

    QWidget *Form() const { return fForm; }

Q_SIGNALS:
    void StyleChanged(TTMSStyle style);

private:
    QPointer<QWidget> fForm;
    TTMSStyle fStyle = tsWindows10;
    bool fEnabled = true;
    qint32 fAppColor = 0;
};

class TAdvPanelStyler : public QObject
{
    Q_OBJECT

public:
    explicit TAdvPanelStyler(QObject *owner = nullptr);
    TTMSStyle Style() const { return fStyle; }
    void SetStyle(TTMSStyle style) { fStyle = style; }
    // The panel colour and the font colour of the style.
    QColor Color() const;
    QColor FontColor() const;

private:
    TTMSStyle fStyle = tsWindows10;
};

#pragma once
// The UI pack's controls the dialogs are built from, as thin Qt widgets: a plain panel, glow buttons that end their
// form with a modal result, a group box that paints its own border, and combo boxes with a border colour.

#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include "platform/uipack/tms_style.h"
#include "platform/uipack/win_color.h"
#include "platform/vcl/free_notification.h"

class TImageList;
class QStandardItemModel;
class QTreeView;

// Paints a one-pixel frame of a Windows colour round the widget, over what its style drew (nothing for clNone).
void DrawControlBorder(QWidget *w, qint32 color);

// A panel filled with one colour.
class TAdvPanel : public QWidget
{
    Q_OBJECT

public:
    explicit TAdvPanel(QWidget *parent = nullptr);
    qint32 Color() const { return fColor; }
    void SetColor(qint32 color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qint32 fColor = 0xFFFFFF;
};

class TAdvGlowButton : public QPushButton
{
    Q_OBJECT

public:
    explicit TAdvGlowButton(const QString &caption = QString(), QWidget *parent = nullptr);

    // Clicking a button with a non-zero modal result gives it to the form it is on (which ends a modal form).
    int ModalResult = 0;
    int HelpContext = 0;

    // The glyph: image ImageIndex of Images (none when either is unset).
    void SetImages(const TImageList *images);
    const TImageList *Images() const { return fImages.get(); }
    void SetImageIndex(int index);
    int ImageIndex() const { return fImageIndex; }
    // The button Enter presses; never chosen by focus alone.
    void SetDefault(bool on) { setDefault(on); }

protected:
    bool event(QEvent *e) override;

private:
    void updateGlyph();

    TComponentRef<const TImageList> fImages;
    int fImageIndex = -1;
};

// A group box with an optional caption and a one-pixel border of its own colour (or none).
class TAdvGroupBox : public QWidget, public ITMSStyle
{
    Q_OBJECT

public:
    explicit TAdvGroupBox(QWidget *parent = nullptr);

    QString Caption() const { return fCaption; }
    void SetCaption(const QString &caption);
    bool ShowBorder() const { return fShowBorder; }
    void SetShowBorder(bool show);
    qint32 BorderColor() const { return fBorderColor; }
    void SetBorderColor(qint32 color);
    // clNone: the parent's background shows through.
    qint32 Color() const { return fColor; }
    void SetColor(qint32 color);
    QColor FontColor() const;
    void SetFontColor(const QColor &color);

    void SetComponentStyle(TTMSStyle AStyle) override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString fCaption;
    bool fShowBorder = true;
    qint32 fBorderColor = 0xB99D7F;
    qint32 fColor = clNone;
};

// A combo box with a border colour, face colour and font colours.
class TAdvComboBox : public QComboBox, public ITMSStyle
{
    Q_OBJECT

public:
    explicit TAdvComboBox(QWidget *parent = nullptr);

    qint32 BorderColor() const { return fBorderColor; }
    void SetBorderColor(qint32 color);
    qint32 Color() const { return fColor; }
    void SetColor(qint32 color);
    QColor FontColor() const;
    void SetFontColor(const QColor &color);
    // The colour of the combo's label (none is shown here; kept for callers that set it).
    QColor LabelFontColor() const { return fLabelFontColor; }
    void SetLabelFontColor(const QColor &color) { fLabelFontColor = color; }
    bool Flat() const { return fFlat; }
    void SetFlat(bool flat) { fFlat = flat; }

    void SetComponentStyle(TTMSStyle AStyle) override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qint32 fBorderColor = clNone;
    qint32 fColor = 0xFFFFFF;
    QColor fLabelFontColor;
    bool fFlat = false;
};

// A combo box whose drop-down is a tree.
class TAdvTreeComboBox : public TAdvComboBox
{
    Q_OBJECT

public:
    explicit TAdvTreeComboBox(QWidget *parent = nullptr);

    QStandardItemModel *Items() const { return fModel; }
    QTreeView *Tree() const { return fTree; }
    qint32 ButtonColor() const { return fButtonColor; }
    void SetButtonColor(qint32 color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QStandardItemModel *fModel;
    QTreeView *fTree;
    qint32 fButtonColor = clNone;
};

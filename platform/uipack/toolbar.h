#pragma once
// The UI pack's tool bar: a strip of tool buttons with an optional caption band, docked at an edge of its window
// or floating. Where the band and the buttons go is asked of CaptionRect and ButtonAreaRect, which a derived bar may
// answer differently; buttons are laid out in a row (docked top or bottom, floating) or a column (left or right).

#include <QList>
#include <QPointer>
#include <QWidget>

#include "platform/uipack/tms_style.h"
#include "platform/vcl/flow_layout.h"

class QToolButton;

enum TToolBarState { tsDocked, tsFloating, tsFixed };
enum TDockAlign { daLeft, daTop, daRight, daBottom };
enum TCaptionPosition { cpTop, cpBottom };

class TAdvToolBar : public QWidget, public ITMSStyle, public TCompactWidth
{
    Q_OBJECT

public:
    explicit TAdvToolBar(QWidget *parent = nullptr);

    QString Caption() const { return fCaption; }
    void SetCaption(const QString &caption);
    bool ShowCaption() const { return fShowCaption; }
    void SetShowCaption(bool show);
    // Height of the caption band in design pixels.
    int CaptionHeight() const { return fCaptionHeight; }
    void SetCaptionHeight(int height);
    TCaptionPosition CaptionPosition() const { return fCaptionPosition; }
    void SetCaptionPosition(TCaptionPosition position);
    TToolBarState ToolBarState() const { return fState; }
    void SetToolBarState(TToolBarState state);
    TDockAlign DockAlign() const { return fDockAlign; }
    void SetDockAlign(TDockAlign align);

    // Adds a tool button (the bar owns it) and lays the buttons out again.
    QToolButton *AddButton(const QString &caption);
    int ButtonCount() const { return static_cast<int>(fButtons.size()); }
    QToolButton *Button(int index) const { return fButtons.value(index); }
    // A control shown ahead of the buttons (a label naming them, say; the bar takes it as its child), or nullptr.
    // It stays in its place before the first button whether the buttons wrap or go to the compact window.
    QWidget *LeadingControl() const { return fLeading; }
    void SetLeadingControl(QWidget *Control);

    // The caption band (empty when there is none) and the part of the client area that holds the buttons.
    virtual QRect CaptionRect() const;
    virtual QRect ButtonAreaRect() const;

    void SetComponentStyle(TTMSStyle AStyle) override;

    // Compact state: a bar given less room along its row or column than its buttons take keeps the buttons that fit,
    // ends with a compact button, and offers the others in its compact window, which that button opens. Bars whose
    // controls are placed by a layout of their own have no compact state.
    bool Compact() const { return fCompactCount > 0 || fFolded; }
    QToolButton *CompactButton() const { return fCompactButton; }
    // The pop-up holding the buttons that did not fit (nullptr until first opened).
    QWidget *CompactWindow() const { return fCompactWindow; }
    void ShowCompactWindow();
    void HideCompactWindow();
    // On one row: the compact button and the controls after the buttons (a folding bar: its compact button alone);
    // a bar that cannot go compact answers its size hint's width.
    int CompactWidth() const override;
    // The narrowest width up to Width at which the bar shows as many buttons as at Width: it then ends right after
    // the last of them and its compact button (its size hint's width where Width holds them all).
    int FittedWidth(int Width) const;

    // A bar whose controls a layout of its own places may fold: given less room than they need, it shows only its
    // compact button, and its compact window holds the controls. Off by default: a bar whose fields must stay in
    // sight wraps them instead.
    bool Foldable() const { return fFoldable; }
    void SetFoldable(bool Value);
    bool Folded() const { return fFolded != nullptr; }

Q_SIGNALS:
    // The compact window was opened.
    void CompactShow(TAdvToolBar *Bar);

public:

    // Room for every shown button at its own size (and for other controls the bar holds after them) plus the caption
    // band: a layout never has to cut a caption.
    QSize sizeHint() const override;
    // Docked at the top or bottom, or floating, a bar of buttons continues on a new row where its width ends; a bar
    // with a layout of its own answers as its layout does.
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void LayoutButtons();

private:
    bool column() const;
    // The caption band's height, or 0 without one.
    int band() const;
    // Places the shown buttons in rows within area (or only measures when apply is false) and answers the height of
    // the rows from the area's top, the one-pixel margin above them included.
    int placeButtons(const QRect &area, bool apply) const;
    // The width of the controls placed after the buttons, with their gaps.
    int trailingWidth() const;
    // A shown control the bar holds besides its buttons, its compact button and its leading control.
    bool trailing(const QWidget *w) const;
    // The leading control's size when shown, else an empty size.
    QSize leadingSize() const;
    // Room the leading control takes along the row or column, its gap included (0 without one).
    int leadingRoom() const;
    // The layout of the bar's controls, in the bar or in its compact window while folded.
    QLayout *controlsLayout() const;
    // How many of the shown buttons fit before the compact button in Room along the bar; Used takes the room they,
    // the margin and the compact button take.
    qsizetype fittingButtons(const QList<QToolButton *> &Shown, int Room, int &Used) const;
    // Folds or unfolds a foldable bar for the room it has now.
    void fitFolding();
    // Puts a pop-up by the compact button (Button, in global coordinates), under it or, for a column, beside it, and
    // wholly on the screen's free area.
    void placeOnScreen(QWidget *Popup, const QRect &Button, bool Beside) const;

    QString fCaption;
    bool fShowCaption = false;
    int fCaptionHeight = 15;
    TCaptionPosition fCaptionPosition = cpTop;
    TToolBarState fState = tsDocked;
    TDockAlign fDockAlign = daTop;
    TTMSStyle fStyle = tsWindows10;
    QList<QToolButton *> fButtons;
    QToolButton *fCompactButton = nullptr;
    QPointer<QWidget> fLeading;
    QWidget *fCompactWindow = nullptr;
    // How many of the last shown buttons live in the compact window.
    int fCompactCount = 0;
    bool fFoldable = false;
    bool fFolding = false;
    // The compact window holding the controls' layout while the bar is folded.
    QWidget *fFolded = nullptr;
};

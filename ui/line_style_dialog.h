#pragma once
// The line properties of an arrow or a highlight of the markup: line style, width and colour, and for an arrow
// whether it starts at a comment and at which of the eight attachment points of that comment's box. "Arrow
// Properties" in arrow mode, "Annotation Line Properties" otherwise.

#include "core/vocabulary.h"
#include "ui/base_dialog.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QSpinBox;
class TNXWAdvColorLookup;
class TSelectColorDlg;

// The attachment point (0 to 7) of Box nearest to P; of two at the same distance the lower one.
int NearestAttachmentPoint(const QRect &Box, const QPoint &P);

class TdlgAdvLineStyle : public TdlgAdvBasePanelNP
{
    Q_OBJECT

public:
    explicit TdlgAdvLineStyle(QWidget *parent = nullptr);

    // The style combo's index, -1 when none.
    int LineStyle() const;
    void SetLineStyle(int Value);
    // Only 1 to 8 are taken; anything else keeps the present width.
    int LineWidth() const;
    void SetLineWidth(int Value);
    TColor LineColor() const;
    // Shows the colour without raising the lookup's change.
    void SetLineColor(TColor Value);
    TSelectColorDlg *SelectColorDlg() const;
    void SetSelectColorDlg(TSelectColorDlg *Value);
    int HelpCtx() const { return HelpContext; }
    void SetHelpCtx(int Value) { HelpContext = Value; }
    bool ShowArrow() const;
    void SetShowArrow(bool Value);
    // Per comment one line: its colour in decimal, "," and its first text line.
    QString CommentLines() const { return fCommentLines; }
    void SetCommentLines(const QString &Value);
    bool AssociatedArrow() const;
    void SetAssociatedArrow(bool Value);
    // -1 when the arrow is not attached, else the chosen comment (-1 when none is chosen).
    int AssociatedComment() const;
    void SetAssociatedComment(int Value);
    int AssociatedLocation() const;
    void SetAssociatedLocation(int Value);

    // The colours of the comments, in their order.
    const QList<TColor> &CommentColors() const { return lColors; }

    QLabel *lblLineStyle = nullptr;
    TNXWAdvComboBox *cmbLineStyle = nullptr;
    QLabel *lblLineWidth = nullptr;
    QSpinBox *seLineWidth = nullptr;
    QLabel *lblLineColor = nullptr;
    TNXWAdvColorLookup *cmbLineColor = nullptr;
    QWidget *pnlArrow = nullptr;
    QCheckBox *chkAttach = nullptr;
    QLabel *lblSelectComment = nullptr;
    QComboBox *cmbComment = nullptr;
    QLabel *lblArrowStart = nullptr;
    QWidget *pbComment = nullptr;
    QSpinBox *udComment = nullptr;

    // The comment box the picker shows, in the paint box's coordinates.
    QRect PickerBox() const;

protected:
    void pnlButtonsResize() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;

private:
    friend class TCommentPositionBox;
    void updatePositionControls();
    void attachToggled();
    void commentChosen(int Index);
    void pickerClicked();
    void layoutMain();
    void layoutArrowGroup();

    QString fCommentLines;
    QStringList slComments;
    QList<TColor> lColors;
    QPoint fPressPos;
    bool fSettingLocation = false;
};

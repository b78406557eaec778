#pragma once
// The "Comment Properties" dialog: the text of one comment of the markup, its box's line style and width, its
// colour (not offered for a comment inside a takeoff cell, which takes the cell's colour) and its font. The wrapper
// TNXWAdvAnnotateDlg fills a new form from its properties, shows it and takes the results back on OK.

#include "core/text_fields.h"
#include "core/vocabulary.h"
#include "platform/vcl/free_notification.h"
#include "ui/base_dialog.h"

#include <QFont>
#include <QRect>
#include <QStringList>

#include <functional>

class QLabel;
class QPlainTextEdit;
class QSpinBox;
class TNXWAdvColorLookup;
class TSelectColorDlg;

// Asks the user for a font, starting from Font in Colour; false when cancelled.
using TSelectFontFunction = std::function<bool(QWidget *Parent, QFont &Font, TColor &Colour)>;

class TdlgAdvAnnotate : public TdlgAdvBasePanelNP
{
    Q_OBJECT

public:
    explicit TdlgAdvAnnotate(QWidget *parent = nullptr);

    TColor LineColor() const;
    void SetLineColor(TColor Value);
    // The pen style of the box (0 solid to 4 dash-dot-dot); anything else shows solid.
    int LineStyle() const;
    void SetLineStyle(int Value);
    // 1 to 8; anything else shows 2.
    int LineWidth() const;
    void SetLineWidth(int Value);
    bool TakeoffCell() const { return fTakeoffCell; }
    void SetTakeoffCell(bool Value);
    QString Text() const;
    void SetText(const QString &Value);
    int Count() const;
    // Line i of the text; empty past the end.
    QString getLine(int i) const;
    bool ShowHelpButton() const;
    void SetShowHelpButton(bool Value);
    TSelectColorDlg *SelectColorDlg() const;
    void SetSelectColorDlg(TSelectColorDlg *Value);
    int HelpCtx() const { return HelpContext; }
    void SetHelpCtx(int Value) { HelpContext = Value; }
    // The outline of the comment box relative to the pointer, as the comment will be painted (see the source).
    QRect AnnotateRect() const;

    // The comment's font; its colour is LineColor.
    QFont AnnotateFont;
    double Zoom = 1.0;

    // How "Font..." asks for a font: the platform font dialog unless replaced.
    static TSelectFontFunction SelectFont;

    QLabel *lblLineStyle = nullptr;
    TNXWAdvComboBox *cmbLineStyle = nullptr;
    QLabel *lblLineWidth = nullptr;
    QSpinBox *seLineWidth = nullptr;
    QLabel *lblLineColor = nullptr;
    TNXWAdvColorLookup *cmbLineColor = nullptr;
    TAdvGlowButton *btnFont = nullptr;
    QLabel *lblText = nullptr;
    QPlainTextEdit *memAnnotate = nullptr;
    TAdvGlowButton *btnHelp = nullptr;
    TAdvGlowButton *btnTestText = nullptr;
    QWidget *pnlStyle = nullptr;

protected:
    void FormShow() override;
    void pnlButtonsResize() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void btnFontClick();
    void btnOKClick();
    void btnHelpClick();
    void layoutStyleGroup();
    void setMemoColour(TColor Colour);

    TColor fLineColor = 0;
    bool fTakeoffCell = false;
};

class TNXWAdvAnnotateDlg : public TNXWAdvBasePanelDlgNP
{
public:
    explicit TNXWAdvAnnotateDlg(QWidget *AOwner = nullptr);
    ~TNXWAdvAnnotateDlg() override;

    // The comment lines.
    QString Text() const;
    void SetText(const QString &Value);
    int Count() const { return static_cast<int>(fLines.size()); }
    QString getLine(int i) const { return fLines.value(i); }
    void Clear() { fLines.clear(); }
    void Append(const QString &Line) { fLines.append(Line); }
    const QStringList &Lines() const { return fLines; }

    QFont AnnotationFont;
    // The font as font text, its colour LineColor; an empty text changes nothing.
    QString FontInfo() const;
    void SetFontInfo(const QString &Value);

    TColor LineColor = 0;
    int LineStyle = 0;
    int LineWidth = 2;
    bool TakeoffCell = false;
    double Zoom = 1.0;
    // The comment box outline measured when the dialog was closed with OK.
    QRect AnnotateRect() const { return fAnnotateRect; }
    // Not owned.
    TComponentRef<TSelectColorDlg> SelectColorDlg;
    bool ShowHelpButton = true;

    void InitDialog() override;
    bool Execute() override;

    TdlgAdvAnnotate *Form() const { return static_cast<TdlgAdvAnnotate *>(Dialog()); }

private:
    QStringList fLines;
    QRect fAnnotateRect;
    TFontExtras fFontExtras; // what the font text holds beside the font; its colour follows the comment's
};

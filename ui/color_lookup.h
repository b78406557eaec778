#pragma once
// The colour edit of the forms: shows a colour's name with a swatch at its right end, takes a typed colour name,
// and opens the colour dialog from its button.

#include "core/vocabulary.h"
#include "platform/uipack/edit_button.h"
#include "platform/vcl/free_notification.h"

class TSelectColorDlg;

class TNXWAdvColorLookup : public TAdvEditBtn
{
    Q_OBJECT

public:
    explicit TNXWAdvColorLookup(QWidget *parent = nullptr);

    TColor SelectedColor() const { return fSelectedColor; }
    // Stores the colour and shows its name.
    void SetSelectedColor(TColor color);
    QString SelectedColorName() const { return fSelectedColorName; }
    // Sets the colour and the name (the colour's own name when AName is empty) and shows the name, raising no change.
    void SetSelection(TColor AColor, const QString &AName);
    // The UI pack style; the border takes the style's panel colour.
    void SetStyle(int AStyle);

    // The dialog the button opens when no button handler is assigned; not owned.
    TSelectColorDlg *SelectColorDialog() const { return fSelectColorDialog.get(); }
    void SetSelectColorDialog(TSelectColorDlg *dialog);

    // The swatch's place: right of the text, left of the button.
    QRect SwatchRect() const;

protected:
    void DoClickBtn() override;
    void DoChange() override;
    void DoExit() override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showName();

    TColor fSelectedColor = 0;
    QString fSelectedColorName;
    TComponentRef<TSelectColorDlg> fSelectColorDialog;
    bool fInhibitChange = false; // the lookup's own handling of a text change is skipped
    bool fSilent = false;        // no change handling at all
};

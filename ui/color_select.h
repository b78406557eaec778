#pragma once
// The colour dialog: 40 standard colours, the user's additional colours (kept in the settings), a hue and
// saturation wheel with a value strip and bar, red, green and blue edits, and a search for close named colours.
// TSelectColorDlg is the wrapper that runs it; Tfrm_CloseColors offers the close named colours.

#include "core/vocabulary.h"
#include "ui/base_dialog.h"
#include "ui/color_tables.h"

#include <QImage>
#include <QList>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <functional>
#include <optional>

class QLabel;
class QRadioButton;
class QScrollArea;

// A grid of colour cells, 8 to a row, 24 pixels square; the cell with the cursor is framed.
class TColorCellGrid : public QWidget
{
    Q_OBJECT

public:
    static constexpr int CellSize = 24;
    static constexpr int Columns = 8;

    explicit TColorCellGrid(QWidget *parent = nullptr);

    // The colour of the cell of index row * 8 + column; nothing for an empty cell.
    std::function<std::optional<TColor>(int index)> CellColor;
    int RowCount() const { return fRows; }
    void SetRowCount(int rows);
    int Cursor() const { return fCursor; }
    void SetCursor(int index);

Q_SIGNALS:
    void CellClicked(int row, int column);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    int fRows = 1;
    int fCursor = 0;
};

// A picture that reports where the mouse was released over it (the wheel and the value strip).
class TColorPicture : public QWidget
{
    Q_OBJECT

public:
    explicit TColorPicture(QWidget *parent = nullptr);
    const QImage &Picture() const { return fPicture; }
    void SetPicture(const QImage &picture);

Q_SIGNALS:
    void Released(Qt::MouseButton button, QPoint position);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QImage fPicture;
};

// The value bar: reports the release of the mouse after the bar has taken its value.
class TValueTrackBar : public QSlider
{
    Q_OBJECT

public:
    explicit TValueTrackBar(QWidget *parent = nullptr);

Q_SIGNALS:
    void Released();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};

class Tdlg_SelectColor : public TdlgAdvBasePanelNP
{
    Q_OBJECT

public:
    explicit Tdlg_SelectColor(QWidget *parent = nullptr);

    static constexpr int MorePanelHeight = 200;

    // The additional colours in their text form: the colour in decimal, ", ", the name.
    QStringList AdditionalColors() const { return AdditionalColorsToText(fAdditional); }
    void SetAdditionalColors(const QStringList &text);
    const QList<TNXWColorEntry> &AdditionalColorList() const { return fAdditional; }
    // The "More Colors" button's down state.
    bool Expanded() const;
    void SetExpanded(bool expanded);
    TColor SelectedColor() const { return fSelectedColor; }
    void SetSelectedColor(TColor color) { fSelectedColor = color; }
    QString SelectedColorName() const { return fSelectedColorName; }
    void SetSelectedColorName(const QString &name) { fSelectedColorName = name; }

    // Makes a colour the selection; true when it is in neither colour list (new), else the list's entry is selected
    // and the user is told where it is.
    bool ChooseColor(TColor color);

    TColorCellGrid *gridStandard;
    TColorCellGrid *gridAdditional;
    QLabel *lblSelectedName;
    QWidget *shpSelected;
    QPushButton *btnMoreColors;
    QPushButton *btnAddAdditional;
    QPushButton *btnDeleteAdditional;
    QWidget *pnlMore;
    TColorPicture *imgWheel;
    TColorPicture *imgStrip;
    TValueTrackBar *tbValue;
    QSpinBox *seRed;
    QSpinBox *seGreen;
    QSpinBox *seBlue;
    QPushButton *btnShowClose;

    void PosSaverRestoring(void *Sender) override;
    void PosSaverSaving(void *Sender) override;

protected:
    void FormShow() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void showSelection(TColor color, const QString &name);
    void fillSpinEdits();
    void placeMarkers();
    void drawWheel(std::optional<QPoint> cross);
    void drawStrip(std::optional<int> marker);
    void updateAdditionalRows();
    void moreColorsToggled(bool down);
    void standardClicked(int row, int column);
    void additionalClicked(int row, int column);
    void wheelReleased(Qt::MouseButton button, QPoint p);
    void stripReleased(Qt::MouseButton button, QPoint p);
    void trackBarReleased();
    void spinChanged();
    void spinTimer();
    void addAdditional();
    void deleteAdditional();
    void showCloseColors();
    void message(const QString &text, const QString &caption = QStringLiteral("Select Color"));

    QScrollArea *fAdditionalScroll;
    QTimer fSpinTimer;
    QList<TNXWColorEntry> fAdditional;
    TColor fSelectedColor = 0;
    QString fSelectedColorName;
    bool fInhibitRGB = false;
    // Whether the stored window height is the expanded one (the settings' "Was Expanded").
    bool fWasExpanded = false;
    bool fShown = false;
};

class Tfrm_CloseColors : public TdlgAdvBasePanelNP
{
    Q_OBJECT

public:
    explicit Tfrm_CloseColors(QWidget *parent = nullptr);

    void SetCandidates(const QList<TNXWCloseColorEntry> &candidates);
    TColor SelectedColor() const { return fSelectedColor; }
    void SetSelectedColor(TColor color);
    QString SelectedColorName() const { return fSelectedColorName; }
    void SetSelectedColorName(const QString &name);
    TColor AlternateColor() const { return fAlternateColor; }
    QString AlternateColorName() const { return fAlternateColorName; }

    QList<QRadioButton *> Items() const { return fItems; }

protected:
    void FormShow() override;

private:
    void itemChosen(int index);

    QWidget *rgAlternate;
    QList<QRadioButton *> fItems;
    QList<TNXWCloseColorEntry> fCandidates;
    QLabel *lblSelectedName;
    QLabel *lblAlternateName;
    QWidget *shpSelected;
    QWidget *shpAlternate;
    TColor fSelectedColor = 0;
    QString fSelectedColorName;
    TColor fAlternateColor = 0;
    QString fAlternateColorName;
};

class TSelectColorDlg : public TNXWAdvBasePanelDlgNP
{
public:
    explicit TSelectColorDlg(QWidget *AOwner = nullptr);

    bool Expanded = false;
    // The additional colours in their text form.
    QStringList AdditionalColors;
    TColor SelectedColor = 0;
    QString SelectedColorName;

    void InitDialog() override;
    bool Execute() override;
};

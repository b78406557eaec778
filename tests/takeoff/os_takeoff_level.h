/*
 * Gives the takeoff window's base level a fixed drawing and records what the window does with it,
 * so tests can make pointer and dialog steps happen without a real screen. Tests set the public
 * flags and queues first: Answers feeds MessageDlg and Distances feeds the distance dialog, each
 * taken from the front. Counters and lists then show how many loads, saves, redraws and deskews
 * happened, and which messages and exceptions came up. The band's painter stays open on BandImage
 * from construction until destruction.
 */
#pragma once
// A test level over the takeoff window's second level: the abstract operations get the concrete window's meaning in a
// few lines (a drawing always loaded, screen points one to one as drawing points, the band on an image), so pointer
// events are driven straight into HandleTakeoffButton. Not shipped.

#include "core/drawing_list.h"
#include "takeoff/factor_dialogs.h"
#include "takeoff/os_takeoff_base.h"
#include "platform/uipack/numeric_edit.h"
#include "ui/draw_list_n.h"
#include "support/plain_styles.h"

#include <QImage>
#include <QPainter>

#include <deque>
#include <utility>
#include <vector>

namespace tvxltest {

struct LevelMessage
{
    QString Caption, Text;
};

class OSTakeoffTestLevel : public PlainStyles<TfrmAdvOSTakeoff_Base>
{
public:
    // The painter is begun in the body, once BandImage (declared first) is built, and it paints on
    // that image until the destructor ends it.
    OSTakeoffTestLevel() : BandImage(1200, 1200, QImage::Format_RGB32)
    {
        BandImage.fill(Qt::white);
        BandPainter.begin(&BandImage);
        // Drawing coordinates become screen pixels by truncating toward zero, so 12.9 and -0.5
        // give 12 and 0.
        Rubberband().OnGetScaledPoint = [](double X, double Y, QPoint &P, void *) {
            P = QPoint(static_cast<int>(X), static_cast<int>(Y));
        };
        // Every region the band asks for gets the same painter, so all band drawing ends up on
        // BandImage.
        Rubberband().SetCanvas([this](const QRegion &) { return &BandPainter; });
    }
    ~OSTakeoffTestLevel() override { BandPainter.end(); }

    QImage BandImage;
    QPainter BandPainter;
    // LoadOk decides both what LoadDrawingFile returns and what DrawingLoaded reports afterwards;
    // SaveOk is what SaveDrawingChanges returns.
    bool Loaded = true, LoadOk = true, CanSave = false, Resized = false, SaveOk = true;
    int Loads = 0, Saves = 0, Redraws = 0;
    std::vector<LevelMessage> Messages;
    // Each queued value is returned by one MessageDlg call, in order; once the queue is empty
    // every message is answered mrOk.
    std::deque<int> Answers;
    // Each showing of the distance dialog: its modal result and the text typed.
    std::deque<std::pair<int, QString>> Distances;
    int DistanceShown = 0;
    // These hold the theme and styler state of the most recent distance dialog shown, read before
    // its answer is given.
    TTMSStyle DistanceTheme = tsCustom;
    bool DistanceStyled = false;
    // Each deskew request's two points, in the order they were asked for.
    std::vector<std::pair<RXYCoord, RXYCoord>> Deskews;

    QString FileName() const override { return QStringLiteral("plan.tif"); }
    int PageNo() const override { return 1; }
    bool DrawingLoaded() const override { return Loaded; }
    int DPI() const override { return 100; }
    int DrawingIndex() const override { return 0; }
    void SetDrawingIndex(int) override {}
    void ShowDrawingInfo() override {}
    void RestoreDrawingZoom() override {}
    void WaitForDrawing() override {}
    void PrepareViewOptions() override {}
    void RestoreTakeoffCursor() override {}
    double DrawingScale() const override { return 1; }
    bool EnableAcrobat() const override { return false; }
    TNXWRealPoint ScreenToDrawing(int X, int Y) override { return {double(X), double(Y)}; }
    void DeskewByPoints(const RXYCoord &P1, const RXYCoord &P2) override { Deskews.emplace_back(P1, P2); }
    bool SaveDrawingChanges() override
    {
        // The counter goes up even when SaveOk makes the save report failure.
        ++Saves;
        return SaveOk;
    }
    void UpdateViewActions() override {}
    bool CanSaveDrawing() override { return CanSave; }
    bool IsResizedRaster() override { return Resized; }
    bool SnapEntityPoint() const override { return false; }
    void SetSnapEntityPoint(bool) override {}
    void RestoreEntityOptions() override {}
    int BrowseDrawingFile(QString &, int &, bool, bool) override { return 0; }
    bool DoReplaceDrawing() override { return false; }
    void doRestoretoFullSize() override {}
    bool LoadBlank(const QString &, const QString &, int) override { return false; }
    bool LoadDrawingFile(const QString &, int, bool) override
    {
        ++Loads;
        // A failed load leaves no drawing loaded, so later checks of DrawingLoaded see false.
        Loaded = LoadOk;
        return LoadOk;
    }
    bool LoadDrawing(const QString &, int) override { return false; }
    void RedrawTakeoffs() override { ++Redraws; }
    // The concrete window shows itself for a scale.
    int StartScale() override
    {
        // The base preparation runs before the window is shown, and the modal result becomes the
        // scale's result.
        TfrmAdvOSTakeoff_Base::StartScale();
        PrepareShow();
        return ShowModal();
    }
    using TfrmAdvOSTakeoff_Base::fButton;

    // A press, a release, a move without a button, at screen points.
    void Press(int X, int Y, Qt::KeyboardModifiers M = {}) { HandleTakeoffButton(ba_Point, M, X, Y); }
    // A release sends the same no-button event as Move, at the release point.
    void Release(int X, int Y) { HandleTakeoffButton(ba_NoButton, {}, X, Y); }
    void Click(int X, int Y)
    {
        Press(X, Y);
        Release(X, Y);
    }
    void Move(int X, int Y) { HandleTakeoffButton(ba_NoButton, {}, X, Y); }

    QStringList Exceptions;

protected:
    void HandleException(const QString &message) override { Exceptions << message; }
    // The caption and text are recorded before an answer is taken, so messages that got the
    // default mrOk are recorded too.
    int MessageDlg(const QString &Caption, const QString &Text, TMsgDlgType, TMsgDlgButtons, int) override
    {
        Messages.push_back({Caption, Text});
        if (Answers.empty())
            return mrOk;
        const int a = Answers.front();
        Answers.pop_front();
        return a;
    }
    int ShowDistanceDialog(TdlgAdvScaleDist &Dialog) override
    {
        ++DistanceShown;
        DistanceTheme = Dialog.Theme();
        DistanceStyled = Dialog.DialogFormStyler()->Enabled();
        // With nothing queued the dialog counts as cancelled; otherwise the typed text goes into
        // the distance field before the result is returned, so the window reads it as user input.
        if (Distances.empty())
            return mrCancel;
        auto [result, text] = Distances.front();
        Distances.pop_front();
        Dialog.numDistance->setText(text);
        return result;
    }
};

} // namespace tvxltest

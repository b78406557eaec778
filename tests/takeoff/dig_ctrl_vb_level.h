#pragma once
// A test level over the takeoff window's first level: the abstract operations get the second level's meaning in a
// few lines (run flag, input open, prompt line, a plain canvas whose clicks become points), so the window is driven
// as an estimator drives it. Not shipped.

#include "core/draw_list.h"
#include "core/drawing_list.h"
#include "takeoff/dig_ctrl_vb.h"
#include "support/plain_styles.h"

#include <QMouseEvent>
#include <QStatusBar>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <vector>

namespace tvxltest {

class LevelDrawList : public TNXWCustomDrawList
{
public:
    int Draws = 0;
    int Previews = 0;
    void Draw() override
    {
        ++Draws;
        DrawCell();
    }
    void Preview() override { ++Previews; }

protected:
    void CircleHook(int, int, int) override {}
};

// Clicks on it become points in drawing units (one pixel, one dot).
class ClickCanvas : public QWidget
{
public:
    using QWidget::QWidget;
    std::function<void(double, double)> OnPoint;

protected:
    void mousePressEvent(QMouseEvent *e) override
    {
        if (OnPoint && e->button() == Qt::LeftButton)
            OnPoint(e->position().x(), e->position().y());
    }
};

struct ShownMessage
{
    QString Caption, Text;
    TMsgDlgType Type;
};

class TakeoffTestLevel : public PlainStyles<TfrmAdvDigCtrl_VB>
{
public:
    TakeoffTestLevel()
    {
        Canvas = new ClickCanvas(pnlMain);
        Canvas->setMinimumSize(400, 300);
        auto *l = new QVBoxLayout(pnlMain);
        l->addWidget(Canvas);
        // The second level brings the tools up to date after every point.
        Canvas->OnPoint = [this](double X, double Y) {
            AddTakeoffPoint(X, Y, false);
            UpdateTakeoffActions();
        };
        resize(900, 600);
    }

    bool First = true;
    QString Prompt;
    std::vector<ShownMessage> Messages;
    int Answer = mrOk;
    int Finishes = 0;
    ClickCanvas *Canvas;

    bool GetFirstPoint() override { return First; }
    void SetFirstPoint(bool Value) override { First = Value; }
    int BeginTakeoff() override
    {
        First = true;
        SetTabletOpen(true);
        return 0;
    }
    void TabletStatusHook() override {}
    // Ends input and accepts, as the second level does once it has computed the result.
    void FinishFunction() override
    {
        ++Finishes;
        SetTabletOpen(false);
        SetModalResult(mrOk);
    }
    void ShowPrompt(const QString &Text) override
    {
        Prompt = Text;
        sbDigitizer->showMessage(Text);
    }
    void RedrawTakeoffs() override {}
    int ToolWindowsHidden = 0, ToolWindowsRestored = 0;
    void HideToolWindows() override { ++ToolWindowsHidden; }
    void RestoreToolWindows() override { ++ToolWindowsRestored; }
    using TfrmAdvDigCtrl_VB::ResolutionWatch;
    // A colour, rounding or style handler of the window is running.
    void SetBusy(bool Value) { fbtnBusy = Value; }
    // The style controls are being loaded.
    void SetInhibit(bool Value) { fInhibitChanges = Value; }

    // The run of a scale takeoff as the second level starts it.
    int StartScale()
    {
        SetTabletAction(taScale);
        BeginTakeoff();
        return ShowTakeoffModal();
    }

protected:
    int MessageDlg(const QString &Caption, const QString &Text, TMsgDlgType Type, TMsgDlgButtons,
                   int) override
    {
        Messages.push_back({Caption, Text, Type});
        return Answer;
    }
};

} // namespace tvxltest

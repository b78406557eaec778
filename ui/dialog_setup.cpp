/*
 * Applies a dialog's frame settings and attaches a panel resize hook. SetUpDialog sets name,
 * caption and settings section before any size. LayOutOnResize hands the callback to an event
 * filter that is a child of the panel.
 */
#include "ui/dialog_setup.h"

#include <QEvent>
#include <QObject>
#include <QWidget>

#include "ui/base_dialog.h"

namespace {

class TResizeHook : public QObject
{
public:
    TResizeHook(QWidget *panel, std::function<void()> onResize) : QObject(panel), fOnResize(std::move(onResize)) {}

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            fOnResize();
        // Returning false lets the resize event reach the panel and any other filters; the hook
        // only watches.
        return false;
    }

private:
    std::function<void()> fOnResize;
};

} // namespace

void SetUpDialog(TdlgAdvBaseNP &Dialog, const TDialogFrame &Frame)
{
    Dialog.SetName(Frame.Name);
    Dialog.SetCaption(Frame.Caption);
    Dialog.SetINISection(Frame.Section);
    if (!Frame.Size.isEmpty()) {
        Dialog.PosSaver->DefaultWidth = Frame.Size.width();
        Dialog.PosSaver->DefaultHeight = Frame.Size.height();
    }
    // The minimum is set before the resize, so the starting size is held to at least that minimum.
    if (!Frame.Minimum.isEmpty())
        Dialog.setMinimumSize(Frame.Minimum);
    if (!Frame.Size.isEmpty())
        Dialog.resize(Frame.Size);
}

void LayOutOnResize(QWidget *Panel, std::function<void()> OnResize)
{
    // The hook is parented to Panel, so Qt deletes it, and with it the callback, when the panel
    // goes.
    Panel->installEventFilter(new TResizeHook(Panel, std::move(OnResize)));
}

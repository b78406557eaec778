#pragma once
// A takeoff window whose messages are written down and answered instead of shown, for the tests that drive the
// window (or the adapter holding it) without anybody to click a message box.

#include "takeoff/os_takeoff_multi.h"

#include <QStringList>

namespace tvxltest {

class QuietTakeoffWindow : public TfrmAdvOSTakeoffMulti
{
public:
    using TfrmAdvOSTakeoffMulti::TfrmAdvOSTakeoffMulti;
    // Each message's text, in order.
    QStringList Messages;
    // What every message is answered with.
    int Answer = mrOk;

protected:
    int MessageDlg(const QString &, const QString &Text, TMsgDlgType, TMsgDlgButtons, int) override
    {
        Messages << Text;
        return Answer;
    }
};

} // namespace tvxltest

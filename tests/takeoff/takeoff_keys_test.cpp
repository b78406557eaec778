// The takeoff window's keys: no menu title of its menu bar takes an Alt key that a command already has (Qt would
// then run neither, as with Alt+F for Restore to Full Size and a File menu underlined on F).
#include <gtest/gtest.h>

#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>

#include "takeoff/os_takeoff_multi.h"

namespace {

TEST(TakeoffKeys, NoMenuTitleSharesItsAltKeyWithACommandAndAltFRestoresTheFullView)
{
    TfrmAdvOSTakeoffMulti W;
    W.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&W));
    QList<QKeySequence> shortcuts;
    for (QAction *a : W.findChildren<QAction *>())
        shortcuts << a->shortcuts();
    for (QAction *menu : W.mnuMain->actions()) {
        const QKeySequence key = QKeySequence::mnemonic(menu->text());
        if (!key.isEmpty()) {
            EXPECT_FALSE(shortcuts.contains(key)) << qPrintable(menu->text()) << " shares "
                                                  << qPrintable(key.toString());
        }
    }

    W.actZoomMax->setEnabled(true);
    QSignalSpy restored(W.actZoomMax, &QAction::triggered);
    QTest::keyClick(&W, Qt::Key_F, Qt::AltModifier);
    EXPECT_EQ(restored.count(), 1);
}

} // namespace

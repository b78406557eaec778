/*
 * Drives the base viewer through a subclass that counts InvalidateControl calls and turns
 * UpdatePanWindow into a no-op. The tests cover how rotations add and wrap, how clearing paint
 * inhibition repaints once, and the neutral answers of a fresh viewer. They also check that each
 * view change ends in one OnStatusChange, that members only a concrete viewer can answer raise
 * eAbstractError, and that key characters go to OnKeyPress before the parent sees them.
 */
#include "viewers/custom_viewer.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QTest>

namespace {

class CountingViewer : public TNXWCustomViewer
{
public:
    int invalidations = 0;
    // Counts the repaints requested, so PaintInhibitRepaintsOnceWhenCleared can check how many
    // there were.
    void InvalidateControl() override { ++invalidations; }
    void UpdatePanWindow() override {}
};

TEST(CustomViewer, AddRotationsWrapsOnceEachWay)
{
    struct Case
    {
        int a, b, sum;
    } const cases[] = {
        {17000, 2000, -17000}, {-17000, -2000, 17000}, {9000, 9000, 18000}, {-9000, -9000, -18000},
        {0, 0, 0},             {18000, 18000, 0},      {-18000, -18000, 0}, {4500, -9000, -4500},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TNXWCustomViewer::addRotations(c.a, c.b), c.sum) << c.a << " + " << c.b;
}

TEST(CustomViewer, PaintInhibitRepaintsOnceWhenCleared)
{
    CountingViewer v;
    // Clearing a flag that was never set does not repaint; only going from set to cleared does.
    v.SetPaintInhibit(false);
    EXPECT_EQ(v.invalidations, 0);
    v.SetPaintInhibit(true);
    v.SetPaintInhibit(true);
    EXPECT_EQ(v.invalidations, 0) << "setting it never paints";
    v.SetPaintInhibit(false);
    EXPECT_EQ(v.invalidations, 1);
    EXPECT_FALSE(v.PaintInhibit());
}

TEST(CustomViewer, FreshViewerAnswersNeutrally)
{
    CountingViewer v;
    EXPECT_EQ(v.PaletteSize(), 255);
    EXPECT_EQ(v.ViewBufferID(), 0);
    EXPECT_TRUE(v.PanEnable());
    EXPECT_TRUE(v.getHasEntities(7));
    EXPECT_EQ(v.Rotation(), 0);
    for (bool flag : {v.Allow_Anti_Aliasing(), v.Allow_Dithering(), v.Allow_Deskew(), v.Allow_Rotation(),
                      v.Allow_Save(), v.SupportsEntitySnap(), v.SupportsTrace(), v.SupportsZoomRectangle()})
        EXPECT_FALSE(flag);
    EXPECT_TRUE(v.Anti_Aliasing());
    EXPECT_FALSE(v.Dithering());
    EXPECT_TRUE(v.AddFileInfo());
    EXPECT_TRUE(v.PanContDisplay());
    EXPECT_TRUE(v.AllowShowHide());
    EXPECT_EQ(v.ViewerType(), tv_Default);
    EXPECT_EQ(v.TakeoffMode(), tm_None);
    QString text = QStringLiteral("x");
    // Error reports no error and empties the text passed in.
    EXPECT_FALSE(v.Error(text));
    EXPECT_TRUE(text.isEmpty());
    const TNXWRealPoint p{3.5, -2};
    EXPECT_EQ(v.GetObjectPoint(p), p);
}

TEST(CustomViewer, ViewChangesEndInStatusChange)
{
    CountingViewer v;
    int status = 0;
    v.OnStatusChange = [&](void *sender) {
        EXPECT_EQ(sender, &v);
        ++status;
    };
    v.RestoreToFullSize();
    v.ZoomAt(1, 2, 150);
    v.ZoomCenterScreen(1, 2, 150);
    v.doRotate(9000, 0);
    // Each of the four view changes raises OnStatusChange once, with the viewer as sender.
    EXPECT_EQ(status, 4);
}

TEST(CustomViewer, WhatOnlyAConcreteViewerKnowsRaises)
{
    CountingViewer v;
    EXPECT_THROW(v.DrawCanvas(), eAbstractError);
    EXPECT_THROW(v.Scale(), eAbstractError);
    EXPECT_THROW(v.PointDrawingToScreen({}), eAbstractError);
    QString units;
    EXPECT_THROW(v.GetDrawingCoords(1, 1, units), eAbstractError);
}

// Records the key presses the viewer let through to it.
class KeyParent : public QWidget
{
public:
    QStringList received;

protected:
    void keyPressEvent(QKeyEvent *event) override { received << event->text(); }
};

TEST(CustomViewer, KeyPressesGiveTheirCharactersToOnKeyPress)
{
    KeyParent parent;
    // Owned by parent once setParent is called, which deletes it.
    auto *v = new CountingViewer;
    v->setParent(&parent);
    parent.show();
    QString keys;
    v->OnKeyPress = [&](void *sender, QChar &Key) {
        EXPECT_EQ(sender, v);
        keys += Key;
        // The host uses the space bar itself.
        if (Key == QLatin1Char(' '))
            Key = QChar();
    };
    QTest::keyClick(v, Qt::Key_A);
    QTest::keyClick(v, 'B');
    QTest::keyClick(v, Qt::Key_Return);
    QTest::keyClick(v, Qt::Key_Escape);
    // Shift has no character: OnKeyPress never sees it, but the parent still gets it, with empty
    // text.
    QTest::keyClick(v, Qt::Key_Shift); // no character
    QTest::keyClick(v, Qt::Key_Space);
    EXPECT_EQ(keys, QStringLiteral("aB\r\x1b "));
    // Keys the host did not use go on to the parent, as before.
    EXPECT_EQ(parent.received, (QStringList{"a", "B", "\r", "\x1b", ""}));
}

} // namespace

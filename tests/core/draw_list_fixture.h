#pragma once
// A draw list on a one-drawing project with one current cell, for the engine, measurement, stored-text and painting
// tests. The engine leaves the full repaint and the circle hook to its descendants; this one counts repaints and
// paints the current cell, as the on-screen list does.
#include "core/draw_list.h"
#include "core/geometry.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

class TestDrawList : public TNXWCustomDrawList
{
public:
    int Draws = 0;
    int Hooks = 0;
    bool IdentityScreen = false;

    void Draw() override
    {
        ++Draws;
        DrawCell();
    }
    QPoint ScreenPoint(double X, double Y) override
    {
        if (IdentityScreen)
            return QPoint(static_cast<int>(X), static_cast<int>(Y));
        return TNXWCustomDrawList::ScreenPoint(X, Y);
    }
    void SetZoom(double Z) { fZoom = Z; }
    bool DefaultCellMessageShown() const { return fDefaultCellMessage; }

protected:
    void CircleHook(int, int, int) override { ++Hooks; }
};

// One message the draw list sent.
struct SentMessage
{
    QString Caption, Text;
    TMsgDlgType Type;
};

class DrawListTest : public ::testing::Test
{
protected:
    TNXWDrawingListOS Drawings;
    TestDrawList List;
    std::vector<SentMessage> Messages;

    void SetUp() override
    {
        SetTolerance(1e-5);
        Drawings.AddDrawingEntry(QStringLiteral("plan.tif"), 1, 100, 100, 1000, 1000, -1);
        List.SetDrawingList(&Drawings);
        List.SetOnMessageEvent([this](const QString &Caption, const QString &Text, TMsgDlgType Type, TMsgDlgButtons,
                                      qint32, TMsgDlgBtn, qint32 &, void *) {
            Messages.push_back({Caption, Text, Type});
        });
        List.SetSRC(QStringLiteral("Sheet1!$B$7"));
        // 100 dots per inch; 1/4" = 1'-0": one paper inch is four feet.
        List.XRes = 100;
        List.YRes = 100;
        List.SetUnits(1);
        List.SetAdjFactor(4);
    }

    TNXWCustomCellList &Cell() { return *Drawings.celllist(); }
    TNXWPointList &Points() { return *List.CurrentList(); }
    // Replaces the current cell's points by "action,x,y" lines.
    void SetPoints(const QStringList &Lines) { Points().SetText(Lines.join(QStringLiteral("\r\n"))); }
};

// The factory styles on a plan drawn in black: every takeoff kind in every factory style must stand out from the
// plan's black walls and labels as well as from its white paper, and an area's fill must leave the room's label
// readable.

#include "draw_list_fixture.h"
#include "support/plan_pixels.h"

#include "ui/style_file.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>


namespace {

using namespace tvxltest;

// A room of a plan: black walls three pixels thick around it, and a label of black strokes in its middle.
struct Plan
{
    static constexpr QRect Room{100, 100, 300, 200};
    static constexpr QRect Label{200, 185, 100, 30};
    QImage Image{500, 400, QImage::Format_RGB32};

    Plan()
    {
        Image.fill(Qt::white);
        QPainter p(&Image);
        p.setPen(QPen(Qt::black, 3, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        p.drawRect(Room);
        // Letters of a room label: upright and level strokes, as dense as text is.
        for (int x = Label.left(); x < Label.right(); x += 6)
            p.fillRect(QRect(x, Label.top(), 2, Label.height()), Qt::black);
        for (int y = Label.top(); y < Label.bottom(); y += 10)
            p.fillRect(QRect(Label.left(), y, Label.width(), 2), Qt::black);
    }
};

struct Kind
{
    const char *name;
    TTabletAction action;
    std::vector<PointSpec> points;
};

TEST(FactoryStylesOnABlackLinePlan, EveryKindInEveryStyleStandsOutAndLeavesLabelsReadable)
{
    // The area follows the room's walls; the length runs along a wall and across the label; the counts sit on a
    // wall, on the label and on paper.
    const Kind kinds[] = {
        {"area", taArea,
         {{daMove, {100, 100}}, {daLine, {400, 100}}, {daLine, {400, 300}}, {daLine, {100, 300}},
          {daClose, {100, 100}}}},
        {"length", taContLine, {{daMove, {100, 100}}, {daLine, {400, 100}}, {daLine, {250, 200}}}},
        {"count", taCount, {{daPoint, {250, 100}}, {daPoint, {250, 200}}, {daPoint, {50, 50}}}},
    };
    TStyleStringList styles;
    styles.SetFactoryStyleSets();
    int tried = 0;
    for (int i = 0; i < styles.Count(); ++i) {
        const QString line = styles.Strings(i);
        if (!IsBlankStyle(StyleLineNamePart(line)))
            continue;
        const TNXWStyleInfo style = ReadStyleInfo(line, i);
        for (const Kind &k : kinds) {
            SCOPED_TRACE(line.toStdString() + " / " + k.name);
            const Plan plan;
            QImage img = plan.Image.copy();
            TNXWAdvDrawListN dl;
            OpenDrawing(dl);
            AddCell(dl, QStringLiteral("C5"), k.action, k.points, style.LineColor, style.LineWidth, style.FillStyle);
            dl.CurrentCellList()->SetPointStyle(style.PointStyle);
            dl.CurrentCellList()->SetLineStyle(style.LineStyle);
            MapByZoom(dl, 1);
            {
                QPainter p(&img);
                dl.SetDrawCanvas(&p);
                dl.Draw();
                dl.SetDrawCanvas(nullptr);
            }
            int changed = 0, outstanding = 0, labelKept = 0, labelDark = 0;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x) {
                    const QRgb was = plan.Image.pixel(x, y), now = img.pixel(x, y);
                    if (Plan::Label.contains(x, y) && qRed(was) == 0) {
                        ++labelDark;
                        labelKept += now == was;
                    }
                    if (now == was)
                        continue;
                    ++changed;
                    outstanding += StandsOutOnPlan(now);
                }
            ASSERT_GT(changed, 20) << "the takeoff must show";
            // Edges a pen blends into the plan may be neither; the takeoff itself must be.
            EXPECT_GE(outstanding, changed * 95 / 100) << outstanding << " of " << changed << " pixels stand out";
            if (k.action == taArea) {
                EXPECT_GE(labelKept, labelDark / 2) << "the label under the fill stays black enough to read";
            }
            ++tried;
        }
    }
    ASSERT_GT(tried, 0);
}

} // namespace

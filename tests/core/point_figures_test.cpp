#include "core/point_figures.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Figures as "kind first-last end": P path, C circle, R rectangle, B curve, N count, A annotation; a negative figure
// has a "-" after its kind; paths end c(losed), n(ext part), b(roken), x (cut) or e(nd of list).
std::string describe(const std::vector<TDrawAction> &actions, TFigureRules rules)
{
    TPointLines lines;
    for (const TDrawAction a : actions)
        lines.push_back({a, {}});
    std::string out;
    ForEachFigure(lines, rules, [&out](const TFigure &f) {
        static const char kinds[] = "PCRBNA";
        static const char ends[] = "cnbxe";
        if (!out.empty())
            out += ' ';
        out += kinds[static_cast<int>(f.Kind)];
        if (f.Negative)
            out += '-';
        out += std::to_string(f.First) + '-' + std::to_string(f.Last);
        if (f.Kind == TFigureKind::Path)
            out += ends[static_cast<int>(f.End)];
    });
    return out;
}

struct Case
{
    const char *what;
    std::vector<TDrawAction> actions;
    const char *painting, *area, *lengths;
};

// The three readings the figure rules name, side by side: painting (count points are symbols, a shape start ends a
// part, comments pass), the area (count points are corners, comments cut the part) and the lengths (count points
// are corners, a shape start only breaks the run).
TEST(PointFigures, EachReaderSeesTheFiguresItsRulesName)
{
    const std::vector<Case> cases = {
        {"closed part, then a negative one", {daMove, daLine, daLine, daClose, daNegMove, daLine, daLine, daClose},
         "P0-3c P-4-7c", "P0-3c P-4-7c", "P0-3c P-4-7c"},
        {"part ended by the next", {daMove, daLine, daLine, daMove, daLine}, "P0-2n P3-4e", "P0-2n P3-4e",
         "P0-2n P3-4e"},
        {"arc inside a part", {daMove, daLine, daArc2, daArc3, daClose}, "P0-4c", "P0-4c", "P0-4c"},
        // (a) a count point inside a part
        {"count point inside a part", {daMove, daLine, daPoint, daLine, daClose}, "N2-2 P0-4c", "P0-4c", "P0-4c"},
        {"count points alone", {daPoint, daNegPoint, daPoint}, "N0-0 N-1-1 N2-2", "P0-2e", "P0-2e"},
        // (b) a circle begun while a part is open
        {"circle after an open part", {daMove, daLine, daLine, daCircle1, daCircle2, daCircle3},
         "P0-2n C3-5", "P0-2n C3-5", "P0-2b C3-5"},
        {"negative rectangle", {daNegRect1, daRect2, daRect3}, "R-0-2", "R-0-2", "R-0-2"},
        {"circle left unfinished", {daCircle1, daCircle2, daMove, daLine}, "P0-1n P2-3e", "P0-1n P2-3e",
         "P0-1n P2-3e"},
        // Comment lines inside a part
        {"comment inside a part", {daMove, daLine, daAnnotateStart, daAnnotateEnd, daLine, daClose},
         "A2-3 P0-5c", "P0-1x A2-3 P4-5c", "A2-3 P0-5c"},
        {"arrow after a closed part", {daMove, daLine, daClose, daArrowStart, daArrowEnd}, "P0-2c A3-4",
         "P0-2c A3-4", "P0-2c A3-4"},
        {"curve on its own", {daBez1, daBez2, daBez3, daBez4, daBez1, daBez2}, "B0-3 B4-5", "P0-5e", "P0-5e"},
        {"curve inside a part", {daMove, daBez1, daBez2, daBez3, daBez4, daClose}, "P0-5c", "P0-5c", "P0-5c"},
        {"lone close", {daClose}, "P0-0c", "P0-0c", "P0-0c"},
        {"empty list", {}, "", "", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(describe(c.actions, TFigureRules::Painting()), c.painting) << c.what;
        EXPECT_EQ(describe(c.actions, TFigureRules::Area()), c.area) << c.what;
        EXPECT_EQ(describe(c.actions, TFigureRules::Lengths()), c.lengths) << c.what;
    }
}

// A click and the edit outline read a cell as strokes: a count point ends the run it interrupts (a negative one as
// well), a comment ends it, and a highlight is a path closed by its end line.
TEST(PointFigures, TheSelectionReadsStrokes)
{
    const struct
    {
        const char *what;
        std::vector<TDrawAction> actions;
        const char *selection;
    } cases[] = {
        {"area parts as the window writes them", {daMove, daLine, daLine, daClose, daNegMove, daLine, daClose},
         "P0-3c P-4-6c"},
        {"count points alone", {daPoint, daNegPoint, daPoint}, "N0-0 N-1-1 N2-2"},
        {"count point inside a run", {daMove, daLine, daPoint, daLine, daClose}, "P0-1b N2-2 P3-4c"},
        {"negative count point inside a run", {daMove, daLine, daNegPoint, daLine}, "P0-1b N-2-2 P3-3e"},
        {"highlight, then a count point", {daHighlightStart, daHighlightLine, daHighlightEnd, daPoint},
         "P0-2c N3-3"},
        {"highlight begun while a run is open", {daMove, daLine, daHighlightStart, daHighlightLine, daHighlightEnd},
         "P0-1n P2-4c"},
        {"highlight, then a comment", {daHighlightStart, daHighlightEnd, daAnnotateStart, daAnnotateLine,
                                       daAnnotateEnd},
         "P0-1c A2-4"},
        {"highlight circle by centre after a highlight", {daHighlightStart, daHighlightEnd, daCircleCtr, daCircleRad},
         "P0-1c A2-3"},
        {"comment inside a run", {daMove, daLine, daAnnotateStart, daAnnotateEnd, daLine, daClose},
         "P0-1x A2-3 P4-5c"},
        {"circle, then a part", {daCircle1, daCircle2, daCircle3, daMove, daLine, daClose}, "C0-2 P3-5c"},
        {"curve", {daBez1, daBez2, daBez3, daBez4}, "P0-3e"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(describe(c.actions, TFigureRules::Selection()), c.selection) << c.what;
}

// The figure that holds a line is the innermost one: the count point inside a part rather than the part.
TEST(PointFigures, FigureAtFindsTheInnermostFigure)
{
    TPointLines lines;
    for (const TDrawAction a : {daMove, daLine, daPoint, daLine, daClose})
        lines.push_back({a, {}});
    const TFigure count = FigureAt(lines, 2, TFigureRules::Painting());
    EXPECT_EQ(count.Kind, TFigureKind::Count);
    EXPECT_EQ(count.First, 2);
    const TFigure part = FigureAt(lines, 3, TFigureRules::Painting());
    EXPECT_EQ(part.Kind, TFigureKind::Path);
    EXPECT_EQ(part.First, 0);
    EXPECT_EQ(part.Last, 4);
    const TFigure stroke = FigureAt(lines, 3, TFigureRules::Selection());
    EXPECT_EQ(stroke.First, 3);
    EXPECT_EQ(stroke.Last, 4);
    for (const int outside : {-1, 5})
        EXPECT_LT(FigureAt(lines, outside, TFigureRules::Selection()).Last,
                  FigureAt(lines, outside, TFigureRules::Selection()).First);
}

} // namespace

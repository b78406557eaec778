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

} // namespace

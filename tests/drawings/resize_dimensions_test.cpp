#include "drawings/resize_dimensions.h"

#include <gtest/gtest.h>

namespace {

TEST(ResizeDimensions, AutomaticAndGivenFactors)
{
    const struct {
        int w, h;
        double factor;
        double used;
        int rw, rh;
    } cases[] = {
        {10000, 8000, -1, 0.9, 9000, 7200},      // small sheets still take the first step
        {55000, 10, -1, 0.9, 49500, 9},
        {60000, 10, -1, 0.8, 48000, 8},
        {55556, 100, -1, 0.9, 50000, 90},        // exactly at the limit fits
        {100000, 100, -1, 0.5, 50000, 50},
        {166667, 100, -1, 0.3, 50000, 30},
        {170000, 100, -1, 0.25, 42500, 25},      // past 0.3: halving from 1
        {400001, 10, -1, 0.125, 50000, 1},
        {1000, 1000, 0.5, 0.5, 500, 500},        // a given factor is applied as it is
        {1000, 1000, 1, 1, 1000, 1000},
        {5, 3, 0.5, 0.5, 2, 2},                  // halves round to even
        {0, 0, -1, 0.9, 0, 0},
    };
    for (const auto &c : cases) {
        double f = c.factor;
        const QSize s = CalcResizeDimensions(QSize(c.w, c.h), f);
        EXPECT_EQ(f, c.used) << c.w << "x" << c.h;
        EXPECT_EQ(s, QSize(c.rw, c.rh)) << c.w << "x" << c.h;
    }
}

} // namespace

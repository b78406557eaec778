// The band loop behind every per-pixel pass: each row exactly once, and a band that throws, on the caller's
// thread or a worker's, reaches the caller only when no thread runs the body any more.
#include "platform/imaging/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

using imaging::detail::ParallelFor;

namespace {

constexpr int kRows = 4000;

// Counts every row and how many threads are inside the body.
struct Probe
{
    std::vector<std::atomic<int>> seen = std::vector<std::atomic<int>>(kRows);
    std::atomic<int> inside{0};
    std::atomic<int> maxInside{0};
    std::atomic<bool> workerEntered{false};
};

void runBand(Probe &P, int Begin, int End, bool Throw)
{
    const int now = ++P.inside;
    int was = P.maxInside.load();
    while (now > was && !P.maxInside.compare_exchange_weak(was, now)) {
    }
    // Long enough that the other threads are still busy when one of them throws.
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
    for (int y = Begin; y < End; ++y)
        ++P.seen[y];
    --P.inside;
    if (Throw)
        throw std::runtime_error("band " + std::to_string(Begin));
}

class ImagingParallelFor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (std::thread::hardware_concurrency() < 2)
            GTEST_SKIP() << "one hardware thread: every band runs on the caller";
    }
};

TEST_F(ImagingParallelFor, EveryRowRunsOnceOnSeveralThreads)
{
    Probe p;
    ParallelFor(kRows, 16, [&](int b, int e) { runBand(p, b, e, false); });
    for (int y = 0; y < kRows; ++y)
        ASSERT_EQ(p.seen[y].load(), 1) << "row " << y;
    EXPECT_GT(p.maxInside.load(), 1);
}

TEST_F(ImagingParallelFor, ABandThatThrowsReachesTheCallerAfterEveryThreadLeftTheBody)
{
    const std::thread::id caller = std::this_thread::get_id();
    struct Case
    {
        const char *name;
        bool onCaller; // true: only the caller's bands throw; false: only the workers'
    };
    for (const Case &c : {Case{"caller", true}, Case{"worker", false}}) {
        SCOPED_TRACE(c.name);
        Probe p;
        bool caught = false;
        try {
            ParallelFor(kRows, 16, [&](int b, int e) {
                const bool onCaller = std::this_thread::get_id() == caller;
                if (!onCaller)
                    p.workerEntered = true;
                // A worker must get a band before the caller could have done them all.
                for (int i = 0; !c.onCaller && onCaller && !p.workerEntered && i < 5000; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                runBand(p, b, e, onCaller == c.onCaller);
            });
        } catch (const std::runtime_error &e) {
            caught = true;
            EXPECT_EQ(std::string(e.what()).rfind("band ", 0), 0u) << e.what();
            // Nothing may still run the body: it refers to this frame.
            EXPECT_EQ(p.inside.load(), 0);
        }
        EXPECT_TRUE(caught);
        for (int y = 0; y < kRows; ++y)
            ASSERT_LE(p.seen[y].load(), 1) << "row " << y;
    }
    // The workers survived and serve the next call.
    Probe after;
    ParallelFor(kRows, 16, [&](int b, int e) { runBand(after, b, e, false); });
    for (int y = 0; y < kRows; ++y)
        ASSERT_EQ(after.seen[y].load(), 1) << "row " << y;
}

} // namespace

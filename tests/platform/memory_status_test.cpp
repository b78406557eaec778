// The memory report's figures from the texts of /proc/meminfo and /proc/self/status.
#include "platform/sysinfo/memory_status.h"

#include <gtest/gtest.h>

namespace {

// The kernel texts give their figures in kB and the report holds bytes, so each expected value is
// the text's number times 1024.
constexpr quint64 KiB = 1024;

// The expectations below use only MemTotal, MemAvailable, CommitLimit and Committed_AS; the other
// lines, including one with no kB unit, leave them unchanged.
const QByteArray kMemInfo = "MemTotal:       16316412 kB\n"
                            "MemFree:         1203300 kB\n"
                            "MemAvailable:    9788248 kB\n"
                            "Buffers:          523000 kB\n"
                            "SwapTotal:       2097148 kB\n"
                            "CommitLimit:    10255352 kB\n"
                            "Committed_AS:   14523884 kB\n"
                            "HugePages_Total:       0\n";

TEST(MemoryStatus, FiguresOfTheKernelsTexts)
{
    // Virtual use comes from VmSize, not VmPeak: 262144 kB is 256 MiB, which is taken off the
    // available virtual figure.
    const TMemoryStatus s = ParseMemoryStatus(kMemInfo, "Name:\ttest\nVmPeak:\t  300000 kB\nVmSize:\t  262144 kB\n");
    EXPECT_EQ(s.TotalPhys, 16316412 * KiB);
    EXPECT_EQ(s.AvailPhys, 9788248 * KiB);
    // (16316412 - 9788248) / 16316412 = 40.01 %
    EXPECT_EQ(s.MemoryLoad, 40u);
    // The page file is the commit limit, not SwapTotal; Committed_AS at 14523884 kB exceeds
    // CommitLimit at 10255352 kB, so the plain difference would be negative.
    EXPECT_EQ(s.TotalPageFile, 10255352 * KiB);
    // More is committed than the limit allows (overcommit): nothing is left, not a wrapped-around figure.
    EXPECT_EQ(s.AvailPageFile, 0u);
    // The virtual total is a fixed 128 TiB and is not read from either text.
    EXPECT_EQ(s.TotalVirtual, quint64(128) << 40);
    EXPECT_EQ(s.AvailVirtual, (quint64(128) << 40) - 256 * 1024 * KiB);
    EXPECT_EQ(s.AvailExtendedVirtual, 0u);
}

TEST(MemoryStatus, MissingOrBrokenFiguresCountAsNothing)
{
    struct Case
    {
        const char *Name;
        QByteArray MemInfo, Status;
    };
    // Each case breaks the texts in its own way; the loop checks only that no available figure
    // exceeds its total and that the load stays a percentage.
    const Case cases[] = {
        {"empty", {}, {}},
        {"no numbers", "MemTotal: lots kB\nMemAvailable: kB\n", "VmSize: ?\n"},
        {"available above total", "MemTotal: 100 kB\nMemAvailable: 500 kB\n", {}},
        {"no line ends", "MemTotal:", "VmSize:"},
        {"too large", "MemTotal: 99999999999999999999 kB\n", "VmSize: 18446744073709551615 kB\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        const TMemoryStatus s = ParseMemoryStatus(c.MemInfo, c.Status);
        EXPECT_LE(s.AvailPhys, s.TotalPhys);
        EXPECT_LE(s.MemoryLoad, 100u);
        EXPECT_LE(s.AvailPageFile, s.TotalPageFile);
        EXPECT_LE(s.AvailVirtual, s.TotalVirtual);
    }
    // Available 500 kB against a total of 100 kB would give a negative load; it comes out as 0.
    EXPECT_EQ(ParseMemoryStatus("MemTotal: 100 kB\nMemAvailable: 500 kB\n", {}).MemoryLoad, 0u);
    // 2^64-1 kB overflows when scaled to bytes; the result is no virtual memory available, not a
    // wrapped value.
    EXPECT_EQ(ParseMemoryStatus({}, "VmSize: 18446744073709551615 kB\n").AvailVirtual, 0u);
}

TEST(MemoryStatus, ThisMachineAndAReplacedSource)
{
    const TMemoryStatus now = ReadMemoryStatus();
    EXPECT_GT(now.TotalPhys, 0u);
    EXPECT_LT(now.AvailVirtual, now.TotalVirtual) << "this process has memory mapped";

    TMemoryStatus fixed;
    fixed.TotalPhys = 42;
    // SetMemoryStatusSource returns the source it replaced, so restoring that source gives this
    // machine's figures again; an empty source also reads this machine.
    const TMemoryStatusSource previous = SetMemoryStatusSource([fixed] { return fixed; });
    EXPECT_EQ(ReadMemoryStatus().TotalPhys, 42u);
    SetMemoryStatusSource(previous);
    EXPECT_EQ(ReadMemoryStatus().TotalPhys, now.TotalPhys);
    SetMemoryStatusSource({});
    EXPECT_EQ(ReadMemoryStatus().TotalPhys, now.TotalPhys);
}

} // namespace

#pragma once
// The memory status of the system and of this process, in the shape the memory report shows it: physical memory,
// the commit limit in the role of the paging file, and this process's share of the user address space.
//
// Linux has no paging-file figure of its own: the commit limit (RAM plus swap as the kernel's overcommit policy
// counts it) is the ceiling the committed memory of every process runs against, which is what the paging file's
// total and free figures tell on other systems. The user address space of x86-64 and arm64 processes is 128 TiB;
// what this process has mapped (VmSize) is taken from it. There is no extended virtual memory: 0.
//
// Everything is read through one function, ReadMemoryStatus; tests put a source of fixed numbers in its place.

#include <QByteArray>
#include <QtGlobal>

#include <functional>

struct TMemoryStatus
{
    // Per cent of physical memory in use (0-100).
    quint32 MemoryLoad = 0;
    quint64 TotalPhys = 0;
    quint64 AvailPhys = 0;
    quint64 TotalPageFile = 0;
    quint64 AvailPageFile = 0;
    quint64 TotalVirtual = 0;
    quint64 AvailVirtual = 0;
    quint64 AvailExtendedVirtual = 0;
};

// 128 TiB, the user half of a 48-bit address space.
constexpr quint64 kUserAddressSpace = quint64(1) << 47;

// The figures of /proc/meminfo's text ("MemTotal:  16316412 kB" lines) and of /proc/self/status's text (its
// "VmSize:" line), in bytes. A missing or unreadable field counts as 0; figures that cannot hold together (more
// available than there is, more committed than the limit) are clamped, never wrapped below 0.
TMemoryStatus ParseMemoryStatus(const QByteArray &MemInfo, const QByteArray &ProcessStatus);

using TMemoryStatusSource = std::function<TMemoryStatus()>;
// Replaces where ReadMemoryStatus gets its figures; returns the previous source. An empty source restores the
// system's (/proc/meminfo and /proc/self/status).
TMemoryStatusSource SetMemoryStatusSource(TMemoryStatusSource Source);

// The memory status now.
TMemoryStatus ReadMemoryStatus();

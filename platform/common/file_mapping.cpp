/*
 * Maps a regular file read-only and keeps the mapping readable if the file later shrinks. A
 * process-wide SIGBUS handler checks the faulting address against up to 64 guarded ranges,
 * replaces the pages from the fault to the mapping's end with anonymous zero pages, and flags that
 * slot. Map claims a free slot, maps its own duplicate descriptor and publishes the range; Unmap
 * withdraws the range before unmapping and freeing the slot. Changed reports a fault, or a size or
 * modification time that differs from the one seen at mapping. Faults outside every range go to
 * the handler that was installed before.
 */
#include "platform/common/file_mapping.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tvxl {

namespace {

// The guarded ranges, read by the signal handler: plain atomics, no locks, nothing allocated.
struct TGuardSlot
{
    std::atomic<bool> Used{false};
    std::atomic<uintptr_t> Begin{0};
    std::atomic<uintptr_t> End{0};
    std::atomic<bool> Faulted{false};
};
// At most this many mappings exist at once; Map returns false when every slot is taken.
constexpr int kSlots = 64;
TGuardSlot gSlots[kSlots];
struct sigaction gPrevious = {};
uintptr_t gPageSize = 4096;
std::mutex gInstallMutex;

// Forwards to the previous handler. A default or ignored disposition falls through to restoring
// the default and re-raising.
void passOn(int sig, siginfo_t *info, void *context)
{
    if (gPrevious.sa_flags & SA_SIGINFO) {
        if (gPrevious.sa_sigaction) {
            gPrevious.sa_sigaction(sig, info, context);
            return;
        }
    } else if (gPrevious.sa_handler != SIG_DFL && gPrevious.sa_handler != SIG_IGN) {
        gPrevious.sa_handler(sig);
        return;
    }
    // As if no handler were there: the default action ends the process once this handler returns.
    struct sigaction dfl = {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    raise(sig);
}

void onBusError(int sig, siginfo_t *info, void *context)
{
    const int savedErrno = errno;
    const auto address = reinterpret_cast<uintptr_t>(info->si_addr);
    for (TGuardSlot &slot : gSlots) {
        const uintptr_t begin = slot.Begin.load(std::memory_order_acquire);
        const uintptr_t end = slot.End.load(std::memory_order_acquire);
        // A Begin of zero marks a free or withdrawn slot.
        if (begin == 0 || address < begin || address >= end)
            continue;
        // The file ends before this page now: from here on the mapping reads as zeros.
        const uintptr_t page = address & ~(gPageSize - 1);
        // If this fails, the fault is not ours to absorb and goes to the previous handler.
        if (mmap(reinterpret_cast<void *>(page), end - page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1,
                 0) == MAP_FAILED)
            break;
        slot.Faulted.store(true, std::memory_order_release);
        // The handler can interrupt code that is about to read errno.
        errno = savedErrno;
        return;
    }
    errno = savedErrno;
    passOn(sig, info, context);
}

// Installed at the first mapping, and again should a library have put its own handler in the meantime (that one is
// then passed what is not ours).
void installHandler()
{
    const std::lock_guard lock(gInstallMutex);
    struct sigaction current = {};
    sigaction(SIGBUS, nullptr, &current);
    // Already ours: reinstalling would record onBusError as gPrevious and make passOn call itself.
    if ((current.sa_flags & SA_SIGINFO) && current.sa_sigaction == onBusError)
        return;
    const long page = sysconf(_SC_PAGESIZE);
    if (page > 0)
        gPageSize = uintptr_t(page);
    struct sigaction sa = {};
    sa.sa_sigaction = onBusError;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGBUS, &sa, &gPrevious);
}

qint64 modifiedNs(const struct stat &st)
{
    return qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
}

} // namespace

TFileMapping::~TFileMapping()
{
    Unmap();
}

bool TFileMapping::Map(int fd)
{
    Unmap();
    struct stat st = {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0)
        return false;
    installHandler();
    int slot = -1;
    for (int i = 0; i < kSlots && slot < 0; ++i) {
        bool expected = false;
        if (gSlots[i].Used.compare_exchange_strong(expected, true))
            slot = i;
    }
    if (slot < 0)
        return false;
    // A private duplicate keeps the mapping and Changed's fstat independent of the caller's
    // descriptor.
    const int own = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    // Rounded up to whole pages: a 5000-byte file with 4096-byte pages maps 8192 bytes.
    const size_t length = (size_t(st.st_size) + gPageSize - 1) & ~(gPageSize - 1);
    void *data = own < 0 ? MAP_FAILED : mmap(nullptr, length, PROT_READ, MAP_SHARED, own, 0);
    if (data == MAP_FAILED) {
        if (own >= 0)
            close(own);
        gSlots[slot].Used.store(false);
        return false;
    }
    TGuardSlot &s = gSlots[slot];
    s.Faulted.store(false);
    s.End.store(reinterpret_cast<uintptr_t>(data) + length, std::memory_order_release);
    // Begin goes last, so the handler never sees a nonzero Begin with a stale End.
    s.Begin.store(reinterpret_cast<uintptr_t>(data), std::memory_order_release);
    fData = data;
    fSize = st.st_size;
    fLength = length;
    fSlot = slot;
    fFd = own;
    fModifiedNs = modifiedNs(st);
    return true;
}

void TFileMapping::Unmap()
{
    if (!fData)
        return;
    TGuardSlot &s = gSlots[fSlot];
    // Withdrawn before munmap so the handler cannot act on an address range that is being
    // released.
    s.Begin.store(0, std::memory_order_release);
    s.End.store(0, std::memory_order_release);
    munmap(fData, fLength);
    close(fFd);
    s.Used.store(false, std::memory_order_release);
    fData = nullptr;
    fSize = 0;
    fLength = 0;
    fSlot = -1;
    fFd = -1;
}

bool TFileMapping::Changed() const
{
    if (!fData)
        return false;
    if (gSlots[fSlot].Faulted.load(std::memory_order_acquire))
        return true;
    struct stat st = {};
    // A failing fstat also counts as changed.
    return fstat(fFd, &st) != 0 || st.st_size != fSize || modifiedNs(st) != fModifiedNs;
}

} // namespace tvxl

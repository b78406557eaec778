#include "platform/imaging/parallel.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace imaging::detail {

namespace {

int hardwareThreads()
{
    static const int n = static_cast<int>(std::max(1u, std::min(std::thread::hardware_concurrency(), 16u)));
    return n;
}

// Threads kept for the life of the program: a repaint must not pay for starting threads every time. Built on the
// standard library's own mutex and condition variable, so every hand-over between threads is one that thread
// checkers see (a pool synchronised inside an uninstrumented library makes every band look like a race).
class Pool
{
public:
    explicit Pool(int threads)
    {
        for (int i = 0; i < threads; ++i)
            std::thread([this] { work(); }).detach();
    }
    void Start(std::function<void()> task)
    {
        {
            std::lock_guard<std::mutex> lock(fMutex);
            fTasks.push_back(std::move(task));
        }
        fReady.notify_one();
    }

private:
    [[noreturn]] void work()
    {
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock<std::mutex> lock(fMutex);
                fReady.wait(lock, [this] { return !fTasks.empty(); });
                task = std::move(fTasks.front());
                fTasks.pop_front();
            }
            task();
        }
    }
    std::mutex fMutex;
    std::condition_variable fReady;
    std::deque<std::function<void()>> fTasks;
};

Pool &pool()
{
    // Never destroyed: its threads wait for work until the program ends.
    static Pool *p = new Pool(std::max(1, hardwareThreads() - 1));
    return *p;
}

// The chunks of one call. Helpers that start only after every chunk was taken leave without touching the caller's
// body, so the caller waits for the chunks, never for helpers. A chunk that throws, on any thread, is caught: the
// chunks not yet started are skipped, and the first exception is thrown again on the caller's thread once no thread
// runs the body any more (the body and what it refers to live in the caller's frame).
struct Job
{
    const std::function<void(int, int)> *body = nullptr;
    int count = 0;
    int chunks = 0;
    std::atomic<int> next{0};
    std::atomic<int> done{0};
    std::atomic<bool> failed{false};
    std::exception_ptr error; // the first one; written under m
    std::mutex m;
    std::condition_variable cv;

    int begin(int c) const { return static_cast<int>(static_cast<long long>(count) * c / chunks); }

    void run()
    {
        for (;;) {
            const int c = next.fetch_add(1);
            if (c >= chunks)
                return;
            if (!failed.load()) {
                try {
                    (*body)(begin(c), begin(c + 1));
                } catch (...) {
                    std::lock_guard<std::mutex> lock(m);
                    if (!error)
                        error = std::current_exception();
                    failed.store(true);
                }
            }
            if (done.fetch_add(1) + 1 == chunks) {
                std::lock_guard<std::mutex> lock(m);
                cv.notify_all();
            }
        }
    }
};

} // namespace

void ParallelFor(int count, int minPerBand, const std::function<void(int, int)> &body)
{
    if (count <= 0)
        return;
    const int hw = hardwareThreads();
    // More chunks than threads, so a thread the machine holds back does not hold back the whole call.
    const int chunks = std::clamp(count / std::max(1, minPerBand), 1, hw * 4);
    if (chunks == 1 || hw == 1) {
        body(0, count);
        return;
    }
    auto job = std::make_shared<Job>();
    job->body = &body;
    job->count = count;
    job->chunks = chunks;
    const int helpers = std::min(chunks, hw) - 1;
    for (int i = 0; i < helpers; ++i)
        pool().Start([job] { job->run(); });
    job->run();
    std::unique_lock<std::mutex> lock(job->m);
    job->cv.wait(lock, [&] { return job->done.load() == chunks; });
    if (job->error)
        std::rethrow_exception(job->error);
}

} // namespace imaging::detail

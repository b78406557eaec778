#include "platform/imaging/parallel.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

namespace imaging::detail {

void ParallelFor(int count, int minPerBand, const std::function<void(int, int)> &body)
{
    if (count <= 0)
        return;
    const int hw = static_cast<int>(std::max(1u, std::min(std::thread::hardware_concurrency(), 16u)));
    const int bands = std::clamp(count / std::max(1, minPerBand), 1, hw);
    if (bands == 1) {
        body(0, count);
        return;
    }
    std::vector<std::thread> workers;
    workers.reserve(static_cast<size_t>(bands - 1));
    const auto bandBegin = [&](int b) { return static_cast<int>(static_cast<long long>(count) * b / bands); };
    int b = 1;
    try {
        for (; b < bands; ++b)
            workers.emplace_back(body, bandBegin(b), bandBegin(b + 1));
    } catch (const std::system_error &) {
        // No more threads to be had: the rest runs here.
        body(bandBegin(b), count);
    }
    body(0, bandBegin(1));
    for (std::thread &t : workers)
        t.join();
}

} // namespace imaging::detail

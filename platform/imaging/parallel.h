#pragma once
// Splits a loop over rows into bands run on worker threads. Pages are large (hundreds of millions of pixels) and
// every per-pixel pass over them is independent per row, so this is where load, rotation and painting get their
// speed. The workers are kept between calls; the calling thread takes bands too and returns when all are done.

#include <functional>

namespace imaging::detail {

// Calls body(begin, end) for consecutive bands covering [0, count). `minPerBand` keeps small jobs on one thread.
// When a band throws, on whichever thread, the bands not yet begun are skipped and the first exception is thrown
// here once no thread runs the body any more.
void ParallelFor(int count, int minPerBand, const std::function<void(int begin, int end)> &body);

} // namespace imaging::detail

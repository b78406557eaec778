// The unit a drawing's header states, read without the drawing: whatever the bytes, the search ends without a
// crash, a hang or an exception, and a unit it finds is one the unit list knows.
#include "platform/cad/load.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    cad::TFileUnit unit;
    if (cad::FileUnitOfHeader(reinterpret_cast<const char *>(data), size, unit) &&
        (unit.Family < 1 || unit.Family > 2 || unit.Name.isEmpty() || !(unit.RealPerUnit > 0)))
        std::abort();
    return 0;
}

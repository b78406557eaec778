// A shared library compiled with the project's own settings, like libTallyvaneXL.so: one function marked for
// export and one not.
#include "platform/common/export.h"

extern "C" TVXL_EXPORT int tvxl_probe_exported() { return 1; }

extern "C" int tvxl_probe_unmarked() { return 2; }

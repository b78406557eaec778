// The shared library's start and end: once every part of the library is initialised, the crash log is installed
// under the product's name; a failure to install it must not keep the library from loading, so it is swallowed. At
// the end (the process exits: the library is linked never to be unloaded) the crash log puts back the handlers it
// replaced. Built into libTallyvaneXL.so only, so that programs linking the layers directly start without it.

#include "control/crash_log.h"

namespace {

struct TLibraryStart
{
    TLibraryStart()
    {
        try {
            InstallCrashLog(QStringLiteral("TallyvaneXL"));
        } catch (...) {
        }
    }
    ~TLibraryStart()
    {
        try {
            UninstallCrashLog();
        } catch (...) {
        }
    }
};

// Linked after the rest of the library, so constructed after its static objects and destroyed before them.
const TLibraryStart gLibraryStart;

} // namespace

#pragma once
// The control's shared library as a host sees it: loaded with dlopen, every entry looked up by name. These tests
// link no part of the control; the library makes its own QApplication on the first tv_create.

#include "control/tallyvane.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <string>

namespace tvabi {

// The loaded library (loaded once, never unloaded, as the library asks).
void *Library();

template <class F> F Symbol(const char *Name)
{
    return reinterpret_cast<F>(dlsym(Library(), Name));
}

// A text handed out by the library, freed.
std::string Take(char *Text);

// Texts logged by hidden message boxes since the last call.
std::string Messages();

// A project of one drawing, /plans/sample.tif (200 dpi, 1700 x 2200), as the workbook hands it over on opening.
inline constexpr char kProject[] = "Project sheet\r\n//Drawing Data//\r\nVersion=3\r\nPathCount=1\r\nDrawingCount=1\r\n"
                        "//Drawing Data Part 2//\r\n/plans/\r\n"
                        "sample.tif,1,0=0,200,200,1700,2200,0,1,,0.0,1,0,0,0,0,0,0,0,0,3,1,FF,-1,-1,0,0,1,0,-1,0,4,,**,0,"
                        "0.0,,0.0,1,200,200,0,10.0,0,1\r\n";

// The living room floor of the sample takeoffs (fixtures/sample_takeoffs.h): drawing 0, 1/4" = 1'-0" (factor 48),
// not dual-scaled.
const char *AreaText();

// Variants.
tv_variant Long(int32_t V, bool ByRef = false);
tv_variant Double(double V, bool ByRef = false);
tv_variant Bool(int16_t V, bool ByRef = false);
tv_variant Text(const char *V, bool ByRef = false);
tv_variant Color(uint32_t V);

// A control for a group of tests, made once per group.
class ControlTest : public ::testing::Test
{
protected:
    static tv_control *C;
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
};

} // namespace tvabi

// An entry of the library, typed after its declaration in control/tallyvane.h.
#define TV(name) (::tvabi::Symbol<decltype(&::name)>(#name))

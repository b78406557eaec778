// The control's shared library shows a host only what is marked TVXL_EXPORT: the build compiles everything with
// hidden visibility. A library built the same way shows which names a host can look up.
#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

struct ProbeLibrary {
    void *handle = dlopen(TVXL_EXPORT_PROBE, RTLD_NOW | RTLD_LOCAL);
    ~ProbeLibrary()
    {
        if (handle)
            dlclose(handle);
    }
    bool exports(const char *name) const { return dlsym(handle, name) != nullptr; }
};

TEST(Export, OnlyMarkedNamesAreVisible)
{
    ProbeLibrary lib;
    ASSERT_NE(lib.handle, nullptr) << dlerror();
    EXPECT_TRUE(lib.exports("tvxl_probe_exported"));
    EXPECT_FALSE(lib.exports("tvxl_probe_unmarked"));
    const auto exported = reinterpret_cast<int (*)()>(dlsym(lib.handle, "tvxl_probe_exported"));
    ASSERT_NE(exported, nullptr);
    EXPECT_EQ(exported(), 1);
}

} // namespace

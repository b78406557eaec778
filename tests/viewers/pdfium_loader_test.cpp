// The run-time renderer loader against stand-in libraries that export its entry points in different ways.
#include "viewers/pdfium_loader.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <dlfcn.h>
#include <memory>
#include <ostream>

namespace {

// Runs TNXWPDFiumDLL::Attach against libfakepdfium_<variant>.so builds in TVXL_FAKE_PDFIUM_DIR
// that export the renderer entry points under plain names, under decorated names, or with some
// left out. LoadedLibrary opens the same file with RTLD_NOLOAD, which yields a handle only while
// the process already has the library loaded, so a test can see whether the loader still holds it.
// It also reads and clears the library's call log through fake_pdfium_log and fake_pdfium_reset.
// The parameterised cases give, for each variant, the Attach result, the optional entry points
// found, and the calls that AddRef and Release make; the other tests cover unusable files,
// ownership and attaching again.
QString fakeLibrary(const char *variant)
{
    return QStringLiteral(TVXL_FAKE_PDFIUM_DIR "/libfakepdfium_%1.so").arg(QLatin1String(variant));
}

// A reference of the test's own on a library, or null when the process does not have it loaded.
struct LoadedLibrary {
    // Null when dlopen fails, which with RTLD_NOLOAD means the library is not loaded.
    void *handle = nullptr;
    // The default mode only probes. Passing RTLD_NOW, as the owner in the unload test does, loads
    // the library and holds a reference to it.
    explicit LoadedLibrary(const QString &file, int mode = RTLD_NOW | RTLD_NOLOAD)
        : handle(dlopen(QFile::encodeName(file).constData(), mode))
    {
    }
    ~LoadedLibrary()
    {
        // Closes only this object's own reference; other holders keep the library loaded.
        if (handle)
            dlclose(handle);
    }
    std::string log() const
    {
        auto f = reinterpret_cast<const char *(*)()>(dlsym(handle, "fake_pdfium_log"));
        // The log comes back as a C string from the library, or "<no log>" when the symbol cannot
        // be found.
        return f ? f() : "<no log>";
    }
    void resetLog() const
    {
        if (auto f = reinterpret_cast<void (*)()>(dlsym(handle, "fake_pdfium_reset")))
            f();
    }
};

bool isLoaded(const QString &file)
{
    // The probe is opened and closed at once, so checking does not itself keep the library loaded.
    return LoadedLibrary(file).handle != nullptr;
}

struct ExportCase {
    const char *variant;
    // True when FPDF_LoadDocument can be found under that exact name.
    bool plainNames;
    bool attached;
    bool hasAddRef, hasInitConfig, hasPrintMode;
    // The exact log expected after AddRef, and after Release on the next field; the cases show
    // AddRef calling FPDF_AddRef when found, else InitLibraryWithConfig when found, else
    // InitLibrary, and Release calling Release or DestroyLibrary.
    const char *addRefCalls;
    const char *releaseCalls;
};

// Makes gtest print a case by its variant name.
void PrintTo(const ExportCase &c, std::ostream *os)
{
    *os << c.variant;
}

class PdfiumLoaderExports : public ::testing::TestWithParam<ExportCase> {};

TEST_P(PdfiumLoaderExports, AttachResolvesAndInitialisesByWhatTheLibraryExports)
{
    const ExportCase &c = GetParam();
    const QString file = fakeLibrary(c.variant);
    ASSERT_TRUE(QFile::exists(file)) << file.toStdString();
    TNXWPDFiumDLL dll;
    EXPECT_EQ(dll.Attach(file), c.attached);
    // The handle is kept even when Attach returns false.
    EXPECT_NE(dll.DLLHandle, nullptr);
    EXPECT_EQ(dll.HasAddRef, c.hasAddRef);
    EXPECT_EQ(dll.HasInitConfig, c.hasInitConfig);
    EXPECT_EQ(dll.HasPrintMode, c.hasPrintMode);
    if (!c.attached) {
        EXPECT_TRUE(dll.DLLFileName().isEmpty());
        return;
    }
    EXPECT_EQ(dll.DLLFileName(), file);

    // The fields reach the functions of their own names, whichever way they are exported.
    ASSERT_NE(dll.FPDF_LoadDocument, nullptr);
    FPDF_DOCUMENT doc = dll.FPDF_LoadDocument("plan.pdf", nullptr);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(dll.FPDF_GetPageCount(doc), 3);
    FPDF_PAGE page = dll.FPDF_LoadPage(doc, 0);
    EXPECT_EQ(dll.FPDF_GetPageWidth(page), 612.0);
    EXPECT_EQ(dll.FPDF_GetPageHeight(page), 792.0);
    dll.FPDFPage_SetCropBox(page, 0, 0, 10, 10);

    LoadedLibrary lib(file);
    ASSERT_NE(lib.handle, nullptr);
    EXPECT_EQ(dlsym(lib.handle, "FPDF_LoadDocument") != nullptr, c.plainNames);
    // Only the document load, page load and crop box calls are expected in the log.
    EXPECT_EQ(lib.log(), "LoadDocument;LoadPage;SetCropBox;");
    lib.resetLog();
    dll.AddRef();
    EXPECT_EQ(lib.log(), c.addRefCalls);
    lib.resetLog();
    dll.Release();
    EXPECT_EQ(lib.log(), c.releaseCalls);
}

INSTANTIATE_TEST_SUITE_P(
    Variants, PdfiumLoaderExports,
    ::testing::Values(
        ExportCase{"plain", true, true, true, true, true, "AddRef;", "Release;"},
        ExportCase{"decorated", false, true, true, true, true, "AddRef;", "Release;"},
        ExportCase{"noaddref", true, true, false, true, true, "InitLibraryWithConfig(2,0,0,0);", "DestroyLibrary;"},
        ExportCase{"minimal", true, true, false, false, false, "InitLibrary;", "DestroyLibrary;"},
        ExportCase{"halfaddref", true, true, false, true, true, "InitLibraryWithConfig(2,0,0,0);", "DestroyLibrary;"},
        // Every other entry point is there, print mode included, yet the crop box is required.
        ExportCase{"nocropbox", true, false, true, true, true, "", ""},
        // After a required miss print mode is not even looked up.
        ExportCase{"noloadpage", true, false, true, true, false, "", ""}),
    [](const auto &info) { return std::string(info.param.variant); });

// After a required entry point is missing, the remaining required ones are still resolved, but the
// print mode entry point is left null.
TEST(PdfiumLoader, RequiredEntryPointsAreAllLookedUpAfterAMiss)
{
    TNXWPDFiumDLL dll;
    EXPECT_FALSE(dll.Attach(fakeLibrary("noloadpage")));
    EXPECT_EQ(dll.FPDF_LoadPage, nullptr);
    EXPECT_EQ(dll.FPDF_SetPrintMode, nullptr);
    EXPECT_NE(dll.FPDF_RenderPage, nullptr);
    EXPECT_NE(dll.FPDF_DestroyLibrary, nullptr);
    EXPECT_NE(dll.FPDFPage_SetCropBox, nullptr);
}

TEST(PdfiumLoader, MissingOrUnusableFilesGiveFalse)
{
    QTemporaryDir dir;
    const QString text = dir.filePath(QStringLiteral("libnotalibrary.so"));
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not an ELF file");
    }
    // The names are an empty name, a file that does not exist, and a file that exists but is not a
    // library; each must leave no handle and no entry points.
    for (const QString &name : {QString(), dir.filePath(QStringLiteral("libmissing.so")), text}) {
        TNXWPDFiumDLL dll;
        EXPECT_FALSE(dll.Attach(name)) << name.toStdString();
        EXPECT_EQ(dll.DLLHandle, nullptr);
        EXPECT_FALSE(dll.CanRelease());
        EXPECT_EQ(dll.FPDF_LoadDocument, nullptr);
    }
}

TEST(PdfiumLoader, UnloadsOnlyWhatItLoadedItself)
{
    const QString file = fakeLibrary("plain");
    ASSERT_FALSE(isLoaded(file));
    {
        TNXWPDFiumDLL dll;
        // The first dll loads the library itself, so it may release it, and its destruction
        // unloads it.
        ASSERT_TRUE(dll.Attach(file));
        EXPECT_TRUE(dll.CanRelease());
        EXPECT_TRUE(isLoaded(file));
    }
    EXPECT_FALSE(isLoaded(file));

    // While the test holds its own reference, the loader reports CanRelease false, and the library
    // stays loaded after the dll is destroyed.
    LoadedLibrary owner(file, RTLD_NOW);
    ASSERT_NE(owner.handle, nullptr);
    {
        TNXWPDFiumDLL dll;
        ASSERT_TRUE(dll.Attach(file));
        EXPECT_FALSE(dll.CanRelease());
    }
    EXPECT_TRUE(isLoaded(file));
}

TEST(PdfiumLoader, FailedAttachKeepsTheLibraryUntilDestroyed)
{
    const QString file = fakeLibrary("nocropbox");
    {
        TNXWPDFiumDLL dll;
        ASSERT_FALSE(dll.Attach(file));
        // A failed Attach keeps the handle until the destructor closes it.
        EXPECT_TRUE(isLoaded(file));
    }
    EXPECT_FALSE(isLoaded(file));
}

TEST(PdfiumLoader, AttachingAgainLetsGoOfTheFirstLibrary)
{
    const QString first = fakeLibrary("plain");
    const QString second = fakeLibrary("minimal");
    TNXWPDFiumDLL dll;
    ASSERT_TRUE(dll.Attach(first));
    // Attaching the second library releases the first and resets the optional flags to what the
    // second exports.
    ASSERT_TRUE(dll.Attach(second));
    EXPECT_FALSE(isLoaded(first));
    EXPECT_FALSE(dll.HasAddRef);
    EXPECT_EQ(dll.FPDF_AddRef, nullptr);
    EXPECT_EQ(dll.DLLFileName(), second);
    // An empty name fails, unloads the current library and clears the entry points, but
    // DLLFileName still reports the last file that attached.
    EXPECT_FALSE(dll.Attach(QString()));
    EXPECT_FALSE(isLoaded(second));
    EXPECT_EQ(dll.FPDF_LoadDocument, nullptr);
    EXPECT_EQ(dll.DLLFileName(), second);
}

} // namespace

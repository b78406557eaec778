// The C interface's tests: settings and data folders point at a temporary folder, and no application is made here,
// so that the library makes its own, as it does in a host without one.
#include "abi_library.h"
#include "fixtures/sample_takeoffs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

namespace tvabi {

void *Library()
{
    static void *handle = [] {
        void *h = dlopen(TVXL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!h) {
            std::fprintf(stderr, "cannot load %s: %s\n", TVXL_LIBRARY, dlerror());
            std::abort();
        }
        return h;
    }();
    return handle;
}

std::string Take(char *Text)
{
    std::string s = Text ? Text : "";
    TV(tv_free)(Text);
    return s;
}

std::string Messages()
{
    return Take(TV(tv_take_messages)());
}

const char *AreaText()
{
    static const QByteArray text = tvxlfixtures::SampleTakeoffs().first().StoredText.toUtf8();
    return text.constData();
}

tv_variant Long(int32_t V, bool ByRef)
{
    tv_variant v{};
    v.type = TV_LONG;
    v.byref = ByRef;
    v.v.l = V;
    return v;
}

tv_variant Double(double V, bool ByRef)
{
    tv_variant v{};
    v.type = TV_DOUBLE;
    v.byref = ByRef;
    v.v.d = V;
    return v;
}

tv_variant Bool(int16_t V, bool ByRef)
{
    tv_variant v{};
    v.type = TV_BOOL;
    v.byref = ByRef;
    v.v.b = V;
    return v;
}

tv_variant Text(const char *V, bool ByRef)
{
    tv_variant v{};
    v.type = TV_TEXT;
    v.byref = ByRef;
    v.v.text = const_cast<char *>(V);
    return v;
}

tv_variant Color(uint32_t V)
{
    tv_variant v{};
    v.type = TV_COLOR;
    v.v.color = V;
    return v;
}

tv_control *ControlTest::C = nullptr;

void ControlTest::SetUpTestSuite()
{
    ASSERT_EQ(TV(tv_create)(&C), TV_S_OK) << TV(tv_error_text)();
}

void ControlTest::TearDownTestSuite()
{
    EXPECT_EQ(TV(tv_release)(C), TV_S_OK);
    C = nullptr;
}

void ControlTest::SetUp()
{
    ASSERT_NE(C, nullptr);
    // Nothing waits for a click unless a test says so; no earlier test's messages remain.
    TV(tv_set_interactive)(0);
    Messages();
}

} // namespace tvabi

int main(int argc, char **argv)
{
    QTemporaryDir home;
    const char *folders[][2] = {{"XDG_CONFIG_HOME", "config"}, {"XDG_DATA_HOME", "data"},
                                {"XDG_STATE_HOME", "state"},   {"XDG_RUNTIME_DIR", "runtime"},
                                {"TVXL_MACHINE_DIR", "machine"}, {"HOME", "home"}};
    for (const auto &f : folders) {
        const QString path = home.filePath(QString::fromLatin1(f[1]));
        QDir().mkpath(path);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv(f[0], path.toLocal8Bit());
    }
    // This version's release notes count as seen, and a style file is there, so that neither the notes nor the
    // style file's warning come between a test and its windows. (The notes have a test of their own.)
    const QString product = home.filePath(QStringLiteral("machine/Quarnstead/Tallyvane XL"));
    QDir().mkpath(product);
    QFile settings(product + QStringLiteral("/TallyvaneXL.ini"));
    if (settings.open(QIODevice::WriteOnly))
        settings.write("[Update]\r\nLastSeenVersion=" TVXL_VERSION "\r\n");
    settings.close();
    QFile styles(product + QStringLiteral("/StyleSets.ini"));
    if (styles.open(QIODevice::WriteOnly))
        styles.write("[Default]=0\r\n  Default=0,0,0,1,2,1\r\n");
    styles.close();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// The unit a drawing file's header states, read without reading the drawing: text and binary DXF, a header that is
// followed by anything at all, and files that state no unit or are no DXF.
#include "platform/cad/load.h"

#include "fixtures/dxf_writer.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace cad;

namespace {

TEST(HeaderUnit, TheUnitIsReadFromTheHeaderAlone)
{
    const QByteArray metre = tvxlfixtures::TDxfWriter(6, true).Finish();
    QByteArray cut = tvxlfixtures::TDxfWriter(1, true).Finish();
    cut.truncate(cut.indexOf("ENTITIES"));
    cut += "ENTITIES\n  0\nLINE\n 10\nnot a number";
    const struct
    {
        const char *Name;
        QByteArray Bytes;
        bool Stated;
        int Family;
        const char *Unit;
    } cases[] = {
        {"metre", metre, true, 2, "meter"},
        {"inch, the drawing after the header broken", cut, true, 1, "inch"},
        {"none stated", tvxlfixtures::TDxfWriter(0, true).Finish(), false, 0, ""},
        {"no header section", "  0\nSECTION\n  2\nENTITIES\n  9\n$INSUNITS\n 70\n6\n  0\nENDSEC\n  0\nEOF\n", false, 0, ""},
        {"the unit after the header's end", "  0\nSECTION\n  2\nHEADER\n  0\nENDSEC\n  9\n$INSUNITS\n 70\n6\n", false, 0, ""},
        {"a header cut short", "  0\nSECTION\n  2\nHEADER\n  9\n$INSUNITS\n 70", false, 0, ""},
        {"DWG", QByteArray("AC1015\0\0\0\0\0\0", 12), false, 0, ""},
        {"empty", "", false, 0, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TFileUnit unit;
        EXPECT_EQ(FileUnitOfHeader(c.Bytes.constData(), size_t(c.Bytes.size()), unit), c.Stated);
        EXPECT_EQ(unit.Family, c.Family);
        EXPECT_EQ(unit.Name, QLatin1String(c.Unit));
    }
}

TEST(HeaderUnit, FilesOfBothDxfFormsAndMissingFiles)
{
    // Seeds of the DXF reader's fuzz target, a binary DXF and a text one, both in metres.
    const QString corpus = tvxltest::SourceDir() + QStringLiteral("/fuzz/corpus/dxf/");
    TFileUnit unit;
    ASSERT_TRUE(FileUnitOfFile(corpus + QStringLiteral("R2000_bin.dxf"), unit));
    EXPECT_EQ(unit.Name, QStringLiteral("meter"));
    ASSERT_TRUE(FileUnitOfFile(corpus + QStringLiteral("R2018.dxf"), unit));
    EXPECT_EQ(unit.Name, QStringLiteral("meter"));
    QTemporaryDir dir;
    EXPECT_FALSE(FileUnitOfFile(dir.filePath(QStringLiteral("gone.dxf")), unit));
    EXPECT_FALSE(FileUnitOfFile(dir.path(), unit)); // a folder
    EXPECT_EQ(unit.Family, 0);
}

} // namespace

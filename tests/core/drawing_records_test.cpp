/*
 * Tests a list of drawing records and the folder table they share. Each record is a descriptor
 * line, "name,page,folder index=values", followed by comment lines. The tests cover setting and
 * reading whole records, loading older records that carry a full path, case-insensitive folder and
 * key matching, moving drawings between folders, refusing names the format cannot hold, and
 * copying lists. Set and load calls also make a drawing current, and DrawingNo, FileName and the
 * other accessors then read that drawing.
 */
#include "core/drawing_list.h"

#include <gtest/gtest.h>

#include <ostream>

// Lets gtest show QString values as quoted text when an expectation fails.
static void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// The part after '=' of every descriptor in these tests, used unchanged; only a few fields are
// read back, such as the description North.
const QString Values = QStringLiteral("0,200,200,1700,2200,0,1,,0,1,0,0,255,2,4,0,0,0,3,1,FF,-1,-1,0,0,4,0,-1,0,4,"
                                      "North,**,0,0,,0,1,200,200,0,10,00,1");

TEST(DrawingRecords, RecordCarriesTheDescriptorAndItsComments)
{
    TNXWDrawingListOS list;
    // A descriptor followed by two comment lines, each ending in CRLF, which is the form
    // getDrawingInfo returns.
    const QString record = QStringLiteral("a.pdf,1,-1=") + Values + QStringLiteral("\r\n20,1,2,2,0\r\n22\r\n");
    list.setDrawingInfo(0, record);
    EXPECT_EQ(list.getDrawingInfo(0), record);
    EXPECT_EQ(list.getDrawingComments(0), QStringLiteral("20,1,2,2,0\r\n22\r\n"));

    // Empty lines and other line breaks in the record are dropped.
    list.setDrawingInfo(0, QStringLiteral("a.pdf,1,-1=") + Values + QStringLiteral("\n\r\n20,1,2,2,0\r\r22"));
    // Bare LF and CR breaks are rewritten as CRLF, so the record reads back in the same form as
    // before.
    EXPECT_EQ(list.getDrawingInfo(0), record);

    // One line: the descriptor alone, without comments.
    list.setDrawingInfo(0, QStringLiteral("a.pdf,1,-1=") + Values + QStringLiteral("\r\n"));
    EXPECT_EQ(list.getDrawingComments(0), QString());
    // Only a negative index throws; an index past the end reads as empty.
    EXPECT_EQ(list.getDrawingInfo(5), QString());
    EXPECT_THROW(list.getDrawingInfo(-1), EListIndexError);
    EXPECT_THROW(list.setDrawingInfo(-1, record), EListIndexError);

    list.setDrawingComments(0, QStringLiteral("28,0,0,2,0,255,-1,0\r\n\r\n30"));
    // Setting comments also drops the empty line and ends every line, the last one included, with
    // CRLF.
    EXPECT_EQ(list.getDrawingComments(0), QStringLiteral("28,0,0,2,0,255,-1,0\r\n30\r\n"));
    EXPECT_EQ(list.getDrawingComments(3), QString());
}

// Writing a record three places past the end grows the list to four drawings and makes the new one
// current.
TEST(DrawingRecords, SettingAFarRecordAppendsEmptyDrawings)
{
    TNXWDrawingListOS list;
    list.AddDrawing(QStringLiteral("one.tif"), 0, 4, 4);
    list.setDrawingInfo(3, QStringLiteral("four.tif,0,-1=") + Values);
    EXPECT_EQ(list.Count(), 4);
    EXPECT_EQ(list.Strings(1), QString());
    EXPECT_EQ(list.Strings(2), QString());
    // The filler drawings have empty descriptors but still get cell lists.
    EXPECT_NE(list.getCells(2), nullptr);
    EXPECT_EQ(list.DrawingNo(), 3);
    // Folder index -1 means no folder, so the file name is the bare name.
    EXPECT_EQ(list.FileName(), QStringLiteral("four.tif"));
    EXPECT_EQ(list.getXRefSearchPaths(3), QString());
    list.setXRefSearchPaths(3, QStringLiteral("a;b"));
    // Semicolons become CRLF line ends and empty pieces stay as empty lines; a single path without
    // a semicolon is stored as it was given.
    EXPECT_EQ(list.getXRefSearchPaths(3), QStringLiteral("a\r\nb\r\n"));
    list.setXRefSearchPaths(3, QStringLiteral(";a;;b;"));
    EXPECT_EQ(list.getXRefSearchPaths(3), QStringLiteral("\r\na\r\n\r\nb\r\n"));
    list.setXRefSearchPaths(3, QStringLiteral("a"));
    EXPECT_EQ(list.getXRefSearchPaths(3), QStringLiteral("a"));
    list.setXRefSearchPaths(9, QStringLiteral("a"));
    // Setting search paths of a drawing that does not exist has no effect, and reading them back
    // gives empty.
    EXPECT_EQ(list.getXRefSearchPaths(9), QString());

    // A drawing that came without a cell list still keeps its comments.
    list.SetDrawingCount(5);
    // SetDrawingCount adds a drawing without a cell list, unlike the filler drawings made by
    // setDrawingInfo.
    EXPECT_EQ(list.getCells(4), nullptr);
    list.setDrawingInfo(4, QStringLiteral("five.tif,0,-1=") + Values + QStringLiteral("\r\n22\r\n"));
    EXPECT_EQ(list.getDrawingComments(4), QStringLiteral("22\r\n"));
}

TEST(DrawingRecords, OlderRecordsMoveTheirFolderIntoTheTable)
{
    TNXWDrawingListOS list;
    list.LoadPathInfo(QStringLiteral("D:\\Other\\"));
    // An older record with only two key fields and a full path: its folder is added to the table
    // and the descriptor is rewritten with the bare name and that folder's index.
    list.LoadDrawingInfo(QStringLiteral("C:\\Plans\\A.pdf,2=") + Values + QStringLiteral("\r\n22\r\n"));
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.PathData(), QStringLiteral("D:\\Other\\\r\nC:\\Plans\\\r\n"));
    EXPECT_TRUE(list.Strings(0).startsWith(QStringLiteral("A.pdf,2,1=")));
    EXPECT_EQ(list.FileName(), QStringLiteral("C:\\Plans\\A.pdf"));
    EXPECT_EQ(list.getDrawingComments(0), QStringLiteral("22\r\n"));

    // The same drawing again, spelled in other case: replaced, not added.
    list.LoadDrawingInfo(QStringLiteral("c:\\plans\\a.PDF,2=") + Values);
    // The case-insensitive match finds drawing 0 again, so the folder table keeps its two entries
    // and the new record's lack of comments clears the old ones.
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.PathCount(), 2);
    EXPECT_EQ(list.getDrawingComments(0), QString());
    EXPECT_EQ(list.DrawingNo(), 0);
}

TEST(DrawingRecords, CurrentRecordsWithoutAFileBecomeInvalidDrawings)
{
    TNXWDrawingListOS list;
    for (int k = 0; k < 5; ++k)
        list.AddDrawing(QStringLiteral("/p/d%1.tif").arg(k), 0, 4, 4);
    // A record with an empty name is kept as "Invalid Drawing N", where N is its index, under an
    // added placeholder folder.
    list.LoadDrawingInfo_V3(QStringLiteral(",0,0=") + Values);
    ASSERT_EQ(list.Count(), 6);
    // All five earlier drawings share the single /p/ entry, so the placeholder folder is index 1.
    EXPECT_EQ(list.PathData(), QStringLiteral("/p/\r\nC:\\Invalid Path\\\r\n"));
    EXPECT_TRUE(list.Strings(5).startsWith(QStringLiteral("Invalid Drawing 5,0,1=")));
    EXPECT_EQ(list.DrawingNo(), 5);

    // A record whose key matches replaces that drawing.
    list.LoadDrawingInfo_V3(QStringLiteral("d2.tif,0,0=") + Values + QStringLiteral("\r\n22"));
    EXPECT_EQ(list.Count(), 6);
    EXPECT_EQ(list.DrawingNo(), 2);
    EXPECT_EQ(list.Description(), QStringLiteral("North"));
    EXPECT_EQ(list.getDrawingComments(2), QStringLiteral("22\r\n"));
    list.LoadDrawingInfo_V3(QStringLiteral("new.tif,0,0=") + Values);
    // A name that matches no key is appended.
    EXPECT_EQ(list.Count(), 7);
}

TEST(DrawingRecords, FolderTable)
{
    TNXWDrawingListOS list;
    list.LoadPathInfo(QStringLiteral("A\\"));
    list.LoadPathInfo(QStringLiteral("B\\"));
    list.LoadPathInfo(QStringLiteral("C:\\Plans\\"));
    // AddPath reuses an entry that matches case-insensitively and returns its index.
    EXPECT_EQ(list.AddPath(QStringLiteral("C:\\PLANS\\")), 2);
    EXPECT_EQ(list.PathCount(), 3);
    list.LoadPathInfo(QStringLiteral("C:\\PLANS\\"));
    // LoadPathInfo appends every time, even a duplicate.
    EXPECT_EQ(list.PathCount(), 4);
    EXPECT_EQ(list.FindPath(QStringLiteral("c:\\plans\\"), -1), 3);
    // The search runs backward from just below the start index; -1 or an index beyond the table
    // starts from the last entry.
    EXPECT_EQ(list.FindPath(QStringLiteral("c:\\plans\\"), 3), 2);
    EXPECT_EQ(list.FindPath(QStringLiteral("c:\\plans\\"), 0), -1);
    EXPECT_EQ(list.FindPath(QStringLiteral("c:\\plans\\"), 99), 3);
    EXPECT_EQ(list.FindPath(QStringLiteral("none"), -1), -1);
    // A folder entry is written as "folder=index".
    EXPECT_EQ(list.getPathString(1), QStringLiteral("B\\=1"));
    EXPECT_EQ(list.getPathString(4), QString());
    list.LoadPath(QStringLiteral("Z\\"), 0);
    EXPECT_EQ(list.PathList().Strings(0), QStringLiteral("Z\\"));
    // Only the four existing entries, indices 0 to 3, can be overwritten.
    EXPECT_THROW(list.LoadPath(QStringLiteral("Z\\"), 4), EListIndexError);
    // A line break inside a folder is refused.
    EXPECT_THROW(list.LoadPathInfo(QStringLiteral("bad\nfolder")), eMyException);
    list.SetPathCount(2);
    EXPECT_EQ(list.PathData(), QStringLiteral("Z\\\r\nB\\\r\n"));
    list.SetPathCount(3);
    // Growing the table pads it with empty folders, and every entry, the empty one included, ends
    // with CRLF.
    EXPECT_EQ(list.PathData(), QStringLiteral("Z\\\r\nB\\\r\n\r\n"));
    list.SetPathData(list.PathData());
    // Reading the text back keeps the empty entry, so the count is still 3.
    EXPECT_EQ(list.PathCount(), 3);
}

TEST(DrawingRecords, KeysAndFileNames)
{
    TNXWDrawingListOS list;
    // The comma in the file name must not be taken for a field separator of the key.
    list.AddDrawing(QStringLiteral("C:\\Plans\\a,b.pdf"), 3, 4, 4);
    list.AddDrawingEntry(QStringLiteral("loose.tif"), 0, 300, 300, 10, 10, -1);
    EXPECT_EQ(list.IndexOf(QStringLiteral("A,B.PDF"), 3, 0), 0);
    // The page is part of the match, so page 2 finds nothing.
    EXPECT_EQ(list.IndexOf(QStringLiteral("a,b.pdf"), 2, 0), -1);
    EXPECT_EQ(list.getDrawingFileName(0), QStringLiteral("a,b.pdf"));
    EXPECT_EQ(list.getDrawingAndPath(0), QStringLiteral("C:\\Plans\\a,b.pdf"));
    EXPECT_EQ(list.getFullDrawingFileName(0), QStringLiteral("C:\\Plans\\a,b.pdf, Page 3"));
    EXPECT_EQ(list.getDrawing_Page(0), QStringLiteral("a,b.pdf, Page 3"));
    // With no folder, only the bare name is joined with the page.
    EXPECT_EQ(list.getFullDrawingFileName(1), QStringLiteral("loose.tif, Page 0"));
    EXPECT_EQ(list.getPage(7), 0);
    EXPECT_EQ(list.getPath(7), -1);
    // Reads past the end give page 0, folder -1 and an empty name instead of throwing.
    EXPECT_EQ(list.getDrawingAndPath(7), QString());

    list.SetDrawingIndex(0);
    list.setPage(0, 4);
    EXPECT_EQ(list.Page(), 4);
    list.setPath(1, 0);
    EXPECT_EQ(list.getDrawingAndPath(1), QStringLiteral("C:\\Plans\\loose.tif"));
    list.setDrawingFileName(1, QStringLiteral("D:\\x\\moved.tif"));
    // Only the bare name of the new file is kept, and the drawing stays on folder 0.
    EXPECT_EQ(list.getDrawingAndPath(1), QStringLiteral("C:\\Plans\\moved.tif"));
    EXPECT_EQ(list.FileName(), QStringLiteral("C:\\Plans\\a,b.pdf")); // another drawing's name stays out
    list.SetDpiX(10);                                                   // and is not written back over it
    // The current drawing is still 0, so its descriptor takes the new page and folder and stores
    // the DpiX change in its second value.
    EXPECT_TRUE(list.Strings(0).startsWith(QStringLiteral("a,b.pdf,4,0=0,10,")));

    QString name, values;
    int page = 0, path = 0;
    list.GetDrawingKey(1, name, values, page, path);
    // Drawing 0 is rebuilt from drawing 1's values with a new name and page, and with no folder.
    list.ReplaceDrawingKey(0, QStringLiteral("r.pdf"), values, 9, -1);
    EXPECT_EQ(list.FileName(), QStringLiteral("r.pdf"));
    EXPECT_EQ(list.Page(), 9);
    EXPECT_EQ(list.DpiX(), 300);
}

TEST(DrawingRecords, FileNamesThatCannotBeStoredAreRefused)
{
    TNXWDrawingListOS list;
    // '=' ends the key of a descriptor and line breaks separate record lines, so names holding
    // either are refused.
    EXPECT_THROW(list.AddDrawing(QStringLiteral("C:\\a=b.pdf"), 0, 4, 4), eMyException);
    EXPECT_THROW(list.AddDrawingEntry(QStringLiteral("x\ny.pdf"), 0, 1, 1, 1, 1, -1), eMyException);
    EXPECT_EQ(list.Count(), 0);
    // A refused name leaves no partial drawing and no added folder.
    EXPECT_EQ(list.PathCount(), 0);
    list.AddDrawing(QStringLiteral("C:\\ok.pdf"), 0, 4, 4);
    const QString line = list.Strings(0);
    EXPECT_THROW(list.setDrawingFileName(0, QStringLiteral("no=way.pdf")), eMyException);
    EXPECT_THROW(list.ReplaceDrawingFileInfo(QStringLiteral("no=way.pdf"), 1, tv_Raster), eMyException);
    EXPECT_THROW(list.UpdateDrawingPaths(QStringLiteral("C:\\n=w.pdf"), 1, 0), eMyException);
    // The failed calls left the stored descriptor unchanged.
    EXPECT_EQ(list.Strings(0), line);
}

TEST(DrawingRecords, MovingDrawings)
{
    TNXWDrawingListOS list;
    list.AddDrawing(QStringLiteral("/old/a.pdf"), 1, 4, 4);
    list.AddDrawing(QStringLiteral("/old/b.pdf"), 1, 4, 4);
    list.AddDrawing(QStringLiteral("/else/c.pdf"), 1, 4, 4);

    list.SetDrawingIndex(0);
    // Mode 0 moves only the current drawing to the given file and page; its folder /new/ is
    // appended as index 2 after /old/ and /else/.
    list.UpdateDrawingPaths(QStringLiteral("/new/a2.pdf"), 5, 0);
    EXPECT_EQ(list.DrawingNo(), 0);
    EXPECT_EQ(list.FileName(), QStringLiteral("/new/a2.pdf"));
    EXPECT_EQ(list.Page(), 5);
    EXPECT_TRUE(list.Strings(0).startsWith(QStringLiteral("a2.pdf,5,2=")));

    list.SetDrawingIndex(1);
    // Mode 1 rewrites the current drawing's folder entry and keeps its name, so the file name part
    // of the argument is ignored.
    list.UpdateDrawingPaths(QStringLiteral("/moved/whatever.pdf"), 0, 1);
    EXPECT_EQ(list.PathList().Strings(0), QStringLiteral("/moved/"));
    EXPECT_EQ(list.FileName(), QStringLiteral("/moved/b.pdf"));
    EXPECT_EQ(list.DrawingNo(), 1);

    list.UpdateDrawingPaths(QStringLiteral("/all/x.pdf"), 0, 2);
    // Mode 2 collapses the table to the one new folder and points every drawing at it, keeping
    // their names.
    EXPECT_EQ(list.PathData(), QStringLiteral("/all/\r\n"));
    for (int i = 0; i < list.Count(); ++i)
        EXPECT_EQ(list.getPath(i), 0);
    EXPECT_EQ(list.getDrawingAndPath(2), QStringLiteral("/all/c.pdf"));
    EXPECT_EQ(list.FileName(), QStringLiteral("/all/b.pdf"));

    list.UpdateDrawingPaths(QStringLiteral("/x/y.pdf"), 0, 7);
    // An unhandled mode leaves the table as it was.
    EXPECT_EQ(list.PathCount(), 1);

    list.ReplaceDrawingFileInfo(QStringLiteral("/r/z.pdf"), 2, tv_CAD);
    // The current drawing (1) gets the new name and page; its folder /r/ is appended after /all/
    // as index 1.
    EXPECT_TRUE(list.Strings(1).startsWith(QStringLiteral("z.pdf,2,1=1,")));
    EXPECT_EQ(list.ViewerType(), tv_CAD);

    list.UpdateAfterSave(10, 20, 300, 301, tv_Raster, 3, 9000);
    TNXWDrawingListOS fresh;
    // A fresh list with the same folder table and the saved record reads back every value
    // UpdateAfterSave wrote, so they live in the record text and the folder index resolves through
    // the copied table.
    fresh.SetPathData(list.PathData());
    fresh.setDrawingInfo(0, list.getDrawingInfo(1));
    EXPECT_EQ(fresh.SizeX(), 10);
    EXPECT_EQ(fresh.DpiY(), 301);
    EXPECT_EQ(fresh.Acrobat_Multiplier(), 3);
    EXPECT_EQ(fresh.Rotation(), 9000);
    EXPECT_EQ(fresh.FileName(), QStringLiteral("/r/z.pdf"));

    TNXWDrawingListOS empty;
    empty.UpdateDrawingPaths(QStringLiteral("/a/b.pdf"), 0, 2);
    // With no drawings there is no current drawing to move, and no folder is added.
    EXPECT_EQ(empty.PathCount(), 0);
}

TEST(DrawingRecords, CopyTakesFoldersAndDescriptorsWithoutCells)
{
    TNXWDrawingListOS list;
    list.AddDrawing(QStringLiteral("/p/a.pdf"), 1, 4, 4);
    list.getCells(0)->newCellInfo(QStringLiteral("A1"));
    list.setDrawingComments(0, QStringLiteral("22"));
    TNXWDrawingListOS other;
    other.AddDrawing(QStringLiteral("/q/old.pdf"), 0, 4, 4);
    // The target's own drawings and folders are replaced by copies of the source's descriptors and
    // folders.
    list.CopyDrawingInfo(other);
    ASSERT_EQ(other.Count(), 1);
    EXPECT_EQ(other.Strings(0), list.Strings(0));
    EXPECT_EQ(other.PathData(), list.PathData());
    // Cells and comments are not copied.
    EXPECT_EQ(other.getCellCount(0), 0);
    EXPECT_EQ(other.getDrawingComments(0), QString());

    TStringList lines;
    lines.SetText(QStringLiteral("desc\r\n\r\n20,1,1,2,0\r\n\r\n22"));
    // The first line is dropped as the descriptor, and empty lines are removed with it.
    TNXWDrawingListOS::ExtractCommentLines(lines);
    EXPECT_EQ(lines.Lines(), (QStringList{QStringLiteral("20,1,1,2,0"), QStringLiteral("22")}));
}

} // namespace

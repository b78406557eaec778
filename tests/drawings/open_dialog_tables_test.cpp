/*
 * Checks the pure helpers behind the open dialog's file-type list and its name tests.
 * OpenFilterEntries splits the control's pipe-separated filter into the entries the type list
 * shows, and OpenFilterPatterns turns one entry back into the patterns handed to the file list.
 * IsDrawingFileName, IsNeverPreviewed and IsShortcutName judge a path by its extension alone. Both
 * tests are tables of inputs with expected answers, and each failure is tagged with its row.
 */
#include "drawings/open_dialog_tables.h"

#include <gtest/gtest.h>

namespace {

// The file types the control gives the dialog.
const QString kControlFilter =
    u"AutoCAD DWF |*.dwf|AutoCAD DWG |*.dwg|AutoCAD DXF |*.dxf|CALS |*.cal|Hewlett-Packard HPGL |*.plt|LEAD CMP "
    "|*.cmp|JPEG |*.jpeg;*.jpg|Portable Document |*.pdf|Portable Network Graphics |*.png|PostScript |*.eps;*.ps|"
    "Tagged Image File (TIFF) |*.tif;*.tiff|Windows Bitmap |*.bmp|Windows Metafile |*.wmf|All |*.*|"_qs;

// The control's string holds name and pattern fields in pairs, each followed by a pipe. Each pair
// becomes "name (patterns)". For example, "JPEG " and "*.jpeg;*.jpg" give "JPEG (*.jpeg;*.jpg)".
// The patterns come back with ";*.lnk" appended, so shortcuts stay in the list whatever type is
// chosen.
TEST(OpenDialogFilters, TheControlsFourteenEntries)
{
    const QStringList entries = OpenFilterEntries(kControlFilter);
    const struct {
        const char *entry;
        const char *patterns;
    } expected[] = {
        {"AutoCAD DWF (*.dwf)", "*.dwf;*.lnk"},
        {"AutoCAD DWG (*.dwg)", "*.dwg;*.lnk"},
        {"AutoCAD DXF (*.dxf)", "*.dxf;*.lnk"},
        {"CALS (*.cal)", "*.cal;*.lnk"},
        {"Hewlett-Packard HPGL (*.plt)", "*.plt;*.lnk"},
        {"LEAD CMP (*.cmp)", "*.cmp;*.lnk"},
        {"JPEG (*.jpeg;*.jpg)", "*.jpeg;*.jpg;*.lnk"},
        {"Portable Document (*.pdf)", "*.pdf;*.lnk"},
        {"Portable Network Graphics (*.png)", "*.png;*.lnk"},
        {"PostScript (*.eps;*.ps)", "*.eps;*.ps;*.lnk"},
        {"Tagged Image File (TIFF) (*.tif;*.tiff)", "*.tif;*.tiff;*.lnk"}, // its own parentheses are skipped
        {"Windows Bitmap (*.bmp)", "*.bmp;*.lnk"},
        {"Windows Metafile (*.wmf)", "*.wmf;*.lnk"},
        {"All (*.*)", "*.*;*.lnk"},
    };
    // Asserted rather than expected, so the loop never indexes past a shorter list.
    ASSERT_EQ(entries.size(), 14);
    for (int i = 0; i < 14; ++i) {
        EXPECT_EQ(entries[i], QString::fromLatin1(expected[i].entry));
        // The row number is streamed because the pattern strings alone would not show which row
        // failed.
        EXPECT_EQ(OpenFilterPatterns(entries[i]), QString::fromLatin1(expected[i].patterns)) << i;
    }
    // An empty filter yields no entries at all, not one empty entry.
    EXPECT_TRUE(OpenFilterEntries(QString()).isEmpty());
}

// Extensions match in any case (a.TIF, a.LNK). The short forms .dw, .jpe and .hp count as
// drawings, yet .ps does not, though PostScript is in the filter. A dot in a folder name, a
// trailing dot, no dot, or a dot before a backslash gives no drawing. Every .lnk, .url and .exe is
// never previewed, but only .lnk is a shortcut. "plan=1.tif" still counts as a drawing, because
// the equal sign is judged elsewhere.
TEST(OpenDialogFilters, WhatIsPreviewedAndAccepted)
{
    const struct {
        const char *path;
        bool drawing, neverPreviewed, shortcut;
    } cases[] = {
        {"/p/a.tif", true, false, false},   {"/p/a.TIF", true, false, false},  {"/p/a.tiff", true, false, false},
        {"/p/a.cal", true, false, false},   {"/p/a.pdf", true, false, false},  {"/p/a.dwg", true, false, false},
        {"/p/a.dw", true, false, false},    {"/p/a.jpe", true, false, false},  {"/p/a.hp", true, false, false},
        {"/p/a.ps", false, false, false},   {"/p/a.txt", false, false, false}, {"/p/plan", false, false, false},
        {"/p.d/plan", false, false, false}, {"/p/plan.", false, false, false}, {"/p/a.LNK", false, true, true},
        {"/p/a.lnk", false, true, true},    {"/p/a.url", false, true, false},  {"/p/a.exe", false, true, false},
        {"C:\\p.dwg\\plan", false, false, false}, {"/p/plan=1.tif", true, false, false},
    };
    for (const auto &c : cases) {
        const QString p = QString::fromLatin1(c.path);
        EXPECT_EQ(IsDrawingFileName(p), c.drawing) << c.path;
        EXPECT_EQ(IsNeverPreviewed(p), c.neverPreviewed) << c.path;
        EXPECT_EQ(IsShortcutName(p), c.shortcut) << c.path;
    }
}

} // namespace

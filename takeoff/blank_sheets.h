#pragma once
// The blank sheets a missing drawing can be replaced by, so that its takeoffs can still be seen and measured: white
// pages of the five architectural paper sizes, kept in the folder of the help file.

#include <QString>

struct TBlankSheet
{
    const char *Name;
    // Landscape: the longer side first.
    int WidthInches;
    int HeightInches;
};

constexpr int kBlankSheetDpi = 200;
constexpr TBlankSheet kBlankSheets[] = {{"blank_b.tif", 17, 11},
                                        {"blank_c.tif", 22, 17},
                                        {"blank_d.tif", 34, 22},
                                        {"blank_e.tif", 44, 34},
                                        {"blank_f.tif", 48, 36}};

// The sheet whose paper holds a drawing of SizeX x SizeY pixels at DpiX x DpiY dots per inch: by width for a
// landscape drawing, by height otherwise. Without a usable size or resolution the largest sheet.
QString BlankSheetName(int DpiX, int DpiY, int SizeX, int SizeY);

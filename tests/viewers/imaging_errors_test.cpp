/*
 * Checks GetLEADErrorText in two ways: each case pins one code to its exact text, and a scan over
 * a wide range of codes counts how many codes have a text and how many distinct texts there are.
 * Codes that sit between listed ones, and INT_MIN and INT_MAX, must fall back to "Unknown error".
 */
#include "viewers/imaging_errors.h"

#include <gtest/gtest.h>
#include <QSet>

#include <QSet>

namespace {

TEST(ImagingErrors, TextsByCode)
{
    struct Case
    {
        int code;
        const char *text;
    } const cases[] = {
        {-284, "Unknown error"},           {-1300, "Doc Error"},          {-1589, "DCF Filter missing"},
        {-1543, "CGM Filter missing"},     {-1550, "EPS Filter missing"}, {-3, "Meomory too low"},
        {-1590, "Drawing conversion took too long and was stopped"},
        {9999, "Unknown error"},           {0, "Failure"},                {1, "Success"},
        {104, "Success (Dialog Export and Exit)"}, {105, "Unknown error"}, {-1, "No memory"},
        {-2, "No Bitmap"},                 {-9, "File Format Error"},     {-100, "User Abort"},
        {-283, "Data queuedd"},            {-1542, "Doc Error"},          {-1354, "Doc Error"},
        {-1353, "Invalid Filter Name"},    {-1200, "Doc Error"},          {-1199, "Unknown error"},
        {-349, "WMF Filter missing"},      {-309, "DXF Filter missing"},  {-910, "Image size error"},
        {-1481, "Barcode Error"},          {-1381, "Barcode Error"},      {-420, "Barcode Error"},
        {-570, "Twain Error"},             {-563, "Unknown error"},       {-82, "Twain Error"},
        {-85, "Unknown error"},            {-912, "Invalid password"},    {-722, "Invalid password"},
        {-1591, "File Read Error: the drawing changed while it was read"}, {-1592, "Unknown error"},
        {-1497, "RAW Filter missing"},     {-33, "Unknown error"},
        {INT_MIN, "Unknown error"},        {INT_MAX, "Unknown error"},
    };
    // Streaming c.code into the failure message names the code that mismatched.
    for (const Case &c : cases)
        EXPECT_EQ(GetLEADErrorText(c.code), QString::fromLatin1(c.text)) << c.code;
}

// The table holds 573 codes with 249 distinct texts; counting them guards against a lost or doubled range.
TEST(ImagingErrors, TableCoversItsCodes)
{
    int known = 0;
    QSet<QString> texts;
    // The range encloses every code the cases above name, from -1592 up to 104.
    for (int code = -2000; code <= 2000; ++code) {
        const QString t = GetLEADErrorText(code);
        // -284 is a table entry whose text is the fallback itself, so it is counted by code. That
        // makes 573 + 1 = 574 codes and 249 + 1 = 250 texts.
        if (t != QLatin1String("Unknown error") || code == -284) {
            ++known;
            texts.insert(t);
        }
    }
    EXPECT_EQ(known, 574);
    EXPECT_EQ(texts.size(), 250);
}

} // namespace

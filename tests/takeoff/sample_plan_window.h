#pragma once
// A takeoff window showing the sample plan in its raster viewer: the plan is written once for a suite, read for
// each test, listed as the window's one drawing (36 x 24 in at Dpi) and made current for cell C3 in feet.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/drawing_list.h"
#include "fixtures/sample_plan.h"
#include "takeoff/os_takeoff_multi.h"
#include "viewers/vector_image.h"
#include "viewers/vector_viewer.h"

template <class Window, int Dpi>
class SamplePlanWindowTest : public ::testing::Test
{
protected:
    static inline QTemporaryDir *Dir = nullptr;
    static inline QString Tiff;
    TNXWDrawingListOS Drawings;
    Window W;
    TNXWVectorImage Image;

    static void SetUpTestSuite()
    {
        Dir = new QTemporaryDir;
        Tiff = Dir->filePath(QStringLiteral("plan.tif"));
        ASSERT_TRUE(tvxlfixtures::WritePlanG4Tiff(Tiff, 36, 24, Dpi));
    }
    static void TearDownTestSuite()
    {
        delete Dir;
        Dir = nullptr;
    }

    // Reads the plan and shows it in the window's raster viewer; the window is then resized to Size.
    void showPlan(QSize Size)
    {
        ASSERT_TRUE(Image.LoadFile(Tiff, 1));
        Image.SetFullFileName(Tiff);
        Image.UpdateFileInfo(Tiff, 1, Image.InfoTotalPages());
        Image.UpdateDrawingBitmap();
        Drawings.AddDrawingEntry(Tiff, 1, Dpi, Dpi, 36 * Dpi, 24 * Dpi, -1);
        TNXWAdvDrawListN &dl = W.NXWDrawListOS1;
        dl.SetDrawingList(&Drawings);
        dl.SetSRC(QStringLiteral("Sheet1!$C$3"));
        dl.SetUnits(1);
        TNXWAdvVectorViewer *v = W.LEADViewer;
        v->SetLEADImage(&Image);
        v->SetViewerType(tv_Raster);
        v->SetDrawingLoaded(true);
        v->SetFullFileName(Tiff);
        W.resize(Size);
    }
    void TearDown() override { W.LEADViewer->SetLEADImage(nullptr); }
};

// Stored takeoff texts as users edit them in worksheet cells: whatever the cell holds is either filed or refused
// with the documented error, and the text written for the cell read reads back to itself.
#include "core/draw_list.h"
#include "core/stored_text.h"
#include "platform/vcl/interaction.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

class FuzzDrawList : public TNXWCustomDrawList
{
public:
    void Draw() override { DrawCell(); }

protected:
    void CircleHook(int, int, int) override {}
};

struct Project
{
    TNXWDrawingListOS Drawings;
    FuzzDrawList List;
    Project() { List.SetDrawingList(&Drawings); }
};

// Whatever numbers the text holds, the cell paints (figures, point marks, hit testing) without any sum of device
// coordinates overflowing, and every quantity is a finite number or refused.
void paintAndMeasure(FuzzDrawList &List)
{
    if (!List.CurrentList())
        return;
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    List.SetDrawCanvas(&painter);
    List.DrawCell();
    List.SetShowPoints(true); // repaints with point marks
    List.SetShowPoints(false);
    List.TestPoint(1, 1);
    List.SetDrawCanvas(nullptr);
    painter.end();

    List.XRes = List.YRes = 200;
    List.SetAdjFactor(List.Factor() / 12);
    List.PrintMeasure = true;
    List.CalcArea(true);
    check(std::isfinite(List.digArea));
    List.CalcContLength();
    check(std::isfinite(List.digLength));
    List.CalcSecLength();
    check(std::isfinite(List.digLength));
    List.CalcCount();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    SetTolerance(1e-5);
    // A drawing the text names and the project lacks is logged for a host that is not there to take it.
    interaction::TakeMessages();
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QString ref = QStringLiteral("Sheet1!$B$7");

    Project writer;
    writer.Drawings.AddDrawingEntry(QStringLiteral("plan.tif"), 1, 200, 200, 1700, 2200, -1);
    writer.Drawings.AddDrawingEntry(QStringLiteral("second.pdf"), 2, 200, 200, 1700, 2200, -1);
    writer.Drawings.SetDrawingNo(0);
    // Another cell that nothing in the text may touch.
    writer.List.SetSRC(QStringLiteral("Other!$C$3"));
    writer.List.CurrentList()->AddPoint(daPoint, {1, 2});
    const QString other = writer.Drawings.celllist()->CellString();

    try {
        writer.List.Append(DrawingDataBody(DrawingDataHeader() + QStringLiteral("\r\n") + text), ref);
    } catch (const eDrawListException &) {
        // The documented refusal; cells filed before the bad line stay.
    }
    TNXWCellListOS *first = writer.Drawings.getCells(0);
    const int keep = writer.Drawings.DrawingNo();
    const int c3 = first->IndexOfName(QStringLiteral("C3"));
    check(c3 != -1 && first->Strings(c3) == other);
    writer.Drawings.SetDrawingNo(keep);

    const QString body = writer.List.compressDrawing();
    if (body.isEmpty())
        return 0;
    // What the control would store, if it fits a cell.
    try {
        check(DrawingDataBody(MakeDrawingData(body)) == body);
    } catch (const eDwgTooLargeException &) {
    }

    Project reader;
    writer.Drawings.CopyDrawingInfo(reader.Drawings);
    const QString key = writer.Drawings.celllist() && writer.Drawings.celllist()->HasCurrentCell()
                            ? writer.Drawings.celllist()->CellRef()
                            : QString();
    try {
        reader.List.Append(body, key);
    } catch (const eDrawListException &) {
        __builtin_trap(); // what compressDrawing wrote must read
    }
    check(reader.List.compressDrawing() == body);
    paintAndMeasure(reader.List);
    return 0;
}

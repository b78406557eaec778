// Drawing records as workbooks hand them back: the descriptor, then the drawing's annotation lines. The record is
// stored and given back, its markup read, written, read again to the same text, painted, hit and deleted from.
#include "core/annotation.h"
#include "core/drawing_list.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

namespace {

int clampCoordinate(double v)
{
    return std::isnan(v) ? 0 : static_cast<int>(std::clamp(v, -5000.0, 5000.0));
}

void paint(TAnnotation &Markup)
{
    QImage image(64, 64, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    Markup.Canvas = &painter;
    Markup.OffsetScalePointEvent = [](double X, double Y, QPoint &p, void *) {
        p = QPoint(clampCoordinate(X), clampCoordinate(Y));
    };
    Markup.Draw();
    Markup.Canvas = nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString record = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));

    TNXWDrawingListOS list;
    list.SetPathData(QStringLiteral("C:\\Plans\\\r\n"));
    list.setDrawingInfo(0, record);
    // What a drawing gives back, stored again, gives back the same.
    const QString stored = list.getDrawingInfo(0);
    list.setDrawingInfo(1, stored);
    if (list.getDrawingInfo(1) != stored)
        __builtin_trap();

    TAnnotation markup;
    list.getDrawingAnnotation(0, markup);
    const QString written = markup.Text();
    TAnnotation again;
    again.SetText(written);
    if (again.Text() != written || again.Count() > markup.Count())
        __builtin_trap();
    list.setDrawingAnnotation(1, again);
    if (list.getDrawingComments(1) != written)
        __builtin_trap();

    const QString commentLines = markup.CommentLines();
    if (commentLines.count(QStringLiteral("\r\n")) != markup.CommentCount())
        __builtin_trap();

    paint(markup);
    // Hit the first point of whatever there is and delete it.
    markup.SelectionRadius = 0.5;
    for (int round = 0; round < 3 && markup.Count() > 0; ++round) {
        TNXWRealPoint at;
        if (markup.ArrowCount() > 0)
            at = markup.getArrowInfo(0).PointList.front();
        else if (markup.CommentCount() > 0)
            at = {markup.getCommentInfo(0).X, markup.getCommentInfo(0).Y};
        else
            at = markup.getHighlightInfo(0).PointList.front();
        const int before = markup.Count();
        markup.TestSelection(at);
        markup.DeleteSelected();
        if (markup.Count() >= before)
            __builtin_trap();
    }
    paint(markup);
    return 0;
}

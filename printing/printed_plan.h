#pragma once
// The plan under a page printed into a PDF file, where the takeoffs, texts and frame stay lines and text: the part
// of the drawing's page the print shows, as one image. A black-and-white page keeps its own pixels (one bit each,
// written without loss) unless they are more than twice as fine as the print's; a finer one is reduced to the
// print's resolution and stays black and white, and any other page is drawn at the print's resolution (at most
// kMaxPlanPpi pixels per inch).

#include <QImage>
#include <QRect>
#include <QRectF>

#include <functional>

constexpr int kMaxPlanPpi = 600;

struct TPrintedPlanImage {
    QImage Image;  // null: nothing of the page is shown
    QRectF Target; // where the image goes on the printed page, in its pixels; clipped to the visible part there
};

// Paints the page pixels Source onto Dest of a painter on an image (the drawing's own painting, which knows pages
// drawn on request and every depth).
using TPlanPainter = std::function<void(QPainter &Canvas, const QRect &Source, const QRect &Dest)>;

// Page: the page's pixels when they are held (null for a page drawn on request); Source: the page pixels the
// print shows; Dest: where they go on the printed page (its pixels, Ppi to the inch), which may reach past Visible,
// the part of the page the plan may cover.
TPrintedPlanImage PrintedPlanImage(const QImage &Page, const QRect &Source, const QRect &Dest, const QRect &Visible,
                                   int Ppi, const TPlanPainter &Draw);

// Whether a 1-bit page holds black and white only (in either order of its colours).
bool IsBlackAndWhitePage(const QImage &Page);

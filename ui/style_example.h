#pragma once
// A style shown as a small picture: a count marker, a line and a filled area in the style's colour, pattern and
// width. TNXWStyleExample is the panel of the style editor and the legend; TNXWPrintStyleExample paints one part of
// it (marker, line or area) onto any paint device for printed legends.

#include "ui/style_file.h"

#include <QImage>
#include <QWidget>

class QPainter;

class TNXWStyleExample : public QWidget
{
    Q_OBJECT
public:
    explicit TNXWStyleExample(QWidget *parent = nullptr);

    quint8 LineStyle = 0;
    TKVPointStyle PointStyle = kvpsCross;
    TColor LineColor = 0;
    qint32 LineWidth = 1;
    qint32 FillStyle = 4;
    bool LargeExample = false;
    QString PointText;

    TNXWStyleInfo Style() const;
    void SetStyle(const TNXWStyleInfo &Style);

    // Paints the whole example on the panel (the font enlarged with the line width).
    virtual void showExample();
    // The same; the legend's samples take it as their paint handler.
    virtual void PaintStyle();
    // Paints the example into a rectangle (corner coordinates) of another device, in the painter's font.
    void PaintExample(QPainter &Canvas, const QRect &Rect);

Q_SIGNALS:
    // Raised after the panel painted itself; the owner copies its values in and calls showExample.
    void OnPaint();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage fPicture;      // what showExample painted; shown until the next one
    bool fPainting = false;
};

class TNXWPrintStyleExample : public TNXWStyleExample
{
    Q_OBJECT
public:
    using TNXWStyleExample::TNXWStyleExample;
    using TNXWStyleExample::PaintExample;

    // 0 point, 1 line, 2 area.
    int TOType = 0;

    // Clears theClearRect to white, then paints the part TOType chooses in theRect.
    void PaintExample(QPainter &Canvas, const QRect &theRect, const QRect &theClearRect);
};

#pragma once
// The record of one takeoff cell and its one-line text, the cell info string: the cell reference, "=", then
// comma-separated fields (extents, style, kind, scale, and per record class the drawing, units, dual scale, zoom,
// snaps and layer state). A cell list parses only its current cell into one of these records.

#include "core/point_list.h"
#include "core/vocabulary.h"

#include <QPoint>
#include <QString>

#include <memory>

// Packs a layer-state text ("1" shown, one character per layer) into its stored hexadecimal form, filling the last
// group of eight layers with pad, so that layers nobody has switched keep the state pad stands for.
QString PackLayerString(const QString &Bits, QChar Pad);

// A text that goes into one field of a comma line: the characters that would split the field or the line (",",
// CR, LF) become ";" or a blank, so that the line reads back field for field.
QString FieldText(const QString &Text);

// Layer indexes at or beyond this are ignored by the layer setters.
constexpr int MaxLayerIndex = 1 << 20;
// Widest pen a cell may ask for, in pixels: far beyond any style, and small enough that a figure's reach
// (twice the width past a corner) stays well within int whatever a stored text says.
constexpr int kMaxLineWidth = 1000;
// A layer visibility string holds one character a layer, "1" shown and "0" hidden; layers past its end are shown.
bool LayerShownIn(const QString &Bits, int i);
// Shows or hides layer i, padding the string with "1"; False (and nothing changed) for an index out of range.
bool SetLayerShownIn(QString &Bits, int i, bool Shown);

class TNXWCustomCellInfo
{
public:
    explicit TNXWCustomCellInfo(int DefaultUnits = 0);
    virtual ~TNXWCustomCellInfo();
    TNXWCustomCellInfo(const TNXWCustomCellInfo &) = delete;
    TNXWCustomCellInfo &operator=(const TNXWCustomCellInfo &) = delete;

    // The class's fields after the 13 base fields, beginning with ",".
    virtual QString MakeInfoSuffix() const = 0;
    virtual void Initialize(int DefaultUnits);
    // Copies another record; the points become a copy of the other's that this record owns.
    virtual void assign(const TNXWCustomCellInfo &Other);
    // Parses a cell info string; returns the text left after the fields this class reads.
    virtual QString ExtractFromString(int Version, QStringView Line);
    // Takes over what ExtractFromString read into Other (a record of the same class): every field it reads, the
    // scale and factor only when Other's line gave a scale. A list keeps each cell's record so read, and a frame
    // that visits every cell copies instead of parsing again.
    virtual void CopyExtracted(const TNXWCustomCellInfo &Other);
    QString MakeCellInfoString() const;
    // The line of a new cell named Name from the present values, with the kind written as taNone.
    virtual QString MakeDefaultString(int Version, const QString &Name) const;

    // The points of the cell. In a cell list the record refers to the list its line keeps; a stand-alone record
    // owns the list that assign or TakePointList gave it and frees it with itself.
    TNXWPointList *PointList() const { return fPointList; }
    // Refers to a list owned elsewhere (a cell line); an owned list is freed.
    void SetPointList(TNXWPointList *List);
    // Owns List from now on; the previous owned list is freed.
    void TakePointList(std::unique_ptr<TNXWPointList> List);
    // Hands the owned list to the caller (the record keeps referring to it); nullptr when the record owns none.
    std::unique_ptr<TNXWPointList> ReleasePointList();
    bool OwnsPointList() const { return fOwnedPointList != nullptr; }

    void SetDrawingIndex(int Value) { DrawingIndex = Value; }
    void SetFactor(double Value) { Factor = Value; }
    void SetFactorY(double Value) { FactorY = Value; }
    void SetFillStyle(int Value) { FillStyle = Value; }
    void SetLineColor(TColor Value) { LineColor = Value; }

    int DrawingIndex = -1;
    int Style = 1;
    bool StyleModified = false;
    QString CellRef;
    double MinX = 0, MaxX = 0, MinY = 0, MaxY = 0;
    TColor LineColor = 255;
    TTabletAction TabletAction = taNone;
    TKVPointStyle PointStyle = kvpsCross;
    quint8 LineStyle = 0; // pen style ordinal: 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot
    int FillStyle = 4;
    int Rounding = 0;
    bool RoundUp = false;
    QString Scale;
    double Factor = 0;
    int Units = 0;
    int LineWidth = 2;
    double FactorY = 0;
    QString ScaleY;
    double ScaleSkew = 0;
    bool DualScale = false;

protected:
    // The base fields of Line read in place; the view of what follows them (the classes read on from it).
    QStringView readBaseFields(int Version, QStringView Line);

    // The 13 base fields, each preceded by "," except the first.
    QString baseFields(TTabletAction Action) const;
    // Copies the fields every record class has.
    void assignBase(const TNXWCustomCellInfo &Other);
    // Copies the fields both record classes read after the 13 base fields (each from its own place in the line).
    void copyClassFields(const TNXWCustomCellInfo &Other);

private:
    TNXWPointList *fPointList = nullptr;
    std::unique_ptr<TNXWPointList> fOwnedPointList;
    bool fScaleRead = false; // the last line read gave a scale
};

// The workbook-side record.
class TNXWCellInfo : public TNXWCustomCellInfo
{
public:
    explicit TNXWCellInfo(int DefaultUnits = 0);

    QString MakeInfoSuffix() const override;
    void Initialize(int DefaultUnits) override;
    QString ExtractFromString(int Version, QStringView Line) override;
    void CopyExtracted(const TNXWCustomCellInfo &Other) override;
    QString MakeDefaultString(int Version, const QString &Name) const override;

    QString DrawingName; // never written to the text
};

// The on-screen record that the takeoff window, the draw list and the host interface use.
class TNXWCellInfoOS : public TNXWCustomCellInfo
{
public:
    explicit TNXWCellInfoOS(int DefaultUnits = 0);

    QString MakeInfoSuffix() const override;
    void Initialize(int DefaultUnits) override;
    void assign(const TNXWCustomCellInfo &Other) override;
    QString ExtractFromString(int Version, QStringView Line) override;
    void CopyExtracted(const TNXWCustomCellInfo &Other) override;
    QString MakeDefaultString(int Version, const QString &Name) const override;

    void SetLayersVisible(const QString &Value) { LayersVisible = Value; }
    void SetPDFConverted(bool Value) { PDFConverted = Value; }
    void SetZoomOrigin(const QPoint &Value) { ZoomOrigin = Value; }

    // Character i of LayersVisible is "1"; a layer outside the text counts as shown.
    bool getLayerVisible(int i) const;
    // Ignored for a negative i; beyond the end the text first grows with "1" to i + 2 characters.
    void setLayerVisible(int i, bool Shown);

    double Zoom = -1;
    QPoint ZoomOrigin;
    int SnapAngle = 0;
    int SnapGrid = 0;
    bool SnapObject = false;
    bool ShowColors = true;
    bool ShowThickLines = true;
    QString LayersVisible = QStringLiteral("1");
    bool PDFConverted = true;
    bool WhiteBackground = true;
    int CellInfoVersion = 0;
};

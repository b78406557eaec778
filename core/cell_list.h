#pragma once
// The takeoff cells of one drawing: line i is the cell info string of cell i and its object the cell's point list.
// Only the current cell is parsed, into the one record the list owns; every setter changes the record and writes it
// back into the current line at once, so the lines are always the truth.

#include "core/cell_info.h"
#include "core/cell_paint_list.h"
#include "core/point_list.h"
#include "core/string_list.h"
#include "platform/common/exception.h"

#include <memory>
#include <typeinfo>
#include <vector>

// An index outside a plain list of lines (the drawing list, the folder table, or -1 given to a cell list's Delete).
TVXL_DECLARE_EXCEPTION(EListIndexError);
[[noreturn]] void RaiseListIndexError(int Index);

// Whether two cell records are of one class (a kept record is reused only for the list's own class). Taken by
// reference so that the records are read once, not inside typeid.
inline bool SameClass(const TNXWCustomCellInfo &a, const TNXWCustomCellInfo &b)
{
    return typeid(a) == typeid(b);
}

// The lines are the list's own: every change goes through the functions below, which keep the current cell and the
// kept records in step with them; only reading is handed straight to the lines.
class TNXWCustomCellList : public TListObject, public TOwnedLines
{
public:
    // --- the lines, read
    // A copy of the line's text, as Strings.
    QString StringRef(int Index) const { return fLines.Strings(Index); }
    quint64 LineStamp(int Index) const { return fLines.LineStamp(Index); }

    // --- the lines, changed
    // Appends a cell line (with its points); no cell becomes current.
    int Add(const QString &Text) { return fLines.Add(Text); }
    int AddObject(QStringView Text, std::unique_ptr<TListObject> Object)
    {
        return fLines.AddObject(Text, std::move(Object));
    }
    void Reserve(int Count) { fLines.Reserve(Count); }
    // Sets the text of line Index; the current cell's record is read again from it.
    void SetStrings(int Index, const QString &Text);

    TNXWCustomCellList *AsCellList() override { return this; }
    TNXWCustomCellList();
    ~TNXWCustomCellList() override;

    // Which record class the list parses its cells into.
    virtual std::unique_ptr<TNXWCustomCellInfo> CreateCellInfo(int DefaultUnits) const;

    // Writes the record into the current line; nothing when no valid cell is current.
    void UpdateCellString();
    // Parses the current line into the record; raises eCellRefException when no cell is current.
    void extractCellInfo();
    // Gives the record a new empty point list that it owns (the previous list stays with its line); the list
    // classes then append the cell Reference and make it current.
    virtual void newCellInfo(const QString &Reference);
    // Appends the cell NewReference as a copy of the current cell of Other (points included).
    void AddCell(TNXWCustomCellList &Other, const QString &NewReference);
    // Removes every cell whose reference is "**" or whose kind is taNone.
    void PurgePhantoms();
    // Copies the current record of Source into the current cell (no lines are copied).
    void Assign(const TNXWCustomCellList &Source);

    // The cell whose reference equals Reference (case ignored) becomes current; -1 and no cell current when none.
    int FindCellInfo(const QString &Reference);
    int CellIndex() const { return fCellIndex; }
    // -1 leaves no cell current; an index outside the lines raises eCellRefException and changes nothing.
    void SetCellIndex(int Index);
    bool HasCurrentCell() const { return fCellIndex >= 0 && fCellIndex < Count(); }

    // Removes line Index and frees its points; the current cell keeps pointing at the same cell.
    void Delete(int Index);
    void Clear();
    // The plain list's reordering, with the current index following its cell. (They hide the plain list's own,
    // which know nothing of the current cell.)
    void Insert(int Index, const QString &Text);
    void InsertObject(int Index, const QString &Text, std::unique_ptr<TListObject> Object);
    void Move(int From, int To);
    void Exchange(int A, int B);
    // Replaces every cell: Clear, then the lines of Text; no cell is current afterwards.
    void SetText(const QString &Text);

    // For a walk over the cells in order: starts loading, a step at a time, what making the next cells current and
    // painting them reads (their point lists, kept records and parsed lines), so that thousands of cells, each in
    // its own allocations, wait less on memory. Call it with the index of the cell that comes next. Changes
    // nothing; indexes out of range are ignored.
    void PrefetchCell(int Index) const;
    // What painting each cell takes, read from its line and points and kept until they change.
    TCellPaintList &PaintList() const { return fPaintList; }

    TNXWCustomCellInfo &CellInfo() const { return *fCellInfo; }
    void SetCellInfo(const TNXWCustomCellInfo &Info);
    QString CellString() const;
    void SetCellString(const QString &Value);

    // The points of the current cell. Setting hands the list over: it becomes the current line's object (the
    // line's previous list is freed) or, with no cell current, the record's own.
    TNXWPointList *pointlist() const { return fCellInfo->PointList(); }
    void SetPointList(std::unique_ptr<TNXWPointList> List);
    int GetCurrentPointCount() const;

    QString CellRef() const { return fCellInfo->CellRef; }
    void SetCellRef(const QString &Value);
    bool DualScale() const { return fCellInfo->DualScale; }
    void SetDualScale(bool Value);
    double Factor() const { return fCellInfo->Factor; }
    void SetFactor(double Value);
    double FactorY() const { return fCellInfo->FactorY; }
    void SetFactorY(double Value);
    // One axis of the extents taking in V, in a view ViewSize pixels across (its width for Qt::Horizontal, its
    // height for Qt::Vertical). An axis without extents yet (the unset mark, the -1 pair a new cell's line reads
    // back as, or the empty span of a fresh record) opens with a box the size of the view around V: a quarter of
    // the width left of V and the rest right of it; a third of the height below V and the rest above. Beyond that
    // the axis grows past V by a tenth of |V|, so that negative CAD coordinates widen it too. A maximum of -1 alone
    // is a real extent once coordinates run below zero. Returns whether the extents changed.
    bool ExtendExtent(Qt::Orientation Axis, double V, int ViewSize);
    double MinX() const { return fCellInfo->MinX; }
    void SetMinX(double Value);
    double MaxX() const { return fCellInfo->MaxX; }
    void SetMaxX(double Value);
    double MinY() const { return fCellInfo->MinY; }
    void SetMinY(double Value);
    double MaxY() const { return fCellInfo->MaxY; }
    void SetMaxY(double Value);
    int Rounding() const { return fCellInfo->Rounding; }
    void SetRounding(int Value);
    bool RoundUp() const { return fCellInfo->RoundUp; }
    void SetRoundUp(bool Value);
    QString Scale() const { return fCellInfo->Scale; }
    void SetScale(const QString &Value);
    double ScaleSkew() const { return fCellInfo->ScaleSkew; }
    void SetScaleSkew(double Value);
    QString ScaleY() const { return fCellInfo->ScaleY; }
    void SetScaleY(const QString &Value);
    int Style() const { return fCellInfo->Style; }
    void SetStyle(int Value);
    TTabletAction TabletAction() const { return fCellInfo->TabletAction; }
    void SetTabletAction(TTabletAction Value);
    int Units() const { return fCellInfo->Units; }
    void SetUnits(int Value);

    TColor LineColor() const { return fCellInfo->LineColor; }
    virtual void SetLineColor(TColor Value);
    TKVPointStyle PointStyle() const { return fCellInfo->PointStyle; }
    virtual void SetPointStyle(TKVPointStyle Value);
    quint8 LineStyle() const { return fCellInfo->LineStyle; }
    virtual void SetLineStyle(quint8 Value);
    int LineWidth() const { return fCellInfo->LineWidth; }
    virtual void SetLineWidth(int Value);
    int FillStyle() const { return fCellInfo->FillStyle; }
    virtual void SetFillStyle(int Value);
    virtual int DrawingIndex() const = 0;
    virtual void SetDrawingIndex(int Value) = 0;

    // Sets the five style fields without marking the style as changed by hand, then stores.
    void setStyleInfo(int FillStyle, TColor LineColor, quint8 LineStyle, int LineWidth, TKVPointStyle PointStyle);
    // Both record kinds store the scale and the rounding the same way.
    virtual void setScaleInfo(int Units, const QString &Scale, double Factor);
    virtual void setRoundingInfo(int Rounding, bool RoundUp);
    // Takes the extents of the current cell's points.
    void updateMinMax();

    int Version = 4;            // handed to the record's reader
    QString DrawingComments;    // annotation lines of the drawing that owns this list, each ending in CR LF

protected:
    // Appends the line of a new cell from the record's present values and makes it current.
    void appendNewCell(const QString &Reference);
    void removeLine(int Index);

    std::unique_ptr<TNXWCustomCellInfo> fCellInfo;

private:
    int fCellIndex = 0;
    // Each line's record as last read, with the stamp of the text it was read from. A frame visits every cell; only a
    // changed line is parsed again.
    struct ExtractedCell
    {
        quint64 Stamp = 0;
        int Version = 0;
        std::unique_ptr<TNXWCustomCellInfo> Record;
    };
    std::vector<ExtractedCell> fExtracted;
    mutable TCellPaintList fPaintList;
};

// Cells of the workbook-side record.
class TNXWCellList : public TNXWCustomCellList
{
public:
    TNXWCellList();

    std::unique_ptr<TNXWCustomCellInfo> CreateCellInfo(int DefaultUnits) const override;
    void newCellInfo(const QString &Reference) override;

    void SetLineColor(TColor Value) override;
    void SetPointStyle(TKVPointStyle Value) override;
    void SetLineStyle(quint8 Value) override;
    void SetLineWidth(int Value) override;
    void SetFillStyle(int Value) override;
    int DrawingIndex() const override { return fCellInfo->DrawingIndex; }
    void SetDrawingIndex(int Value) override;

    bool StyleModified() const { return fCellInfo->StyleModified; }
    void SetStyleModified(bool Value);
    // The point list kept with the line of Reference, or nullptr.
    TNXWPointList *getCellInfo(const QString &Reference) const;

    TNXWCellInfo &Info() const { return static_cast<TNXWCellInfo &>(*fCellInfo); }
};

// The current cell of a cell list is changed while every cell is visited; this puts the one the owner had back,
// also when painting or measuring raises.
class CellIndexKeeper
{
public:
    explicit CellIndexKeeper(TNXWCustomCellList *list) : fList(list), fIndex(list ? list->CellIndex() : -1) {}
    ~CellIndexKeeper()
    {
        if (fList && fIndex < fList->Count())
            fList->SetCellIndex(fIndex);
    }
    CellIndexKeeper(const CellIndexKeeper &) = delete;
    CellIndexKeeper &operator=(const CellIndexKeeper &) = delete;

private:
    TNXWCustomCellList *fList;
    int fIndex;
};

// Cells of the on-screen record: the list a drawing list keeps for each drawing.
class TNXWCellListOS : public TNXWCustomCellList
{
public:
    TNXWCellListOS();

    std::unique_ptr<TNXWCustomCellInfo> CreateCellInfo(int DefaultUnits) const override;
    void newCellInfo(const QString &Reference) override;

    int DrawingIndex() const override { return fCellInfo->DrawingIndex; }
    void SetDrawingIndex(int Value) override;

    TNXWCellInfoOS &Info() const { return static_cast<TNXWCellInfoOS &>(*fCellInfo); }

    // The current cell has no points (a record without a point list counts as empty).
    bool IsEmpty() const;

    bool PDFConverted() const { return Info().PDFConverted; }
    void SetPDFConverted(bool Value);
    int SnapAngle() const { return Info().SnapAngle; }
    void SetSnapAngle(int Value);
    int SnapGrid() const { return Info().SnapGrid; }
    void SetSnapGrid(int Value);
    bool SnapObject() const { return Info().SnapObject; }
    void SetSnapObject(bool Value);
    double Zoom() const { return Info().Zoom; }
    void SetZoom(double Value);
    QPoint ZoomOrigin() const { return Info().ZoomOrigin; }
    void SetZoomOrigin(const QPoint &Value);
    // These three always store, changed or not.
    bool ShowColors() const { return Info().ShowColors; }
    void SetShowColors(bool Value);
    bool ShowThickLines() const { return Info().ShowThickLines; }
    void SetShowThickLines(bool Value);
    bool WhiteBackground() const { return Info().WhiteBackground; }
    void SetWhiteBackground(bool Value);
    QString LayersVisible() const { return Info().LayersVisible; }

    void setZoomInfo(int OriginX, int OriginY, double Zoom);
    void setSnapInfo(int SnapAngle, int SnapGrid, bool SnapObject);
    void setCADInfo(bool ShowColors, bool ShowThickLines, const QString &LayersVisible);
    void setLayerVisible(int i, bool Shown);
    bool getLayerVisible(int i) const { return Info().getLayerVisible(i); }
};

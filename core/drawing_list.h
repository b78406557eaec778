#pragma once
// The drawings of a project: line i is the descriptor of drawing i (file, page and folder index as the key, then 43
// comma-separated values) and its object the drawing's cell list. Only the current drawing is parsed into the
// list's fields; every setter writes the descriptor back at once. The style and scale values a drawing shares with
// its current cell are read from and written through to that cell.

#include "core/cell_list.h"
#include "core/screen_const.h"
#include "core/string_list.h"
#include "core/vocabulary.h"
#include "platform/common/exception.h"

#include <QPoint>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class TAnnotation;

// Raised by the takeoff workspace, and here for a file or folder name that no drawing entry can keep.
TVXL_DECLARE_EXCEPTION(eMyException);

// Drawing number, its description, and the list that changed it.
using TDescriptionChangeEvent = std::function<void(int DrawingNo, const QString &Description, void *Sender)>;
using TNotifyEvent = std::function<void(void *Sender)>;

// Line i is the descriptor of drawing i and its object the drawing's cell list. The lines are the list's own: they
// change only through the list's functions, which keep the current drawing and what goes with each drawing in step;
// reading is handed straight to them.
class TNXWCustomDrawingList : public TOwnedLines
{
public:
    TNXWCustomDrawingList();
    virtual ~TNXWCustomDrawingList();
    TNXWCustomDrawingList(const TNXWCustomDrawingList &) = delete;
    TNXWCustomDrawingList &operator=(const TNXWCustomDrawingList &) = delete;

    // --- the lines, read
    QStringView StringRef(int Index) const { return fLines.StringRef(Index); }

    // --- the current drawing
    int DrawingNo() const { return fDrawingNo; }
    virtual void SetDrawingNo(int Value) { fDrawingNo = Value; }
    virtual int DrawingIndex() const = 0;
    virtual void SetDrawingIndex(int Value) = 0;
    virtual void ParseDrawingString(const QString &Descriptor) = 0;
    virtual void UpdateDrawingString() = 0;
    virtual void ClearCellLists() = 0;
    virtual void Empty() = 0;
    // The cell list of the current drawing, nullptr when there is none.
    TNXWCustomCellList *celllist() const { return Getcelllist(); }
    TNXWCustomCellList *Getcelllist() const;

    virtual bool getDrawingDualScale(int i) const = 0;
    virtual QString getDrawingScale(int i) const = 0;
    virtual bool Hide() const = 0;
    virtual void SetHide(bool Value) = 0;
    virtual bool getHidden(int i) const = 0;
    virtual QString getDrawingInfo(int i) const = 0;
    virtual void setDrawingInfo(int i, const QString &Record) = 0;
    virtual void LoadDrawingInfo(const QString &Record) = 0;

    // Widens the extents by the points of every cell of the current drawing.
    virtual void MinMax(double &MinX, double &MaxX, double &MinY, double &MaxY) const;
    virtual void PurgePhantoms();
    virtual int VisibleToAbsolute(int Index) const;
    virtual int AbsoluteToVisible(int Index) const;
    int VisibleDrawingCount() const;

    // --- style and scale shared with the current cell
    QString Scale() const;
    void SetScale(const QString &Value);
    QString ScaleY() const;
    void SetScaleY(const QString &Value);
    double ScaleSkew() const;
    void SetScaleSkew(double Value);
    double Factor() const;
    void SetFactor(double Value);
    double FactorY() const;
    void SetFactorY(double Value);
    bool DualScale() const;
    void SetDualScale(bool Value);
    TColor LineColor() const;
    void SetLineColor(TColor Value);
    quint8 LineStyle() const;
    void SetLineStyle(quint8 Value);
    int LineWidth() const;
    void SetLineWidth(int Value);
    TKVPointStyle PointStyle() const;
    void SetPointStyle(TKVPointStyle Value);
    int FillStyle() const;
    void SetFillStyle(int Value);
    virtual int Units() const;
    // The units as stored, where the current cell's own value (0 for a cell without units) comes before the
    // drawing's; a setter compares with this to know whether anything must be written.
    virtual int StoredUnits() const { return Units(); }
    virtual void SetUnits(int Value);
    virtual int Style() const;
    virtual void SetStyle(int Value);
    virtual int Rounding() const;
    virtual void SetRounding(int Value);
    virtual bool RoundUp() const;
    virtual void SetRoundUp(bool Value);
    QString LastTakeoffCell() const { return fLastTakeoffCell; }
    virtual void SetLastTakeoffCell(const QString &Value);

    // The drawing's own values, whatever its cells hold.
    QString Scale_Dwg() const { return fScale; }
    QString ScaleY_Dwg() const { return fScaleY; }
    double Factor_Dwg() const { return fFactor; }
    double FactorY_Dwg() const { return fFactorY; }
    bool DualScale_Dwg() const { return fDualScale; }
    int Units_Dwg() const { return fUnits; }
    int Rounding_Dwg() const { return fRounding; }
    bool RoundUp_Dwg() const { return fRoundUp; }
    QString LastScale() const { return fScale; }
    double LastFactor() const { return fFactor; }
    int LastUnits() const { return fUnits; }
    int LastRounding() const { return fRounding; }
    bool LastRoundUp() const { return fRoundUp; }
    int LastFillStyle() const { return fFillStyle; }
    TColor LastLineColor() const { return fLineColor; }
    quint8 LastLineStyle() const { return fLineStyle; }
    int LastLineWidth() const { return fLineWidth; }
    TKVPointStyle LastPointStyle() const { return fPointStyle; }

    // The style new drawings get; while there is no drawing the list's own value follows.
    int DefaultFillStyle() const { return fDefaultFillStyle; }
    void SetDefaultFillStyle(int Value);
    quint8 DefaultLineStyle() const { return fDefaultLineStyle; }
    void SetDefaultLineStyle(quint8 Value);
    TKVPointStyle DefaultPointStyle() const { return fDefaultPointStyle; }
    void SetDefaultPointStyle(TKVPointStyle Value);
    int DefaultLineWidth() const { return fDefaultLineWidth; }
    void SetDefaultLineWidth(int Value);
    TColor DefaultLineColor() const { return fDefaultLineColor; }
    void SetDefaultLineColor(TColor Value);

    bool Deleted() const { return fDeleted; }
    // The number read from field 1 of the current descriptor (the drawing's identity in the project, kept when
    // drawings are deleted, hidden or moved), the highest number given out, the descriptor version.
    int StoredDrawingIndex() const { return fDrawingIndex; }
    int LastDrawingIndex() const { return fLastDrawingIndex; }
    int ListVersion() const { return fListVersion; }

    TNXWMessageDialogEvent OnMessageEvent;
    int FMessageResult = 0;
    TNotifyEvent OnDrawingChangeEvent; // kept for the owner; the list never raises it

protected:
    // The lines as the list classes change them.
    void SetStrings(int Index, const QString &Text) { fLines.SetStrings(Index, Text); }
    void SetObject(int Index, std::unique_ptr<TListObject> Object) { fLines.SetObject(Index, std::move(Object)); }
    int Add(const QString &Text) { return fLines.Add(Text); }
    int AddObject(const QString &Text, std::unique_ptr<TListObject> Object)
    {
        return fLines.AddObject(Text, std::move(Object));
    }

    // The current drawing's cell list has lines, and a current cell.
    bool cellHasLines() const;
    bool cellIsCurrent() const;
    TNXWCellListOS *cellListOS() const;

    int fDrawingNo = -1;
    int fUnits = 1;
    QString fScale;
    double fFactor = 0;
    int fFillStyle = 4;
    TColor fLineColor = 0;
    quint8 fLineStyle = 0;
    int fLineWidth = 1;
    TKVPointStyle fPointStyle = kvpsCross;
    int fRounding = 0;
    bool fRoundUp = false;
    int fLastDrawingIndex = -1;
    bool fDeleted = false;
    double fFactorY = 0;
    QString fScaleY;
    double fScaleSkew = 0;
    bool fDualScale = false;
    QString fLastTakeoffCell;
    int fDefaultFillStyle = 0;
    quint8 fDefaultLineStyle = 0;
    TKVPointStyle fDefaultPointStyle = kvpsCross;
    int fDefaultLineWidth = 0;
    TColor fDefaultLineColor = 0;
    int fDrawingIndex = 0;
    int fStyle = 0;
    int fListVersion = 1;
    bool fHide = false;
};

class TNXWDrawingListOS : public TNXWCustomDrawingList
{
public:
    TNXWDrawingListOS();
    ~TNXWDrawingListOS() override;

    // --- the current drawing
    void SetDrawingNo(int Value) override;
    int DrawingIndex() const override { return fDrawingNo; }
    void SetDrawingIndex(int Value) override;
    void ParseDrawingString(const QString &Descriptor) override;
    void UpdateDrawingString() override;
    void ClearCellLists() override;
    void Empty() override;
    // Removes drawing Index with its cells and external-reference folders.
    void Delete(int Index);
    // The plain list's reordering, with the current drawing and the search paths following their drawings. (They
    // hide the plain list's own, which know nothing of either.)
    void Insert(int Index, const QString &Text);
    void InsertObject(int Index, const QString &Text, std::unique_ptr<TListObject> Object);
    void Move(int From, int To);
    void Exchange(int A, int B);
    // Removes every drawing with its cells and search paths; no drawing is current afterwards.
    void Clear();
    // Clear, then the lines of Text.
    void SetText(const QString &Text);
    int DrawingCount() const { return Count(); }
    void SetDrawingCount(int Value);

    // Fields 2 to 43 of the descriptor of a new drawing, each preceded by ",".
    QString MakeDefaultDrawingString(int DpiX, int DpiY, int SizeX, int SizeY, int ViewerVersion) const;

    // --- values shared with the current cell that only this class has
    int Units() const override;
    int StoredUnits() const override;
    void SetUnits(int Value) override;
    int Style() const override;
    void SetStyle(int Value) override;
    int Rounding() const override;
    void SetRounding(int Value) override;
    bool RoundUp() const override;
    void SetRoundUp(bool Value) override;
    double Zoom() const;
    void SetZoom(double Value);
    QPoint ZoomOrigin() const;
    void SetZoomOrigin(const QPoint &Value);
    bool ShowColors() const;
    void SetShowColors(bool Value);
    bool ShowThickLines() const;
    void SetShowThickLines(bool Value);
    bool WhiteBackground() const;
    void SetWhiteBackground(bool Value);
    bool ShowColors_Dwg() const { return fShowColors; }
    bool ShowThickLines_Dwg() const { return fShowThickLines; }
    bool WhiteBackground_Dwg() const { return fWhiteBackground; }

    // --- fields of the current drawing
    int DpiX() const { return fDpiX; }
    void SetDpiX(int Value);
    int DpiY() const { return fDpiY; }
    void SetDpiY(int Value);
    int SizeX() const { return fSizeX; }
    void SetSizeX(int Value);
    int SizeY() const { return fSizeY; }
    void SetSizeY(int Value);
    int Rotation() const { return fRotation; }
    void SetRotation(int Value);
    bool DrawGrid() const { return fDrawGrid; }
    void SetDrawGrid(bool Value);
    double GridSize() const { return fGridSize; }
    void SetGridSize(double Value);
    int LayoutIndex() const { return fLayoutIndex; }
    void SetLayoutIndex(int Value);
    int ViewerVersion() const { return fViewerVersion; }
    void SetViewerVersion(int Value);
    TNXWViewerType ViewerType() const { return fViewerType; }
    void SetViewerType(TNXWViewerType Value);
    bool EnableHatches() const { return fEnableHatches; }
    void SetEnableHatches(bool Value);
    bool FirstOpen() const { return fFirstOpen; }
    void SetFirstOpen(bool Value);
    int PanWindowHeight() const { return fPanWindowHeight; }
    void SetPanWindowHeight(int Value);
    int PanWindowWidth() const { return fPanWindowWidth; }
    void SetPanWindowWidth(int Value);
    bool Hide() const override { return fHide; }
    void SetHide(bool Value) override;
    void SetLastTakeoffCell(const QString &Value) override;
    QString LayersVisible() const { return fLayersVisible; }
    void SetLayersVisible(const QString &Value);
    QString LayersFrozen() const { return fLayersFrozen; }
    void SetLayersFrozen(const QString &Value);
    int PathIdx() const { return fPathIdx; }
    void SetPathIdx(int Value);
    void SetDeleted(bool Value);
    double Acrobat_Multiplier() { return getAcrobatMultiplier(); }
    double getAcrobatMultiplier();
    void SetAcrobat_Multiplier(double Value);
    double DefaultMultiplier = -1;
    // The zoom origin as floats; setting rounds and does not rewrite.
    double OriginX() const { return fZoomOrigin.x(); }
    void SetOriginX(double Value);
    double OriginY() const { return fZoomOrigin.y(); }
    void SetOriginY(double Value);
    bool getLayerVisible(int i) const;
    void setLayerVisible(int i, bool Shown);
    int LayerCount() const;
    QString Description() const { return fDescription; }
    // Stored without rewriting the descriptor; "," and line breaks are replaced (see FieldText).
    void SetDescription(const QString &Value);
    QString FileName() const { return fFileName; }
    int Page() const { return fPage; }
    TStringList &PathList() { return fPathList; }
    const TStringList &PathList() const { return fPathList; }

    // --- queries
    TNXWCellListOS *getCells(int i) const;
    int getCellCount(int i) const;
    bool HavePoints() const;
    int FindDrawingNo(const QString &CellRef);
    bool MultipleScales();
    bool getHidden(int i) const override;
    int getDrawing_Rotation(int i) const;
    int getDrawingUnits(int i) const;
    QString getDrawingScale(int i) const override;
    double getDrawingFactor(int i) const;
    bool getDrawingDualScale(int i) const override;
    double getDrawingScaleSkew(int i) const;
    QString getDrawingScaleY(int i) const;
    double getDrawingFactorY(int i) const;
    // First line whose field 1 is N; empty and malformed lines are skipped.
    int IndexOfDrawingIndex(int N) const;
    QString GetLastTakeoffCellInfo();

    // --- drawing records
    QString getDrawingInfo(int i) const override;
    void setDrawingInfo(int i, const QString &Record) override;
    void AddDrawingString(const QString &Record);
    void AddDrawingEntry(const QString &FileName, int Page, int DpiX, int DpiY, int SizeX, int SizeY, int PathIndex);
    void AddDrawing(const QString &FileName, int Page, int Version, int ViewerVersion);
    void CopyDrawingInfo(TNXWDrawingListOS &Other) const;
    void LoadDrawingInfo(const QString &Record) override;
    void LoadDrawingInfo_V3(const QString &Record);
    QString getDrawingComments(int i) const;
    void setDrawingComments(int i, const QString &Text);
    static void ExtractCommentLines(TStringList &Lines);
    // The drawing's comment lines read into an annotation (emptied outside the list), and an annotation's markup
    // stored as the drawing's comment lines.
    void getDrawingAnnotation(int i, TAnnotation &Annotation) const;
    void setDrawingAnnotation(int i, const TAnnotation &Annotation);

    // --- folder table
    int AddPath(const QString &Folder);
    int FindPath(const QString &Folder, int Start) const;
    void LoadPath(const QString &Folder, int i);
    void LoadPathInfo(const QString &Folder);
    QString getPathString(int i) const;
    QString PathData() const { return fPathList.Text(); }
    void SetPathData(const QString &Text);
    int PathCount() const { return fPathList.Count(); }
    void SetPathCount(int Value);

    // --- external-reference search paths, one text per drawing, folders separated by ";"
    QString getXRefSearchPaths(int i) const;
    void setXRefSearchPaths(int i, const QString &Text);

    // --- keys and file names
    int IndexOf(const QString &FileName, int Page, int PathIndex) const;
    void GetDrawingKey(int i, QString &FileName, QString &Values, int &Page, int &PathIndex) const;
    void ReplaceDrawingKey(int i, const QString &FileName, const QString &Values, int Page, int PathIndex);
    QString getDrawingFileName(int i) const;
    QString getDrawingFilePathName(int i) const { return getDrawingAndPath(i); }
    QString getDrawingAndPath(int i) const;
    QString getFullDrawingFileName(int i) const;
    QString getDrawing_Page(int i) const;
    int getPage(int i) const;
    void setPage(int i, int Page);
    int getPath(int i) const;
    void setPath(int i, int PathIndex);
    void setDrawingFileName(int i, const QString &FileName);
    QString getDescription(int i) const;
    void setDescription(int i, const QString &Text);

    // --- moving drawings
    void ReplaceDrawingFileInfo(const QString &FileName, int NewPage, TNXWViewerType ViewerType);
    void UpdateAfterSave(int SizeX, int SizeY, int XRes, int YRes, TNXWViewerType ViewerType, int Multiplier,
                         int Rotation);
    void UpdateDrawingPaths(const QString &FileName, int Page, int UpdateType);

    TDescriptionChangeEvent OnDescriptionChange;

private:
    void parsePlaceholder();
    // The number a drawing added now gets.
    int nextDrawingNumber();
    // Appends a drawing line with a new cell list and keeps the search-path array in step.
    void appendDrawing(const QString &Descriptor, const QString &Comments, int CellVersion = 4);
    // Replaces line i and its comments from the lines of a record.
    void storeRecord(int i, const QString &Record);
    // Field Field (1-based) of the values of line i; empty when the line has no such field.
    QString valueField(int i, int Field) const;
    QString folderOf(int PathIndex) const;
    void checkIndex(int i) const;

    // Making the same drawing current again re-reads its descriptor, which also undoes any field set without writing
    // the descriptor back. Filing a reload's cells does that once per cell, so the fields as last read are kept with
    // the stamps of both lists: while neither list changed and every field still holds what was read, a re-read
    // would give the same and is skipped.
    struct ParsedFieldsOf;
    struct ParsedSnapshot;
    bool parseIsCurrent(int Value) const;
    std::unique_ptr<ParsedSnapshot> fParsed;
    int fParsedNo = -1;
    quint64 fParsedStamp = 0;
    quint64 fParsedPathStamp = 0;

    int fDpiX = 0, fDpiY = 0, fSizeX = 0, fSizeY = 0, fRotation = 0;
    QString fFileName;
    QString fKeyName; // the file name as the key holds it
    int fPage = 0;
    bool fShowColors = true;
    bool fShowThickLines = true;
    QString fLayersVisible;
    int fLayoutIndex = -1;
    double fZoom = 1;
    QPoint fZoomOrigin;
    int fViewerVersion = 1;
    TNXWViewerType fViewerType = tv_Default;
    TStringList fPathList;
    int fPathIdx = -1;
    double fAcrobat_Multiplier = -1;
    QString fDescription;
    bool fWhiteBackground = true;
    bool fFirstOpen = false;
    int fPanWindowHeight = 200;
    int fPanWindowWidth = 280;
    std::vector<QString> fXRefSearchPaths;
    bool fDrawGrid = false;
    double fGridSize = 0;
    QString fLayersFrozen;
    bool fEnableHatches = true;
};


#pragma once
// What a call of the workbook may change in the engine, taken when the call begins and put back unless the call ends
// with OK: the current cell's line and points on every drawing, its place in each cell list, the drawing records and
// folders, which drawing and which cell are current, and the form's record of the current cell. A takeoff, a scale
// flow, a manager session or a print runs inside one; only Commit keeps what it did. Cancel, Escape, a failed load
// or an exception all end in Rollback (the destructor rolls back what was not committed), which leaves every stored
// text and record as it was, byte for byte, and no line or point of the cell behind.

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TNXWAdvDigitizer_InterfaceOSM;
class TNXWCellInfoOS;
class TNXWPointList;

class TCellTransaction
{
public:
    TCellTransaction(TNXWAdvDigitizer_InterfaceOSM &Engine, TNXWCellInfoOS &Current);
    ~TCellTransaction();
    TCellTransaction(const TCellTransaction &) = delete;
    TCellTransaction &operator=(const TCellTransaction &) = delete;

    // Keeps what was done; the transaction is over.
    void Commit() { fOpen = false; }
    // Puts back what was taken and ends the transaction; nothing happens once it is over.
    void Rollback();
    // Ends the transaction: committed when Ok, else rolled back.
    void Finish(bool Ok);
    bool Open() const { return fOpen; }

private:
    // A cell's line as it was: which drawing, where in its list, the text and a copy of its points.
    struct TLine
    {
        int Drawing = -1;
        QString Key;
        int Position = -1;
        QString Text;
        std::shared_ptr<TNXWPointList> Points;
    };
    // A drawing as it was: its record (descriptor and comments), reference folders and current cell.
    struct TDrawing
    {
        QString Record;
        QString XRefSearchPaths;
        int CellIndex = -1;
    };

    void putBack();
    void putBackLines();

    TNXWAdvDigitizer_InterfaceOSM &fEngine;
    TNXWCellInfoOS &fCurrent;
    std::unique_ptr<TNXWCellInfoOS> fCurrentBefore;
    // The references whose lines are kept: the current cell's, the engine's current reference and the phantom "**"
    // that a flow without a cell leaves.
    QStringList fKeys;
    QString fSRC;
    QString fPathData;
    QString fLastTakeoffCell;
    int fDrawingNo = -1;
    std::vector<TDrawing> fDrawings;
    std::vector<TLine> fLines;
    bool fOpen = true;
};

#pragma once
// The control form: what the workbook calls. TVorrel_IF_Adv declares the members and keeps the project fields;
// TTallyvane_IF_Adv carries them out on the takeoff adapter, which holds the engine (draw list, drawing list and
// the cells of every drawing).
//
// The members here are the cell text exchange (selecting, appending, loading, clearing, recognising and summarising
// cells) and the project header and data texts; none of them opens the takeoff window.

#include "control/project_texts.h"
#include "core/screen_const.h"
#include "core/vocabulary.h"

#include <QString>
#include <QWidget>

#include <memory>

class TNXWAdvDigitizer_InterfaceOSM;
class TNXWAdvMessageDlg;
class TNXWCellInfoOS;
class TNXWCustomCellInfo;
class TNXWGetVersionInfo;

class TVorrel_IF_Adv : public QWidget
{
    Q_OBJECT

public:
    explicit TVorrel_IF_Adv(QWidget *Parent = nullptr);
    ~TVorrel_IF_Adv() override;

    // --- cell text exchange ----------------------------------------------------------------------------------------
    virtual QString SRC() const = 0;
    // Selects the cell of a worksheet reference, or makes a new cell of it.
    virtual void SetSRC(const QString &Reference) = 0;
    // Hands one stored cell text to the engine; a text without the marker deletes the cell.
    virtual void Append(const QString &Reference, const QString &CellText) = 0;
    // Replaces the engine's takeoffs by one cell text.
    virtual void Load(const QString &CellText) = 0;
    virtual QString DrawingData() = 0;
    virtual void SetDrawingData(const QString &CellText) = 0;
    virtual void Clear(bool ARestore) = 0;
    // Begin and end of a reload of all cells: in between, appended cells never replace one another.
    virtual void ClearCells() = 0;
    virtual void CellsLoaded() = 0;
    // Recognises a cell text; only when the answer is True are the outputs written.
    virtual bool IsTallyvaneCell(const QString &CellText, int &DrawingNo, QString &CellScale, QString &FactorString,
                                 QString &CellType, bool &NewCell) = 0;
    virtual bool IsTallyvaneCellInt(const QString &CellText) = 0;

    // --- summaries of the current cell -----------------------------------------------------------------------------
    virtual QString CellType() const = 0;
    virtual QString CellScale() const = 0;
    virtual QString FactorString() const = 0;
    virtual int Units() const = 0;
    virtual QString Scale() const = 0;
    virtual QString ScaleY() const = 0;
    virtual double Factor() const = 0;
    virtual double FactorY() const = 0;
    virtual TColor LineColor() const = 0;
    virtual int CellStyle() const = 0;
    virtual bool NewCell() const = 0;
    virtual void ResetTabletAction() = 0;
    virtual void AddSelectedCell(const QString &Reference) = 0;

    // --- project texts ---------------------------------------------------------------------------------------------
    virtual QString DefaultHeader() = 0;
    virtual void SetDefaultHeader(const QString &Text) = 0;
    QString DefaultData() const { return fProject.DefaultHeader; }
    virtual void SetDefaultData(const QString &Text) = 0;
    virtual void NewProject() = 0;
    virtual void ApplyDefaults() = 0;
    bool UpdateRequired() const { return fProject.UpdateRequired; }
    virtual void ApplyProjectDefaults() = 0;

    // The project fields as the texts and the defaults left them.
    const TProjectFields &ProjectFields() const { return fProject; }

protected:
    TProjectFields fProject;
};

class TTallyvane_IF_Adv : public TVorrel_IF_Adv
{
    Q_OBJECT

public:
    explicit TTallyvane_IF_Adv(QWidget *Parent = nullptr);
    ~TTallyvane_IF_Adv() override;

    QString SRC() const override;
    void SetSRC(const QString &Reference) override;
    void Append(const QString &Reference, const QString &CellText) override;
    void Load(const QString &CellText) override;
    QString DrawingData() override;
    void SetDrawingData(const QString &CellText) override { Load(CellText); }
    void Clear(bool ARestore) override;
    void ClearCells() override;
    void CellsLoaded() override;
    bool IsTallyvaneCell(const QString &CellText, int &DrawingNo, QString &CellScale, QString &FactorString,
                         QString &CellType, bool &NewCell) override;
    bool IsTallyvaneCellInt(const QString &CellText) override;

    QString CellType() const override;
    QString CellScale() const override;
    QString FactorString() const override;
    int Units() const override;
    QString Scale() const override;
    QString ScaleY() const override;
    double Factor() const override;
    double FactorY() const override;
    TColor LineColor() const override;
    int CellStyle() const override;
    bool NewCell() const override;
    void ResetTabletAction() override;
    void AddSelectedCell(const QString &Reference) override;

    QString DefaultHeader() override;
    void SetDefaultHeader(const QString &Text) override;
    void SetDefaultData(const QString &Text) override;
    void NewProject() override;
    void ApplyDefaults() override;
    void ApplyProjectDefaults() override;

    // Fills a record from the engine's current drawing: a new cell there.
    void InitCellFromDrawing(TNXWCustomCellInfo &C) const;

    TNXWAdvDigitizer_InterfaceOSM *IF_Takeoff() const { return fIF_Takeoff.get(); }
    TNXWCellInfoOS &CurrentCell() const { return *fCurrentCell_Info; }
    TNXWAdvMessageDlg *NXWAdvMessageDlg() const { return fNXWAdvMessageDlg.get(); }
    TNXWGetVersionInfo *GetVersionInfo1() const { return fGetVersionInfo1.get(); }
    // The version text of the control's own file.
    QString ControlVersion() const;

protected:
    // Shows a message in the form's message dialog and answers its modal result.
    virtual int ShowMessage(const QString &Caption, const QString &Message, TMsgDlgType Type,
                            TMsgDlgButtons Buttons, int HelpContext);
    // An exception of a member that the workbook must see as success: shown, then the member returns.
    void ShowException(const std::exception &E);

private:
    TProjectDefaults programDefaults() const;
    // The file kind of drawing I of the engine (unknown for none).
    TqzFileType drawingKind(int I) const;
    // The summary outputs from a record.
    void fillCellSummary(const TNXWCustomCellInfo &C, int &DrawingNo, QString &CellScale, QString &FactorString) const;

    std::unique_ptr<TNXWCellInfoOS> fCurrentCell_Info;
    std::unique_ptr<TNXWAdvMessageDlg> fNXWAdvMessageDlg;
    std::unique_ptr<TNXWGetVersionInfo> fGetVersionInfo1;
    std::unique_ptr<TNXWAdvDigitizer_InterfaceOSM> fIF_Takeoff;
};

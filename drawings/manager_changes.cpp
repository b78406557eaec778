// The drawing manager's changes to drawings beyond scale and rotation: the save-changes check that offers a turned or
// reduced raster for saving as a PNG replacing the drawing's file, and the per-drawing CAD display options, hatches
// and layout.

#include "drawings/manager.h"

#include "core/text_fields.h"
#include "drawings/open_dialog.h"
#include "drawings/small_dialogs.h"
#include "platform/common/scope_guard.h"
#include "platform/drivemap/drive_map.h"
#include "platform/vcl/cursors.h"
#include "platform/vcl/interaction.h"
#include "platform/vcl/modal_result.h"
#include "platform/vcl/screen.h"
#include "ui/message_dialog.h"
#include "ui/themed_controls.h"
#include "viewers/adv_dxf_viewer.h"
#include "viewers/imaging_errors.h"
#include "viewers/vector_image.h"
#include "viewers/vector_viewer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QListWidget>

#include <cmath>

namespace {

// The format code passed to the image's Save when SaveChangedDrawing writes the changed raster as
// a PNG.
constexpr int kSaveFormatPng = 75;
// Image indexes for actCADShowHatches: the first while hatches are shown, the second while they
// are hidden.
constexpr int kHatchesShownImage = 28;
constexpr int kHatchesHiddenImage = 29;

// The name with its extension (after the last dot of the file-name part) replaced by ".png".
QString withPngExtension(const QString &Name)
{
    // The last separator of either kind, or -1 if there is none. A dot before it belongs to a
    // folder, so "C:\a.b\plan" becomes "C:\a.b\plan.png", while "plan.tif" becomes "plan.png".
    const qsizetype folderEnd = std::max(Name.lastIndexOf(QLatin1Char('/')), Name.lastIndexOf(QLatin1Char('\\')));
    const qsizetype dot = Name.lastIndexOf(QLatin1Char('.'));
    return (dot > folderEnd ? Name.left(dot) : Name) + QStringLiteral(".png");
}

} // namespace

// Connects the three CAD display boxes, the hatches action and the layout combo to their handlers.
void TdlgAdvDwgMgr_OS::wireDrawingChanges()
{
    connect(cbCADColor_Dwg, &QCheckBox::clicked, this, [this] {
        cadOptionClicked(cbCADColor_Dwg, &TNXWDrawingListOS::SetShowColors, &TNXWAdvDXFViewer::SetDisplayColor);
    });
    connect(cbCADThick_Dwg, &QCheckBox::clicked, this, [this] {
        cadOptionClicked(cbCADThick_Dwg, &TNXWDrawingListOS::SetShowThickLines, &TNXWAdvDXFViewer::SetDisplayWeighted);
    });
    connect(cbCADBonW_Dwg, &QCheckBox::clicked, this, [this] {
        cadOptionClicked(cbCADBonW_Dwg, &TNXWDrawingListOS::SetWhiteBackground,
                         &TNXWAdvDXFViewer::SetDisplayWhiteBackground);
    });
    connect(actCADShowHatches, &QAction::triggered, this, [this] {
        // Asked for its topic only, the action keeps the check mark the trigger turned.
        if (CheckContextHelp(HelpContextOf(actCADShowHatches))) {
            const QSignalBlocker quiet(actCADShowHatches);
            actCADShowHatches->setChecked(!actCADShowHatches->isChecked());
            return;
        }
        showHatchesClicked();
    });
    connect(cmbLayouts, &QComboBox::activated, this, [this](int Item) { layoutChosen(Item); });
    // The image follows the check mark however it is set, by a click or by the loader.
    connect(actCADShowHatches, &QAction::toggled, this, [this](bool On) {
        actCADShowHatches->setProperty("ImageIndex", On ? kHatchesShownImage : kHatchesHiddenImage);
    });
    // toggled fires only on a change, so the image is set here once to match the check mark the
    // action starts with.
    actCADShowHatches->setProperty("ImageIndex",
                                   actCADShowHatches->isChecked() ? kHatchesShownImage : kHatchesHiddenImage);
}

// --- The save-changes check -----------------------------------------------------------------------------------------

void TdlgAdvDwgMgr_OS::CheckSaveChanges(int Index)
{
    // Acts only with the LEAD viewer showing, rotation enabled, and Index both non-negative and
    // the list's current drawing.
    if (fSelectedViewer != LEADViewer || !actRotateDrawing->isEnabled() || fDrawingListOS->DrawingIndex() != Index ||
        Index < 0)
        return;
    const bool raster = GetFileType(fDrawingListOS->FileName()) == qzft_LEAD;
    const bool turned = fDrawingListOS->Rotation() != 0;
    // Reduced means a multiplier whose magnitude is not 1, for example 2 or -2. A turn alone is
    // enough for any file type, but a reduction counts only for a LEAD raster.
    const bool reduced = std::abs(fDrawingListOS->Acrobat_Multiplier()) != 1;
    if (!(turned || (raster && reduced)))
        return;

    // With the prompt switched off, the stored "always save" choice decides without asking.
    if (!fShowClosePrompt) {
        if (fAlwaysSaveChanges)
            saveDrawing(Index);
        return;
    }
    Tdlg_AdvSaveDrawing dlg(this);
    dlg.setFont(font());
    dlg.SetTheme(Style());
    dlg.SetINIFile(INIFile());
    dlg.SetUseINI(true);
    dlg.HelpFile = HelpFile;
    dlg.SetAlwaysSave(fAlwaysSaveChanges);
    dlg.SetShowAgain(fShowClosePrompt);
    bool done = false;
    // Any other result, and also a failed save, leaves done false. The dialog's "show again" and
    // "always save" boxes are then discarded.
    switch (dlg.ShowModal()) {
    case mrYes:
        done = saveDrawing(Index);
        break;
    case mrNo:
        done = true;
        break;
    default:
        break;
    }
    if (done) {
        fShowClosePrompt = dlg.ShowAgain();
        fAlwaysSaveChanges = dlg.AlwaysSave();
    }
}

// Returns false only when SaveChangedDrawing fails. On success the drawing's line in lbDrawings is
// relabelled from the list, if that drawing has a line.
bool TdlgAdvDwgMgr_OS::saveDrawing(int Index)
{
    if (!SaveChangedDrawing())
        return false;
    const int item = itemOfDrawing(Index);
    if (item >= 0)
        lbDrawings->item(item)->setText(fDrawingListOS->getDrawing_Page(Index));
    return true;
}

bool TdlgAdvDwgMgr_OS::chooseSaveDrawingFile(QString &FileName)
{
    // The dialog opens in the folder of the proposed name, with PNG as the only filter and as the
    // suffix added to a bare name.
    QFileDialog dlgSaveDrawing(this, QString(), QFileInfo(FileName).absolutePath(),
                               QStringLiteral("Portable Network Graphics (*.png)"));
    dlgSaveDrawing.setObjectName(QStringLiteral("dlgSaveDrawing"));
    dlgSaveDrawing.setOption(QFileDialog::DontUseNativeDialog);
    dlgSaveDrawing.setAcceptMode(QFileDialog::AcceptSave);
    dlgSaveDrawing.setDefaultSuffix(QStringLiteral("png"));
    dlgSaveDrawing.selectFile(QFileInfo(FileName).fileName());
    interaction::RequireInteractive();
    if (dlgSaveDrawing.exec() != QDialog::Accepted || dlgSaveDrawing.selectedFiles().isEmpty())
        return false;
    FileName = dlgSaveDrawing.selectedFiles().constFirst();
    return true;
}

bool TdlgAdvDwgMgr_OS::SaveChangedDrawing()
{
    // Saves the list's current drawing, not a passed index. It fails without the open dialog's
    // LEAD image or a current drawing.
    const int index = fDrawingListOS->DrawingIndex();
    TNXWVectorImage *image = fOpenDialog ? fOpenDialog->LeadImage() : nullptr;
    if (!image || index < 0)
        return false;
    // The name the drawing was read under: a stored Windows name is proposed where the file really is.
    const QString stored = fDrawingListOS->getDrawingAndPath(index);
    const QString local = LocalFileName(stored);
    const QString f = local.isEmpty() ? stored : local;
    // For a multi-page drawing the page's own file name is built first, and then its extension is
    // swapped for ".png".
    QString name = withPngExtension(fOpenDialog->MultiplePage() ? PagedFileName(f, fDrawingListOS->getPage(index)) : f);

    // The hourglass covers the whole save. The inner scope gives the default cursor back only
    // while the file dialog is open.
    const THourGlassScope busy;
    {
        TDefaultCursorScope chooser;
        // Cancelling saves nothing but still answers true, so CheckSaveChanges keeps the prompt
        // choices.
        if (!chooseSaveDrawingFile(name))
            return true;
    }
    // On failure the image's last return code is shown as LEAD error text, and the list and viewer
    // are left unchanged.
    if (!image->Save(name, kSaveFormatPng, image->BitmapBits(), -4, 1)) {
        TDefaultCursorScope message;
        ShowMessage(QStringLiteral("Save Drawing Changes"), GetLEADErrorText(image->LastReturnCode()), mtError, {mbOK},
                    0);
        return false;
    }
    // The saved PNG becomes the drawing's file, as a single raster page. The entry takes the
    // viewer's size and the image's resolution, and the viewer's rotation goes back to 0.
    fOpenDialog->ConvertToRaster(name, 1);
    fDrawingListOS->ReplaceDrawingFileInfo(name, 1, tv_Raster);
    fDrawingListOS->UpdateAfterSave(LEADViewer->SizeX(), LEADViewer->SizeY(), image->BitmapXRes(), image->BitmapYRes(),
                                    tv_Raster, 1, 0);
    LEADViewer->SetRotation(0);
    return true;
}

// --- CAD options, hatches, layout -----------------------------------------------------------------------------------

void TdlgAdvDwgMgr_OS::cadOptionClicked(QCheckBox *Box, void (TNXWDrawingListOS::*Set)(bool),
                                        void (TNXWAdvDXFViewer::*Show)(bool))
{
    // The option changes no drawing's raster: leaving the drawing afterwards still asks about its own changes.
    const tvxl::Temporarily<bool> noSaveTest(fIgnoreSaveTest, true);
    // If the flag could not be set on the selected drawings, the viewer keeps its display.
    if (!setSelectedDrawingsFlag(Box, Set))
        return;
    (DXFViewer->*Show)(Box->isChecked());
}

void TdlgAdvDwgMgr_OS::showHatchesClicked()
{
    // The viewer always follows the check mark. The drawing list stores it only while a drawing is
    // selected.
    const bool on = actCADShowHatches->isChecked();
    DXFViewer->SetEnableHatches(on);
    if (fDrawingListOS->DrawingIndex() >= 0)
        fDrawingListOS->SetEnableHatches(on);
}

void TdlgAdvDwgMgr_OS::layoutChosen(int Item)
{
    // Items without data are ignored. The item's position, not its data, is what the list stores
    // as the layout index.
    const QVariant layout = cmbLayouts->itemData(Item);
    if (!layout.isValid() || fDrawingListOS->DrawingIndex() < 0)
        return;
    // The item's data picks the viewer's layout. If no layout is found, both the viewer and the
    // list stay unchanged.
    const cad::TLayout *chosen = DXFViewer->getLayouts(layout.toInt());
    if (!chosen)
        return;
    DXFViewer->ChangeLayout(chosen);
    fDrawingListOS->SetLayoutIndex(Item);
}

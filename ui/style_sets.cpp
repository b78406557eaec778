#include "ui/style_sets.h"

#include "core/text_fields.h"
#include "platform/common/numbers.h"
#include "platform/uipack/controls.h"
#include "platform/vcl/image_list.h"
#include "ui/style_palette.h"
#include "ui/style_set_editor.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QFontMetrics>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QStandardItemModel>
#include <QTreeView>

namespace {

// Marks the menu items CreateMenu made, so that a rebuild never takes one of them for the owner's own last item.
const char *const builtItemProperty = "tvxlStyleSetItem";

QIcon imageIcon(const TImageList *images, int index)
{
    if (!images || index < 0 || index >= images->Count())
        return QIcon();
    return QIcon(QPixmap::fromImage(images->Image(index)));
}

QAction *markBuilt(QAction *action)
{
    action->setProperty(builtItemProperty, true);
    return action;
}

// The palette's width in characters: the longest one-word name, or the longer half of the longest name with blanks
// split at the blank nearest before its middle.
int paletteWidthInCharacters(const TStyleStringList &list)
{
    int singleWord = 0;
    QString candidate = StyleLineNamePart(list.Strings(0)).trimmed();
    int candidateLength = 0;
    for (int i = 0; i < list.Count(); ++i) {
        const QString name = StyleLineNamePart(list.Strings(i));
        if (IsBracketGroup(name))
            continue;
        const QString trimmed = name.trimmed();
        if (!trimmed.contains(QLatin1Char(' '))) {
            singleWord = std::max(singleWord, int(trimmed.size()));
        } else if (trimmed.size() > candidateLength) {
            candidate = trimmed;
            candidateLength = int(trimmed.size());
        }
    }
    // Positions count from 1, as the lengths of the two parts do; 0 means no blank.
    const int half = int(candidate.size()) / 2;
    int split = int(candidate.indexOf(QLatin1Char(' '))) + 1;
    for (int p = split; split > 0 && split < half;) {
        p = int(candidate.indexOf(QLatin1Char(' '), p)) + 1;
        if (p <= 0 || p > half)
            break;
        split = p;
    }
    return std::max({singleWord, split, int(candidate.size()) - split});
}

} // namespace

TNXWAdvStyleSet::TNXWAdvStyleSet(QWidget *AOwner)
    : TNXWAdvBasePanelDlgNP(AOwner), fSetList(std::make_unique<TStyleStringList>()),
      fConnections(std::make_unique<QObject>())
{
}

TNXWAdvStyleSet::~TNXWAdvStyleSet() = default;

int TNXWAdvStyleSet::message(const QString &caption, const QString &text, TMsgDlgType type)
{
    qint32 result = 0;
    if (OnMessage)
        OnMessage(caption, text, type, {mbOK}, 0, mbOK, result, this);
    return result;
}

// --- loading and saving -----------------------------------------------------------------------------------------

bool TNXWAdvStyleSet::LoadStyleSets()
{
    if (!fSetList)
        fSetList = std::make_unique<TStyleStringList>();
    fLoadReport = fSetList->LoadNormalised(StyleFile);
    loadDefaultStyle();
    const QString report = fLoadReport.Message(StyleFile);
    if (!report.isEmpty())
        message(QStringLiteral("Style Sets"), report, mtWarning);
    return true;
}

void TNXWAdvStyleSet::SaveStyleSets()
{
    if (StyleFile.isEmpty() || (ShareStyles && !AllowWriting)) {
        // Nothing may be written: the list goes back to what the file holds, so that what the program shows never
        // differs from what the next start reads.
        fSetList->LoadFromFile(StyleFile);
        fSetList->Normalise();
        loadDefaultStyle();
        SetStyleIndex(StyleIndex());
        return;
    }
    try {
        fSetList->SaveToFile(StyleFile);
    } catch (const Exception &e) {
        if (!OnMessage)
            throw;
        message(QStringLiteral("Save Style Sets"), e.Message(), mtError);
    }
}

// --- the current and the default style --------------------------------------------------------------------------

int TNXWAdvStyleSet::styleLineOfNumber(int N) const
{
    // Only style lines: a group that shares a style's number, or whose number is asked for, is no style and would be
    // read as garbage.
    for (int i = 0; i < fSetList->Count(); ++i) {
        const QString line = fSetList->Strings(i);
        if (!IsBracketGroup(StyleLineNamePart(line)) && StyleLineNumber(line, i) == N)
            return i;
    }
    return -1;
}

int TNXWAdvStyleSet::defaultLine() const
{
    const TStyleStringList &list = *fSetList;
    if (fDefaultStyleIndex >= 0 && fDefaultStyleIndex < list.Count() &&
        !IsBracketGroup(StyleLineNamePart(list.Strings(fDefaultStyleIndex))))
        return fDefaultStyleIndex;
    for (int i = 0; i < list.Count(); ++i)
        if (!IsBracketGroup(StyleLineNamePart(list.Strings(i))))
            return i;
    return -1;
}

void TNXWAdvStyleSet::SetStyleIndex(int N)
{
    if (!fSetList || N < 0)
        return;
    const int line = styleLineOfNumber(N);
    fSelected = line >= 0 ? line : defaultLine();
    loadCurrentStyle();
}

void TNXWAdvStyleSet::RestoreSelection(const TSelection &Kept)
{
    fSelected = Kept.Line;
    fCurrent = Kept.Style;
    fStyleName = Kept.Name;
}

void TNXWAdvStyleSet::loadCurrentStyle()
{
    if (fSelected < 0 || fSelected >= fSetList->Count())
        return;
    const QString line = fSetList->Strings(fSelected);
    fStyleName = StyleLineNamePart(line);
    fCurrent = ReadStyleInfo(line, fSelected);
}

void TNXWAdvStyleSet::loadDefaultStyle()
{
    const int line = defaultLine();
    if (line < 0)
        return;
    fDefault = ReadStyleInfo(fSetList->Strings(line), line);
}

int TNXWAdvStyleSet::MaxIndex() const
{
    return fSetList ? fSetList->HighestNumber() : 0;
}

QString TNXWAdvStyleSet::GetPointText(int StyleIndex) const
{
    for (int i = 0; i < fSetList->Count(); ++i) {
        const QString line = fSetList->Strings(i);
        if (IsBracketGroup(StyleLineNamePart(line)))
            continue;
        if (StyleLineNumber(line, 0) == StyleIndex)
            return ReadStyleInfo(line, i).PointText;
    }
    return QString();
}

// --- pickers ----------------------------------------------------------------------------------------------------

void TNXWAdvStyleSet::CreateMenu(QMenu *AMenu)
{
    if (!AMenu)
        return;
    // The owner's own last item (say "Help") comes back at the end; an item this component made (the change-styles
    // item of an earlier build) is rebuilt, never copied, or every rebuild would add a dead duplicate of it.
    const QList<QAction *> old = AMenu->actions();
    QPointer<QAction> kept;
    if (old.size() >= 2) {
        QAction *last = old.last();
        if (last != fChangeStylesAction && !last->property(builtItemProperty).toBool() && !last->isSeparator())
            kept = last;
    }
    for (QAction *a : old) {
        AMenu->removeAction(a);
        if (a == kept || a == fChangeStylesAction)
            continue;
        if (QMenu *sub = a->menu(); sub && sub->parent() == AMenu)
            delete sub;
        else if (a->parent() == AMenu)
            delete a;
    }

    QMenu *parent = AMenu;
    for (int i = 0; i < fSetList->Count(); ++i) {
        const QString line = fSetList->Strings(i);
        const QString name = StyleLineNamePart(line);
        if (IsBracketGroup(name)) {
            const QString group = StyleGroupName(name);
            if (i == 0 || group == QLatin1String("Default")) {
                parent = AMenu;
                continue;
            }
            parent = AMenu->addMenu(imageIcon(Images, 0), group);
            markBuilt(parent->menuAction())->setData(StyleLineNumber(line, i));
            continue;
        }
        const int number = StyleLineNumber(line, i);
        const QString caption = StyleNameOf(name);
        QAction *item = markBuilt(parent->addAction(imageIcon(Images, 1), caption));
        item->setData(number);
        QObject::connect(item, &QAction::triggered, fConnections.get(), [this, item, number] {
            SetStyleIndex(number);
            if (OnStyleMenuClick)
                OnStyleMenuClick(number, item);
        });
        if (caption == QLatin1String("Default") && parent == AMenu) {
            fDefaultStyleIndex = i;
            fSelected = i;
        }
    }
    if (fChangeStylesAction) {
        markBuilt(AMenu->addSeparator());
        AMenu->addAction(fChangeStylesAction);
    }
    if (kept) {
        markBuilt(AMenu->addSeparator());
        AMenu->addAction(kept);
    }
    loadDefaultStyle();
    loadCurrentStyle();
}

void TNXWAdvStyleSet::CreatePalette(TNXWADVStylePalette *thePalette)
{
    if (!thePalette)
        return;
    thePalette->Clear();
    if (fSetList->Count() == 0)
        return;
    const QFontMetrics metrics(thePalette->window()->font());
    fStylePaletteWidth = paletteWidthInCharacters(*fSetList) * metrics.horizontalAdvance(QLatin1Char('H')) + 68;
    thePalette->resize(fStylePaletteWidth, thePalette->height());
    thePalette->SetButtonWidth(fStylePaletteWidth);
    if (auto *panel = qobject_cast<TAdvPanel *>(thePalette->parentWidget()))
        panel->resize(fStylePaletteWidth, panel->height());

    for (int i = 0; i < fSetList->Count(); ++i) {
        const QString line = fSetList->Strings(i);
        const QString name = StyleLineNamePart(line);
        if (IsBracketGroup(name)) {
            thePalette->CompleteGroup();
            thePalette->AddGroup(name);
        } else {
            // A field that is no number takes its read default, as every other picker does: one hand-edited line
            // must not leave the takeoff window without its palette.
            thePalette->AddStyle(name, ReadStyleInfo(line, i));
        }
    }
    thePalette->CompleteGroups();
}

void TNXWAdvStyleSet::CreateList(TStringList &theList) const
{
    theList.Clear();
    for (int i = 0; i < fSetList->Count(); ++i) {
        const QString line = fSetList->Strings(i);
        const QString name = StyleLineNamePart(line);
        const int row = theList.Add(IsBracketGroup(name) ? StyleGroupName(name) : StyleNameOf(name));
        theList.SetTag(row, StyleLineNumber(line, i));
    }
}

void TNXWAdvStyleSet::CreateListEx(QComboBox *theCombo) const
{
    if (!theCombo)
        return;
    for (int i = theCombo->count() - 1; i >= 0; --i)
        theCombo->removeItem(i);
    for (int i = 0; i < fSetList->Count(); ++i) {
        const QString line = fSetList->Strings(i);
        const QString name = StyleLineNamePart(line);
        const bool group = IsBracketGroup(name);
        theCombo->addItem(imageIcon(Images, group ? 0 : 1), group ? StyleGroupName(name) : StyleNameOf(name));
        const int row = theCombo->count() - 1;
        if (!group)
            theCombo->setItemData(row, StyleLineNumber(line, i), StyleNumberRole);
        theCombo->setItemData(row, group, StyleIsGroupRole);
        theCombo->setItemData(row, group ? 0 : 1, StyleIndentRole);
    }
}

void TNXWAdvStyleSet::CreateListTree(TAdvTreeComboBox *theCombo) const
{
    if (!theCombo)
        return;
    QStandardItemModel *model = theCombo->Items();
    model->clear();
    auto *root = new QStandardItem(QStringLiteral("Style Sets"));
    root->setData(true, StyleIsGroupRole);
    root->setData(-1, StyleNumberRole);
    model->appendRow(root);
    QStandardItem *group = nullptr;
    for (int i = 0; i < fSetList->Count(); ++i) {
        // The trees read lines by the blank test, as the editor does, so both show the same tree.
        TStyleNode node;
        node.ReadLine(fSetList->Strings(i), i);
        auto *item = new QStandardItem(imageIcon(Images, node.IsGroup ? 0 : 1), node.Text());
        item->setData(node.StyleIndex, StyleNumberRole);
        item->setData(node.IsGroup, StyleIsGroupRole);
        if (node.IsGroup) {
            root->appendRow(item);
            group = item;
            continue;
        }
        item->setData(QVariant::fromValue(node.Info()), StyleInfoRole);
        // A style before any group has no group to go under; the root takes it rather than losing it.
        (group ? group : root)->appendRow(item);
    }
    theCombo->Tree()->expandAll();
}

// --- the dialog ------------------------------------------------------------------------------------------------

TdlgAdvStyleSet *TNXWAdvStyleSet::StyleDialog() const
{
    return static_cast<TdlgAdvStyleSet *>(Dialog());
}

void TNXWAdvStyleSet::InitDialog()
{
    TNXWAdvBasePanelDlgNP::InitDialog();
    TdlgAdvStyleSet *dialog = StyleDialog();
    if (!dialog)
        return;
    if (Caption.isEmpty())
        dialog->SetCaption(QStringLiteral("Style Sets"));
    if (GetINISection().isEmpty())
        dialog->SetINISection(QStringLiteral("Style Set Dialog"));
    if (HelpContext == 0)
        dialog->HelpContext = 3050;
    if (!OnMessageEvent)
        dialog->OnMessageEvent = [this](const QString &ACaption, const QString &AMessage, TMsgDlgType AType,
                                        TMsgDlgButtons AButtons, qint32 AHelpContext, TMsgDlgBtn ADefault,
                                        qint32 &AResult, void *) {
            if (OnMessage)
                OnMessage(ACaption, AMessage, AType, AButtons, AHelpContext, ADefault, AResult, this);
        };
    dialog->SetSetList(fSetList.get());
    dialog->SetImages(StyleImages);
    dialog->SetStyleImages(Images);
    dialog->SetSelectColorDialog(SelectColorDialog);
    dialog->Initialize();
    dialog->SetStyleIndex(StyleIndex());
}

bool TNXWAdvStyleSet::Execute()
{
    auto dialog = std::make_unique<TdlgAdvStyleSet>(Owner());
    dialog->OnBackup = [this] { BackupStyles(); };
    dialog->OnRestore = [this] { RestoreStyles(); };
    TdlgAdvStyleSet *form = dialog.get();
    // The dialog goes when Execute ends, also when saving raises.
    const TDialogCall call(*this, std::move(dialog));
    const bool ok = Execute_Int() == mrOk;
    if (ok) {
        // The dialog has written its tree into the list already. Without a style chosen there the current number
        // is looked up again: its line may have moved.
        const int chosen = form->StyleIndex();
        SetStyleIndex(chosen >= 0 ? chosen : StyleIndex());
        loadDefaultStyle();
        if (form->StylesChanged())
            SaveStyleSets();
    }
    return ok;
}

// --- backup and restore -----------------------------------------------------------------------------------------

void TNXWAdvStyleSet::BackupStyles()
{
    const QString path = StyleBackupFileName();
    try {
        fSetList->SaveToFile(path);
        message(QStringLiteral("Backup Style Sets"), QStringLiteral("Styles are backed up in ") + path + QLatin1Char('.'),
                mtInformation);
    } catch (const Exception &e) {
        if (!OnMessage)
            throw;
        message(QStringLiteral("Backup Style Sets"), e.Message(), mtError);
    }
}

bool TNXWAdvStyleSet::RestoreStyles()
{
    const QString caption = QStringLiteral("Restore Styles");
    const QString path = StyleBackupFileName();
    if (ShareStyles && !AllowWriting) {
        // Restoring writes the shared file: refused like every other write by a user who may not write it.
        message(caption,
                QStringLiteral("The style sets are shared and you are not allowed to change them. The styles were "
                               "not restored from ") +
                    path + QLatin1Char('.'),
                mtWarning);
        return false;
    }
    try {
        if (!QFileInfo::exists(path)) {
            message(caption, QStringLiteral("Backup file ") + path + QStringLiteral(" does not exist."), mtInformation);
            return false;
        }
        fSetList->RestoreFromFile(StyleFile, path);
        // The copy is read like the style file itself: lines that are no groups or styles stay out of the list.
        const TStyleLoadReport report = fSetList->Normalise();
        loadDefaultStyle();
        SetStyleIndex(StyleIndex());
        // The editor shows what the list now holds; otherwise its OK would write the old styles back.
        if (TdlgAdvStyleSet *dialog = StyleDialog()) {
            dialog->Initialize();
            dialog->SetStyleIndex(StyleIndex());
        }
        QString text = QStringLiteral("Styles have been restored from ") + path + QLatin1Char('.');
        if (const QString skipped = report.Message(path); !skipped.isEmpty())
            text += QStringLiteral("\n\n") + skipped;
        message(caption, text, mtInformation);
        return true;
    } catch (const Exception &e) {
        if (!OnMessage)
            throw;
        message(caption, e.Message(), mtError);
    }
    return false;
}

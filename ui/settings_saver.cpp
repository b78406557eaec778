/*
 * Saves and restores settings for an owner object, either in an INI section or in a registry key,
 * as chosen by UseRegistry. Save and Restore open the store, fire the Saving or Restoring event,
 * in which handlers call the save and restore helpers, and then close the store, which writes it;
 * the helpers raise outside that window. The after-events fire only for an INI store.
 * TFormPosSaver adds the owner window's position, size and state, scaled between stored and screen
 * pixels per inch, and can hook the form's show and close handlers so that showing restores and
 * closing saves.
 */
#include "ui/settings_saver.h"

#include "platform/common/numbers.h"
#include "platform/common/scope_guard.h"
#include "platform/ini/ini_file.h"
#include "platform/ini/safe_rewrite.h"
#include "platform/vcl/screen.h"

#include <QDebug>
#include <QWidget>

#include <algorithm>

namespace {

const char kOutsideSaving[] = "Trying to save outside Saving Event";
const char kOutsideRestoring[] = "Trying to save outside Restoring Event";

// Runs what must follow a step while the step's own exception is on its way: the caller hears of the first failure,
// a second one is only logged.
template <typename F> void quietly(F &&action) noexcept
{
    try {
        action();
    } catch (const Exception &e) {
        qWarning().noquote() << e.Message();
    } catch (const std::exception &e) {
        qWarning().noquote() << e.what();
    } catch (...) {
        qWarning() << "unknown failure while freeing a settings store";
    }
}

void setBounds(QWidget *w, const TRectLTRB &r)
{
    w->move(r.left, r.top);
    w->resize(r.Width(), r.Height());
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// TNXWSaver

TNXWSaver::TNXWSaver(QObject *AOwner)
    : fOwner(AOwner)
{
}

TNXWSaver::~TNXWSaver()
{
    if (storeOpen())
        closeQuietly();
}

QString TNXWSaver::Name() const
{
    return fOwner ? fOwner->objectName() : QString();
}

void TNXWSaver::SetIniSection(const QString &section)
{
    // While an INI file is open the section changes at once; otherwise the next OpenFiles picks it
    // up. An empty section means the owner's object name.
    fIniSection = section;
    if (fIniFile)
        fSection = fIniSection.isEmpty() ? Name() : fIniSection;
}

void TNXWSaver::SetRegRootKey(TPosSaverHKEY root)
{
    fRegRootKey = root;
    // The handle is HKEY_CLASSES_ROOT offset by the enumerator's numeric value.
    fRegRootHandle = HKEY_CLASSES_ROOT + static_cast<HKEY>(root);
}

bool TNXWSaver::OpenFiles()
{
    // The registry wins over IniName when UseRegistry is set. False means a store of that kind was
    // already open, so nothing new was opened and the caller shares it.
    if (UseRegistry) {
        if (RegKey.isEmpty())
            throw ePosSaverException(Name() + QStringLiteral(" - Registry key not assigned."));
        if (fRegistry)
            return false;
        // Built in a local first: if creating or opening the key raises, fRegistry stays empty and
        // no half-open store is left behind.
        auto reg = std::make_unique<TRegistry>();
        reg->SetRootKey(fRegRootHandle);
        reg->CreateKey(RegKey);
        reg->OpenKey(RegKey, false);
        fRegistry = std::move(reg);
        return true;
    }
    if (fIniFile)
        return false;
    if (IniName.isEmpty())
        throw ePosSaverException(Name() + QStringLiteral(" - INI file not assigned."));
    try {
        EnsureFileExists(IniName);
    } catch (const Exception &) {
        // A file that cannot be made (its folder read-only or missing) reads as an empty one, so every value takes
        // its default; writing it raises when the store is closed.
    }
    // The section is fixed here, and an empty IniSection falls back to the owner's name at each
    // open.
    fIniFile = std::make_unique<TIniFile>(IniName);
    fSection = fIniSection.isEmpty() ? Name() : fIniSection;
    return true;
}

void TNXWSaver::closeFiles(bool bFree)
{
    // False keeps the store open; only true closes the store and writes it.
    if (!bFree)
        return;
    if (fRegistry) {
        // Moved out of the member before closing, so the store counts as closed even when writing
        // it raises. The registry's error is passed on with the owner's name in front.
        std::unique_ptr<TRegistry> reg = std::move(fRegistry);
        try {
            reg->CloseKey();
        } catch (const ERegistryException &e) {
            throw ePosSaverException(Name() + QStringLiteral(" - ") + e.Message());
        }
    }
    if (fIniFile) {
        std::unique_ptr<TIniFile> ini = std::move(fIniFile);
        // A file that could not be written is not tried again when the object goes.
        const tvxl::ScopeFail discard([&ini] { ini->DiscardChanges(); });
        ini->UpdateFile();
    }
}

void TNXWSaver::closeQuietly() noexcept
{
    quietly([this] { closeFiles(true); });
}

void TNXWSaver::Restore()
{
    runStore([this] { fire(Restoring); }, AfterRestoring);
}

void TNXWSaver::Save()
{
    runStore([this] { fire(Saving); }, AfterSaving);
}

void TNXWSaver::runStore(const std::function<void()> &during, const TNotifyEvent &After)
{
    // When disabled, no store is opened and no event fires.
    if (!Enabled)
        return;
    OpenFiles();
    // Taken before closeFiles empties fIniFile: the after-event depends on the kind of store, not
    // on whether it is still open.
    const bool ini = iniOpen();
    {
        // On the failure paths: if the event handler raises, freeStore closes the store and then
        // this fires the after-event, both quietly. If only the closing write raises, just the
        // after-event fires. Either way, the first error is the one passed on.
        const tvxl::ScopeFail afterAll([&] {
            if (ini)
                quietly([&] { fire(After); });
        });
        {
            const tvxl::ScopeFail freeStore([this] { closeQuietly(); });
            during();
        }
        // The after-event fires only once the store is written and closed, so its handlers cannot
        // use the save and restore helpers.
        closeFiles(true);
    }
    if (ini)
        fire(After);
}

void TNXWSaver::checkOpen(const char *outsideMessage) const
{
    // Either store counts as open. With neither open, as outside an event, every helper raises.
    if (!fIniFile && !fRegistry)
        throw ePosSaverException(QString::fromLatin1(outsideMessage));
}

bool TNXWSaver::sectionEmpty() const
{
    // Only an INI section can be empty; a registry store always answers False.
    return fIniFile && fIniFile->ReadSection(fSection).isEmpty();
}

template <typename IniWrite, typename RegWrite> void TNXWSaver::writeValue(IniWrite toIni, RegWrite toRegistry)
{
    checkOpen(kOutsideSaving);
    if (fIniFile) {
        // INI writes are not wrapped; only registry errors get the owner's name added.
        toIni(*fIniFile);
        return;
    }
    try {
        toRegistry(*fRegistry);
    } catch (const ERegistryException &e) {
        throw ePosSaverException(Name() + QStringLiteral(" - ") + e.Message());
    }
}

template <typename T, typename IniRead, typename RegRead>
T TNXWSaver::readValue(IniRead fromIni, RegRead fromRegistry, T Def)
{
    checkOpen(kOutsideRestoring);
    if (fIniFile)
        return fromIni(*fIniFile);
    try {
        return fromRegistry(*fRegistry);
    } catch (const ERegistryException &) {
        return Def;
    }
}

void TNXWSaver::saveString(const QString &Token, const QString &Value)
{
    writeValue([&](TIniFile &ini) { ini.WriteString(fSection, Token, Value); },
               [&](TRegistry &reg) { reg.WriteString(Token, Value); });
}

void TNXWSaver::saveInteger(const QString &Token, int Value)
{
    writeValue([&](TIniFile &ini) { ini.WriteInteger(fSection, Token, Value); },
               [&](TRegistry &reg) { reg.WriteInteger(Token, Value); });
}

void TNXWSaver::saveBool(const QString &Token, bool Value)
{
    writeValue([&](TIniFile &ini) { ini.WriteBool(fSection, Token, Value); },
               [&](TRegistry &reg) { reg.WriteBool(Token, Value); });
}

QString TNXWSaver::restoreString(const QString &Token, const QString &Def)
{
    return readValue(
        [&](TIniFile &ini) { return ini.ReadString(fSection, Token, Def); },
        [&](TRegistry &reg) {
            const QString s = reg.ReadString(Token);
            // An empty registry text counts as a missing value.
            return s.isEmpty() ? Def : s;
        },
        Def);
}

int TNXWSaver::restoreInteger(const QString &Token, int Def)
{
    return readValue([&](TIniFile &ini) { return ini.ReadInteger(fSection, Token, Def); },
                     [&](TRegistry &reg) { return reg.ReadInteger(Token); }, Def);
}

bool TNXWSaver::restoreBool(const QString &Token, bool Def)
{
    return readValue([&](TIniFile &ini) { return ini.ReadBool(fSection, Token, Def); },
                     [&](TRegistry &reg) { return reg.ReadBool(Token); }, Def);
}

void TNXWSaver::eraseValue(const QString &Token)
{
    checkOpen(kOutsideRestoring);
    // For a registry store, the result of DeleteValue is not returned and its errors are not
    // wrapped with the owner's name.
    if (fIniFile)
        fIniFile->DeleteKey(fSection, Token);
    else
        fRegistry->DeleteValue(Token);
}

bool TNXWSaver::eraseKey(const QString &Token)
{
    checkOpen(kOutsideRestoring);
    if (fIniFile) {
        // Here Token names a whole section, not a key of fSection, and the answer is always True.
        fIniFile->EraseSection(Token);
        return true;
    }
    try {
        return fRegistry->DeleteKey(Token);
    } catch (const ERegistryException &e) {
        throw ePosSaverException(Name() + QStringLiteral(" - ") + e.Message());
    }
}

// ---------------------------------------------------------------------------------------------------------------
// TFormPosSaver

TFormPosSaver::TFormPosSaver(QObject *AOwner)
    : TNXWSaver(AOwner)
{
}

TFormPosSaver::~TFormPosSaver()
{
    // Puts back the handlers that Loaded replaced, but only when Loaded did replace them.
    if (fHookedForm) {
        fHookedForm->OnShow = fOldShow;
        fHookedForm->OnClose = fOldClose;
    }
}

QWidget *TFormPosSaver::ownerWindow() const
{
    return qobject_cast<QWidget *>(Owner());
}

QSize TFormPosSaver::WindowSize() const
{
    return {WindowPlacement.rcNormalPosition.Width(), WindowPlacement.rcNormalPosition.Height()};
}

void TFormPosSaver::SetWindowSize(const QSize &size)
{
    SetWindowWidth(size.width());
    SetWindowHeight(size.height());
}

void TFormPosSaver::SetWindowWidth(int AWidth)
{
    // The left edge stays and only the right edge moves.
    WindowPlacement.rcNormalPosition.right = WindowPlacement.rcNormalPosition.left + AWidth;
}

void TFormPosSaver::SetWindowHeight(int AHeight)
{
    WindowPlacement.rcNormalPosition.bottom = WindowPlacement.rcNormalPosition.top + AHeight;
}

void TFormPosSaver::AdjustWindowHeight(int Adjustment)
{
    WindowPlacement.rcNormalPosition.bottom += Adjustment;
}

void TFormPosSaver::SetWindowPosition(const QPoint &APosition)
{
    TRectLTRB &r = WindowPlacement.rcNormalPosition;
    const int w = r.Width();
    const int h = r.Height();
    // Keeps the size: (10, 20, 110, 70) moved to (5, 5) becomes (5, 5, 105, 55).
    r = {APosition.x(), APosition.y(), APosition.x() + w, APosition.y() + h};
}

void TFormPosSaver::SetWindowState(TWindowState AState)
{
    switch (AState) {
    case wsNormal:
        WindowPlacement.showCmd = SW_SHOWNORMAL;
        break;
    case wsMinimized:
        WindowPlacement.showCmd = SW_SHOWMINIMIZED;
        break;
    case wsMaximized:
        WindowPlacement.showCmd = SW_SHOWMAXIMIZED;
        // A maximized window's position goes back to the corner.
        WindowPlacement.ptMaxPosition = QPoint(0, 0);
        break;
    }
    WindowState = AState;
}

void TFormPosSaver::PlaceWindow(QWidget *AHandle)
{
    if (AHandle)
        SetWindowPlacement(AHandle, WindowPlacement);
}

void TFormPosSaver::Loaded()
{
    // Only the first call has any effect, so the handlers are never wrapped twice.
    if (fLoaded)
        return;
    fLoaded = true;
    TForm *form = qobject_cast<TForm *>(Owner());
    // Without a form owner, or with HookShowClose off, nothing is hooked and the defaults below
    // are left unchanged.
    if (!form || !HookShowClose)
        return;

    fHookedForm = form;
    fOldShow = form->OnShow;
    fOldClose = form->OnClose;
    // The form's own handler runs also when the settings fail; the settings' failure is what is passed on.
    form->OnShow = [this] {
        {
            const tvxl::ScopeFail showAnyway([this] {
                if (fOldShow)
                    quietly(fOldShow);
            });
            Restore();
        }
        // Reached only when Restore worked; after a failure, the old handler already ran in the
        // guard.
        if (fOldShow)
            fOldShow();
    };
    form->OnClose = [this](TCloseAction &Action) {
        {
            const tvxl::ScopeFail closeAnyway([this, &Action] {
                if (fOldClose)
                    quietly([this, &Action] { fOldClose(Action); });
            });
            Save();
        }
        if (fOldClose)
            fOldClose(Action);
    };

    const QSize screen = Screen().Size;
    if (DefaultCenter) {
        const QWidget *main = ApplicationMainForm();
        // An MDI child is centred within the main form's own area, so no main-form offset is
        // added. Centring over the main form otherwise adds the main form's screen position.
        if (form->FormStyle() == fsMDIChild && main) {
            DefaultTop = (main->height() - DefaultHeight) / 2;
            DefaultLeft = (main->width() - DefaultWidth) / 2;
        } else if (ApplicationCenter && main) {
            DefaultTop = (main->height() - DefaultHeight) / 2 + main->y();
            DefaultLeft = (main->width() - DefaultWidth) / 2 + main->x();
        } else {
            // Centred on the screen: 800 by 600 on a 1920 by 1080 screen gives left 560 and top
            // 240.
            DefaultTop = (screen.height() - DefaultHeight) / 2;
            DefaultLeft = (screen.width() - DefaultWidth) / 2;
        }
    }
    // Clamped onto the screen, right and bottom edges first: left 1500 with width 800 on a
    // 1920-wide screen becomes 1120. A default larger than the screen ends at 0.
    if (DefaultLeft + DefaultWidth > screen.width())
        DefaultLeft = screen.width() - DefaultWidth;
    if (DefaultLeft < 0)
        DefaultLeft = 0;
    if (DefaultTop + DefaultHeight > screen.height())
        DefaultTop = screen.height() - DefaultHeight;
    if (DefaultTop < 0)
        DefaultTop = 0;
}

TRectLTRB TFormPosSaver::defaultRect() const
{
    return {DefaultLeft, DefaultTop, DefaultLeft + DefaultWidth, DefaultTop + DefaultHeight};
}

void TFormPosSaver::readPlacement()
{
    const TScreenInfo screen = Screen();
    // Stored values are in PixelsPerInch units and are scaled to the screen: stored 96 and screen
    // 144 give 1.5, so a stored Top of 100 becomes 150. A PixelsPerInch of 0 means no scaling.
    const double f = PixelsPerInch != 0 ? static_cast<double>(screen.PixelsPerInch) / PixelsPerInch : 1.0;
    // Starts from the window's live placement, so any fields not set below keep the window's
    // values.
    if (QWidget *w = ownerWindow())
        WindowPlacement = GetWindowPlacement(w);
    WindowPlacement.length = 44;
    TRectLTRB &r = WindowPlacement.rcNormalPosition;

    // A new INI section, with nothing stored yet, takes the defaults without reading. A registry
    // store never takes this path.
    if (iniOpen() && sectionEmpty()) {
        FirstRestore = true;
        WindowState = wsNormal;
        WindowPlacement.showCmd = SW_SHOWNORMAL;
        r = defaultRect();
        if (!UsePlacement)
            if (QWidget *w = ownerWindow())
                setBounds(w, defaultRect());
        return;
    }

    const int state = restoreInteger(QStringLiteral("WindowState"), 0);
    // A stored state outside the known ones is read as normal.
    WindowState = state >= wsNormal && state <= wsMaximized ? static_cast<TWindowState>(state) : wsNormal;
    // A missing Top (read as -1) marks a first restore, even when other values exist.
    FirstRestore = restoreInteger(QStringLiteral("Top"), -1) == -1;
    switch (state) {
    case wsNormal:
        WindowPlacement.showCmd = SW_SHOWNORMAL;
        break;
    case wsMinimized:
        WindowPlacement.showCmd = SW_SHOWMINIMIZED;
        break;
    case wsMaximized:
        WindowPlacement.showCmd = SW_SHOWMAXIMIZED;
        // Only the registry store resets the maximized position.
        if (!iniOpen())
            WindowPlacement.ptMaxPosition = QPoint(0, 0);
        break;
    default:
        break;
    }

    // Each missing value takes its default, and the default is scaled too.
    r.top = RoundHalfEven(restoreInteger(QStringLiteral("Top"), DefaultTop) * f);
    r.left = RoundHalfEven(restoreInteger(QStringLiteral("Left"), DefaultLeft) * f);
    r.right = r.left + RoundHalfEven(restoreInteger(QStringLiteral("Width"), DefaultWidth) * f);
    r.bottom = r.top + RoundHalfEven(restoreInteger(QStringLiteral("Height"), DefaultHeight) * f);

    const int sw = screen.Size.width();
    const int sh = screen.Size.height();
    // A top-left corner off the screen falls back to the whole default rectangle.
    if (!(r.top >= 0 && r.left >= 0 && r.top <= sh && r.left <= sw))
        r = defaultRect();
    // A rectangle that is still not fully on the screen is centred, with its size capped at the
    // screen's: left 1500, top 100 and 800 by 600 on 1920 by 1080 becomes left 560, top 240.
    if (!(r.top >= 0 && r.left >= 0 && r.right <= sw && r.bottom <= sh)) {
        const int h = std::min(r.bottom - r.top, sh);
        const int w = std::min(r.right - r.left, sw);
        r.left = (sw - w) / 2;
        r.top = (sh - h) / 2;
        r.right = r.left + w;
        r.bottom = r.top + h;
    }
    // With UsePlacement set, the window is not moved here; the rectangle waits in WindowPlacement
    // for PlaceWindow.
    if (!UsePlacement)
        if (QWidget *w = ownerWindow())
            setBounds(w, r);
}

void TFormPosSaver::writePlacement()
{
    // The inverse of readPlacement's factor: screen 144 and PixelsPerInch 96 give 2/3, so a Top of
    // 150 is stored as 100. A screen value below 1 counts as 1.
    const double g = static_cast<double>(PixelsPerInch) / std::max(1, Screen().PixelsPerInch);
    QWidget *w = ownerWindow();
    if (w)
        WindowPlacement = GetWindowPlacement(w);
    const TRectLTRB &r = WindowPlacement.rcNormalPosition;
    saveInteger(QStringLiteral("Top"), RoundHalfEven(r.top * g));
    saveInteger(QStringLiteral("Left"), RoundHalfEven(r.left * g));
    saveInteger(QStringLiteral("Width"), RoundHalfEven(r.Width() * g));
    saveInteger(QStringLiteral("Height"), RoundHalfEven(r.Height() * g));
    // Written from the window when there is one, else from WindowState. For an INI store, the
    // switch below then overwrites it from showCmd, except for other show commands.
    saveInteger(QStringLiteral("WindowState"), w ? static_cast<int>(WindowStateOf(w)) : static_cast<int>(WindowState));
    if (iniOpen()) {
        switch (WindowPlacement.showCmd) {
        case SW_SHOWNORMAL:
            saveInteger(QStringLiteral("WindowState"), 0);
            break;
        case SW_SHOWMINIMIZED:
            saveInteger(QStringLiteral("WindowState"), 1);
            break;
        case SW_SHOWMAXIMIZED:
            saveInteger(QStringLiteral("WindowState"), 2);
            break;
        default:
            break;
        }
    }
}

void TFormPosSaver::Restore()
{
    if (!Enabled)
        return;
    OpenFiles();
    const bool ini = iniOpen();
    {
        // Here the after-event runs while the store is still open; both run whichever way the reading ends.
        const tvxl::ScopeFail freeStore([this] { closeQuietly(); });
        {
            // On a failure, the after-event fires first and the store is closed after it, both
            // quietly, and the reading's error is passed on.
            const tvxl::ScopeFail afterAll([&] {
                if (ini)
                    quietly([this] { fire(AfterRestoring); });
            });
            // The placement is read first, so Restoring handlers run with it already in
            // WindowPlacement.
            readPlacement();
            fire(Restoring);
        }
        if (ini)
            fire(AfterRestoring);
    }
    // Closed last, after the after-event; a failure to write raises here.
    closeFiles(true);
}

void TFormPosSaver::Save()
{
    runStore(
        [this] {
            // The placement is written before the Saving event, into the same open store.
            writePlacement();
            fire(Saving);
        },
        AfterSaving);
}

#pragma once
// Every window and component that keeps settings owns a saver: it opens one store (a section of the per-user INI
// file, or a registry key), raises an event in which its owner reads or writes typed values, and closes the store.
// TFormPosSaver also keeps the owner form's placement, stored in 96-dpi units so it survives a change of screen
// resolution, and repairs positions that no longer fit the screen.

#include <functional>
#include <QPointer>
#include <QSize>
#include <memory>

#include "platform/common/exception.h"
#include "platform/registry/registry.h"
#include "platform/vcl/form.h"
#include "platform/vcl/notify_event.h"
#include "platform/vcl/window_placement.h"

class TIniFile;

TVXL_DECLARE_EXCEPTION(ePosSaverException);

enum class TPosSaverHKEY { _CLASSES_ROOT, _CURRENT_USER, _LOCAL_MACHINE, _USERS, _PERFORMANCE_DATA, _CURRENT_CONFIG,
                           _DYN_DATA };

class TNXWSaver
{
public:
    // The owner names the default section and the error messages; it may be null.
    explicit TNXWSaver(QObject *AOwner);
    virtual ~TNXWSaver();
    TNXWSaver(const TNXWSaver &) = delete;
    TNXWSaver &operator=(const TNXWSaver &) = delete;

    bool Enabled = true;
    QString IniName;
    bool UseRegistry = false;
    QString RegKey;

    const QString &IniSection() const { return fIniSection; }
    // Re-selects the current section at once while an INI store is open (empty: the owner's name).
    void SetIniSection(const QString &section);
    TPosSaverHKEY RegRootKey() const { return fRegRootKey; }
    void SetRegRootKey(TPosSaverHKEY root);
    HKEY RegRootHandle() const { return fRegRootHandle; }

    QObject *Owner() const { return fOwner; }
    QString Name() const;

    // Opens the store unless one is open; True when it opened one now.
    bool OpenFiles();
    // With bFree, writes and closes the store; without, leaves it open.
    void closeFiles(bool bFree);

    virtual void Restore();
    virtual void Save();

    // Valid only while a store is open. Registry write failures are reported as ePosSaverException.
    void saveString(const QString &Token, const QString &Value);
    void saveInteger(const QString &Token, int Value);
    void saveBool(const QString &Token, bool Value);
    QString restoreString(const QString &Token, const QString &Def);
    int restoreInteger(const QString &Token, int Def);
    bool restoreBool(const QString &Token, bool Def);
    void eraseValue(const QString &Token);
    bool eraseKey(const QString &Token);

    TNotifyEvent Saving;
    TNotifyEvent AfterSaving;
    TNotifyEvent Restoring;
    TNotifyEvent AfterRestoring;

protected:
    bool storeOpen() const { return fIniFile || fRegistry; }
    bool iniOpen() const { return fIniFile != nullptr; }
    // The current section holds no key yet (INI store only).
    bool sectionEmpty() const;
    void fire(const TNotifyEvent &event) { if (event) event(this); }
    // Frees the store while an exception is already on its way: a failure here is only logged.
    void closeQuietly() noexcept;
    void checkOpen(const char *outsideMessage) const;
    // Opens the store, runs during, closes the store (also when during raised) and, for an INI store, fires After
    // once the store is freed (also when during or the freeing raised; the first failure goes to the caller).
    void runStore(const std::function<void()> &during, const TNotifyEvent &After);

private:
    // One value written to the open INI store or the registry; a registry failure is raised with the saver's name.
    template <typename IniWrite, typename RegWrite> void writeValue(IniWrite toIni, RegWrite toRegistry);
    // One value read from the open store; a registry failure answers Def.
    template <typename T, typename IniRead, typename RegRead> T readValue(IniRead fromIni, RegRead fromRegistry, T Def);

    QPointer<QObject> fOwner;
    QString fIniSection;
    QString fSection; // the section of the open INI store
    TPosSaverHKEY fRegRootKey = TPosSaverHKEY::_CURRENT_USER;
    HKEY fRegRootHandle = 0;
    std::unique_ptr<TIniFile> fIniFile;
    std::unique_ptr<TRegistry> fRegistry;
};

class TFormPosSaver : public TNXWSaver
{
public:
    explicit TFormPosSaver(QObject *AOwner);
    ~TFormPosSaver() override;

    bool HookShowClose = true;
    bool UsePlacement = true;
    bool ApplicationCenter = false;
    bool DefaultCenter = false;
    int DefaultLeft = 0;
    int DefaultTop = 0;
    int DefaultWidth = 0;
    int DefaultHeight = 0;
    int PixelsPerInch = 96;

    bool FirstRestore = false;
    TWindowPlacement WindowPlacement;
    TWindowState WindowState = wsNormal;
    QSize WindowSize() const;
    void SetWindowSize(const QSize &size);

    // Called by the owner form once it is set up: hooks its show and close handlers and centres the default rectangle.
    void Loaded();
    void PlaceWindow(QWidget *AHandle);
    void SetWindowWidth(int AWidth);
    void SetWindowHeight(int AHeight);
    void AdjustWindowHeight(int Adjustment);
    void SetWindowPosition(const QPoint &APosition);
    void SetWindowState(TWindowState AState);

    void Restore() override;
    void Save() override;

private:
    QWidget *ownerWindow() const;
    void readPlacement();
    void writePlacement();
    TRectLTRB defaultRect() const;

    bool fLoaded = false;
    QPointer<TForm> fHookedForm;
    std::function<void()> fOldShow;
    std::function<void(TCloseAction &)> fOldClose;
};

/*
 * Loads a PDFium-style renderer library with dlopen and resolves its entry points into the public
 * function-pointer fields. Attach drops any earlier library and opens the new one, taking an extra
 * reference when a copy is already in the process and loading it afresh otherwise. It then probes
 * which symbol naming the library uses and resolves the optional and required entry points; a
 * single missing required entry fails the attach. AddRef and Release start and stop the library,
 * preferring its own reference counting when both of those calls exist, and unload closes
 * whichever handle this object opened.
 */
#include "viewers/pdfium_loader.h"

#include <QFile>

#include <cstring>
#include <dlfcn.h>
#include <string>

TNXWPDFiumDLL::TNXWPDFiumDLL() = default;

TNXWPDFiumDLL::~TNXWPDFiumDLL()
{
    // Closes the handle this object opened, so the library's reference count is balanced when the
    // loader goes away.
    unload();
}

void TNXWPDFiumDLL::clearEntryPoints()
{
    // Called by Attach right after unload, so no pointer from a previous library is kept while the
    // next one is resolved.
    FPDF_AddRef = nullptr;
    FPDF_Release = nullptr;
    FPDF_InitLibrary = nullptr;
    FPDF_InitLibraryWithConfig = nullptr;
    FPDF_DestroyLibrary = nullptr;
    FPDF_LoadDocument = nullptr;
    FPDF_LoadMemDocument = nullptr;
    FPDF_LoadPage = nullptr;
    FPDF_RenderPage = nullptr;
    FPDF_RenderPage_Close = nullptr;
    FPDF_ClosePage = nullptr;
    FPDF_CloseDocument = nullptr;
    FPDFText_LoadPage = nullptr;
    FPDFText_ClosePage = nullptr;
    FPDFText_GetBoundedText = nullptr;
    FPDF_GetPageWidth = nullptr;
    FPDF_GetPageHeight = nullptr;
    FPDF_GetPageCount = nullptr;
    FPDF_SetPrintMode = nullptr;
    FPDFPage_SetCropBox = nullptr;
    FPDFPage_HasTransparency = nullptr;
    FPDFBitmap_Create = nullptr;
    FPDFBitmap_CreateEX = nullptr;
    FPDFBitmap_FillRect = nullptr;
}

void TNXWPDFiumDLL::unload()
{
    // FCanRelease is set only when this object's own dlopen loaded the library; a borrowed library
    // is closed once, through FBorrowedHandle, which is the same handle as DLLHandle.
    if (FCanRelease && DLLHandle)
        dlclose(DLLHandle);
    if (FBorrowedHandle)
        dlclose(FBorrowedHandle);
    FBorrowedHandle = nullptr;
    DLLHandle = nullptr;
    FCanRelease = false;
}

// Builds have been seen exporting either the plain C names or the 32-bit stdcall decorations ("_Name@bytes"); the
// table below is written decorated and plain mode strips the decoration.
void *TNXWPDFiumDLL::lookup(const char *decoratedName)
{
    // With no library attached every lookup yields null, so resolve marks each required entry as
    // missing.
    if (!DLLHandle)
        return nullptr;
    if (FDecorated)
        return dlsym(DLLHandle, decoratedName);
    // Plain mode strips one leading underscore and everything from the "@" on, e.g.
    // "_FPDF_LoadPage@8" becomes "FPDF_LoadPage".
    std::string plain(decoratedName[0] == '_' ? decoratedName + 1 : decoratedName);
    const auto at = plain.find('@');
    if (at != std::string::npos)
        plain.erase(at);
    return dlsym(DLLHandle, plain.c_str());
}

template <typename F> bool TNXWPDFiumDLL::resolve(F &field, const char *decoratedName, bool required)
{
    // A missing required entry marks the whole attach as failed; a missing optional one only
    // leaves its field null.
    field = reinterpret_cast<F>(lookup(decoratedName));
    if (!field && required)
        FAttachFailed = true;
    return field != nullptr;
}

bool TNXWPDFiumDLL::Attach(const QString &DLLFileName)
{
    // A second attach lets go of the first library before taking the next.
    unload();
    clearEntryPoints();
    HasAddRef = HasInitConfig = HasPrintMode = false;
    FDecorated = false;
    // Starts as failed so that every early return reports failure; it is cleared once a handle
    // exists, after which only a missing required entry sets it again.
    FAttachFailed = true;
    if (DLLFileName.isEmpty())
        return false;

    const QByteArray name = QFile::encodeName(DLLFileName);
    // RTLD_NOLOAD succeeds only when the library is already in the process, and then adds a
    // reference that unload drops with dlclose.
    if (void *loaded = dlopen(name.constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD)) {
        FBorrowedHandle = loaded;
        DLLHandle = loaded;
    } else {
        DLLHandle = dlopen(name.constData(), RTLD_NOW | RTLD_LOCAL);
        FCanRelease = DLLHandle != nullptr;
    }
    if (!DLLHandle)
        return false;
    FAttachFailed = false;

    // FDecorated is still false here, so this probes the plain name; when the plain name is
    // absent, all later lookups use the decorated names.
    FDecorated = lookup("_FPDF_LoadDocument@8") == nullptr;

    const bool addRef = resolve(FPDF_AddRef, "_FPDF_AddRef@0", false);
    const bool release = resolve(FPDF_Release, "_FPDF_Release@0", false);
    // Reference counting is used only when both calls exist, because AddRef and Release must pair.
    HasAddRef = addRef && release;
    HasInitConfig = resolve(FPDF_InitLibraryWithConfig, "_FPDF_InitLibraryWithConfig@4", false);

    resolve(FPDF_LoadDocument, "_FPDF_LoadDocument@8", true);
    resolve(FPDF_LoadMemDocument, "_FPDF_LoadMemDocument@12", true);
    resolve(FPDF_LoadPage, "_FPDF_LoadPage@8", true);
    resolve(FPDF_RenderPage, "_FPDF_RenderPage@32", true);
    resolve(FPDF_RenderPage_Close, "_FPDF_RenderPage_Close@4", true);
    resolve(FPDF_ClosePage, "_FPDF_ClosePage@4", true);
    resolve(FPDF_CloseDocument, "_FPDF_CloseDocument@4", true);
    resolve(FPDFText_LoadPage, "_FPDFText_LoadPage@4", true);
    resolve(FPDFText_ClosePage, "_FPDFText_ClosePage@4", true);
    resolve(FPDFText_GetBoundedText, "_FPDFText_GetBoundedText@44", true);
    resolve(FPDF_GetPageWidth, "_FPDF_GetPageWidth@4", true);
    resolve(FPDF_GetPageHeight, "_FPDF_GetPageHeight@4", true);
    resolve(FPDF_GetPageCount, "_FPDF_GetPageCount@4", true);
    resolve(FPDFPage_HasTransparency, "_FPDFPage_HasTransparency@4", true);
    resolve(FPDFBitmap_Create, "_FPDFBitmap_Create@12", true);
    resolve(FPDFBitmap_CreateEX, "_FPDFBitmap_CreateEx@20", true);
    resolve(FPDFBitmap_FillRect, "_FPDFBitmap_FillRect@24", true);
    resolve(FPDF_InitLibrary, "_FPDF_InitLibrary@0", true);
    resolve(FPDF_DestroyLibrary, "_FPDF_DestroyLibrary@0", true);

    // Attempted only when every required entry so far was found; otherwise FPDF_SetPrintMode stays
    // null and HasPrintMode stays false.
    if (!FAttachFailed)
        HasPrintMode = resolve(FPDF_SetPrintMode, "_FPDF_SetPrintMode@4", false);

    resolve(FPDFPage_SetCropBox, "_FPDFPage_SetCropBox@20", true);

    // FDLLFileName is kept only on success; a failed attach leaves the handle open until the next
    // Attach or destruction.
    if (FAttachFailed)
        return false;
    FDLLFileName = DLLFileName;
    return true;
}

void TNXWPDFiumDLL::AddRef()
{
    // Picks one of three ways to start the library, based on what Attach found: its own reference
    // count, config-based initialisation when that entry exists, or else plain initialisation if
    // that entry was resolved.
    if (HasAddRef) {
        FPDF_AddRef();
    } else if (!HasInitConfig) {
        if (FPDF_InitLibrary)
            FPDF_InitLibrary();
    } else {
        FPDF_LIBRARY_CONFIG config;
        // Zeroing leaves the user font paths, isolate and embedder slot empty; version 2 tells the
        // library which record layout is passed.
        std::memset(&config, 0, sizeof config);
        config.version = 2;
        FPDF_InitLibraryWithConfig(&config);
    }
}

void TNXWPDFiumDLL::Release()
{
    // Mirrors AddRef: drops a reference when counting is available, and otherwise destroys the
    // library, which ends both config-based and plain initialisation.
    if (HasAddRef)
        FPDF_Release();
    else if (FPDF_DestroyLibrary)
        FPDF_DestroyLibrary();
}

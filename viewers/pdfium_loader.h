#pragma once
// Run-time loader of a PDFium renderer library: loads it by file name and resolves the entry points a PDF library's
// PDFium renderer calls. The renderer of platform/pdf renders through Qt's own PDFium and does not use this.

#include <QString>

// The renderer's own handle types; opaque to everyone but the library.
using FPDF_DOCUMENT = void *;
using FPDF_PAGE = void *;
using FPDF_TEXTPAGE = void *;
using FPDF_BITMAP = void *;
using FPDF_BOOL = int;
using FPDF_DWORD = unsigned long;
using FPDF_STRING = const char *;
using FPDF_BYTESTRING = const char *;
using FPDF_WIDESTRING = const unsigned short *;
using FPDF_HDC = void *;

// Initialisation record of FPDF_InitLibraryWithConfig, version 2 layout.
struct FPDF_LIBRARY_CONFIG {
    int version;
    const char **m_pUserFontPaths;
    void *m_pIsolate;
    unsigned int m_v8EmbedderSlot;
};

class TNXWPDFiumDLL
{
public:
    using TFPDF_AddRef = void (*)();
    using TFPDF_Release = void (*)();
    using TFPDF_InitLibrary = void (*)();
    using TFPDF_InitLibraryWithConfig = void (*)(const FPDF_LIBRARY_CONFIG *config);
    using TFPDF_DestroyLibrary = void (*)();
    using TFPDF_LoadDocument = FPDF_DOCUMENT (*)(FPDF_STRING file_path, FPDF_BYTESTRING password);
    using TFPDF_LoadMemDocument = FPDF_DOCUMENT (*)(const void *data_buf, int size, FPDF_BYTESTRING password);
    using TFPDF_LoadPage = FPDF_PAGE (*)(FPDF_DOCUMENT document, int page_index);
    using TFPDF_RenderPage = void (*)(FPDF_HDC dc, FPDF_PAGE page, int start_x, int start_y, int size_x, int size_y,
                                      int rotate, int flags);
    using TFPDF_RenderPage_Close = void (*)(FPDF_PAGE page);
    using TFPDF_ClosePage = void (*)(FPDF_PAGE page);
    using TFPDF_CloseDocument = void (*)(FPDF_DOCUMENT document);
    using TFPDFText_LoadPage = FPDF_TEXTPAGE (*)(FPDF_PAGE page);
    using TFPDFText_ClosePage = void (*)(FPDF_TEXTPAGE text_page);
    using TFPDFText_GetBoundedText = int (*)(FPDF_TEXTPAGE text_page, double left, double top, double right,
                                             double bottom, unsigned short *buffer, int buflen);
    using TFPDF_GetPageWidth = double (*)(FPDF_PAGE page);
    using TFPDF_GetPageHeight = double (*)(FPDF_PAGE page);
    using TFPDF_GetPageCount = int (*)(FPDF_DOCUMENT document);
    using TFPDF_SetPrintMode = void (*)(int mode);
    using TFPDFPage_SetCropBox = void (*)(FPDF_PAGE page, float left, float bottom, float right, float top);
    using TFPDFPage_HasTransparency = FPDF_BOOL (*)(FPDF_PAGE page);
    using TFPDFBitmap_Create = FPDF_BITMAP (*)(int width, int height, int alpha);
    using TFPDFBitmap_CreateEX = FPDF_BITMAP (*)(int width, int height, int format, void *first_scan, int stride);
    using TFPDFBitmap_FillRect = FPDF_BOOL (*)(FPDF_BITMAP bitmap, int left, int top, int width, int height,
                                               FPDF_DWORD color);

    TNXWPDFiumDLL();
    ~TNXWPDFiumDLL();
    TNXWPDFiumDLL(const TNXWPDFiumDLL &) = delete;
    TNXWPDFiumDLL &operator=(const TNXWPDFiumDLL &) = delete;

    // Loads DLLFileName (or borrows it when the process already has it) and resolves the entry points; true when
    // every required one was found. Never throws.
    bool Attach(const QString &DLLFileName);
    void AddRef();
    void Release();

    const QString &DLLFileName() const { return FDLLFileName; }
    bool CanRelease() const { return FCanRelease; }

private:
    bool FCanRelease = false;

public:
    void *DLLHandle = nullptr;
    bool HasAddRef = false;
    bool HasInitConfig = false;
    bool HasPrintMode = false;

private:
    QString FDLLFileName;

public:
    TFPDF_AddRef FPDF_AddRef = nullptr;
    TFPDF_Release FPDF_Release = nullptr;
    TFPDF_InitLibrary FPDF_InitLibrary = nullptr;
    TFPDF_InitLibraryWithConfig FPDF_InitLibraryWithConfig = nullptr;
    TFPDF_DestroyLibrary FPDF_DestroyLibrary = nullptr;
    TFPDF_LoadDocument FPDF_LoadDocument = nullptr;
    TFPDF_LoadMemDocument FPDF_LoadMemDocument = nullptr;
    TFPDF_LoadPage FPDF_LoadPage = nullptr;
    TFPDF_RenderPage FPDF_RenderPage = nullptr;
    TFPDF_RenderPage_Close FPDF_RenderPage_Close = nullptr;
    TFPDF_ClosePage FPDF_ClosePage = nullptr;
    TFPDF_CloseDocument FPDF_CloseDocument = nullptr;
    TFPDFText_LoadPage FPDFText_LoadPage = nullptr;
    TFPDFText_ClosePage FPDFText_ClosePage = nullptr;
    TFPDFText_GetBoundedText FPDFText_GetBoundedText = nullptr;
    TFPDF_GetPageWidth FPDF_GetPageWidth = nullptr;
    TFPDF_GetPageHeight FPDF_GetPageHeight = nullptr;
    TFPDF_GetPageCount FPDF_GetPageCount = nullptr;
    TFPDF_SetPrintMode FPDF_SetPrintMode = nullptr;
    TFPDFPage_SetCropBox FPDFPage_SetCropBox = nullptr;
    TFPDFPage_HasTransparency FPDFPage_HasTransparency = nullptr;
    TFPDFBitmap_Create FPDFBitmap_Create = nullptr;
    TFPDFBitmap_CreateEX FPDFBitmap_CreateEX = nullptr;
    TFPDFBitmap_FillRect FPDFBitmap_FillRect = nullptr;

private:
    // Our own reference on a library found already loaded: balanced at destruction, never the last one.
    void *FBorrowedHandle = nullptr;
    bool FDecorated = false;
    bool FAttachFailed = false;

    void *lookup(const char *decoratedName);
    template <typename F> bool resolve(F &field, const char *decoratedName, bool required);
    void unload();
    void clearEntryPoints();
};

/* A stand-in renderer library with the entry points the PDFium loader resolves, built once per export variant
 * (see testlib.cmake). Every call is logged so the tests see which entry point the loader's field reaches. */
#include <stdio.h>
#include <string.h>

#ifdef FAKE_DECORATED
/* With FAKE_DECORATED every exported name gets the fake_impl_ prefix, so that build has none of
   the plain FPDF_ names. */
#define ENTRY(name) fake_impl_##name
#else
#define ENTRY(name) name
#endif

/* Zero-initialised static storage, so the log starts empty. Each logged call appends "name;" in
   call order, and fake_pdfium_reset empties it again. */
static char callLog[4096];

static void logCall(const char *text)
{
    size_t used = strlen(callLog);
    /* The 2 covers the ';' and the terminator. An entry that does not fit is dropped whole, not
       cut short. For example, with 4090 bytes used, "AddRef" needs 4090+6+2 = 4098, which is not
       below 4096, so it is skipped. */
    if (used + strlen(text) + 2 < sizeof callLog) {
        strcat(callLog, text);
        strcat(callLog, ";");
    }
}

const char *fake_pdfium_log(void) { return callLog; }
void fake_pdfium_reset(void) { callLog[0] = 0; }

/* Only these four fields are read, and only by FPDF_InitLibraryWithConfig. */
typedef struct {
    int version;
    const char **m_pUserFontPaths;
    void *m_pIsolate;
    unsigned int m_v8EmbedderSlot;
} FakeConfig;

/* Only the addresses of these are used, as handles that later calls compare against. Their values
   are never read. */
static int fakeDocument, fakeTextPage, fakeBitmap;
#ifndef FAKE_NO_LOADPAGE
static int fakePage;
#endif

#ifndef FAKE_NO_ADDREF
/* FAKE_NO_ADDREF removes FPDF_Release as well, since the Release block is nested inside it. */
void ENTRY(FPDF_AddRef)(void) { logCall("AddRef"); }
#ifndef FAKE_NO_RELEASE
void ENTRY(FPDF_Release)(void) { logCall("Release"); }
#endif
#endif

#ifndef FAKE_NO_INITCONFIG
void ENTRY(FPDF_InitLibraryWithConfig)(const FakeConfig *config)
{
    char text[128];
    /* The pointers are logged only as 1 or 0 for non-null or null. A config with version 3, no
       font paths, no isolate and slot 0 logs "InitLibraryWithConfig(3,0,0,0)". */
    snprintf(text, sizeof text, "InitLibraryWithConfig(%d,%d,%d,%u)", config->version,
             config->m_pUserFontPaths != NULL, config->m_pIsolate != NULL, config->m_v8EmbedderSlot);
    logCall(text);
}
#endif

void ENTRY(FPDF_InitLibrary)(void) { logCall("InitLibrary"); }
void ENTRY(FPDF_DestroyLibrary)(void) { logCall("DestroyLibrary"); }

void *ENTRY(FPDF_LoadDocument)(const char *path, const char *password)
{
    (void)password;
    logCall("LoadDocument");
    /* Any non-null path opens, whatever the password. A null path is still logged before NULL is
       returned. */
    return path ? &fakeDocument : NULL;
}

void *ENTRY(FPDF_LoadMemDocument)(const void *data, int size, const char *password)
{
    (void)password;
    logCall("LoadMemDocument");
    return data && size > 0 ? &fakeDocument : NULL;
}

#ifndef FAKE_NO_LOADPAGE
void *ENTRY(FPDF_LoadPage)(void *document, int index)
{
    logCall("LoadPage");
    /* Only the handle from the load functions is accepted. There is no upper bound on the index. */
    return document == &fakeDocument && index >= 0 ? &fakePage : NULL;
}
#endif

void ENTRY(FPDF_RenderPage)(void *dc, void *page, int x, int y, int w, int h, int rotate, int flags)
{
    (void)dc, (void)page, (void)x, (void)y, (void)w, (void)h, (void)rotate, (void)flags;
    logCall("RenderPage");
}

void ENTRY(FPDF_RenderPage_Close)(void *page) { (void)page; logCall("RenderPage_Close"); }
void ENTRY(FPDF_ClosePage)(void *page) { (void)page; logCall("ClosePage"); }
void ENTRY(FPDF_CloseDocument)(void *document) { (void)document; logCall("CloseDocument"); }
void *ENTRY(FPDFText_LoadPage)(void *page) { (void)page; logCall("TextLoadPage"); return &fakeTextPage; }
void ENTRY(FPDFText_ClosePage)(void *textPage) { (void)textPage; logCall("TextClosePage"); }

int ENTRY(FPDFText_GetBoundedText)(void *textPage, double l, double t, double r, double b, unsigned short *buffer,
                                   int length)
{
    (void)textPage, (void)l, (void)t, (void)r, (void)b, (void)buffer, (void)length;
    logCall("GetBoundedText");
    return 0;
}

/* Page size and count are constant and are not logged. */
double ENTRY(FPDF_GetPageWidth)(void *page) { (void)page; return 612.0; }
double ENTRY(FPDF_GetPageHeight)(void *page) { (void)page; return 792.0; }
int ENTRY(FPDF_GetPageCount)(void *document) { return document == &fakeDocument ? 3 : 0; }

#ifndef FAKE_NO_PRINTMODE
void ENTRY(FPDF_SetPrintMode)(int mode) { (void)mode; logCall("SetPrintMode"); }
#endif

#ifndef FAKE_NO_CROPBOX
void ENTRY(FPDFPage_SetCropBox)(void *page, float l, float b, float r, float t)
{
    (void)page, (void)l, (void)b, (void)r, (void)t;
    logCall("SetCropBox");
}
#endif

int ENTRY(FPDFPage_HasTransparency)(void *page) { (void)page; return 0; }
/* The bitmap calls return fixed values and leave nothing in the log. */
void *ENTRY(FPDFBitmap_Create)(int w, int h, int alpha) { (void)w, (void)h, (void)alpha; return &fakeBitmap; }

void *ENTRY(FPDFBitmap_CreateEx)(int w, int h, int format, void *first, int stride)
{
    (void)w, (void)h, (void)format, (void)first, (void)stride;
    return &fakeBitmap;
}

int ENTRY(FPDFBitmap_FillRect)(void *bitmap, int l, int t, int w, int h, unsigned long color)
{
    (void)bitmap, (void)l, (void)t, (void)w, (void)h, (void)color;
    return 1;
}

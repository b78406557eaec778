#pragma once
// PDF documents as the viewers need them: load from a file or from memory, pages and their boxes and rotation, the
// decoded content of a page, the optional-content groups (names, object numbers, the default configuration's
// on/off state and order) and read access to the object model. Built over qpdf; no qpdf type is visible here.
//
// PdfDocument is one loaded file. PdfDocumentLibrary holds several of them under integer ids with one selected
// document and page at a time, the way the viewers and the page parser address them.

#include "platform/pdf/pdf_object.h"
#include "platform/pdf/pdf_renderer.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

struct PdfDocumentData;

// Library error codes, as the error-text table of the page image knows them.
enum PdfErrorCode {
    pdfErrorNone = 0,
    pdfErrorCannotOpen = 401,
    pdfErrorInvalidPassword = 404,
    pdfErrorDamaged = 409,
    pdfErrorFileNotFound = 411,
};

// Which rectangle of a page: the numbering is the one stored as the parse's crop type.
enum class PdfPageBox { Media = 1, Crop = 2, Bleed = 3, Trim = 4, Art = 5 };

struct PdfBox
{
    double Left = 0;
    double Bottom = 0;
    double Right = 612;
    double Top = 792;
    double Width() const { return Right - Left; }
    double Height() const { return Top - Bottom; }
    // The common part of two boxes: larger left and bottom, smaller right and top (may come out empty).
    PdfBox Intersected(const PdfBox &other) const;
};

struct PdfOptionalContentGroup
{
    int Handle = 0;        // 1-based, stable for the life of the document
    int ObjectNumber = -1; // -1 for a group that is not an indirect object
    int Generation = 0;
    QString Name;
    bool Visible = true;   // state in the default configuration
};

// One entry of a configuration's /Order, nested arrays flattened depth first.
struct PdfOrderItem
{
    int Group = 0; // handle of the group; 0 for a label
    QString Label; // the group's name, or the label text
    int Level = 0; // nesting depth, 0 at the top
};

// Reads a whole PDF file for a document or a renderer. False with the reason (a pdfError code and a text naming the
// file) for a file that is missing, cannot be opened, is larger than PdfDocument::MaxFileBytes(), does not fit in
// memory, or changes while it is read.
bool ReadPdfFile(const QString &fileName, QByteArray *bytes, int *errorCode, QString *errorText);

class PdfDocument
{
public:
    ~PdfDocument();
    PdfDocument(const PdfDocument &) = delete;
    PdfDocument &operator=(const PdfDocument &) = delete;

    // An empty password tries the empty user password, as viewers do for files that are only owner-protected.
    // On failure the result is null and errorCode/errorText say why (the text is the library's own).
    static std::unique_ptr<PdfDocument> LoadFromFile(const QString &fileName, const QByteArray &password,
                                                     int *errorCode, QString *errorText);
    static std::unique_ptr<PdfDocument> LoadFromMemory(const QByteArray &bytes, const QByteArray &password,
                                                       int *errorCode, QString *errorText);

    QString FileName() const { return fFileName; }
    // The document's bytes as loaded (shared, not copied).
    QByteArray Bytes() const;
    int PageCount() const;
    // The page dictionary (1-based); the null object out of range.
    PdfObject Page(int page) const;
    PdfObject Root() const;

    // The page's /Rotate (inherited) as 0, 90, 180 or 270.
    int PageRotation(int page) const;
    // CropBox (MediaBox when missing) cut to the MediaBox: the part of the page that is shown.
    PdfBox VisibleBox(int page) const;

    // The page's content streams decoded and joined (a line break between streams), as bytes. Data beyond the
    // content limit, or a stream that cannot be decoded, ends it early: what came through is returned and *error
    // says what was lost (empty when nothing was).
    QByteArray PageContent(int page, QString *error = nullptr) const;

    // Optional content.
    const std::vector<PdfOptionalContentGroup> &OptionalContentGroups() const { return fGroups; }
    // The handle of the group that obj is (by object identity); 0 when it is no group of this document.
    int GroupHandleOf(const PdfObject &obj) const;
    const PdfOptionalContentGroup *Group(int handle) const;
    // Configuration 1 is the default one (/D); 2 and on are the entries of /Configs.
    int OptionalContentConfigCount() const;
    PdfObject OptionalContentConfig(int config) const;
    const std::vector<PdfOrderItem> &OrderItems(int config) const;
    // Flattens an /Order array (bounded in depth and size: a cyclic order cannot run away).
    std::vector<PdfOrderItem> BuildOrderItems(const PdfObject &order) const;
    bool GroupVisible(int handle) const;
    // Changes the group's state in the default configuration (its /ON and /OFF arrays), so that a copy of the
    // document written afterwards shows or hides it. False for an unknown handle.
    bool SetGroupVisible(int handle, bool visible);

    // Limit of decoded page content; the object limits of the content parser are set against it.
    static qsizetype MaxContentBytes();
    static void SetMaxContentBytes(qsizetype bytes);
    // Limit of a document file: it is held whole in memory while it is open.
    static qsizetype MaxFileBytes();
    static void SetMaxFileBytes(qsizetype bytes);

private:
    PdfDocument();
    static std::unique_ptr<PdfDocument> Open(QByteArray bytes, const QString &fileName,
                                             const QByteArray &password, int *errorCode, QString *errorText);
    void CollectPages();
    void CollectGroups();

    std::shared_ptr<PdfDocumentData> fData;
    QString fFileName;
    std::vector<PdfObject> fPages;
    std::vector<PdfOptionalContentGroup> fGroups;
    std::unordered_map<long long, int> fGroupIndex; // object number and generation -> handle
    mutable std::unordered_map<int, std::vector<PdfOrderItem>> fOrderCache;
};

// An attribute of a page dictionary, looked up through its /Parent chain when the page lacks it (bounded, so a
// cyclic tree ends).
PdfObject PdfInheritedAttribute(const PdfObject &page, std::string_view key);
// The named box of a page through its parents; a missing CropBox is the MediaBox, a missing BleedBox, TrimBox or
// ArtBox the CropBox. *ok is false when no readable rectangle was found (the box is then 0 0 612 792).
PdfBox PdfPageBoxOf(const PdfObject &page, PdfPageBox which, bool *ok = nullptr);
// A rectangle array normalised (left <= right, bottom <= top); false when obj is no readable rectangle.
bool PdfReadBox(const PdfObject &obj, PdfBox &box);

// Several documents under integer ids (1, 2, ... never reused) with one selected document and, per document, one
// selected page. Operations answer 1 for success and 0 for failure, and a failed load leaves its reason in
// LastErrorCode/LastErrorText. The selecting operations are virtual so that a holder can keep its own tables in
// step with the selection.
class PdfDocumentLibrary
{
public:
    PdfDocumentLibrary();
    virtual ~PdfDocumentLibrary();
    PdfDocumentLibrary(const PdfDocumentLibrary &) = delete;
    PdfDocumentLibrary &operator=(const PdfDocumentLibrary &) = delete;

    // A successful load selects the new document and its page 1.
    int LoadFromFile(const QString &fileName, const QString &password);
    int LoadFromStream(const QByteArray &bytes, const QString &password);
    int LastErrorCode() const { return fLastErrorCode; }
    QString LastErrorText() const { return fLastErrorText; }

    int DocumentCount() const { return static_cast<int>(fDocs.size()); }
    // Id of the document at a 1-based index in load order; 0 out of range.
    int GetDocumentID(int index) const;
    int SelectedDocument() const { return fSelected; }
    virtual int SelectDocument(int documentID);
    // Removing the selected document selects the last one left (none when it was the only one).
    virtual int RemoveDocument(int documentID);
    QString GetDocumentFileName() const;

    virtual int SelectPage(int pageNumber);
    int SelectedPage() const;
    int PageCount() const;
    // Size of the shown part of the selected page in points, before rotation.
    double PageWidth() const;
    double PageHeight() const;
    int PageRotation() const;
    QByteArray GetPageContentToString() const;
    PdfObject PageDictionary() const;

    // Optional content of the selected document (ids are group handles, 1-based).
    int GetOptionalContentConfigCount() const;
    int GetOptionalContentConfigOrderCount(int config) const;
    int GetOptionalContentConfigOrderItemID(int config, int item) const;
    QString GetOptionalContentConfigOrderItemLabel(int config, int item) const;
    int GetOptionalContentGroupVisible(int groupID) const;
    int SetOptionalContentGroupVisible(int groupID, int visible);
    // The group's object number; -1 when the id names no group.
    int GetOptionalContentGroupObjectNumber(int groupID) const;
    PdfObject GetOptionalContentConfigDictionary(int config) const;
    std::vector<PdfOrderItem> BuildOrderItems(const PdfObject &order) const;
    // Every group of the document with its current state: the list that marked content is looked up in.
    std::vector<PdfOptionalContentGroup> GetViewOCGList() const;

    // Draws a page (1-based) of the selected document at dpi into a bitmap of frame pixels, as PdfPageRenderer::Render
    // does, with the groups switched through SetOptionalContentGroupVisible shown or hidden. 1 with the bitmap in out;
    // 0 with the reason in LastRenderError().
    int RenderPage(double dpi, int page, const QSize &frame, QImage &out);
    QString LastRenderError() const { return fLastRenderError; }
    // Draws a part of that page later, with the groups shown as they are now, even after the document was removed:
    // (dpi, frame, clip) as PdfPageRenderer::Render takes them; a null image with the reason in *error (when given)
    // when the part cannot be drawn. Null when the document cannot be rendered at all (reason in LastRenderError()).
    using PageDrawer =
        std::function<QImage(double dpi, const QSize &frame, const QRect &clip, QString *error)>;
    PageDrawer DrawerOf(int page);

    // The selected document itself; null when none.
    const PdfDocument *Document() const;
    PdfDocument *Document();

private:
    struct Entry
    {
        int ID = 0;
        int Page = 1;
        std::unique_ptr<PdfDocument> Doc;
        // Opened on the first render, so documents that are only parsed never reach the renderer.
        std::shared_ptr<PdfPageRenderer> Renderer;
        // The state each switched group had when the document was loaded: only groups that differ from it go to the
        // renderer, which draws the document as it is (without an edited copy) while none does.
        std::unordered_map<int, bool> LoadedState;
    };
    int AddDocument(std::unique_ptr<PdfDocument> doc, int errorCode, const QString &errorText);
    // The renderer of the selected document with its switched groups applied; null with the reason recorded.
    PdfPageRenderer *prepareRenderer();
    Entry *Find(int id);
    const Entry *Selected() const;

    std::vector<Entry> fDocs;
    int fSelected = 0;
    int fNextID = 1;
    int fLastErrorCode = pdfErrorNone;
    QString fLastErrorText;
    QString fLastRenderError;
};

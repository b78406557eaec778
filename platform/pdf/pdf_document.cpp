/*
 * Opens a PDF held wholly in memory with qpdf, then flattens its page tree and its optional
 * content groups into lists that later calls index from 1. PdfDocument keeps the bytes and the
 * QPDF object together in one shared PdfDocumentData, and each page or root PdfObject wraps a
 * handle into that data. Group visibility starts from the default configuration, and
 * SetGroupVisible writes changes back into its ON/OFF lists. PdfDocumentLibrary holds several open
 * documents by ID, tracks a selected document and page, and forwards queries to that document.
 * Rendering goes through a PdfPageRenderer built lazily from the file bytes, with changed groups
 * switched before each draw.
 */
#include "platform/pdf/pdf_document.h"

#include "platform/pdf/pdf_qpdf.h"

#include <QFile>
#include <QFileInfo>

#include <qpdf/QPDFExc.hh>

#include <algorithm>
#include <atomic>
#include <unordered_map>
#include <unordered_set>

namespace {

// Bounds on what a damaged or hostile file can make us walk.
constexpr int kMaxTreeDepth = 256;
// kMaxPages caps the collected pages, and kMaxGroups caps both the groups taken and the ON/OFF
// entries scanned. The two Order limits bound the nesting and the output of BuildOrderItems, and
// kMaxParentChain bounds the steps of the Parent walk in PdfInheritedAttribute.
constexpr int kMaxPages = 1000000;
constexpr int kMaxGroups = 100000;
constexpr int kMaxOrderDepth = 32;
constexpr int kMaxOrderItems = 100000;
constexpr int kMaxParentChain = 64;

// Process-wide limits, atomic so any thread may read or set them; the defaults are 268435456 bytes
// of decoded page content and 1073741824 bytes of file.
std::atomic<qsizetype> gMaxContentBytes{qsizetype(256) * 1024 * 1024};
std::atomic<qsizetype> gMaxFileBytes{qsizetype(1) << 30};

// Packs an object number and generation into one set/map key, for example id 7, gen 2 gives (7 <<
// 20) ^ 2 = 7340034; generations from 0 to 2^20-1 keep apart from the id bits.
long long ObjGenKey(int id, int gen)
{
    return (static_cast<long long>(id) << 20) ^ static_cast<long long>(gen);
}

} // namespace

// Can come out inverted when the boxes do not overlap (Right < Left or Top < Bottom); VisibleBox
// clamps that case.
PdfBox PdfBox::Intersected(const PdfBox &other) const
{
    PdfBox r;
    r.Left = std::max(Left, other.Left);
    r.Bottom = std::max(Bottom, other.Bottom);
    r.Right = std::min(Right, other.Right);
    r.Top = std::min(Top, other.Top);
    return r;
}

// Takes only a four-number array of finite values, and normalises the corners, so [612 792 0 0]
// gives Left 0, Bottom 0, Right 612, Top 792. On failure box is left untouched, because it is
// written only after all four values pass.
bool PdfReadBox(const PdfObject &obj, PdfBox &box)
{
    if (!obj.IsArray() || obj.Count() != 4)
        return false;
    double v[4];
    for (int i = 0; i < 4; ++i) {
        const PdfObject item = obj.At(i);
        if (!item.IsNumber())
            return false;
        v[i] = item.Number();
        if (!std::isfinite(v[i]))
            return false;
    }
    box.Left = std::min(v[0], v[2]);
    box.Right = std::max(v[0], v[2]);
    box.Bottom = std::min(v[1], v[3]);
    box.Top = std::max(v[1], v[3]);
    return true;
}

// Returns the first non-null value found on the page or its Parent ancestors. The step count, not
// a visited set, is what stops a Parent cycle, and the result is a null object when no node within
// 64 steps has the key.
PdfObject PdfInheritedAttribute(const PdfObject &page, std::string_view key)
{
    PdfObject node = page;
    for (int depth = 0; depth < kMaxParentChain && node.IsDictionary(); ++depth) {
        PdfObject v = node.Get(key);
        if (!v.IsNull())
            return v;
        node = node.Get("Parent");
    }
    return PdfObject();
}

PdfBox PdfPageBoxOf(const PdfObject &page, PdfPageBox which, bool *ok)
{
    static const char *const names[] = {"MediaBox", "CropBox", "BleedBox", "TrimBox", "ArtBox"};
    PdfBox box;
    bool found = false;
    // The enum value minus one indexes names; values outside 1..5 start the search at CropBox.
    int index = static_cast<int>(which) - 1;
    if (index < 0 || index > 4)
        index = 1;
    // A missing box falls back along the standard's chain: Bleed/Trim/Art -> Crop -> Media.
    for (;;) {
        if (PdfReadBox(PdfInheritedAttribute(page, names[index]), box)) {
            found = true;
            break;
        }
        if (index == 0)
            break;
        // From index 2..4 the next try is CropBox (1), and from CropBox it is MediaBox (0). For
        // example, a missing TrimBox and CropBox with a MediaBox present yields the MediaBox, and
        // ok is true.
        index = index == 1 ? 0 : 1;
    }
    // When no box in the chain can be read the result is a default PdfBox and *ok is false.
    if (!found)
        box = PdfBox();
    if (ok)
        *ok = found;
    return box;
}

// ---------------------------------------------------------------------------------------------------------------

PdfDocument::PdfDocument() = default;
PdfDocument::~PdfDocument() = default;

qsizetype PdfDocument::MaxContentBytes()
{
    return gMaxContentBytes.load();
}

void PdfDocument::SetMaxContentBytes(qsizetype bytes)
{
    // Anything below 1024 bytes is raised to 1024.
    gMaxContentBytes.store(std::max<qsizetype>(bytes, 1024));
}

qsizetype PdfDocument::MaxFileBytes()
{
    return gMaxFileBytes.load();
}

void PdfDocument::SetMaxFileBytes(qsizetype bytes)
{
    // Negative values become 0, and a limit of 0 refuses every file with at least one byte.
    gMaxFileBytes.store(std::max<qsizetype>(bytes, 0));
}

// Reads a whole file into *bytes. On failure it returns false, and sets the error code and text
// when their pointers are given.
bool ReadPdfFile(const QString &fileName, QByteArray *bytes, int *errorCode, QString *errorText)
{
    const auto refuse = [&](int code, const QString &text) {
        if (errorCode)
            *errorCode = code;
        if (errorText)
            *errorText = text;
        return false;
    };
    QFile f(fileName);
    const QFileInfo fi(fileName);
    if (!fi.exists())
        return refuse(pdfErrorFileNotFound, QStringLiteral("File not found: %1").arg(fileName));
    // A folder of that name or a file without read permission exists: it cannot be opened, and the text says why.
    if (fi.isDir() || !f.open(QIODevice::ReadOnly))
        return refuse(pdfErrorCannotOpen,
                      fi.isDir() ? QStringLiteral("%1 is a folder, not a file").arg(fileName)
                      : f.error() == QFileDevice::PermissionsError
                          ? QStringLiteral("Permission denied: %1 cannot be read").arg(fileName)
                          : QStringLiteral("%1: %2").arg(fileName, f.errorString()));
    // The whole document is held in memory while it is open: one past the limit is refused before it is read.
    const qint64 size = f.size();
    // A file exactly at the limit is still read.
    if (size > PdfDocument::MaxFileBytes())
        return refuse(pdfErrorCannotOpen, QStringLiteral("The file is too large to load: %1").arg(fileName));
    // A failed allocation for a large file surfaces as std::bad_alloc and becomes an ordinary
    // refusal instead of ending the program.
    try {
        *bytes = f.read(size);
    } catch (const std::bad_alloc &) {
        return refuse(pdfErrorCannotOpen, QStringLiteral("There is not enough memory to load %1").arg(fileName));
    }
    if (f.error() != QFileDevice::NoError)
        return refuse(pdfErrorCannotOpen, QStringLiteral("%1: %2").arg(fileName, f.errorString()));
    // A short read, or data remaining past the size measured before reading, means the file
    // changed between the two steps.
    if (bytes->size() != size || !f.atEnd())
        return refuse(pdfErrorCannotOpen,
                      QStringLiteral("Cannot read %1: the drawing changed while it was read").arg(fileName));
    return true;
}

std::unique_ptr<PdfDocument> PdfDocument::LoadFromFile(const QString &fileName, const QByteArray &password,
                                                       int *errorCode, QString *errorText)
{
    QByteArray bytes;
    if (!ReadPdfFile(fileName, &bytes, errorCode, errorText))
        return nullptr;
    return Open(std::move(bytes), fileName, password, errorCode, errorText);
}

std::unique_ptr<PdfDocument> PdfDocument::LoadFromMemory(const QByteArray &bytes, const QByteArray &password,
                                                         int *errorCode, QString *errorText)
{
    // Open takes its own QByteArray, and the document keeps it for as long as it lives.
    return Open(bytes, QString(), password, errorCode, errorText);
}

// Returns null with an error code and text when qpdf cannot open the bytes. Otherwise it returns
// the document, with pages and groups collected as far as they could be read.
std::unique_ptr<PdfDocument> PdfDocument::Open(QByteArray bytes, const QString &fileName,
                                               const QByteArray &password, int *errorCode, QString *errorText)
{
    std::unique_ptr<PdfDocument> doc(new PdfDocument());
    doc->fFileName = fileName;
    auto data = std::make_shared<PdfDocumentData>();
    // The bytes are stored in the shared data before processMemoryFile is called, since qpdf reads
    // from the buffer it is given; the QPDF object and that buffer live and die together.
    data->Bytes = std::move(bytes);
    int code = pdfErrorNone;
    QString text;
    try {
        data->Pdf.setSuppressWarnings(true);
        // Recovery lets qpdf rebuild a damaged cross-reference table instead of failing the open.
        data->Pdf.setAttemptRecovery(true);
        const std::string desc = fileName.isEmpty() ? std::string("memory") : fileName.toStdString();
        const std::string pw = password.toStdString();
        data->Pdf.processMemoryFile(desc.c_str(), data->Bytes.constData(),
                                    static_cast<size_t>(data->Bytes.size()), pw.c_str());
        // fData is set only after a successful open, so a document returned to callers always has
        // data.
        doc->fData = data;
    } catch (QPDFExc &e) {
        // Only qpdf's password error maps to the invalid-password code, and every other failure
        // counts as a damaged file.
        code = e.getErrorCode() == qpdf_e_password ? pdfErrorInvalidPassword : pdfErrorDamaged;
        text = QString::fromStdString(e.what());
    } catch (std::exception &e) {
        code = pdfErrorDamaged;
        text = QString::fromStdString(e.what());
    } catch (...) {
        code = pdfErrorDamaged;
        text = QStringLiteral("Invalid file structure");
    }
    // The outputs are written on success too, as pdfErrorNone and empty text.
    if (errorCode)
        *errorCode = code;
    if (errorText)
        *errorText = text;
    if (code != pdfErrorNone)
        return nullptr;
    // A damaged page tree or catalogue loses what cannot be read, not the document.
    try {
        // CollectPages clears fPages first, so pages gathered before a throw stay in the list.
        doc->CollectPages();
    } catch (...) {
    }
    try {
        doc->CollectGroups();
    } catch (...) {
    }
    return doc;
}

void PdfDocument::CollectPages()
{
    // Our own walk of the page tree: iterative and bounded, so neither depth nor cycles can hurt us.
    fPages.clear();
    QPDFObjectHandle root = fData->Pdf.getRoot();
    QPDFObjectHandle pages = root.isDictionary() ? root.getKey("/Pages") : QPDFObjectHandle::newNull();
    struct Node
    {
        QPDFObjectHandle Obj;
        int Depth;
    };
    std::vector<Node> stack;
    std::unordered_set<long long> seen;
    if (pages.isDictionary())
        stack.push_back({pages, 0});
    // Depth-first walk that stops once kMaxPages pages are collected, even with nodes still on the
    // stack.
    while (!stack.empty() && static_cast<int>(fPages.size()) < kMaxPages) {
        Node n = stack.back();
        stack.pop_back();
        if (!n.Obj.isDictionary())
            continue;
        QPDFObjectHandle kids = n.Obj.getKey("/Kids");
        // A dictionary with a Kids array is treated as an intermediate node, and any other
        // dictionary is taken as a page, whatever its Type says.
        if (kids.isArray()) {
            if (n.Depth >= kMaxTreeDepth)
                continue;
            // Only indirect intermediate nodes are remembered, so a cycle through them is cut,
            // while one page object listed under two parents still appears twice.
            if (n.Obj.isIndirect() && !seen.insert(ObjGenKey(n.Obj.getObjectID(), n.Obj.getGeneration())).second)
                continue;
            const int count = kids.getArrayNItems();
            // Kids are pushed last to first, so the first kid is popped next and pages come out in
            // document order.
            for (int i = count - 1; i >= 0; --i)
                stack.push_back({kids.getArrayItem(i), n.Depth + 1});
            continue;
        }
        fPages.push_back(PdfObjectAccess::Wrap(fData, n.Obj));
    }
}

QByteArray PdfDocument::Bytes() const
{
    return fData ? fData->Bytes : QByteArray();
}

int PdfDocument::PageCount() const
{
    return static_cast<int>(fPages.size());
}

PdfObject PdfDocument::Page(int page) const
{
    // Pages are numbered from 1, and any number out of range gives a null object.
    if (page < 1 || page > PageCount())
        return PdfObject();
    return fPages[static_cast<size_t>(page - 1)];
}

PdfObject PdfDocument::Root() const
{
    if (!fData)
        return PdfObject();
    try {
        return PdfObjectAccess::Wrap(fData, fData->Pdf.getRoot());
    } catch (...) {
        return PdfObject();
    }
}

int PdfDocument::PageRotation(int page) const
{
    const PdfObject r = PdfInheritedAttribute(Page(page), "Rotate");
    // C++ remainder keeps the sign, so -90 stays -90 here and becomes 270 below. 450 gives 90, 135
    // is cut down to 90, and -45 truncates to 0.
    const long long v = r.Integer(0) % 360;
    // Only whole quarter turns count; integer division drops the rest.
    long long q = (v / 90) * 90;
    if (q < 0)
        q += 360;
    return static_cast<int>(q);
}

// The CropBox lookup falls back to the MediaBox, so a page without a CropBox shows its whole
// media. If the boxes do not overlap, for example media 0..612 and crop 700..800, the width
// collapses to 0 at Left 700.
PdfBox PdfDocument::VisibleBox(int page) const
{
    const PdfObject p = Page(page);
    const PdfBox media = PdfPageBoxOf(p, PdfPageBox::Media);
    const PdfBox crop = PdfPageBoxOf(p, PdfPageBox::Crop);
    PdfBox b = crop.Intersected(media);
    if (b.Right < b.Left)
        b.Right = b.Left;
    if (b.Top < b.Bottom)
        b.Top = b.Bottom;
    return b;
}

QByteArray PdfDocument::PageContent(int page, QString *error) const
{
    if (error)
        error->clear();
    // A missing or unreadable page yields empty content, with the error text left cleared.
    const PdfObject p = Page(page);
    const QPDFObjectHandle *h = PdfObjectAccess::Unwrap(p);
    if (!h || !fData)
        return QByteArray();
    const size_t limit = static_cast<size_t>(MaxContentBytes());
    std::string out;
    QString problem;
    try {
        QPDFObjectHandle contents = QPDFObjectHandle(*h).getKey("/Contents");
        std::vector<QPDFObjectHandle> streams;
        // A /Contents that is neither a stream nor an array yields empty content and no error.
        // Non-stream array entries are skipped, and only the first of them is reported.
        if (contents.isStream()) {
            streams.push_back(contents);
        } else if (contents.isArray()) {
            const int n = contents.getArrayNItems();
            for (int i = 0; i < n; ++i) {
                QPDFObjectHandle s = contents.getArrayItem(i);
                if (s.isStream())
                    streams.push_back(s);
                else if (problem.isEmpty())
                    problem = QStringLiteral("Content entry %1 is not a stream").arg(i);
            }
        }
        for (const QPDFObjectHandle &s : streams) {
            // Streams are joined with a newline so that the last token of one stream cannot run
            // into the first token of the next.
            if (!out.empty())
                out += '\n';
            // The separator alone can reach the limit, and resize trims it back to exactly limit
            // bytes.
            if (out.size() >= limit) {
                problem = QStringLiteral("Page content exceeds %1 bytes").arg(limit);
                out.resize(limit);
                break;
            }
            // Each stream gets only the room left under the limit. A failure that has filled the
            // limit is reported as overflow and ends the loop; other failures keep the content
            // read so far and go on with the next stream.
            if (!PipeStreamBounded(s, limit - out.size(), out)) {
                if (out.size() >= limit) {
                    problem = QStringLiteral("Page content exceeds %1 bytes").arg(limit);
                    break;
                }
                if (problem.isEmpty())
                    problem = QStringLiteral("Content stream %1 could not be decoded completely")
                                  .arg(QPDFObjectHandle(s).getObjectID());
            }
        }
    } catch (std::exception &e) {
        // An exception replaces any earlier problem text, and the bytes appended before it are
        // still returned.
        problem = QString::fromStdString(e.what());
    } catch (...) {
        problem = QStringLiteral("Page content could not be read");
    }
    if (error)
        *error = problem;
    // Content is returned even when error is set, so callers can draw what was read.
    return QByteArray(out.data(), static_cast<qsizetype>(out.size()));
}

// Builds the group list from the OCGs array: handles are positions from 1, and visibility comes
// from BaseState, then the ON list, then the OFF list. Rebuilding also empties the Order cache,
// whose handles depend on this list.
void PdfDocument::CollectGroups()
{
    fGroups.clear();
    fGroupIndex.clear();
    fOrderCache.clear();
    auto &index = fGroupIndex;
    auto add = [&](const PdfObject &g) {
        if (static_cast<int>(fGroups.size()) >= kMaxGroups || !g.IsDictionary())
            return;
        if (!g.Get("Type").IsName("OCG"))
            return;
        // A group given as a direct object still gets a handle but no index entry, so
        // GroupHandleOf never finds it and ON/OFF/Order entries cannot refer to it.
        const int num = g.ObjectNumber();
        if (num >= 0) {
            const long long key = ObjGenKey(num, g.Generation());
            // The same indirect group listed twice in OCGs is taken once.
            if (index.count(key))
                return;
            // The stored value is the handle that grp.Handle receives just below.
            index.emplace(key, static_cast<int>(fGroups.size()) + 1);
        }
        PdfOptionalContentGroup grp;
        grp.Handle = static_cast<int>(fGroups.size()) + 1;
        grp.ObjectNumber = num;
        grp.Generation = num >= 0 ? g.Generation() : 0;
        grp.Name = g.Get("Name").Text();
        fGroups.push_back(grp);
    };
    const PdfObject props = Root().Get("OCProperties");
    if (!props.IsDictionary())
        return;
    const PdfObject ocgs = props.Get("OCGs");
    const int n = ocgs.Count();
    for (int i = 0; i < n && static_cast<int>(fGroups.size()) < kMaxGroups; ++i)
        add(ocgs.At(i));

    // Default visibility from the default configuration.
    const PdfObject d = props.Get("D");
    // Any BaseState other than OFF, including a missing one, starts every group visible.
    const bool baseOn = !d.Get("BaseState").IsName("OFF");
    for (auto &g : fGroups)
        g.Visible = baseOn;
    auto mark = [&](const PdfObject &list, bool on) {
        const int c = std::min(list.Count(), kMaxGroups);
        for (int i = 0; i < c; ++i) {
            const int h = GroupHandleOf(list.At(i));
            if (h > 0)
                fGroups[static_cast<size_t>(h - 1)].Visible = on;
        }
    };
    // OFF is applied after ON, so a group named in both lists ends up hidden.
    mark(d.Get("ON"), true);
    mark(d.Get("OFF"), false);
}

// Returns 0 for direct objects and for objects that are not collected groups.
int PdfDocument::GroupHandleOf(const PdfObject &obj) const
{
    const int num = obj.ObjectNumber();
    if (num < 0)
        return 0;
    const auto it = fGroupIndex.find(ObjGenKey(num, obj.Generation()));
    return it == fGroupIndex.end() ? 0 : it->second;
}

const PdfOptionalContentGroup *PdfDocument::Group(int handle) const
{
    if (handle < 1 || handle > static_cast<int>(fGroups.size()))
        return nullptr;
    return &fGroups[static_cast<size_t>(handle - 1)];
}

int PdfDocument::OptionalContentConfigCount() const
{
    const PdfObject props = Root().Get("OCProperties");
    if (!props.IsDictionary())
        return 0;
    // Configuration 1 is the default dictionary D, and 2 onward are entries of the Configs array.
    return (props.Get("D").IsDictionary() ? 1 : 0) + props.Get("Configs").Count();
}

PdfObject PdfDocument::OptionalContentConfig(int config) const
{
    const PdfObject props = Root().Get("OCProperties");
    if (config == 1)
        return props.Get("D");
    // config 2 reads Configs[0].
    if (config > 1)
        return props.Get("Configs").At(config - 2);
    return PdfObject();
}

// Each configuration's list is built once and cached; the cache is emptied by CollectGroups.
const std::vector<PdfOrderItem> &PdfDocument::OrderItems(int config) const
{
    auto it = fOrderCache.find(config);
    if (it == fOrderCache.end())
        it = fOrderCache.emplace(config, BuildOrderItems(OptionalContentConfig(config).Get("Order"))).first;
    return it->second;
}

// Flattens a nested Order array into rows with a nesting level. For example, [A [(Sub) B]] gives A
// at level 0, then Sub and B at level 1. Group dictionaries carry their handle, strings are
// label-only rows with group 0, and other item types are dropped.
std::vector<PdfOrderItem> PdfDocument::BuildOrderItems(const PdfObject &order) const
{
    std::vector<PdfOrderItem> items;
    if (!order.IsArray())
        return items;
    struct Frame
    {
        PdfObject Array;
        int Next;
        int Level;
    };
    std::vector<Frame> stack{{order, 0, 0}};
    while (!stack.empty() && static_cast<int>(items.size()) < kMaxOrderItems) {
        // f is not used after push_back below, which may reallocate the stack and leave the
        // reference dangling.
        Frame &f = stack.back();
        if (f.Next >= f.Array.Count()) {
            stack.pop_back();
            continue;
        }
        const PdfObject item = f.Array.At(f.Next++);
        const int level = f.Level;
        if (item.IsArray()) {
            // With at most 32 frames the deepest level kept is 31. A deeper array is skipped
            // together with everything inside it.
            if (static_cast<int>(stack.size()) < kMaxOrderDepth)
                stack.push_back({item, 0, level + 1});
        } else if (item.IsDictionary()) {
            PdfOrderItem oi;
            oi.Group = GroupHandleOf(item);
            // A dictionary that is not a collected group still gives a row, labelled by its own
            // Name, with group 0.
            oi.Label = oi.Group > 0 ? fGroups[static_cast<size_t>(oi.Group - 1)].Name : item.Get("Name").Text();
            oi.Level = level;
            items.push_back(oi);
        } else if (item.IsString()) {
            PdfOrderItem oi;
            oi.Label = item.Text();
            oi.Level = level;
            items.push_back(oi);
        }
    }
    return items;
}

bool PdfDocument::GroupVisible(int handle) const
{
    const PdfOptionalContentGroup *g = Group(handle);
    return g && g->Visible;
}

bool PdfDocument::SetGroupVisible(int handle, bool visible)
{
    // Returns false only for an unknown handle or a document without data. Otherwise the in-memory
    // state is changed even when the file's dictionaries are not.
    if (handle < 1 || handle > static_cast<int>(fGroups.size()) || !fData)
        return false;
    PdfOptionalContentGroup &g = fGroups[static_cast<size_t>(handle - 1)];
    g.Visible = visible;
    // Groups without an object number cannot be named in ON/OFF lists, so only their in-memory
    // state changes.
    if (g.ObjectNumber < 0)
        return true;
    try {
        QPDFObjectHandle root = fData->Pdf.getRoot();
        QPDFObjectHandle props = root.getKey("/OCProperties");
        if (!props.isDictionary())
            return true;
        QPDFObjectHandle d = props.getKey("/D");
        // A missing default configuration is created so the new state has somewhere to be stored.
        if (!d.isDictionary()) {
            d = QPDFObjectHandle::newDictionary();
            props.replaceKey("/D", d);
        }
        const QPDFObjGen og(g.ObjectNumber, g.Generation);
        // Drop the group from both lists, then put it where its new state needs it.
        for (const char *key : {"/ON", "/OFF"}) {
            QPDFObjectHandle list = d.getKey(key);
            if (!list.isArray())
                continue;
            for (int i = list.getArrayNItems() - 1; i >= 0; --i) {
                QPDFObjectHandle item = list.getArrayItem(i);
                // Only indirect references to this object and generation are removed, and the list
                // is walked backwards so erasing does not shift the items still to be checked.
                if (item.isIndirect() && item.getObjGen() == og)
                    list.eraseItem(i);
            }
        }
        const bool baseOff = d.getKey("/BaseState").isNameAndEquals("/OFF");
        // Shown groups need an ON entry only when the base state is OFF. Hidden groups always get
        // an OFF entry, and shown groups on an ON base need none.
        const char *target = visible ? (baseOff ? "/ON" : nullptr) : "/OFF";
        if (target) {
            QPDFObjectHandle list = d.getKey(target);
            if (!list.isArray()) {
                list = QPDFObjectHandle::newArray();
                d.replaceKey(target, list);
            }
            list.appendItem(fData->Pdf.getObjectByObjGen(og));
        }
    } catch (...) {
        // The state above is kept even when the file's dictionaries cannot be edited.
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------------------

PdfDocumentLibrary::PdfDocumentLibrary() = default;
PdfDocumentLibrary::~PdfDocumentLibrary() = default;

// The last error is recorded even on success. A new document gets the next ID, starts on page 1
// and becomes the selected one.
int PdfDocumentLibrary::AddDocument(std::unique_ptr<PdfDocument> doc, int errorCode, const QString &errorText)
{
    fLastErrorCode = errorCode;
    fLastErrorText = errorText;
    if (!doc)
        return 0;
    Entry e;
    e.ID = fNextID++;
    e.Page = 1;
    e.Doc = std::move(doc);
    fDocs.push_back(std::move(e));
    fSelected = fDocs.back().ID;
    return 1;
}

int PdfDocumentLibrary::LoadFromFile(const QString &fileName, const QString &password)
{
    int code = 0;
    QString text;
    // The password is passed on as its UTF-8 bytes.
    auto doc = PdfDocument::LoadFromFile(fileName, password.toUtf8(), &code, &text);
    return AddDocument(std::move(doc), code, text);
}

int PdfDocumentLibrary::LoadFromStream(const QByteArray &bytes, const QString &password)
{
    int code = 0;
    QString text;
    auto doc = PdfDocument::LoadFromMemory(bytes, password.toUtf8(), &code, &text);
    return AddDocument(std::move(doc), code, text);
}

// Turns a 1-based position into a document ID, or 0 when out of range.
int PdfDocumentLibrary::GetDocumentID(int index) const
{
    if (index < 1 || index > DocumentCount())
        return 0;
    return fDocs[static_cast<size_t>(index - 1)].ID;
}

PdfDocumentLibrary::Entry *PdfDocumentLibrary::Find(int id)
{
    for (auto &e : fDocs)
        if (e.ID == id)
            return &e;
    return nullptr;
}

const PdfDocumentLibrary::Entry *PdfDocumentLibrary::Selected() const
{
    for (const auto &e : fDocs)
        if (e.ID == fSelected)
            return &e;
    return nullptr;
}

int PdfDocumentLibrary::SelectDocument(int documentID)
{
    if (!Find(documentID))
        return 0;
    fSelected = documentID;
    return 1;
}

int PdfDocumentLibrary::RemoveDocument(int documentID)
{
    auto it = std::find_if(fDocs.begin(), fDocs.end(), [documentID](const Entry &e) { return e.ID == documentID; });
    if (it == fDocs.end())
        return 0;
    fDocs.erase(it);
    if (fSelected == documentID)
        fSelected = fDocs.empty() ? 0 : fDocs.back().ID;
    return 1;
}

QString PdfDocumentLibrary::GetDocumentFileName() const
{
    const Entry *e = Selected();
    return e ? e->Doc->FileName() : QString();
}

int PdfDocumentLibrary::SelectPage(int pageNumber)
{
    Entry *e = Find(fSelected);
    // Only pages 1..PageCount of the selected document can be chosen.
    if (!e || pageNumber < 1 || pageNumber > e->Doc->PageCount())
        return 0;
    e->Page = pageNumber;
    return 1;
}

int PdfDocumentLibrary::SelectedPage() const
{
    const Entry *e = Selected();
    return e ? e->Page : 0;
}

int PdfDocumentLibrary::PageCount() const
{
    const Entry *e = Selected();
    return e ? e->Doc->PageCount() : 0;
}

double PdfDocumentLibrary::PageWidth() const
{
    const Entry *e = Selected();
    return e ? e->Doc->VisibleBox(e->Page).Width() : 0;
}

double PdfDocumentLibrary::PageHeight() const
{
    const Entry *e = Selected();
    return e ? e->Doc->VisibleBox(e->Page).Height() : 0;
}

int PdfDocumentLibrary::PageRotation() const
{
    const Entry *e = Selected();
    return e ? e->Doc->PageRotation(e->Page) : 0;
}

QByteArray PdfDocumentLibrary::GetPageContentToString() const
{
    const Entry *e = Selected();
    return e ? e->Doc->PageContent(e->Page) : QByteArray();
}

PdfObject PdfDocumentLibrary::PageDictionary() const
{
    const Entry *e = Selected();
    return e ? e->Doc->Page(e->Page) : PdfObject();
}

int PdfDocumentLibrary::GetOptionalContentConfigCount() const
{
    const PdfDocument *d = Document();
    return d ? d->OptionalContentConfigCount() : 0;
}

int PdfDocumentLibrary::GetOptionalContentConfigOrderCount(int config) const
{
    const PdfDocument *d = Document();
    return d ? static_cast<int>(d->OrderItems(config).size()) : 0;
}

int PdfDocumentLibrary::GetOptionalContentConfigOrderItemID(int config, int item) const
{
    const PdfDocument *d = Document();
    if (!d)
        return 0;
    const auto &items = d->OrderItems(config);
    if (item < 1 || item > static_cast<int>(items.size()))
        return 0;
    return items[static_cast<size_t>(item - 1)].Group;
}

QString PdfDocumentLibrary::GetOptionalContentConfigOrderItemLabel(int config, int item) const
{
    const PdfDocument *d = Document();
    if (!d)
        return QString();
    const auto &items = d->OrderItems(config);
    if (item < 1 || item > static_cast<int>(items.size()))
        return QString();
    return items[static_cast<size_t>(item - 1)].Label;
}

int PdfDocumentLibrary::GetOptionalContentGroupVisible(int groupID) const
{
    const PdfDocument *d = Document();
    return d && d->GroupVisible(groupID) ? 1 : 0;
}

int PdfDocumentLibrary::SetOptionalContentGroupVisible(int groupID, int visible)
{
    Entry *e = Find(fSelected);
    if (!e || !e->Doc->Group(groupID))
        return 0;
    // try_emplace keeps the first value, so this records the visibility before the group's first
    // change here. The renderer is loaded from the original file bytes, so only groups whose
    // current state differs from this record need switching.
    e->LoadedState.try_emplace(groupID, e->Doc->GroupVisible(groupID));
    return e->Doc->SetGroupVisible(groupID, visible != 0) ? 1 : 0;
}

int PdfDocumentLibrary::GetOptionalContentGroupObjectNumber(int groupID) const
{
    const PdfDocument *d = Document();
    const PdfOptionalContentGroup *g = d ? d->Group(groupID) : nullptr;
    // -1 means no such group, or a group without an object number.
    return g ? g->ObjectNumber : -1;
}

PdfObject PdfDocumentLibrary::GetOptionalContentConfigDictionary(int config) const
{
    const PdfDocument *d = Document();
    return d ? d->OptionalContentConfig(config) : PdfObject();
}

std::vector<PdfOrderItem> PdfDocumentLibrary::BuildOrderItems(const PdfObject &order) const
{
    const PdfDocument *d = Document();
    return d ? d->BuildOrderItems(order) : std::vector<PdfOrderItem>();
}

std::vector<PdfOptionalContentGroup> PdfDocumentLibrary::GetViewOCGList() const
{
    const PdfDocument *d = Document();
    return d ? d->OptionalContentGroups() : std::vector<PdfOptionalContentGroup>();
}

// Creates the selected entry's renderer on first use. A failed load stores no renderer, so the
// next call tries again.
PdfPageRenderer *PdfDocumentLibrary::prepareRenderer()
{
    fLastRenderError.clear();
    Entry *e = Find(fSelected);
    if (!e) {
        fLastRenderError = QStringLiteral("No document is selected.");
        return nullptr;
    }
    if (!e->Renderer) {
        auto renderer = std::make_shared<PdfPageRenderer>();
        if (!renderer->Load(e->Doc->Bytes())) {
            fLastRenderError = renderer->LastError();
            return nullptr;
        }
        e->Renderer = std::move(renderer);
    }
    // The layers are reset and switched under the renderer's lock, so they do not interleave with
    // a drawer running on another thread.
    const std::lock_guard<std::mutex> serial(e->Renderer->Serial());
    e->Renderer->ResetLayers();
    for (const auto &[handle, loaded] : e->LoadedState) {
        const PdfOptionalContentGroup *g = e->Doc->Group(handle);
        if (g && g->ObjectNumber >= 0 && g->Visible != loaded)
            e->Renderer->SetLayerVisible(g->ObjectNumber, g->Generation, g->Visible);
    }
    return e->Renderer.get();
}

int PdfDocumentLibrary::RenderPage(double dpi, int page, const QSize &frame, QImage &out)
{
    // out is cleared first, so it is null on every failure path.
    out = QImage();
    // Through a drawer: it switches the layers and renders under the renderer's lock, as a drawer on another
    // thread does.
    const PageDrawer draw = DrawerOf(page);
    if (!draw)
        return 0;
    QString why;
    out = draw(dpi, frame, QRect(), &why);
    if (out.isNull()) {
        fLastRenderError = why;
        return 0;
    }
    return 1;
}

// Returns an empty drawer when no document is selected or the renderer cannot load. Otherwise the
// drawer owns a share of the renderer, so it stays usable after the entry is removed.
PdfDocumentLibrary::PageDrawer PdfDocumentLibrary::DrawerOf(int page)
{
    if (!prepareRenderer())
        return {};
    // Non-null here, since prepareRenderer succeeds only when the selected entry exists.
    Entry *e = Find(fSelected);
    struct Switch
    {
        int Object, Generation;
        bool Visible;
    };
    // A snapshot of the groups to switch, taken now, so later visibility changes do not alter this
    // drawer.
    std::vector<Switch> switched;
    for (const auto &[handle, loaded] : e->LoadedState) {
        const PdfOptionalContentGroup *g = e->Doc->Group(handle);
        if (g && g->ObjectNumber >= 0 && g->Visible != loaded)
            switched.push_back({g->ObjectNumber, g->Generation, g->Visible});
    }
    // The renderer is shared with the document's entry, whose later renders may switch other groups: each draw
    // sets the groups of its own moment again.
    return [renderer = e->Renderer, switched = std::move(switched), page](double dpi, const QSize &frame,
                                                                          const QRect &clip, QString *error) {
        const std::lock_guard<std::mutex> serial(renderer->Serial());
        renderer->ResetLayers();
        for (const Switch &s : switched)
            renderer->SetLayerVisible(s.Object, s.Generation, s.Visible);
        QImage out = renderer->Render(page, dpi, frame, clip);
        if (out.isNull() && error)
            *error = renderer->LastError();
        return out;
    };
}

// The const overload goes through Selected, the other through Find; both return the selected
// entry's document or null.
const PdfDocument *PdfDocumentLibrary::Document() const
{
    const Entry *e = Selected();
    return e ? e->Doc.get() : nullptr;
}

PdfDocument *PdfDocumentLibrary::Document()
{
    Entry *e = Find(fSelected);
    return e ? e->Doc.get() : nullptr;
}

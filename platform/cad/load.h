#pragma once
// Reading a CAD or plot file into a drawing: the reader is chosen by what the file holds, not by its name. Safe on a
// worker thread (no widgets, no pixmaps). Every failure raises ECADLoadError with a text the dialogs can show.

#include "platform/cad/drawing.h"
#include "platform/common/exception.h"

#include <atomic>
#include <functional>

TVXL_DECLARE_EXCEPTION(ECADLoadError);

namespace cad {

struct TLoadOptions
{
    // Folders searched for external references and images, before the missing-reference callback is asked.
    QStringList SearchFolders;
    // Asked once per missing reference with the name as the drawing stores it; answers true with fileName set to the
    // located file, or false to go on without it.
    std::function<bool(QString &fileName)> OnXRefResolve;
    // Asked once per missing font (SHX or other) with the style name, a big-font flag and the font file; answers
    // true with fontName set to a Qt family, or false to use the stand-in family.
    std::function<bool(const QString &style, bool bigFont, QString &fontName)> OnSHXResolve;
    // Limits against hostile files.
    qint64 MaxFileBytes = qint64(4) << 30;
    uint64_t MaxEntities = 50'000'000;
    int MaxXRefDepth = 8;
    bool LoadXRefs = true;
    bool LoadImages = true;
    // A text DXF's entity section of at least twice this many bytes is read in pieces of about this size on several
    // threads and put together in file order; 0 reads it on one thread. Both give the same drawing.
    size_t ParallelPieceBytes = size_t(4) << 20;
    // Set from another thread to stop; the load then raises ECADLoadError("Loading cancelled").
    const std::atomic<bool> *Cancel = nullptr;
};

// Reads a file; the drawing's current layout is its default layout.
TDrawingPtr Load(const QString &path, const TLoadOptions &options = {});
// Reads bytes already in memory (fuzzing, previews of embedded files). `path` names it for references and messages.
TDrawingPtr LoadFromMemory(const QByteArray &bytes, const QString &path, const TLoadOptions &options = {});

// The unit a drawing file's header states ($INSUNITS of a text or binary DXF file), read without reading the
// drawing; false when the header states none, or the file is of another kind or cannot be read.
bool FileUnitOfFile(const QString &path, TFileUnit &out);
// The same for a file's bytes.
bool FileUnitOfHeader(const char *data, size_t size, TFileUnit &out);

enum class TFileKind { Unknown, DxfText, DxfBinary, Hpgl, Dwg, Dwf };
// What the first bytes say the file is.
TFileKind SniffKind(const QByteArray &head);

// Readers of other kinds (DWG, DWF) plug in here; they fill the drawing or raise ECADLoadError.
using TReaderFunction = std::function<void(const QByteArray &bytes, TCADDrawing &d, const TLoadOptions &options)>;
void RegisterReader(TFileKind kind, TReaderFunction reader);

inline constexpr char kBinarySentinelText[] = "AutoCAD Binary DXF\r\n\x1a";

} // namespace cad

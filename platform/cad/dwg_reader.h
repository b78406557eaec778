#pragma once
// DWG drawings are read by a converter that runs under Node.js as a separate process (platform/cad/dwg): it writes
// the drawing as newline-delimited JSON records, which are mapped here into the drawing database one by one.

#include "platform/cad/drawing.h"
#include "platform/cad/load.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

namespace cad {

struct TDwgConverterSettings
{
    QString Node;        // the Node.js program; empty: "node" on PATH
    QString Script;      // convert.mjs
    int TimeoutMs = 120'000;
    // What the converter may write, in proportion to the drawing: its records run to about twice the file's size
    // (more for compressed releases), so a converter that floods its output is stopped long before it exhausts
    // memory. MaxOutputBytes bounds it whatever the file.
    qint64 MinOutputBytes = qint64(64) << 20;
    qint64 OutputBytesPerFileByte = 64;
    qint64 MaxOutputBytes = qint64(2) << 30;
    // The cap for a drawing file of this size.
    qint64 OutputCap(qint64 fileBytes) const;
};

// The converter as built in (a path compiled in by CMake), overridden by TVXL_DWG_CONVERTER (a script or program
// run with the drawing as its argument, under Node when it ends in .mjs or .js), TVXL_DWG_NODE and
// TVXL_DWG_TIMEOUT_MS.
TDwgConverterSettings DwgConverterFromEnvironment();

// Maps converter records into a drawing. Feed each line as it arrives; Finish() builds layouts and extents.
// Malformed or unknown records are skipped and counted.
class TDwgRecordMapper
{
public:
    explicit TDwgRecordMapper(TCADDrawing &d, const TLoadOptions &options);
    ~TDwgRecordMapper();
    TDwgRecordMapper(const TDwgRecordMapper &) = delete;
    TDwgRecordMapper &operator=(const TDwgRecordMapper &) = delete;

    void AddLine(const QByteArray &line);
    void Finish();
    int SkippedRecords() const;
    // Times the converter reported about itself, in milliseconds (wasm start, read, convert).
    double WasmMs() const;
    double ReadMs() const;
    double ConvertMs() const;

private:
    struct TState;
    std::unique_ptr<TState> fState;
};

// Reads the DWG file at `path` (bytes already loaded for sniffing) through the converter; notes get the
// converter's warnings. Raises ECADLoadError with the converter's first error line on failure.
void ReadDwgFile(const QString &path, TCADDrawing &d, const TLoadOptions &options, const TDwgConverterSettings &s,
                 QStringList *notes = nullptr);
// Whether the converter started ahead for the next drawing (after a first DWG drawing was read) has its library
// loaded, waiting up to timeoutMs for it; false when none runs.
bool DwgConverterAheadReady(int timeoutMs);
// The reader Load uses: the drawing's file, or the bytes written to a temporary file when it has none.
void ReadDwg(const QByteArray &bytes, TCADDrawing &d, const TLoadOptions &options);

} // namespace cad

// DXF from anywhere, text or binary (the seeds hold both): reading never crashes, hangs or runs out of memory, and
// whatever was read can be walked, drawn and snapped. A text file's entity section read in small pieces on several
// threads must give what one thread reads, or the same error.
#include "tests/platform/cad/cad_exercise.h"
#include "tests/platform/cad/drawing_description.h"
#include "platform/cad/load.h"

#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    // The first byte chooses the form, so that mutations of text seeds reach the binary reader too.
    if (!bytes.isEmpty() && bytes[0] == '\x01')
        bytes = QByteArray(cad::kBinarySentinelText, 22) + bytes.mid(1);
    // A DWG signature hands the bytes to the converter process, which the DWG record target fuzzes through
    // what it writes; starting a process per input here would only measure its start.
    if (cad::SniffKind(bytes.left(64)) == cad::TFileKind::Dwg)
        return 0;
    cad::TLoadOptions o;
    o.LoadXRefs = false;
    o.LoadImages = false;
    o.MaxEntities = 200000;
    const auto outcome = [&](size_t pieceBytes) {
        o.ParallelPieceBytes = pieceBytes;
        try {
            const cad::TDrawingPtr d = cad::LoadFromMemory(bytes, QStringLiteral("fuzz.dxf"), o);
            if (pieceBytes == 0)
                ExerciseDrawing(*d);
            return cadtest::Describe(*d);
        } catch (const ECADLoadError &e) {
            return std::vector<std::string>{e.Message().toStdString()};
        }
    };
    if (outcome(0) != outcome(64))
        std::abort();
    return 0;
}

// DXF from anywhere, text or binary (the seeds hold both): reading never crashes, hangs or runs out of memory, and
// whatever was read can be walked, drawn and snapped.
#include "tests/platform/cad/cad_exercise.h"
#include "platform/cad/load.h"

#include <QGuiApplication>

#include <cstdint>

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
    try {
        const cad::TDrawingPtr d = cad::LoadFromMemory(bytes, QStringLiteral("fuzz.dxf"), o);
        ExerciseDrawing(*d);
    } catch (const ECADLoadError &) {
    }
    return 0;
}

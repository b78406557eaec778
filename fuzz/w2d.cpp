// W2D streams (the graphics of a DWF sheet): whatever the opcodes say, reading never crashes, hangs or runs out of
// memory, and the sheet read can be walked, drawn and snapped. The input follows a stream header, so every byte is
// an opcode or an operand.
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
    const QByteArray bytes = QByteArray("(W2D V06.00)") +
                             QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    cad::TLoadOptions o;
    o.LoadXRefs = false;
    o.LoadImages = false;
    o.MaxEntities = 200000;
    try {
        const cad::TDrawingPtr d = cad::LoadFromMemory(bytes, QStringLiteral("fuzz.dwf"), o);
        ExerciseDrawing(*d);
    } catch (const ECADLoadError &) {
    }
    return 0;
}

// Converter records straight into the DWG mapping: whatever the records say, mapping never crashes, hangs or runs
// out of memory, and the drawing made can be walked, drawn and snapped.
#include "tests/platform/cad/cad_exercise.h"
#include "platform/cad/dwg_reader.h"

#include <QGuiApplication>

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    cad::TLoadOptions o;
    o.MaxEntities = 200000;
    cad::TCADDrawing d;
    try {
        cad::TDwgRecordMapper mapper(d, o);
        for (const QByteArray &line : bytes.split('\n'))
            mapper.AddLine(line);
        mapper.Finish();
    } catch (const ECADLoadError &) {
        return 0;
    }
    ExerciseDrawing(d);
    return 0;
}

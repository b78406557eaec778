// Proxy graphics, the binary record drawings keep of objects their writer's program alone understands: decoding
// any bytes stops cleanly, and what it made can be drawn.
#include "tests/platform/cad/cad_exercise.h"
#include "platform/cad/readers.h"

#include <QGuiApplication>

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    cad::TCADDrawing d;
    d.Layers.resize(3);
    d.Layers[0].Name = QStringLiteral("0");
    d.Layers[1].Name = QStringLiteral("A");
    d.Layers[2].Name = QStringLiteral("B");
    d.Blocks.resize(1);
    d.Blocks[0].Name = QStringLiteral("*Model_Space");
    cad::TLayout model;
    model.Name = QStringLiteral("Model");
    model.Block = 0;
    model.IsModel = true;
    d.Layouts.push_back(model);
    cad::DecodeProxyGraphics(QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)), d,
                             d.Blocks[0], 0);
    ExerciseDrawing(d);
    return 0;
}

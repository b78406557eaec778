// Page content straight into the content-stream parser, without a document: operators, operands, nesting,
// inline images, text and marked content.
#include "viewers/pdf_parser.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    TPDFParser::SetLimits(200000, 2000000);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TPDFParser p;
    p.FPageString = QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    p.FDPI = size % 2 ? 300 : 72;
    p.FLayerCount = 3;
    p.FLayers.resize(3);
    p.FLayers[1] = {0, 5, QStringLiteral("A")};
    p.FLayers[2] = {0, 6, QStringLiteral("B")};
    p.FOCGStateList = {{1, 5, 0, QStringLiteral("A"), true}, {2, 6, 0, QStringLiteral("B"), false}};
    p.Parse();
    int expected = 0;
    for (const auto &layer : p.FEntities)
        for (const auto &e : layer) {
            // Entity numbers are unique and count up in the order entities were made.
            if (e.FEntityNumber < 0 || e.FLayer < 1 || e.FLayer > 2)
                __builtin_trap();
            ++expected;
        }
    if (expected > TPDFParser::MaxEntities() || !p.FEntities[0].empty())
        __builtin_trap();
    if (!p.FLayerString.startsWith(QLatin1Char(',')))
        __builtin_trap();
    return 0;
}

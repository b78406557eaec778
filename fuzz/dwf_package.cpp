// DWF 6 packages: whatever the ZIP, the manifest, the descriptors and the streams say, reading never crashes, hangs or
// runs out of memory. An input starting "PK" or "(DWF" is a whole file; any other input is split at "\n--\n" into
// the manifest, one sheet's descriptor and its stream, packed here into a stored ZIP with correct checksums, so that
// the fuzzer's changes reach the XML and the W2D rather than failing the ZIP's checks.
#include "tests/platform/cad/cad_exercise.h"
#include "platform/cad/load.h"

#include <QGuiApplication>

#include <array>
#include <cstdint>
#include <vector>

namespace {

uint32_t crc32(const QByteArray &b)
{
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t c = 0xFFFFFFFFu;
    for (char ch : b)
        c = table[(c ^ uint8_t(ch)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void le(QByteArray &out, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
}

QByteArray storedZip(const std::vector<std::pair<QByteArray, QByteArray>> &entries)
{
    QByteArray zip, central;
    for (const auto &[name, data] : entries) {
        const uint32_t offset = uint32_t(zip.size()), crc = crc32(data), n = uint32_t(data.size());
        le(zip, 0x04034b50, 4), le(zip, 20, 2), le(zip, 0, 2), le(zip, 0, 2), le(zip, 0, 4), le(zip, crc, 4);
        le(zip, n, 4), le(zip, n, 4), le(zip, uint32_t(name.size()), 2), le(zip, 0, 2);
        zip += name + data;
        le(central, 0x02014b50, 4), le(central, 20, 2), le(central, 20, 2), le(central, 0, 2), le(central, 0, 2);
        le(central, 0, 4), le(central, crc, 4), le(central, n, 4), le(central, n, 4);
        le(central, uint32_t(name.size()), 2), le(central, 0, 2), le(central, 0, 2), le(central, 0, 2);
        le(central, 0, 2), le(central, 0, 4), le(central, offset, 4);
        central += name;
    }
    const uint32_t at = uint32_t(zip.size());
    zip += central;
    le(zip, 0x06054b50, 4), le(zip, 0, 2), le(zip, 0, 2), le(zip, uint32_t(entries.size()), 2);
    le(zip, uint32_t(entries.size()), 2), le(zip, uint32_t(central.size()), 4), le(zip, at, 4), le(zip, 0, 2);
    return zip;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    if (!bytes.startsWith("PK") && !bytes.startsWith("(DWF")) {
        std::vector<QByteArray> pieces;
        qsizetype from = 0;
        for (int i = 0; i < 2; ++i) {
            const qsizetype at = bytes.indexOf("\n--\n", from);
            if (at < 0)
                break;
            pieces.push_back(bytes.mid(from, at - from));
            from = at + 4;
        }
        pieces.push_back(bytes.mid(from));
        pieces.resize(3);
        bytes = "(DWF V06.00)" + storedZip({{"manifest.xml", pieces[0]},
                                            {"s/descriptor.xml", pieces[1]},
                                            {"s/a.w2d", pieces[2]}});
    }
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

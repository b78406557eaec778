// Cell info strings as workbooks hand them back: whatever a cell holds is read, and what is written of it reads
// back to the same text.
#include "core/cell_list.h"

#include <cstddef>
#include <cstdint>

namespace {

// A text the program wrote reads back and writes again to itself. The first text written from outside input may
// still differ once: a zoom that rounds up to the next power of ten gets one digit more the first time (0.99999999
// is written 1.0000, which reads back as 1 and is written 1.000 from then on).
template <typename Record> bool writesBackAsItself(const QString &Written)
{
    Record again(0);
    again.ExtractFromString(4, Written);
    return again.MakeCellInfoString() == Written;
}

template <typename Record> void roundTrip(int Version, const QString &Line)
{
    Record first(1);
    first.ExtractFromString(Version, Line);
    const QString written = first.MakeCellInfoString();
    Record second(0);
    if (!second.ExtractFromString(4, written).isEmpty())
        __builtin_trap();
    if (!writesBackAsItself<Record>(second.MakeCellInfoString()))
        __builtin_trap();
    // A new cell named like the one read writes a line that reads back as well.
    Record fresh(0);
    fresh.ExtractFromString(4, first.MakeDefaultString(4, first.CellRef));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const int version = size > 0 ? data[0] % 6 : 4;
    const QString line = size > 1 ? QString::fromUtf8(reinterpret_cast<const char *>(data + 1),
                                                      static_cast<qsizetype>(size - 1))
                                  : QString();
    roundTrip<TNXWCellInfoOS>(version, line);
    roundTrip<TNXWCellInfo>(version, line);

    // Through a cell list: the line replaces a cell's text, and every setter keeps line and record in step.
    TNXWCellListOS list;
    list.Version = version;
    list.newCellInfo(QStringLiteral("A1"));
    list.newCellInfo(QStringLiteral("A2"));
    list.SetCellIndex(0);
    list.SetCellString(line);
    list.setLayerVisible(static_cast<int>(size % 40), size % 2 == 0);
    list.SetScale(list.Scale() + QStringLiteral(",x"));
    TNXWCellInfoOS reread(0);
    reread.ExtractFromString(4, list.CellString());
    if (!writesBackAsItself<TNXWCellInfoOS>(reread.MakeCellInfoString()))
        __builtin_trap();
    list.PurgePhantoms();
    if (list.Count() > 2)
        __builtin_trap();
    return 0;
}

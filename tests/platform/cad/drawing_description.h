/*
 * Describe turns a drawing into lines through the local `line` lambda, which streams every part
 * followed by a space. The file header comes first, then skipped kinds, notes, layers, line types,
 * styles, image definitions and layouts. After those, each block follows with its entities, point
 * and curve hashes, texts, inserts, hatches, images and viewports. Every per-block line carries
 * the block index b, so the first differing line names the block.
 */
#pragma once
// Everything a reader fills into a drawing as lines of text, numbers bit-exact: two reads of the same file compare
// line by line, and the first line that differs says where.
#include "platform/cad/drawing.h"

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace cadtest {

namespace detail {

// Reinterprets the vector's storage as v.size() * sizeof(T) raw bytes; three doubles give a
// 24-byte string.
template <class T> inline std::string Bytes(const std::vector<T> &v)
{
    return std::string(reinterpret_cast<const char *>(v.data()), v.size() * sizeof(T));
}

} // namespace detail

// Everything a reader fills in, one line per item; bit-exact for numbers.
inline std::vector<std::string> Describe(const cad::TCADDrawing &d)
{
    using namespace cad;
    std::vector<std::string> out;
    const auto line = [&](const auto &...parts) {
        std::ostringstream s;
        // Seventeen significant digits print any double so that it reads back to the same value,
        // e.g. 0.1 prints as 0.10000000000000001.
        s.precision(17);
        ((s << parts << ' '), ...);
        out.push_back(s.str());
    };
    // Converts names and texts so they stream into the std::ostringstream like the numbers.
    const auto q = [](const QString &s) { return s.toStdString(); };
    line("file", q(d.Format), q(d.Version), d.Units, d.TileMode, d.CurrentLayout, d.ActivePaperLayout,
         d.SkippedEntities);
    for (const auto &[kind, count] : d.SkippedKinds)
        line("skipped", q(kind), count);
    for (const QString &n : d.LoadNotes)
        line("note", q(n));
    for (const TLayer &l : d.Layers)
        line("layer", q(l.Name), l.Colour, l.LineType, l.LineWeight, l.Visible, l.Frozen, l.InUse, l.Plot);
    for (const TLineType &t : d.LineTypes)
        line("linetype", q(t.Name), t.Dashes.size());
    for (const TTextStyle &t : d.TextStyles)
        line("style", q(t.Name), q(t.FontFile), t.Height);
    for (const TImageDef &i : d.ImageDefs)
        line("imagedef", q(i.FileName), i.PixelsU, i.PixelsV);
    for (const TLayout &l : d.Layouts)
        line("layout", q(l.Name), l.Block, l.TabOrder, l.IsModel, l.Empty, l.ViewHeight);
    // b is the block's index in d.Blocks, which inserts and layouts also use to refer to blocks.
    for (size_t b = 0; b < d.Blocks.size(); ++b) {
        const TBlock &k = d.Blocks[b];
        line("block", b, q(k.Name), k.Base.X, k.Base.Y, k.IsXRef, k.IsLayoutBlock, k.Entities.size(),
             k.Points.size(), k.Curves.size(), k.Texts.size(), k.Inserts.size(), k.Hatches.size(), k.Images.size(),
             k.Viewports.size());
        for (size_t i = 0; i < k.Entities.size(); ++i) {
            const TEntity &e = k.Entities[i];
            line("entity", b, i, int(e.Kind), int(e.Flags), e.LineWeight, e.Colour, e.Layer, e.LineType, e.First,
                 e.Count, e.Data);
        }
        // Plain numbers compared as bytes, NaN and signed zeros included.
        line("points", b, std::hash<std::string>{}(detail::Bytes(k.Points)));
        line("curves", b, std::hash<std::string>{}(detail::Bytes(k.Curves)));
        for (const TText &t : k.Texts)
            line("text", b, q(t.Text), q(t.Tag), t.Height, t.Rotation, t.WidthFactor, t.Oblique, t.BoxWidth, t.Style,
                 int(t.HAlign), int(t.VAlign));
        // Proxy data is written as hex, so binary bytes neither break the line nor end it early.
        for (const TInsert &i : k.Inserts)
            line("insert", b, i.Block, i.Position.X, i.Position.Y, i.Position.Z, i.SX, i.SY, i.SZ, i.Rotation,
                 i.Columns, i.Rows, i.ColumnSpacing, i.RowSpacing, i.FirstAttrib, i.AttribCount,
                 i.ProxyData.toHex().toStdString());
        for (const THatch &h : k.Hatches) {
            std::ostringstream loops;
            // Loop ends are joined into one field with a trailing comma, e.g. ends 4 and 9 give
            // "4,9,".
            for (uint32_t e : h.LoopEnds)
                loops << e << ',';
            line("hatch", b, q(h.Pattern), h.Solid, h.Scale, h.Angle, loops.str(), h.Lines.size());
            // Hatch lines carry no block index; each belongs to the hatch line printed just before
            // it.
            for (const THatchLine &l : h.Lines)
                line("hatchline", l.Angle, l.Base.X, l.Base.Y, l.OffsetX, l.OffsetY, l.Dashes.size());
        }
        for (const TImage &i : k.Images)
            line("image", b, i.Definition, i.PixelsU, i.PixelsV, i.ClipFirst, i.ClipCount);
        for (const TViewport &v : k.Viewports) {
            std::ostringstream frozen;
            // Frozen layer indices are joined like the hatch loop ends, so the viewport stays one
            // line.
            for (int32_t l : v.FrozenLayers)
                frozen << l << ',';
            line("viewport", b, v.Width, v.Height, v.ViewCentre.X, v.ViewCentre.Y, v.ViewHeight, v.Twist, v.Id, v.On,
                 frozen.str());
        }
    }
    return out;
}

} // namespace cadtest

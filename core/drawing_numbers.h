#pragma once
// Inside the project a cell names its drawing by position; in the stored text a workbook keeps, it names the drawing by
// the number in the drawing's record (field 1 of its values), which the drawing keeps when others are deleted, hidden
// or moved. These translate between the two where a stored text is written and read.

#include "core/drawing_list.h"
#include "platform/common/numbers.h"

#include <QStringView>

// The number drawing Position holds in its record; -1 when the position is past the list or the record holds none.
inline int DrawingNumberAt(const TNXWDrawingListOS &List, int Position)
{
    if (Position < 0 || Position >= List.Count())
        return -1;
    const QStringView line = List.StringList().StringRef(Position);
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return -1;
    const qsizetype end = line.indexOf(QLatin1Char(','), eq + 1);
    const std::optional<int> n = TryStrToInt(line.mid(eq + 1, end < 0 ? -1 : end - eq - 1));
    return n && *n >= 0 ? *n : -1;
}

// The position of the drawing a stored text names by Number. The drawing at that position when it holds that number
// or none: the texts of older projects, whose records were numbered by position, read as they always did. Otherwise
// the one drawing that holds the number; -1 when none does, or several do.
inline int PositionOfDrawingNumber(const TNXWDrawingListOS &List, int Number)
{
    if (Number < 0)
        return -1;
    if (Number < List.Count()) {
        const int held = DrawingNumberAt(List, Number);
        if (held == Number || held == -1)
            return Number;
    }
    int found = -1;
    for (int i = 0; i < List.Count(); ++i) {
        if (DrawingNumberAt(List, i) != Number)
            continue;
        if (found != -1)
            return -1;
        found = i;
    }
    return found;
}

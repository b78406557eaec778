// The stored takeoff text: reading a body into the project model and writing the current cell's body.
#include "core/stored_text.h"

#include "core/draw_list.h"
#include "core/drawing_numbers.h"
#include "core/text_fields.h"
#include "platform/common/numbers.h"
#include "platform/vcl/interaction.h"

#include <QApplication>
#include <QMessageBox>
#include <QVarLengthArray>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

const QString CRLF = QStringLiteral("\r\n");

// Field Index (0 based) of a comma-separated text, found in one pass without splitting off the fields before it:
// a project reload reads this for every cell.
QStringView commaField(QStringView Text, int Index)
{
    const char16_t *p = Text.utf16();
    const qsizetype n = Text.size();
    qsizetype start = 0;
    int field = 0;
    for (qsizetype k = 0; k < n; ++k) {
        if (p[k] != u',')
            continue;
        if (field == Index)
            return Text.mid(start, k - start);
        ++field;
        start = k + 1;
    }
    return field == Index ? Text.mid(start) : QStringView();
}

// The cell line of a stored text with its drawing (field 27) named by the number in the drawing's record rather than
// by its position; unchanged where the two agree, as in every project whose drawings were never deleted or moved.
QString withDrawingNumber(const QString &Line, const TNXWCustomDrawingList *Drawings)
{
    const auto *os = dynamic_cast<const TNXWDrawingListOS *>(Drawings);
    const qsizetype eq = Line.indexOf(QLatin1Char('='));
    if (!os || eq < 0)
        return Line;
    qsizetype start = eq + 1;
    for (int f = 0; f < 26; ++f) {
        start = Line.indexOf(QLatin1Char(','), start);
        if (start < 0)
            return Line;
        ++start;
    }
    const qsizetype end = Line.indexOf(QLatin1Char(','), start);
    const qsizetype length = end < 0 ? Line.size() - start : end - start;
    const std::optional<int> position = TryStrToInt(QStringView(Line).mid(start, length));
    const int number = position ? DrawingNumberAt(*os, *position) : -1;
    if (number < 0 || number == *position)
        return Line;
    QString out = Line;
    out.replace(start, length, QString::number(number));
    return out;
}

// The lines of a body as views into it, broken as SplitBodyLines breaks them. A cell's text fits without an
// allocation; the body must outlive the views.
using BodyLines = QVarLengthArray<QStringView, 64>;

// The first CR or LF in p[k, n), or n.
qsizetype nextBreak(const char16_t *p, qsizetype k, qsizetype n)
{
#ifdef __SSE2__
    // Eight characters a step: the lines of a stored text run to a few hundred characters between breaks.
    const __m128i cr = _mm_set1_epi16(u'\r'), lf = _mm_set1_epi16(u'\n');
    for (; k + 8 <= n; k += 8) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + k));
        const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(c, cr), _mm_cmpeq_epi16(c, lf)));
        if (mask != 0)
            return k + __builtin_ctz(static_cast<unsigned>(mask)) / 2;
    }
#endif
    for (; k < n; ++k)
        if (p[k] == u'\r' || p[k] == u'\n')
            return k;
    return n;
}

void splitBodyViews(QStringView Body, BodyLines &Lines)
{
    const char16_t *p = Body.utf16();
    const qsizetype n = Body.size();
    qsizetype start = 0;
    for (qsizetype k = 0; (k = nextBreak(p, k, n)) < n; ++k) {
        const char16_t c = p[k];
        Lines.append(Body.mid(start, k - start));
        if (c == u'\r' && k + 1 < n && p[k + 1] == u'\n')
            ++k;
        start = k + 1;
    }
    if (start < n)
        Lines.append(Body.mid(start));
}

// Lines shorter than three characters carry no level and no payload.
void skipShort(std::span<const QStringView> Lines, int &i)
{
    while (i < static_cast<int>(Lines.size()) && Lines[static_cast<std::size_t>(i)].size() < 3)
        ++i;
}

} // namespace

// --- what the control does with the text ----------------------------------------------------------------------------

QString DrawingDataHeader()
{
    return QStringLiteral("//Drawing Data//");
}

QString MakeDrawingData(const QString &Body)
{
    const QString text = DrawingDataHeader() + CRLF + Body;
    if (text.size() > MaxDrawingDataLength)
        throw eDwgTooLargeException(
            QStringLiteral("Drawing data is larger than allowed. Try breaking the measurement into several parts"));
    return text;
}

QStringList SplitBodyLines(const QString &Body)
{
    BodyLines views;
    splitBodyViews(Body, views);
    QStringList lines;
    lines.reserve(views.size());
    for (const QStringView line : views)
        lines.append(line.toString());
    return lines;
}

QString DrawingDataBody(const QString &Text)
{
    const QString header = DrawingDataHeader();
    if (!Text.startsWith(header))
        return {};
    qsizetype k = header.size();
    // The header's own line break: CR LF as written, a lone LF or CR as an editor may have left it.
    if (k < Text.size() && Text.at(k) == QLatin1Char('\r'))
        ++k;
    if (k < Text.size() && Text.at(k) == QLatin1Char('\n'))
        ++k;
    QString body;
    for (const QString &line : SplitBodyLines(Text.mid(k)))
        if (!line.trimmed().isEmpty())
            body += line + CRLF;
    return body;
}

// --- the draw list's side -------------------------------------------------------------------------------------------

void TNXWCustomDrawList::Load(const QString &Buffer)
{
    Empty();
    if (!Buffer.isEmpty()) {
        BodyLines lines;
        splitBodyViews(Buffer, lines);
        ParseDrawing(lines);
        CreationVersion = Version;
    }
    fSheetName.clear();
    fSRC.clear();
    fCellIndex = 0;
}

void TNXWCustomDrawList::LoadW(const std::u16string &Buffer)
{
    Load(QString::fromStdU16String(Buffer));
}

void TNXWCustomDrawList::Append(const QString &Buffer, const QString &AppendCell)
{
    if (!Buffer.isEmpty()) {
        BodyLines lines;
        splitBodyViews(Buffer, lines);
        ParseDrawing(lines, AppendCell);
        return;
    }
    TNXWCustomCellList *cl = fDrawingList ? fDrawingList->celllist() : nullptr;
    if (!cl)
        return;
    // Looked up without making it current: Delete keeps the current index on its cell, so another cell's removal
    // leaves it current (the takeoff on it goes on, and its text is written back from it), the current cell's own
    // removal leaves none, and a cell that was not there changes nothing.
    const int found = cl->IndexOfName(AppendCell);
    if (found != -1)
        cl->Delete(found);
}

QString TNXWCustomDrawList::compressDrawing()
{
    TNXWCustomCellList *cl = fDrawingList ? fDrawingList->celllist() : nullptr;
    if (!cl)
        return {};
    QString text;
    // The scale goes through FieldText: a comma in it would move the version field that readers rely on. Scale and
    // factor are the current cell's; without one the draw list's own copies stand in.
    const bool cell = cl->HasCurrentCell();
    text += QStringLiteral("1,=") + QString::number(cl->Units()) + QLatin1Char(',') +
            FieldText(cell ? cl->Scale() : fScale) + QLatin1Char(',') + FloatToStr(cell ? cl->Factor() : fFactor) +
            QStringLiteral(",4,OS") + CRLF;
    if (cl->Count() > 0 && cl->HasCurrentCell()) {
        text += QStringLiteral("2,") + withDrawingNumber(cl->CellInfo().MakeCellInfoString(), fDrawingList) + CRLF;
        if (const TNXWPointList *pl = cl->pointlist())
            for (int i = 0; i < pl->Count(); ++i) {
                text += QLatin1String("3,");
                text += pl->StringRef(i);
                text += CRLF;
            }
    }
    return text;
}

void TNXWCustomDrawList::ShowMissingInformation(const QString &Message)
{
    const QString caption = QStringLiteral("Missing Information");
    // The owner's route for the reader comes first: the message event belongs to the window that shows the
    // engine, and a stored text is often read with no window of ours on screen.
    if (OnReaderMessage) {
        OnReaderMessage(caption, Message, mtError, TMsgDlgButtons{mbOK}, 0, mbRetry, MessageResult, this);
        return;
    }
    if (fOnMessageEvent) {
        SendMessage(caption, Message, mtError);
        return;
    }
    // Nobody took it: the application's own box, unless nobody can answer one (no widgets, no display, or the host
    // switched interaction off), when the text joins the log of hidden messages instead of waiting for a click.
    if (!interaction::Interactive() || !qobject_cast<QApplication *>(QCoreApplication::instance())) {
        interaction::LogMessage(caption, Message);
        return;
    }
    QMessageBox::critical(QApplication::activeWindow(), caption, Message, QMessageBox::Ok);
}

void TNXWCustomDrawList::ParseDrawing(std::span<const QStringView> Lines, const QString &CellRef)
{
    const int n = static_cast<int>(Lines.size());
    const auto at = [Lines](int k) { return Lines[static_cast<std::size_t>(k)]; };
    int i = 0;
    if (n > 0 && at(0).startsWith(QLatin1String("Scale=")))
        return;
    if (n > 0 && at(0).startsWith(QLatin1Char('0'))) {
        QString payload = at(0).mid(2).toString();
        Job = SplitBar(payload);
        Location = SplitBar(payload);
        Version = StrToIntDef(SplitBar(payload), 1);
        i = 1;
    }
    const QString key = CellRef.isEmpty() ? QString() : CellKey(CellRef);
    while (i < n) {
        const QStringView line = at(i);
        if (line.size() < 3) {
            ++i;
            continue;
        }
        if (line.at(0) != QLatin1Char('1'))
            throw eDrawListException(QStringLiteral("Invalid drawing format in cell ") + key +
                                     QStringLiteral(" on line ") + QString::number(i + 1) + QStringLiteral(" of ") +
                                     QString::number(n) + QStringLiteral(" - \"") + line.toString() +
                                     QStringLiteral("\"."));
        QStringView payload = line.mid(2);
        SplitEquals(payload);
        for (int k = 0; k < 3; ++k)
            SkipComma(payload); // units, scale and factor belong to the cell, which carries them itself
        Version = StrToIntDef(SplitComma(payload), 1);
        ++i;
        skipShort(Lines, i);
        while (i < n && at(i).startsWith(QLatin1Char('2')))
            if (!fileCell(Lines, i, CellRef, key))
                return;
    }
}

bool TNXWCustomDrawList::fileCell(std::span<const QStringView> Lines, int &i, const QString &CellRef,
                                  const QString &Key)
{
    const int n = static_cast<int>(Lines.size());
    const auto at = [Lines](int k) { return Lines[static_cast<std::size_t>(k)]; };
    const QStringView payload = at(i).mid(2);
    auto reportMissing = [&]() {
        if (!fDefaultCellMessage)
            ShowMissingInformation(QStringLiteral("The default cell containing drawing information appears to be "
                                                  "missing. Tallyvane is unable to correctly process takeoff cell ") +
                                   CellRef + QLatin1Char('.'));
        fDefaultCellMessage = true;
        return false;
    };
    if (!fDrawingList)
        return false;

    int drawingNo = -1;
    if (Version >= 2) {
        // No "=": no fields, drawing 0.
        const qsizetype eq = payload.indexOf(QLatin1Char('='));
        drawingNo = eq < 0 ? 0 : StrToIntDef(commaField(payload.mid(eq + 1), 26), 0);
        // The text names the drawing by the number in its record, which survives deleted and moved drawings.
        if (const auto *os = dynamic_cast<const TNXWDrawingListOS *>(fDrawingList))
            drawingNo = PositionOfDrawingNumber(*os, drawingNo);
        // A number that names no drawing would file the cell into whatever drawing happens to be current.
        if (drawingNo < 0 || drawingNo >= fDrawingList->Count())
            return reportMissing();
        // The drawing's record is kept in step with its text by every setter: reading it again for each cell of
        // the same drawing (a workbook reload appends them in a row) would change nothing.
        if (fDrawingList->DrawingNo() != drawingNo)
            fDrawingList->SetDrawingNo(drawingNo);
        if (!fDrawingList->celllist())
            return reportMissing();
    } else {
        QString fields = payload.toString();
        SplitEquals(fields);
        for (int k = 1; k < 14; ++k)
            SplitComma(fields);
        const QString file = SplitComma(fields);
        for (int k = 15; k <= 24; ++k)
            SplitComma(fields);
        const int page = StrToIntDef(fields, 1);
        auto *os = dynamic_cast<TNXWDrawingListOS *>(fDrawingList);
        if (!os)
            return reportMissing();
        try {
            const int pathIndex = os->AddPath(ExtractFilePath(file));
            drawingNo = os->IndexOf(ExtractFileName(file), page, pathIndex);
            if (drawingNo == -1) {
                os->AddDrawing(file, page, 4, 1);
                drawingNo = os->DrawingNo();
            }
        } catch (const eMyException &) {
            // A file name no drawing entry can keep: the line is as unreadable as a line of no level.
            throw eDrawListException(QStringLiteral("Invalid drawing format in cell ") + Key +
                                     QStringLiteral(" on line ") + QString::number(i + 1) + QStringLiteral(" of ") +
                                     QString::number(n) + QStringLiteral(" - \"") + at(i).toString() +
                                     QStringLiteral("\"."));
        }
        fDrawingList->SetDrawingNo(drawingNo);
        if (!fDrawingList->celllist())
            return reportMissing();
    }

    TNXWCustomCellList *cl = fDrawingList->celllist();
    if (ListCleared || cl->FindCellInfo(Key) == -1) {
        cl->AddObject(payload, std::make_unique<TNXWPointList>());
        cl->SetCellIndex(cl->Count() - 1);
    } else {
        // Parsed again at once, so that the record never holds the old line's values over the new text.
        cl->SetCellString(payload.toString());
        if (TNXWPointList *pl = cl->pointlist())
            pl->Clear();
    }
    if (!CellRef.isEmpty() && cl->CellRef() != Key)
        cl->SetCellRef(Key);
    if (cl->DrawingIndex() != drawingNo)
        cl->SetDrawingIndex(drawingNo);

    ++i;
    // A short line after the cell line carries no point (a lone "3" would add a point at the origin).
    skipShort(Lines, i);
    TNXWPointList *pl = cl->pointlist();
    if (pl) {
        // The list and its text are sized once for the cell's point lines.
        int points = 0;
        qsizetype chars = 0;
        for (int k = i; k < n && (at(k).size() < 3 || at(k).startsWith(QLatin1Char('3'))); ++k)
            if (at(k).size() >= 3) {
                ++points;
                chars += at(k).size() - 2;
            }
        pl->Reserve(pl->Count() + points);
        pl->ReserveText(chars);
    }
    while (i < n && at(i).startsWith(QLatin1Char('3'))) {
        if (pl)
            pl->AddView(at(i).mid(2));
        ++i;
        skipShort(Lines, i);
    }
    if (pl && pl->Count() > 0)
        pl->SetIndex(0);
    return true;
}

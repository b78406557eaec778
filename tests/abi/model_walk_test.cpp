// The model walk: a seeded random sequence of everything a host offers, made through the C interface on a job of
// several drawings (the sample plan, pages of a PDF set, a floor plan drawn in centimetres), with the control's
// windows answered as the estimator would. After every step each row's quantity, drawing and stored text, and each
// drawing's record, must be what a model of the estimate kept apart from the control says (support/estimate_model.h).
// TVXL_WALK_STEPS and TVXL_WALK_SEED choose the length and the seed; TVXL_WALK_REPLAY runs a sequence of steps as a
// failure printed it (one step a line, or separated by ";"). A failure names the seed, the step, what differed and
// the steps that replay it, cut down to the fewest that still fail (within TVXL_WALK_SHORTEN_MS, two minutes unless
// told); TVXL_WALK_VERBOSE prints each step as it runs. TVXL_WALK_REPLAY may also name a file that holds the steps.
#include "abi_library.h"
#include "support/estimate_model.h"
#include "support/window_driving.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <map>
#include <optional>
#include <random>

using namespace tvabi;
using namespace tvxlmodel;
using namespace tvxlwalk;

namespace {

// --- The steps --------------------------------------------------------------------------------------------------

enum class Step {
    NewTakeoff,   // a takeoff on the empty row, on the chosen drawing: committed, cancelled, or closed with no point
    Reopen,       // a measured row's takeoff opened again: closed with no point, or cancelled after clicks
    Choose,       // another drawing chosen for new rows
    ScaleDialog,  // Scale on a row: another scale, OK unchanged, or Cancel
    ChangeScale,  // a row's drawing set to another scale without a dialog
    BadFactor,    // a factor no drawing can have
    SelectDrawing,
    Reload,       // a fresh control given the project and every row's text, as a workbook does on opening
    Print,        // the rows of one drawing printed
    Sort,         // two rows' takeoffs trade places, as a sort moves them, and are handed over again
    Inspect,      // every row selected in turn and its text read from the control
    ManagerLoad,  // a page loaded and scaled in the drawing manager, OK or Cancel
    Hide,
    Show,
    Delete,       // a drawing and its rows taken out of the project, which is opened again
    Reorder,      // two drawings trade places in the project, which is opened again
    BadPut,       // a drawing record or reference folders put for a drawing the project does not have
    Rotate,       // a row's drawing turned in its takeoff window, then Close (OK) with no point or Cancel
    Dual,         // a drawing without rows made dual-scale in the manager and given both scales
    Shortcuts,    // the shortcut editor opened in a row's takeoff window and closed with OK unchanged
    Resize,       // the large raster opened again in a fresh control, its reduction cancelled
};

const std::map<Step, QString> &stepNames()
{
    static const std::map<Step, QString> names = {
        {Step::NewTakeoff, QStringLiteral("new")},       {Step::Reopen, QStringLiteral("reopen")},
        {Step::Choose, QStringLiteral("choose")},        {Step::ScaleDialog, QStringLiteral("scale")},
        {Step::ChangeScale, QStringLiteral("changescale")}, {Step::BadFactor, QStringLiteral("badfactor")},
        {Step::SelectDrawing, QStringLiteral("select")}, {Step::Reload, QStringLiteral("reload")},
        {Step::Print, QStringLiteral("print")},          {Step::Sort, QStringLiteral("sort")},
        {Step::Inspect, QStringLiteral("inspect")},      {Step::ManagerLoad, QStringLiteral("load")},
        {Step::Hide, QStringLiteral("hide")},            {Step::Show, QStringLiteral("show")},
        {Step::Delete, QStringLiteral("delete")},        {Step::Reorder, QStringLiteral("reorder")},
        {Step::BadPut, QStringLiteral("badput")},        {Step::Rotate, QStringLiteral("rotate")},
        {Step::Dual, QStringLiteral("dual")},            {Step::Shortcuts, QStringLiteral("shortcuts")},
        {Step::Resize, QStringLiteral("resize")},
    };
    return names;
}

// One step with every choice made, so that it can be printed and run again.
struct Act
{
    Step What = Step::Inspect;
    QString Ref, Ref2;
    int Drawing = -1, Drawing2 = -1; // the model's drawing ids
    Kind Type = Kind::Area;
    std::vector<QPointF> Fractions;
    bool Ok = true, Close = false;
    QString Scale, ScaleY;
    double Factor = 0, FactorY = 0;
    int Page = 0;
    QString File;
    int Angle = 0; // hundredths of a degree, counter-clockwise

    QString Text() const
    {
        QStringList t{stepNames().at(What)};
        if (!Ref.isEmpty())
            t << QStringLiteral("ref=") + Ref;
        if (!Ref2.isEmpty())
            t << QStringLiteral("ref2=") + Ref2;
        if (Drawing >= 0)
            t << QStringLiteral("d=%1").arg(Drawing);
        if (Drawing2 >= 0)
            t << QStringLiteral("d2=%1").arg(Drawing2);
        if (What == Step::NewTakeoff || What == Step::Reopen || What == Step::Resize)
            t << QStringLiteral("kind=%1").arg(int(Type));
        if (!Fractions.empty()) {
            QStringList p;
            for (const QPointF &f : Fractions)
                p << QStringLiteral("%1:%2").arg(f.x(), 0, 'f', 4).arg(f.y(), 0, 'f', 4);
            t << QStringLiteral("pts=") + p.join(QLatin1Char('/'));
        }
        t << QStringLiteral("ok=%1").arg(Ok ? 1 : 0);
        if (Close)
            t << QStringLiteral("close=1");
        if (!Scale.isEmpty())
            t << QStringLiteral("scale=") + Scale;
        if (Factor != 0)
            t << QStringLiteral("factor=") + QString::number(Factor, 'g', 17);
        if (!ScaleY.isEmpty())
            t << QStringLiteral("scaley=") + ScaleY;
        if (FactorY != 0)
            t << QStringLiteral("factory=") + QString::number(FactorY, 'g', 17);
        if (Angle != 0)
            t << QStringLiteral("angle=%1").arg(Angle);
        if (Page > 0)
            t << QStringLiteral("page=%1").arg(Page);
        if (!File.isEmpty())
            t << QStringLiteral("file=") + File;
        return t.join(QLatin1Char(' '));
    }

    static std::optional<Act> Parse(const QString &Line)
    {
        const QStringList t = Line.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (t.isEmpty())
            return std::nullopt;
        Act a;
        bool known = false;
        for (const auto &[step, name] : stepNames())
            if (name == t.first()) {
                a.What = step;
                known = true;
            }
        if (!known)
            return std::nullopt;
        for (const QString &kv : t.mid(1)) {
            const QString k = kv.section(QLatin1Char('='), 0, 0), v = kv.section(QLatin1Char('='), 1);
            if (k == QLatin1String("ref"))
                a.Ref = v;
            else if (k == QLatin1String("ref2"))
                a.Ref2 = v;
            else if (k == QLatin1String("d"))
                a.Drawing = v.toInt();
            else if (k == QLatin1String("d2"))
                a.Drawing2 = v.toInt();
            else if (k == QLatin1String("kind"))
                a.Type = Kind(v.toInt());
            else if (k == QLatin1String("pts"))
                for (const QString &p : v.split(QLatin1Char('/')))
                    a.Fractions.emplace_back(p.section(QLatin1Char(':'), 0, 0).toDouble(),
                                             p.section(QLatin1Char(':'), 1).toDouble());
            else if (k == QLatin1String("ok"))
                a.Ok = v == QLatin1String("1");
            else if (k == QLatin1String("close"))
                a.Close = v == QLatin1String("1");
            else if (k == QLatin1String("scale"))
                a.Scale = v;
            else if (k == QLatin1String("factor"))
                a.Factor = v.toDouble();
            else if (k == QLatin1String("scaley"))
                a.ScaleY = v;
            else if (k == QLatin1String("factory"))
                a.FactorY = v.toDouble();
            else if (k == QLatin1String("angle"))
                a.Angle = v.toInt();
            else if (k == QLatin1String("page"))
                a.Page = v.toInt();
            else if (k == QLatin1String("file"))
                a.File = v;
            else
                return std::nullopt;
        }
        return a;
    }
};

// --- The host ---------------------------------------------------------------------------------------------------

using HostRow = SheetRow;

// A raster too wide to keep at full size: reading it reduces it, and reading it again offers that reduction again.
const QString kWideRaster = QStringLiteral("wide.tif");
constexpr int kWideWidth = 50000, kWideHeight = 400, kWideDpi = 200;

// A blank 1-bit TIFF, uncompressed: Width x Height pixels at Dpi.
bool writeBlankTiff(const QString &Path, quint32 Width, quint32 Height, quint32 Dpi)
{
    QByteArray t;
    const auto u16 = [&t](quint16 v) { t.append(char(v & 0xff)).append(char(v >> 8)); };
    const auto u32 = [&u16](quint32 v) { u16(quint16(v & 0xffff)), u16(quint16(v >> 16)); };
    const quint32 rowBytes = (Width + 7) / 8, entries = 12, ifd = 8, rationals = ifd + 2 + entries * 12 + 4,
                  pixels = rationals + 16;
    t.append("II", 2);
    u16(42);
    u32(ifd);
    u16(quint16(entries));
    const auto entry = [&](quint16 Tag, quint16 Type, quint32 Value) {
        u16(Tag), u16(Type), u32(1);
        if (Type == 3) // a short is left-justified in the value field
            u16(quint16(Value)), u16(0);
        else
            u32(Value);
    };
    entry(256, 4, Width);
    entry(257, 4, Height);
    entry(258, 3, 1);          // bits per sample
    entry(259, 3, 1);          // no compression
    entry(262, 3, 0);          // white is zero
    entry(273, 4, pixels);     // the one strip
    entry(277, 3, 1);          // samples per pixel
    entry(278, 4, Height);     // rows per strip
    entry(279, 4, rowBytes * Height);
    entry(282, 5, rationals);  // resolution across
    entry(283, 5, rationals + 8);
    entry(296, 3, 2);          // per inch
    u32(0);
    for (int i = 0; i < 2; ++i)
        u32(Dpi), u32(1);
    t.append(QByteArray(qsizetype(rowBytes) * Height, '\0'));
    QFile f(Path);
    return f.open(QIODevice::WriteOnly) && f.write(t) == t.size();
}

QString qtake(char *t)
{
    return QString::fromStdString(Take(t));
}

// The job's files: the sample project with its plan, and the PDF set and centimetre plan beside it.
struct JobFiles
{
    QTemporaryDir Dir;
    QString Error;
    QJsonObject Sample;

    JobFiles()
    {
#if defined(TVXL_SAMPLE_PROJECT_TOOL) && defined(TVXL_SHEET_FILES_TOOL)
        QProcess sample;
        sample.start(QStringLiteral(TVXL_SAMPLE_PROJECT_TOOL), {Dir.path()});
        QProcess sheets;
        sheets.start(QStringLiteral(TVXL_SHEET_FILES_TOOL), {Dir.path()});
        if (!sample.waitForFinished(120000) || sample.exitCode() != 0 || !sheets.waitForFinished(120000) ||
            sheets.exitCode() != 0) {
            Error = QStringLiteral("the fixture programs failed: ") + QString::fromLocal8Bit(sample.readAllStandardError()) +
                    QString::fromLocal8Bit(sheets.readAllStandardError());
            return;
        }
        QFile f(QString::fromLocal8Bit(sample.readAllStandardOutput()).trimmed());
        if (!f.open(QIODevice::ReadOnly)) {
            Error = QStringLiteral("no sample sheet");
            return;
        }
        Sample = QJsonDocument::fromJson(f.readAll()).object();
        if (!writeBlankTiff(Path(kWideRaster), kWideWidth, kWideHeight, kWideDpi))
            Error = QStringLiteral("the wide raster could not be written");
#else
        Error = QStringLiteral("built without the fixture programs");
#endif
    }
    QString Path(const QString &Name) const { return Dir.filePath(Name); }
};

using Failure = Mismatch;

class Walk
{
public:
    Walk(const JobFiles &Files, uint32_t Seed) : fFiles(Files), fRandom(Seed) {}
    ~Walk()
    {
        if (C)
            TV(tv_release)(C);
    }

    // The sample project opened, and the PDF page and the centimetre plan added in the manager.
    std::vector<Act> Prelude() const
    {
        Act pdf;
        pdf.What = Step::ManagerLoad;
        pdf.File = QStringLiteral("set.pdf");
        pdf.Page = 2;
        pdf.Scale = QStringLiteral("1/8\"");
        Act cad;
        cad.What = Step::ManagerLoad;
        cad.File = QStringLiteral("floor-cm.dxf");
        return {pdf, cad};
    }

    Failure Open()
    {
        const QJsonObject s = fFiles.Sample;
        fHeader = s.value(QStringLiteral("header")).toString();
        fFolders = s.value(QStringLiteral("folders")).toString();
        for (const QJsonValue &d : s.value(QStringLiteral("drawings")).toArray())
            fRecords << d.toString();
        for (const QJsonValue &v : s.value(QStringLiteral("rows")).toArray()) {
            const QJsonObject r = v.toObject();
            fRows.push_back({r.value(QStringLiteral("reference")).toString(), r.value(QStringLiteral("cell")).toString(),
                             r.value(QStringLiteral("quantity")).toDouble()});
        }
        if (fRecords.size() != 1 || fRows.empty())
            return {QStringLiteral("sample"), QStringLiteral("the sample project is not one drawing with rows")};
        // The model learns the plan from its record and the rows from their texts: the checks below work their
        // quantities out again.
        M.AddDrawing(LearnDrawing(fRecords.first()));
        for (const HostRow &h : fRows) {
            const StoredTakeoff t = ReadStoredTakeoff(h.Text);
            if (!t.Error.isEmpty())
                return {QStringLiteral("sample"), h.Ref + QStringLiteral(": ") + t.Error};
            M.Rows.push_back({h.Ref, Kind(t.Action), M.Drawings.front().Id, t.Points});
        }
        fChosen = M.Drawings.front().Id;
        if (Failure f = handOver())
            return f;
        return verify();
    }

    // A random step that the present estimate allows.
    Act Next()
    {
        const auto pick = [this](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(fRandom)); };
        const auto chance = [this](double p) { return std::uniform_real_distribution<double>(0, 1)(fRandom) < p; };
        const std::vector<std::pair<Step, int>> weights = {
            {Step::NewTakeoff, 22}, {Step::Reopen, 12}, {Step::Choose, 8},      {Step::ScaleDialog, 8},
            {Step::ChangeScale, 6}, {Step::BadFactor, 4}, {Step::SelectDrawing, 4}, {Step::Reload, 4},
            {Step::Print, 3},       {Step::Sort, 5},    {Step::Inspect, 5},     {Step::ManagerLoad, 2},
            {Step::Hide, 3},        {Step::Show, 3},    {Step::Delete, 1},      {Step::Reorder, 2},
            {Step::BadPut, 2},      {Step::Dual, 2},    {Step::Shortcuts, 2},   {Step::Resize, 2},
            {Step::Rotate, 3},
        };
        int total = 0;
        for (const auto &w : weights)
            total += w.second;
        for (int attempt = 0; attempt < 100; ++attempt) {
            int r = pick(total);
            Step step = Step::Inspect;
            for (const auto &w : weights)
                if ((r -= w.second) < 0) {
                    step = w.first;
                    break;
                }
            Act a;
            a.What = step;
            std::vector<int> visible, hidden, scalable;
            for (const Drawing &d : M.Drawings) {
                (d.Hidden ? hidden : visible).push_back(d.Id);
                if (!d.Cad && !d.Hidden)
                    scalable.push_back(d.Id);
            }
            const bool anyRow = !M.Rows.empty();
            const auto anyRowRef = [&] { return M.Rows[size_t(pick(int(M.Rows.size())))].Ref; };
            const auto anyScale = [&] { return ArchitecturalScales()[size_t(pick(int(ArchitecturalScales().size())))]; };
            const auto clicks = [&](Kind k) {
                std::vector<QPointF> f;
                if (k == Kind::Area) {
                    // Corners round a centre at rising angles: a figure that never crosses itself.
                    const double cx = 0.3 + 0.4 * pick(1000) / 1000.0, cy = 0.3 + 0.4 * pick(1000) / 1000.0;
                    const int n = 3 + pick(4);
                    std::vector<double> angles;
                    for (int i = 0; i < n; ++i)
                        angles.push_back(2 * M_PI * (i + 0.2 + 0.6 * pick(1000) / 1000.0) / n);
                    for (double t : angles) {
                        const double radius = 0.1 + 0.15 * pick(1000) / 1000.0;
                        f.emplace_back(cx + radius * std::cos(t), cy + radius * std::sin(t));
                    }
                } else {
                    const int n = (k == Kind::Count ? 1 : 2) + pick(4);
                    for (int i = 0; i < n; ++i)
                        f.emplace_back(0.05 + 0.9 * pick(1000) / 1000.0, 0.05 + 0.9 * pick(1000) / 1000.0);
                }
                return f;
            };
            switch (step) {
            case Step::NewTakeoff: {
                if (M.Rows.size() >= 24 || M.VisiblePosition(fChosen) < 0)
                    continue;
                a.Ref = fNewRef;
                a.Drawing = fChosen;
                a.Type = Kind(2 + pick(4));
                // The wide raster is a strip a few hundred pixels tall: most clicks fall beside it and land on its
                // edge, so an area there runs back over itself and is rightly measured as a complex area (0).
                // Counts and lengths there are kept.
                if (a.Type == Kind::Area && wideDrawing() && wideDrawing()->Id == fChosen)
                    a.Type = Kind(2 + pick(3));
                const int end = pick(10);
                if (end == 0) { // Close (OK) with no point
                    a.Ok = true;
                } else {
                    a.Fractions = clicks(a.Type);
                    a.Ok = end > 3;
                    if (!a.Ok) // cancelled after one point or many
                        a.Fractions.resize(end == 1 ? 1 : a.Fractions.size());
                    a.Close = a.Ok && a.Type == Kind::Area;
                }
                break;
            }
            case Step::Reopen: {
                if (!anyRow)
                    continue;
                a.Ref = anyRowRef();
                a.Type = M.FindRow(a.Ref)->Type;
                if (chance(0.5)) {
                    a.Ok = true;
                } else {
                    a.Ok = false;
                    a.Fractions = clicks(a.Type);
                    if (chance(0.3))
                        a.Fractions.resize(1);
                }
                break;
            }
            case Step::Choose:
                if (visible.size() < 2)
                    continue;
                a.Drawing = visible[size_t(pick(int(visible.size())))];
                break;
            case Step::ScaleDialog: {
                a.Ref = anyRow && chance(0.7) ? anyRowRef() : fNewRef;
                const Row *row = M.FindRow(a.Ref);
                const Drawing *d = M.FindDrawing(row ? row->Drawing : fChosen);
                if (!d || (!row && d->Hidden))
                    continue;
                const int how = pick(3);
                a.Ok = how != 2;
                if (how == 0 && !d->Cad) {
                    a.Scale = QString::fromLatin1(anyScale().Text);
                    if (d->Dual)
                        a.ScaleY = QString::fromLatin1(anyScale().Text);
                }
                break;
            }
            case Step::ChangeScale: {
                std::vector<QString> refs;
                for (const Row &row : M.Rows)
                    if (!M.FindDrawing(row.Drawing)->Cad)
                        refs.push_back(row.Ref);
                if (refs.empty())
                    continue;
                a.Ref = refs[size_t(pick(int(refs.size())))];
                const auto &s = anyScale();
                a.Scale = QString::fromLatin1(s.Text);
                a.Factor = s.Factor;
                if (M.FindDrawing(M.FindRow(a.Ref)->Drawing)->Dual) {
                    const auto &y = anyScale();
                    a.ScaleY = QString::fromLatin1(y.Text);
                    a.FactorY = y.Factor;
                }
                break;
            }
            case Step::BadFactor: {
                if (!anyRow)
                    continue;
                a.Ref = anyRowRef();
                const double bad[] = {0, -48, 1e308, std::numeric_limits<double>::infinity(), NAN};
                a.Factor = bad[pick(5)];
                a.Scale = QStringLiteral("1/4\"");
                if (a.Factor == 0) // a factor of 0 is printed as none
                    a.Scale = QStringLiteral("zero");
                break;
            }
            case Step::SelectDrawing:
                a.Ref = anyRow && chance(0.5) ? anyRowRef() : fNewRef;
                break;
            case Step::Print: {
                if (!anyRow)
                    continue;
                a.Drawing = M.FindRow(anyRowRef())->Drawing;
                break;
            }
            case Step::Sort: {
                if (M.Rows.size() < 2)
                    continue;
                a.Ref = anyRowRef();
                a.Ref2 = anyRowRef();
                if (a.Ref == a.Ref2)
                    continue;
                a.Ok = chance(0.5); // the first row is the control's current cell when handed over
                break;
            }
            case Step::ManagerLoad: {
                std::vector<std::pair<QString, int>> pages;
                for (int p = 1; p <= 3; ++p)
                    if (!hasDrawing(QStringLiteral("set.pdf"), p))
                        pages.emplace_back(QStringLiteral("set.pdf"), p);
                if (!hasDrawing(kWideRaster, 1))
                    pages.emplace_back(kWideRaster, 1);
                if (pages.empty() || M.Drawings.size() >= 7)
                    continue;
                std::tie(a.File, a.Page) = pages[size_t(pick(int(pages.size())))];
                // The manager is opened from whichever row is selected: a measured one, or the empty row.
                a.Ref = anyRow && chance(0.5) ? anyRowRef() : fNewRef;
                a.Scale = QString::fromLatin1(ArchitecturalScales()[size_t(pick(int(ArchitecturalScales().size())))].Text);
                a.Ok = chance(0.8);
                break;
            }
            case Step::Hide:
                if (visible.size() < 2)
                    continue;
                a.Drawing = visible[size_t(pick(int(visible.size())))];
                break;
            case Step::Show:
                if (hidden.empty())
                    continue;
                a.Drawing = hidden[size_t(pick(int(hidden.size())))];
                break;
            case Step::Delete: {
                if (M.Drawings.size() < 3 || visible.size() < 2)
                    continue;
                a.Drawing = M.Drawings[size_t(pick(int(M.Drawings.size())))].Id;
                if (M.VisiblePosition(a.Drawing) >= 0 && visible.size() < 3)
                    continue;
                break;
            }
            case Step::Reorder: {
                if (M.Drawings.size() < 2)
                    continue;
                a.Drawing = M.Drawings[size_t(pick(int(M.Drawings.size())))].Id;
                a.Drawing2 = M.Drawings[size_t(pick(int(M.Drawings.size())))].Id;
                if (a.Drawing == a.Drawing2)
                    continue;
                break;
            }
            case Step::BadPut:
                a.Page = 1 + pick(4);
                break;
            case Step::Rotate: {
                std::vector<QString> refs;
                for (const Row &row : M.Rows)
                    if (const Drawing &d = *M.FindDrawing(row.Drawing); turnable(d) || vectorPage(d))
                        refs.push_back(row.Ref);
                if (refs.empty())
                    continue;
                a.Ref = refs[size_t(pick(int(refs.size())))];
                a.Angle = std::array{9000, -9000, 18000}[size_t(pick(3))];
                a.Ok = chance(0.6);
                break;
            }
            case Step::Dual: {
                std::vector<int> plain;
                for (const Drawing &d : M.Drawings)
                    if (!d.Cad && !d.Dual && !hasRows(d.Id))
                        plain.push_back(d.Id);
                if (plain.empty())
                    continue;
                a.Drawing = plain[size_t(pick(int(plain.size())))];
                a.Scale = QString::fromLatin1(anyScale().Text);
                a.ScaleY = QString::fromLatin1(anyScale().Text);
                break;
            }
            case Step::Shortcuts:
                if (!anyRow)
                    continue;
                a.Ref = anyRowRef();
                break;
            case Step::Resize: {
                const Drawing *wide = wideDrawing();
                if (!wide)
                    continue;
                std::vector<QString> refs;
                for (const Row &row : M.Rows)
                    if (row.Drawing == wide->Id)
                        refs.push_back(row.Ref);
                if (!refs.empty() && chance(0.7)) {
                    a.Ref = refs[size_t(pick(int(refs.size())))];
                    a.Type = M.FindRow(a.Ref)->Type;
                } else if (M.VisiblePosition(wide->Id) >= 0) {
                    a.Ref = fNewRef;
                    a.Type = Kind(2 + pick(4));
                } else {
                    continue;
                }
                break;
            }
            case Step::Reload:
            case Step::Inspect:
                break;
            }
            return a;
        }
        return Act{};
    }

    // Runs one step as a host makes it, then checks everything against the model. A step that the present estimate
    // does not allow (in a shortened replay) is skipped.
    Failure Run(const Act &A, bool *Skipped = nullptr)
    {
        if (Skipped)
            *Skipped = false;
        fSkipped = false;
        fresh();
        Failure f = run(A);
        if (!f && !fAnswer.Unexpected.isEmpty())
            f = unexpected(fAnswer);
        if (Skipped)
            *Skipped = fSkipped;
        if (f || fSkipped)
            return f;
        return verify();
    }

    int RowCount() const { return int(M.Rows.size()); }
private:
    // --- Calls ---

    QString getText(int32_t (*Get)(tv_control *, char **))
    {
        char *t = nullptr;
        Get(C, &t);
        return qtake(t);
    }
    QString record(int I)
    {
        char *t = nullptr;
        TV(tv_get_DrawingInfo)(C, I, &t);
        return qtake(t);
    }
    int32_t drawingCount()
    {
        int32_t n = -1;
        TV(tv_get_DrawingCount)(C, &n);
        return n;
    }
    bool put(int32_t Status, const char *What, Failure *F)
    {
        if (Status == TV_S_OK)
            return true;
        *F = {QStringLiteral("call"), QStringLiteral("%1 answered 0x%2: %3")
                                          .arg(QString::fromLatin1(What))
                                          .arg(uint32_t(Status), 8, 16, QLatin1Char('0'))
                                          .arg(QString::fromUtf8(TV(tv_error_text)()))};
        return false;
    }
    Failure src(const QString &Ref)
    {
        Failure f;
        put(TV(tv_put_SRC)(C, Ref.toUtf8().constData()), "SRC", &f);
        return f;
    }

    // The project texts read again after every call, as a workbook keeps them for saving.
    void readProject()
    {
        fHeader = getText(TV(tv_get_DefaultHeader));
        fFolders = getText(TV(tv_get_PathData));
        fRecords.clear();
        for (int i = 0, n = drawingCount(); i < n; ++i)
            fRecords << record(i);
    }

    QString projectData() const
    {
        QStringList lines = TextLines(fHeader);
        lines.erase(std::remove_if(lines.begin(), lines.end(),
                                   [](const QString &l) {
                                       return l.startsWith(QLatin1String("PathCount=")) ||
                                              l.startsWith(QLatin1String("DrawingCount=")) ||
                                              l == QLatin1String("//Drawing Data Part 2//");
                                   }),
                    lines.end());
        if (!lines.contains(QStringLiteral("//Drawing Data//")))
            lines.prepend(QStringLiteral("//Drawing Data//"));
        const QStringList folders = TextLines(fFolders);
        lines << QStringLiteral("PathCount=%1").arg(folders.size())
              << QStringLiteral("DrawingCount=%1").arg(fRecords.size()) << QStringLiteral("//Drawing Data Part 2//");
        lines += folders;
        for (const QString &r : fRecords)
            lines << TextLines(r).value(0);
        return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    }

    // A fresh control given the project and every row, as a workbook does when it opens a saved sheet.
    Failure handOver()
    {
        if (C)
            TV(tv_release)(C);
        C = nullptr;
        Failure f;
        if (!put(TV(tv_create)(&C), "tv_create", &f))
            return f;
        TV(tv_set_interactive)(1);
        Responder &answer = fresh();
        const QString data = projectData();
        if (!put(TV(tv_digitize_setVersion)(C, "1.0.0.0", 0), "digitize_setVersion", &f) ||
            !put(TV(tv_put_DefaultHeader)(C, fHeader.toUtf8().constData()), "DefaultHeader", &f) ||
            !put(TV(tv_put_DefaultData)(C, data.toUtf8().constData()), "DefaultData", &f) ||
            !put(TV(tv_put_PathData)(C, fFolders.toUtf8().constData()), "PathData", &f))
            return f;
        for (int i = 0; i < fRecords.size(); ++i)
            if (!put(TV(tv_put_DrawingInfo)(C, i, fRecords.at(i).toUtf8().constData()), "DrawingInfo", &f))
                return f;
        if (!put(TV(tv_ClearCells)(C), "ClearCells", &f))
            return f;
        for (const HostRow &r : fRows)
            if (!put(TV(tv_Append)(C, r.Ref.toUtf8().constData(), r.Text.toUtf8().constData()), "Append", &f))
                return f;
        if (!put(TV(tv_CellsLoaded)(C), "CellsLoaded", &f) || !put(TV(tv_ApplyDefaults)(C), "ApplyDefaults", &f))
            return f;
        if (!answer.Seen.isEmpty())
            return {QStringLiteral("reload"), QStringLiteral("opening the project showed ") + answer.Seen.join(QStringLiteral("; "))};
        readProject();
        return {};
    }

    // --- The model's side ---

    bool hasDrawing(const QString &File, int Page) const
    {
        return std::any_of(M.Drawings.begin(), M.Drawings.end(),
                           [&](const Drawing &d) { return d.File == File && d.Page == Page; });
    }
    bool hasRows(int Drawing) const
    {
        return std::any_of(M.Rows.begin(), M.Rows.end(), [Drawing](const Row &r) { return r.Drawing == Drawing; });
    }
    const Drawing *wideDrawing() const
    {
        for (const Drawing &d : M.Drawings)
            if (d.File == kWideRaster)
                return &d;
        return nullptr;
    }
    static double factorOf(const QString &Scale)
    {
        for (const auto &s : ArchitecturalScales())
            if (Scale == QLatin1String(s.Text))
                return s.Factor;
        return 0;
    }

    HostRow *hostRow(const QString &Ref)
    {
        for (HostRow &r : fRows)
            if (r.Ref == Ref)
                return &r;
        return nullptr;
    }

    QString nextRef() const
    {
        int highest = 4;
        for (const HostRow &r : fRows)
            highest = std::max(highest, r.Ref.mid(1).toInt());
        return QStringLiteral("C%1").arg(highest + 1);
    }

    // The chosen drawing when it is gone or hidden: the first one shown, as the workbook does.
    void keepChoice()
    {
        if (M.VisiblePosition(fChosen) >= 0)
            return;
        for (const Drawing &d : M.Drawings)
            if (!d.Hidden) {
                fChosen = d.Id;
                return;
            }
    }

    // Rows whose stored scale is not their drawing's now are measured again at it, as a workbook brings its rows
    // in line after a scale changed and before printing. The row's drawing is found through the number its text
    // names.
    Failure readBack()
    {
        for (HostRow &h : fRows) {
            const StoredTakeoff t = ReadStoredTakeoff(h.Text);
            if (!t.Error.isEmpty())
                continue;
            DrawingRecord rec;
            for (const QString &r : fRecords)
                if (ReadDrawingRecord(r).Number == t.Drawing)
                    rec = ReadDrawingRecord(r);
            if (rec.Scale.isEmpty() || rec.Factor == 0)
                continue;
            if (rec.Units == t.BlockUnits && rec.Scale == t.BlockScale && rec.Factor == t.BlockFactor &&
                rec.Dual == t.Dual && (!rec.Dual || (rec.ScaleY == t.ScaleY && rec.FactorY == t.FactorY)))
                continue;
            if (Failure f = src(h.Ref))
                return f;
            double q = 0;
            Failure f;
            // A dual-scale drawing's row is measured again with both of its scales.
            const QByteArray scale = rec.Scale.toUtf8(), scaleY = (rec.Dual ? rec.ScaleY : rec.Scale).toUtf8();
            if (!put(TV(tv_digitize_ChangeScale)(C, rec.Units, scale.constData(), scaleY.constData(), rec.Factor,
                                                rec.Dual ? rec.FactorY : rec.Factor, &q),
                     "digitize_ChangeScale", &f))
                return f;
            h.Text = getText(TV(tv_get_DrawingData));
            h.Quantity = q;
            if (!put(TV(tv_Append)(C, h.Ref.toUtf8().constData(), h.Text.toUtf8().constData()), "Append", &f))
                return f;
        }
        return {};
    }

    // --- Steps ---

    Failure run(const Act &A)
    {
        switch (A.What) {
        case Step::NewTakeoff: return newTakeoff(A);
        case Step::Reopen: return reopen(A);
        case Step::Choose:
            if (M.VisiblePosition(A.Drawing) < 0)
                return skip();
            fChosen = A.Drawing;
            return {};
        case Step::ScaleDialog: return scaleDialog(A);
        case Step::ChangeScale: return changeScale(A);
        case Step::BadFactor: return badFactor(A);
        case Step::SelectDrawing: return selectDrawing(A);
        case Step::Reload: return handOver();
        case Step::Print: return print(A);
        case Step::Sort: return sort(A);
        case Step::Inspect: return inspect();
        case Step::ManagerLoad: return managerLoad(A);
        case Step::Hide:
        case Step::Show: return hide(A);
        case Step::Delete:
        case Step::Reorder: return rearrange(A);
        case Step::BadPut: return badPut(A);
        case Step::Rotate: return rotate(A);
        case Step::Dual: return dual(A);
        case Step::Shortcuts: return shortcuts(A);
        case Step::Resize: return resize(A);
        }
        return {};
    }

    Failure skip()
    {
        fSkipped = true;
        return {};
    }

    static int32_t (*digitizer(Kind K))(tv_control *, double *, int32_t *)
    {
        switch (K) {
        case Kind::Count: return TV(tv_digitize_Count);
        case Kind::ContLength: return TV(tv_digitize_ContLen);
        case Kind::SecLength: return TV(tv_digitize_SecLen);
        case Kind::Area: return TV(tv_digitize_Area);
        }
        return nullptr;
    }

    QRectF boundsOf(const Drawing &D) const { return ClickBounds(D); }

    // The window named the drawing: its file (with its folder) and page.
    Failure expectShown(const TakeoffPlan &P, const Drawing &D)
    {
        const QString file = QDir::toNativeSeparators(fFiles.Path(D.File));
        // A DXF file has no pages: its name stands alone.
        const QString name = D.File.endsWith(QLatin1String(".dxf"))
                                 ? file
                                 : file + QStringLiteral(", Page ") + QString::number(D.Page);
        if (!P.Shows.startsWith(name))
            return {QStringLiteral("window drawing"), QStringLiteral("the takeoff window shows \"%1\", not \"%2\"")
                                                          .arg(P.Shows, name)};
        return {};
    }

    // The points the clicks became: as many as were clicked, each under its pixel.
    Failure expectClicks(const TakeoffPlan &P, const StoredTakeoff &T)
    {
        if (const QString differs = CompareClicks(P.Clicked, P.UnitsPerPixel, T.Points); !differs.isEmpty())
            return {QStringLiteral("points"), differs};
        return {};
    }

    Failure unexpected(const Responder &R)
    {
        if (R.Unexpected.isEmpty())
            return {};
        return {QStringLiteral("window"), QStringLiteral("unexpected: ") + R.Unexpected.join(QStringLiteral("; "))};
    }

    // A takeoff window run on the current cell as the plan says: it must show the drawing D, and answer 1 when closed
    // with OK, 2 when cancelled.
    Failure takeoff(Kind Type, TakeoffPlan &Plan, const Drawing &D, double *Quantity)
    {
        Plan.Bounds = boundsOf(D);
        Responder &answer = fresh();
        answer.Takeoff = &Plan;
        int32_t result = 0;
        Failure f;
        if (!put(digitizer(Type)(C, Quantity, &result), "digitize", &f))
            return f;
        readProject();
        if (Failure u = unexpected(answer))
            return u;
        if (!Plan.Shown)
            return {QStringLiteral("window"), QStringLiteral("no takeoff window; shown: ") + answer.Seen.join(QStringLiteral("; "))};
        if (!Plan.Problem.isEmpty())
            return {QStringLiteral("window"), Plan.Problem};
        if (Failure w = expectShown(Plan, D))
            return w;
        if (result != (Plan.Ok ? 1 : 2))
            return {QStringLiteral("result"), QStringLiteral("a takeoff %1 answered %2; shown: %3")
                                                  .arg(Plan.Ok ? QStringLiteral("closed with OK") : QStringLiteral("cancelled"))
                                                  .arg(result)
                                                  .arg(answer.Seen.join(QStringLiteral("; ")))};
        return {};
    }

    // A measured row made the current cell; Ok false (and the step skipped, or the failure in F) when it cannot be.
    struct Measured
    {
        Row *R = nullptr;
        HostRow *H = nullptr;
        Drawing *D = nullptr;
        Failure F;
        bool Ok = false;
    };
    Measured measured(const QString &Ref)
    {
        Measured m;
        m.R = M.FindRow(Ref);
        m.H = hostRow(Ref);
        m.D = m.R ? M.FindDrawing(m.R->Drawing) : nullptr;
        if (!m.R || !m.H || !m.D)
            skip();
        else
            m.Ok = !(m.F = src(Ref));
        return m;
    }

    Failure newTakeoff(const Act &A)
    {
        const Drawing *d = M.FindDrawing(A.Drawing);
        if (!d || M.VisiblePosition(A.Drawing) < 0 || M.FindRow(A.Ref) || hostRow(A.Ref))
            return skip();
        if (Failure f = src(A.Ref))
            return f;
        Failure f;
        if (!put(TV(tv_put_VisibleDrawingIndex)(C, M.VisiblePosition(A.Drawing)), "VisibleDrawingIndex", &f))
            return f;
        TakeoffPlan plan;
        plan.Fractions = A.Fractions;
        plan.CloseFigure = A.Close;
        plan.Ok = A.Ok;
        double q = 0;
        if ((f = takeoff(A.Type, plan, *d, &q)) || !A.Ok)
            return f;
        const QString text = getText(TV(tv_get_DrawingData));
        const StoredTakeoff t = ReadStoredTakeoff(text);
        if (!t.Error.isEmpty())
            return {QStringLiteral("text"), t.Error + QStringLiteral("\n") + text};
        if (Failure c = expectClicks(plan, t))
            return c;
        M.Rows.push_back({A.Ref, A.Type, A.Drawing, t.Points});
        fRows.push_back({A.Ref, text, q});
        fNewRef = nextRef();
        return {};
    }

    Failure reopen(const Act &A)
    {
        const Measured m = measured(A.Ref);
        if (!m.Ok)
            return m.F;
        Failure f;
        TakeoffPlan plan;
        plan.Fractions = A.Fractions;
        plan.Ok = A.Ok;
        double q = 0;
        if ((f = takeoff(m.R->Type, plan, *m.D, &q)) || !A.Ok)
            return f;
        // Closed with nothing clicked: the row keeps its takeoff, and takes what the control now hands back.
        m.H->Text = getText(TV(tv_get_DrawingData));
        m.H->Quantity = q;
        return {};
    }

    Failure scaleDialog(const Act &A)
    {
        const Row *row = M.FindRow(A.Ref);
        if (!row && (A.Ref != fNewRef || M.VisiblePosition(fChosen) < 0))
            return skip();
        Drawing *d = M.FindDrawing(row ? row->Drawing : fChosen);
        if (!d || (d->Cad && !A.Scale.isEmpty()))
            return skip();
        if (Failure f = src(A.Ref))
            return f;
        Failure f;
        if (!row && !put(TV(tv_put_VisibleDrawingIndex)(C, M.VisiblePosition(fChosen)), "VisibleDrawingIndex", &f))
            return f;
        ScalePlan plan;
        plan.Choose = A.Scale;
        plan.Ok = A.Ok;
        // A dual-scale drawing asks whether both scales are set (Yes), then asks for the vertical one.
        plan.Dual = d->Dual;
        plan.ChooseY = A.ScaleY;
        Responder &answer = fresh();
        answer.Scale = &plan;
        int32_t result = 0;
        if (!put(TV(tv_digitize_Scale)(C, &result), "digitize_Scale", &f))
            return f;
        readProject();
        if (Failure u = unexpected(answer))
            return u;
        if (!plan.Shown)
            return {QStringLiteral("window"), QStringLiteral("no scale dialog; shown: ") + answer.Seen.join(QStringLiteral("; "))};
        // The dialog starts on the drawing's own scale.
        if (plan.Proposed != d->Scale)
            return {QStringLiteral("scale proposed"), QStringLiteral("the scale dialog of %1 page %2 (scale %3) proposed %4")
                                                          .arg(d->File)
                                                          .arg(d->Page)
                                                          .arg(d->Scale, plan.Proposed)};
        // The scale dialog's Cancel button ends it with Abort (3).
        if (A.Ok ? result != 1 : (result != 2 && result != 3))
            return {QStringLiteral("result"), QStringLiteral("the scale dialog answered %1; shown: %2")
                                                  .arg(result)
                                                  .arg(answer.Seen.join(QStringLiteral("; ")))};
        if (A.Ok && d->Dual && !plan.ShownY)
            return {QStringLiteral("window"), QStringLiteral("no vertical scale dialog for a dual-scale drawing; shown: ") +
                                                  answer.Seen.join(QStringLiteral("; "))};
        if (A.Ok && !A.Scale.isEmpty()) {
            // The vertical dialog starts on the drawing's own vertical scale.
            const QString y = A.ScaleY.isEmpty() ? d->ScaleY : A.ScaleY;
            SetScale(*d, A.Scale, factorOf(A.Scale), y, A.ScaleY.isEmpty() ? d->FactorY : factorOf(y));
        }
        return A.Ok ? readBack() : Failure{};
    }

    Failure changeScale(const Act &A)
    {
        const Measured m = measured(A.Ref);
        if (!m.Ok)
            return m.F;
        Failure f;
        if (m.D->Cad)
            return skip();
        double q = 0;
        const bool dual = !A.ScaleY.isEmpty();
        const QByteArray scale = A.Scale.toUtf8(), scaleY = (dual ? A.ScaleY : A.Scale).toUtf8();
        if (!put(TV(tv_digitize_ChangeScale)(C, m.D->Units, scale.constData(), scaleY.constData(), A.Factor,
                                            dual ? A.FactorY : A.Factor, &q),
                 "digitize_ChangeScale", &f))
            return f;
        SetScale(*m.D, A.Scale, A.Factor, A.ScaleY, A.FactorY);
        m.H->Text = getText(TV(tv_get_DrawingData));
        m.H->Quantity = q;
        if (!put(TV(tv_Append)(C, m.H->Ref.toUtf8().constData(), m.H->Text.toUtf8().constData()), "Append", &f))
            return f;
        readProject();
        return readBack();
    }

    Failure badFactor(const Act &A)
    {
        const Measured m = measured(A.Ref);
        if (!m.Ok)
            return m.F;
        const QString before = getText(TV(tv_get_DrawingData));
        double q = 0;
        const QByteArray scale = A.Scale.toUtf8();
        const int32_t status =
            TV(tv_digitize_ChangeScale)(C, m.D->Units, scale.constData(), scale.constData(), A.Factor, A.Factor, &q);
        readProject();
        // Refused with a reason: the cell and the drawing keep their scale (the records are checked after every step).
        if (status == TV_S_OK)
            return {QStringLiteral("bad factor"), QStringLiteral("a factor of %1 was taken as a success").arg(A.Factor)};
        const QString after = getText(TV(tv_get_DrawingData));
        if (after != before)
            return {QStringLiteral("bad factor"), QStringLiteral("a factor of %1 was stored:\n%2")
                                                      .arg(A.Factor)
                                                      .arg(after)};
        return {};
    }

    // Refused, and nothing changes (the checks after the step see to that).
    Failure badPut(const Act &A)
    {
        const int count = drawingCount();
        const int index = A.Page % 2 ? -1 : count + 3;
        const QByteArray record = fRecords.value(0).toUtf8();
        const bool paths = A.Page > 2;
        const int32_t status = paths ? TV(tv_put_XRefSearchPaths)(C, index, "/plans/xrefs/")
                                     : TV(tv_put_DrawingInfo)(C, index, record.constData());
        readProject();
        if (status == TV_S_OK)
            return {QStringLiteral("bad put"), QStringLiteral("%1 put for drawing %2 of %3 answered success")
                                                   .arg(paths ? QStringLiteral("XRefSearchPaths") : QStringLiteral("DrawingInfo"))
                                                   .arg(index)
                                                   .arg(count)};
        return {};
    }

    Failure selectDrawing(const Act &A)
    {
        const bool newRow = !M.FindRow(A.Ref);
        if (newRow && (A.Ref != fNewRef || M.VisiblePosition(fChosen) < 0))
            return skip();
        if (Failure f = src(A.Ref))
            return f;
        Failure f;
        if (newRow && !put(TV(tv_put_VisibleDrawingIndex)(C, M.VisiblePosition(fChosen)), "VisibleDrawingIndex", &f))
            return f;
        Responder &answer = fresh();
        int32_t drawing = -1;
        int16_t chosen = 0;
        if (!put(TV(tv_digitize_SelectDrawing)(C, &drawing, &chosen), "digitize_SelectDrawing", &f))
            return f;
        readProject();
        if (Failure u = unexpected(answer))
            return u;
        if (newRow && chosen)
            for (const Drawing &d : M.Drawings)
                if (M.VisiblePosition(d.Id) == drawing)
                    fChosen = d.Id;
        return {};
    }

    Failure print(const Act &A)
    {
        if (Failure f = readBack())
            return f;
        std::vector<const Row *> rows;
        for (const Row &r : M.Rows)
            if (r.Drawing == A.Drawing)
                rows.push_back(&r);
        if (rows.empty())
            return skip();
        Failure f;
        if ((f = src(rows.front()->Ref)) || !put(TV(tv_Print_Initiate)(C), "Print_Initiate", &f) ||
            !put(TV(tv_Print_Setup)(C), "Print_Setup", &f))
            return f;
        std::vector<double> expected;
        for (const Row *r : rows) {
            if ((f = src(r->Ref)) ||
                !put(TV(tv_Print_Append)(C, hostRow(r->Ref)->Text.toUtf8().constData()), "Print_Append", &f))
                return f;
            for (double part : M.PartsOf(*r))
                expected.push_back(part);
        }
        Responder &answer = fresh();
        answer.PrintFile = fFiles.Path(QStringLiteral("printout.pdf"));
        int32_t result = 0;
        if (!put(TV(tv_digitize_Print)(C, &result), "digitize_Print", &f))
            return f;
        readProject();
        if (Failure u = unexpected(answer))
            return u;
        if (const QString differs = CompareLabels(answer.PrintedLabels, expected); !differs.isEmpty())
            return {QStringLiteral("print"), differs};
        return {};
    }

    Failure sort(const Act &A)
    {
        Row *a = M.FindRow(A.Ref), *b = M.FindRow(A.Ref2);
        HostRow *ha = hostRow(A.Ref), *hb = hostRow(A.Ref2);
        if (!a || !b || !ha || !hb || a == b)
            return skip();
        std::swap(a->Type, b->Type);
        std::swap(a->Drawing, b->Drawing);
        std::swap(a->Points, b->Points);
        std::swap(ha->Text, hb->Text);
        std::swap(ha->Quantity, hb->Quantity);
        Failure f;
        if (A.Ok && (f = src(A.Ref)))
            return f;
        for (const HostRow *h : {ha, hb})
            if (!put(TV(tv_Append)(C, h->Ref.toUtf8().constData(), h->Text.toUtf8().constData()), "Append", &f))
                return f;
        readProject();
        return {};
    }

    // Every row selected in turn: the control holds the row's text as the host stored it.
    Failure inspect()
    {
        for (const HostRow &h : fRows) {
            if (Failure f = src(h.Ref))
                return f;
            const QString held = getText(TV(tv_get_DrawingData));
            if (WithCellKey(held, h.Ref) != WithCellKey(h.Text, h.Ref))
                return {QStringLiteral("held text"), QStringLiteral("%1 holds\n%2\nwhere the sheet stored\n%3")
                                                         .arg(h.Ref, held, h.Text)};
        }
        readProject();
        return {};
    }

    Failure managerLoad(const Act &A)
    {
        const int page = A.File.endsWith(QLatin1String(".dxf")) ? 0 : A.Page;
        if (hasDrawing(A.File, page))
            return skip();
        const int before = drawingCount();
        const QString file = fFiles.Path(A.File);
        ScalePlan scale;
        scale.Choose = A.Scale;
        Responder &answer = fresh();
        answer.Scale = &scale;
        answer.OpenDialog = [file, page](QWidget *D) { PickInOpenDialog(D, file, page); };
        bool managed = false;
        answer.Manager = [&](QWidget *W) {
            managed = true;
            RunAction(W, QStringLiteral("actOpenDrawing"));
            RunAction(W, QStringLiteral("actScaleDrawing"));
            RunAction(W, A.Ok ? QStringLiteral("actOK") : QStringLiteral("actCancel"));
        };
        Failure f;
        const QString ref = A.Ref.isEmpty() ? fNewRef : A.Ref;
        const bool newRow = !M.FindRow(ref);
        if (newRow && ref != fNewRef)
            return skip();
        if ((f = src(ref)))
            return f;
        int16_t accepted = 0;
        if (!put(TV(tv_digitize_ManageDrawings)(C, newRow ? -1 : 0, &accepted), "digitize_ManageDrawings", &f))
            return f;
        readProject();
        if (Failure u = unexpected(answer))
            return u;
        if (!managed || !scale.Shown)
            return {QStringLiteral("window"), QStringLiteral("the manager or its scale dialog did not show: ") +
                                                  answer.Seen.join(QStringLiteral("; "))};
        if (!A.Ok) {
            if (accepted)
                return {QStringLiteral("result"), QStringLiteral("the manager closed with Cancel answered true")};
            return {};
        }
        if (!accepted || fRecords.size() != before + 1)
            return {QStringLiteral("manager load"), QStringLiteral("%1 page %2 not added (%3 drawings); shown: %4")
                                                        .arg(A.File)
                                                        .arg(page)
                                                        .arg(fRecords.size())
                                                        .arg(answer.Seen.join(QStringLiteral("; ")))};
        // The new drawing's resolution and size are the loader's; its scale is the one chosen (a CAD plan's the
        // one its file states, as proposed).
        Drawing d = LearnDrawing(fRecords.last());
        if (d.File != A.File || d.Page != page)
            return {QStringLiteral("manager load"), QStringLiteral("the new record is ") + fRecords.last()};
        if (!A.Scale.isEmpty()) {
            if (d.Scale != A.Scale)
                return {QStringLiteral("manager load"), QStringLiteral("scaled %1, recorded %2").arg(A.Scale, d.Scale)};
            SetScale(d, A.Scale, factorOf(A.Scale));
        }
        M.AddDrawing(d);
        keepChoice();
        return readBack();
    }

    // The manager opened from the empty row, its window answered as the step planned (what could not be done in
    // Problem) and closed with OK.
    Failure managerClosedWithOk(const Responder &Answer, const QString &Problem)
    {
        Failure f;
        if ((f = src(fNewRef)))
            return f;
        int16_t accepted = 0;
        if (!put(TV(tv_digitize_ManageDrawings)(C, -1, &accepted), "digitize_ManageDrawings", &f))
            return f;
        readProject();
        if (Failure u = unexpected(Answer))
            return u;
        if (!Problem.isEmpty())
            return {QStringLiteral("manager"), Problem};
        if (!accepted)
            return {QStringLiteral("result"), QStringLiteral("the manager closed with OK answered false")};
        return {};
    }

    Failure hide(const Act &A)
    {
        Drawing *d = M.FindDrawing(A.Drawing);
        const bool hide = A.What == Step::Hide;
        if (!d || d->Hidden == hide || (hide && M.VisibleCount() < 2))
            return skip();
        const int position = M.Position(A.Drawing);
        const QString name = d->File;
        QString problem;
        Responder &answer = fresh();
        answer.Manager = [&](QWidget *W) { problem = ManagerSetHidden(W, position, hide); };
        if (Failure f = managerClosedWithOk(answer, problem))
            return f;
        Q_UNUSED(name);
        d->Hidden = hide;
        keepChoice();
        return readBack();
    }

    // A drawing taken out of the project with its rows, or two drawings trading places: the workbook's saved
    // project edited, then opened in a fresh control.
    Failure rearrange(const Act &A)
    {
        const int a = M.Position(A.Drawing);
        if (a < 0 || a >= fRecords.size())
            return skip();
        if (A.What == Step::Delete) {
            if (M.Drawings.size() < 2 || (M.VisibleCount() < 2 && !M.Drawings[size_t(a)].Hidden))
                return skip();
            fRecords.removeAt(a);
            M.Drawings.erase(M.Drawings.begin() + a);
            for (size_t i = M.Rows.size(); i-- > 0;)
                if (M.Rows[i].Drawing == A.Drawing) {
                    const QString ref = M.Rows[i].Ref;
                    M.Rows.erase(M.Rows.begin() + long(i));
                    fRows.erase(std::remove_if(fRows.begin(), fRows.end(), [&ref](const HostRow &h) { return h.Ref == ref; }),
                                fRows.end());
                }
        } else {
            const int b = M.Position(A.Drawing2);
            if (b < 0 || b >= fRecords.size() || a == b)
                return skip();
            fRecords.swapItemsAt(a, b);
            std::swap(M.Drawings[size_t(a)], M.Drawings[size_t(b)]);
        }
        keepChoice();
        fNewRef = nextRef();
        return handOver();
    }

    // The walks turn raster sheets, and try to turn the pages of the PDF set: those are vector pages, drawn from
    // their file at every zoom, which the window never turns. (The turned size of a CAD plan is its extents'.)
    static bool turnable(const Drawing &D) { return D.File.endsWith(QLatin1String(".tif"), Qt::CaseInsensitive); }
    static bool vectorPage(const Drawing &D) { return D.File.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive); }

    static QString rotateAction(int Angle)
    {
        switch (Angle) {
        case 9000: return QStringLiteral("Counterclockwise 90");
        case -9000: return QStringLiteral("Clockwise 90");
        case 18000: return QStringLiteral("Clockwise 180");
        }
        return {};
    }

    // A row's drawing turned in its takeoff window. Its takeoffs keep their points (they are in the units of the
    // sheet as it was read) and so their quantities; the record keeps the running sum of the turns and the sheet's
    // turned size, once the window closes with OK. Cancel leaves the record as it was, and so does any end for a
    // vector page, which stays unturned.
    Failure rotate(const Act &A)
    {
        const Measured m = measured(A.Ref);
        if (!m.Ok)
            return m.F;
        if (!(turnable(*m.D) || vectorPage(*m.D)) || rotateAction(A.Angle).isEmpty())
            return skip();
        TakeoffPlan plan;
        plan.Ok = A.Ok;
        plan.Rotate = rotateAction(A.Angle);
        double q = 0;
        if (Failure f = takeoff(m.R->Type, plan, *m.D, &q); f || !A.Ok)
            return f;
        if (turnable(*m.D)) {
            m.D->Rotation += A.Angle;
            if (A.Angle % 18000 != 0)
                std::swap(m.D->SizeX, m.D->SizeY);
        }
        m.H->Text = getText(TV(tv_get_DrawingData));
        m.H->Quantity = q;
        return {};
    }

    // A drawing without rows made dual-scale in the manager ("Dual Scale" of its properties) and scaled there: the
    // horizontal and then the vertical scale dialog.
    Failure dual(const Act &A)
    {
        Drawing *d = M.FindDrawing(A.Drawing);
        if (!d || d->Cad || d->Dual || hasRows(A.Drawing) || factorOf(A.Scale) == 0 || factorOf(A.ScaleY) == 0)
            return skip();
        const int position = M.Position(A.Drawing);
        ScalePlan scale;
        scale.Choose = A.Scale;
        scale.Dual = true;
        scale.ChooseY = A.ScaleY;
        QString problem;
        Responder &answer = fresh();
        answer.Scale = &scale;
        answer.Manager = [&](QWidget *W) {
            // Dual scales are offered once the project uses them (its option on the manager's project page).
            QCheckBox *use = ManagerCheckBox(W, QStringLiteral("Use Dual Scales"));
            if (use && !use->isChecked()) {
                ManagerShowPageOf(W, use);
                QTest::mouseClick(use, Qt::LeftButton, {}, QPoint(6, use->height() / 2));
            }
            QCheckBox *box = ManagerCheckBox(W, QStringLiteral("Dual Scale"));
            if (!ManagerSelect(W, position)) {
                problem = QStringLiteral("no drawing list in the manager");
                return;
            }
            if (!box || !box->isEnabled()) {
                problem = QStringLiteral("no Dual Scale box to tick for a drawing without rows");
                RunAction(W, QStringLiteral("actCancel"));
                return;
            }
            if (!box->isChecked())
                QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
            RunAction(W, QStringLiteral("actScaleDrawing"));
            RunAction(W, QStringLiteral("actOK"));
        };
        if (Failure f = managerClosedWithOk(answer, problem))
            return f;
        if (!scale.Shown || !scale.ShownY)
            return {QStringLiteral("window"), QStringLiteral("the manager did not ask for both scales; shown: ") +
                                                  answer.Seen.join(QStringLiteral("; "))};
        d->Dual = true;
        SetScale(*d, A.Scale, factorOf(A.Scale), A.ScaleY, factorOf(A.ScaleY));
        return readBack();
    }

    // The shortcut editor opened in a row's takeoff window and closed with OK, nothing changed there: the window's
    // keys stay (the window's plan checks them) and the settings file keeps them too (checked after every step).
    Failure shortcuts(const Act &A)
    {
        const Measured m = measured(A.Ref);
        if (!m.Ok)
            return m.F;
        TakeoffPlan plan;
        plan.Shortcuts = true;
        double q = 0;
        if (Failure f = takeoff(m.R->Type, plan, *m.D, &q))
            return f;
        m.H->Text = getText(TV(tv_get_DrawingData));
        m.H->Quantity = q;
        return {};
    }

    // The large raster read again by a fresh control (a workbook opened again): its reduction is offered again, and
    // Cancel there leaves the record, the row and every other takeoff as they were, whatever the takeoff answers.
    Failure resize(const Act &A)
    {
        const Drawing *wide = wideDrawing();
        if (!wide)
            return skip();
        const Row *row = M.FindRow(A.Ref);
        if (row ? row->Drawing != wide->Id : (A.Ref != fNewRef || M.VisiblePosition(wide->Id) < 0))
            return skip();
        if (Failure f = handOver())
            return f;
        if (Failure f = src(A.Ref))
            return f;
        Failure f;
        if (!row && !put(TV(tv_put_VisibleDrawingIndex)(C, M.VisiblePosition(wide->Id)), "VisibleDrawingIndex", &f))
            return f;
        TakeoffPlan plan;
        plan.Ok = false;
        Responder &answer = fresh();
        answer.Takeoff = &plan;
        answer.CancelResize = true;
        double q = 0;
        int32_t result = 0;
        if (!put(digitizer(row ? row->Type : A.Type)(C, &q, &result), "digitize", &f))
            return f;
        readProject();
        if (Failure u = unexpected(answer))
            return u;
        if (!answer.ResizeShown)
            return {QStringLiteral("resize"), QStringLiteral("reading the large raster again offered no reduction; shown: ") +
                                                  answer.Seen.join(QStringLiteral("; "))};
        if (result == 1)
            return {QStringLiteral("resize"), QStringLiteral("a takeoff whose drawing was not read answered OK; shown: ") +
                                                  answer.Seen.join(QStringLiteral("; "))};
        return {};
    }

    // The "Keyboard Shortcuts" section of the control's settings files: once a takeoff window has written it, it
    // stays as it was (the walks change no key).
    QString savedKeys() const
    {
        QStringList lines;
        const QDir root = QFileInfo(qEnvironmentVariable("XDG_CONFIG_HOME")).dir();
        QDirIterator it(root.path(), {QStringLiteral("*.ini")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (!f.open(QIODevice::ReadOnly))
                continue;
            bool in = false;
            for (const QString &l : TextLines(QString::fromUtf8(f.readAll()))) {
                if (l.startsWith(QLatin1Char('[')))
                    in = l == QLatin1String("[Keyboard Shortcuts]");
                else if (in)
                    lines << l;
            }
        }
        return lines.join(QLatin1Char('\n'));
    }

    Failure keysKept()
    {
        const QString keys = savedKeys();
        if (fSavedKeys.isEmpty()) {
            fSavedKeys = keys;
            return {};
        }
        if (keys == fSavedKeys)
            return {};
        const QStringList was = fSavedKeys.split(QLatin1Char('\n')), now = keys.split(QLatin1Char('\n'));
        QStringList changed;
        for (const QString &l : now)
            if (!was.contains(l))
                changed << l;
        for (const QString &l : was)
            if (!now.contains(l))
                changed << QStringLiteral("(was %1)").arg(l);
        return {QStringLiteral("saved keys"), QStringLiteral("the settings file's keys changed: ") +
                                                  changed.join(QStringLiteral(", "))};
    }

    // --- The checks after every step ---

    Failure verify()
    {
        if (Failure k = keysKept())
            return k;
        if (drawingCount() != int32_t(M.Drawings.size()))
            return {QStringLiteral("drawings"),
                    QStringLiteral("%1 drawings, the model has %2").arg(drawingCount()).arg(M.Drawings.size())};
        QStringList records;
        for (int i = 0; i < int(M.Drawings.size()); ++i)
            records << record(i);
        if (Failure f = Compare(M, records, fRows))
            return f;
        int32_t visible = -1;
        TV(tv_get_VisibleDrawingCount)(C, &visible);
        if (visible != M.VisibleCount())
            return {QStringLiteral("drawings"),
                    QStringLiteral("%1 drawings shown, the model has %2").arg(visible).arg(M.VisibleCount())};
        // What the control tells a host of each row's text: the drawing among those shown (none for a hidden one),
        // the kind and the scale.
        static const std::map<Kind, QString> types = {{Kind::Count, QStringLiteral("Count")},
                                                      {Kind::ContLength, QStringLiteral("Cont. Ln.")},
                                                      {Kind::SecLength, QStringLiteral("Sec. Ln.")},
                                                      {Kind::Area, QStringLiteral("Area")}};
        for (const Row &row : M.Rows) {
            char empty[] = "";
            char *scale = empty, *factor = empty, *type = empty;
            int32_t drawing = -2;
            int16_t newCell = 0, ours = 0;
            const QByteArray text = hostRow(row.Ref)->Text.toUtf8();
            Failure f;
            if (!put(TV(tv_IsTallyvaneCell)(C, text.constData(), &drawing, &scale, &factor, &type, &newCell, &ours),
                     "IsTallyvaneCell", &f))
                return f;
            const QString s = QString::fromUtf8(scale), t = QString::fromUtf8(type);
            for (char *p : {scale, factor, type})
                if (p != empty)
                    TV(tv_free)(p);
            const Drawing &d = *M.FindDrawing(row.Drawing);
            const int expected = M.VisiblePosition(row.Drawing);
            // A dual-scale row names both scales, horizontal first.
            const QString scaleText = d.Dual ? d.Scale + QLatin1Char('-') + d.ScaleY : d.Scale;
            if (!ours || drawing != expected || t != types.at(row.Type) || s != scaleText)
                return {QStringLiteral("cell summary"),
                        QStringLiteral("IsTallyvaneCell of %1 (%2 on %3 page %4, shown as drawing %5, %6): %7 drawing "
                                       "%8, %9, %10")
                            .arg(row.Ref, QString::fromLatin1(KindName(row.Type)), d.File)
                            .arg(d.Page)
                            .arg(expected)
                            .arg(scaleText)
                            .arg(ours ? QStringLiteral("ours") : QStringLiteral("not ours"))
                            .arg(drawing)
                            .arg(t, s)};
        }
        return {};
    }

    // Every call of the walk has its windows answered, so that none waits for a click.
    Responder &fresh()
    {
        fAnswer.Reset();
        return fAnswer;
    }

    const JobFiles &fFiles;
    Responder fAnswer;
    std::mt19937 fRandom;
    tv_control *C = nullptr;
    Estimate M;
    QString fHeader, fFolders;
    QStringList fRecords;
    std::vector<HostRow> fRows;
    int fChosen = -1;
    QString fNewRef = QStringLiteral("C8");
    bool fSkipped = false;
    QString fSavedKeys;
};

// A whole run: the prelude, then the steps; the number of the step that failed (0 for the opening and the
// prelude), or -1.
struct Outcome
{
    int FailedAt = -1;
    Failure Why;
};

Outcome runSteps(const JobFiles &Files, const std::vector<Act> &Steps, std::vector<bool> *Skipped = nullptr)
{
    Walk w(Files, 1);
    Outcome o;
    if ((o.Why = w.Open())) {
        o.FailedAt = 0;
        return o;
    }
    for (const Act &a : w.Prelude())
        if ((o.Why = w.Run(a))) {
            o.FailedAt = 0;
            return o;
        }
    for (size_t i = 0; i < Steps.size(); ++i) {
        bool skipped = false;
        if ((o.Why = w.Run(Steps[i], &skipped))) {
            o.FailedAt = int(i) + 1;
            return o;
        }
        if (Skipped)
            Skipped->push_back(skipped);
    }
    return o;
}

// The steps cut down while the last one still fails the same check: whole chunks dropped first, then single steps,
// within a time budget.
std::vector<Act> shorten(const JobFiles &Files, std::vector<Act> Steps, const QString &Check, int BudgetMs)
{
    QElapsedTimer clock;
    clock.start();
    const auto stillFails = [&](const std::vector<Act> &S) {
        const Outcome o = runSteps(Files, S);
        return o.FailedAt == int(S.size()) && o.Why.Check == Check;
    };
    for (size_t chunk = std::max<size_t>(1, Steps.size() / 2); chunk >= 1 && clock.elapsed() < BudgetMs; chunk /= 2) {
        for (size_t start = 0; start + 1 < Steps.size() && clock.elapsed() < BudgetMs;) {
            std::vector<Act> shorter = Steps;
            const size_t n = std::min(chunk, shorter.size() - 1 - start);
            shorter.erase(shorter.begin() + long(start), shorter.begin() + long(start + n));
            if (n > 0 && stillFails(shorter))
                Steps = shorter;
            else
                start += std::max<size_t>(n, 1);
        }
        if (chunk == 1)
            break;
    }
    return Steps;
}

uint32_t envNumber(const char *Name, uint32_t Default)
{
    bool ok = false;
    const uint32_t v = qEnvironmentVariable(Name).toUInt(&ok);
    return ok ? v : Default;
}

class ModelWalk : public ::testing::Test
{
protected:
    static inline JobFiles *Files = nullptr;
    static void SetUpTestSuite() { Files = new JobFiles; }
    static void TearDownTestSuite()
    {
        delete Files;
        Files = nullptr;
    }
    void SetUp() override
    {
        if (!Files->Error.isEmpty())
            GTEST_SKIP() << Files->Error.toStdString();
        Messages();
    }
    void TearDown() override { TV(tv_set_interactive)(0); }
};

// Steps as a replay gives them, one a line or separated by ";"; the first line that is no step is named in Bad.
std::vector<Act> parseSteps(const QString &Text, QString *Bad)
{
    std::vector<Act> steps;
    for (const QString &line : Text.split(QRegularExpression(QStringLiteral("[;\n]")), Qt::SkipEmptyParts)) {
        const std::optional<Act> a = Act::Parse(line);
        if (!a) {
            *Bad = line;
            return {};
        }
        steps.push_back(*a);
    }
    return steps;
}

QString listing(const std::vector<Act> &Steps)
{
    QStringList l;
    for (const Act &a : Steps)
        l << a.Text();
    return l.join(QLatin1Char('\n'));
}

TEST_F(ModelWalk, EveryStepLeavesTheEstimateAsTheModelSays)
{
    std::vector<Act> steps;
    QString replay = qEnvironmentVariable("TVXL_WALK_REPLAY");
    // A long replay is too large for the environment: the variable may name a file that holds it.
    if (QFile file(replay); !replay.contains(QLatin1Char('\n')) && file.open(QIODevice::ReadOnly))
        replay = QString::fromUtf8(file.readAll());
    uint32_t seed = 0;
    Outcome o;
    if (!replay.isEmpty()) {
        QString bad;
        steps = parseSteps(replay, &bad);
        ASSERT_TRUE(bad.isEmpty()) << "not a step: " << bad.toStdString();
        o = runSteps(*Files, steps);
    } else {
        seed = envNumber("TVXL_WALK_SEED", 1);
        const uint32_t count = envNumber("TVXL_WALK_STEPS", 500);
        // The walk ends (and its control and window watch with it) before any shortened replay starts.
        auto w = std::make_unique<Walk>(*Files, seed);
        if ((o.Why = w->Open()))
            o.FailedAt = 0;
        for (const Act &a : w->Prelude())
            if (o.FailedAt < 0 && (o.Why = w->Run(a)))
                o.FailedAt = 0;
        QElapsedTimer clock;
        clock.start();
        for (uint32_t i = 0; o.FailedAt < 0 && i < count; ++i) {
            const Act a = w->Next();
            steps.push_back(a);
            if ((o.Why = w->Run(a)))
                o.FailedAt = int(i) + 1;
            if (qEnvironmentVariableIsSet("TVXL_WALK_VERBOSE"))
                std::fprintf(stderr, "%u %s (%d rows, %lld ms)\n", i + 1, qPrintable(a.Text()), w->RowCount(),
                             static_cast<long long>(clock.elapsed()));
        }
        w.reset();
    }
    if (o.FailedAt < 0)
        return;
    steps.resize(size_t(std::max(o.FailedAt, 0)));
    std::vector<Act> shortest = steps;
    if (replay.isEmpty() && o.FailedAt > 1)
        shortest = shorten(*Files, steps, o.Why.Check, int(envNumber("TVXL_WALK_SHORTEN_MS", 120000)));
    ADD_FAILURE() << "The model walk failed"
                  << (replay.isEmpty() ? " with TVXL_WALK_SEED=" + std::to_string(seed) : std::string(" in the replay"))
                  << " at step " << o.FailedAt << " (" << o.Why.Check.toStdString() << "): " << o.Why.Detail.toStdString()
                  << "\nSteps to replay it (TVXL_WALK_REPLAY, " << shortest.size() << " of " << steps.size()
                  << "):\n" << listing(shortest).toStdString();
}

// Short sequences the walk once failed on, run in every build.
TEST_F(ModelWalk, SequencesItOnceFailedOn)
{
    const struct
    {
        const char *What, *Steps;
    } cases[] = {
        // A sort hands both rows' texts over while the first row stays selected: selected again, it must read back
        // its own new text, not the other row's.
        {"rows trading measured takeoffs",
         "choose d=1 ok=1;new ref=C8 d=1 kind=2 pts=0.5000:0.5000 ok=1;sort ref=C5 ref2=C8 ok=1;inspect ok=1"},
        {"a row trading with a takeoff closed without a point",
         "choose d=1 ok=1;new ref=C8 d=1 kind=2 ok=1;sort ref=C5 ref2=C8 ok=1;inspect ok=1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        QString bad;
        const std::vector<Act> steps = parseSteps(QString::fromUtf8(c.Steps), &bad);
        ASSERT_TRUE(bad.isEmpty()) << "not a step: " << bad.toStdString();
        std::vector<bool> skipped;
        const Outcome o = runSteps(*Files, steps, &skipped);
        EXPECT_EQ(o.FailedAt, -1) << o.Why.Check.toStdString() << ": " << o.Why.Detail.toStdString();
        // A step the estimate did not allow would leave the sequence proving nothing.
        EXPECT_EQ(std::count(skipped.begin(), skipped.end(), true), 0);
    }
}

} // namespace

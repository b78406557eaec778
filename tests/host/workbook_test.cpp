// The stand-in workbook as the estimator uses it, with the control loaded from its library: the sample project
// opened, an area taken off on a new row in the real takeoff window, the row saved and opened again; and sheet
// files that must open nothing. Nothing of the library is linked: the takeoff window and its viewer are found by
// their class names and reached through their meta-objects.
#include "fixtures/sample_project.h"
#include "host/workbook_window.h"
#include "support/installed_machine.h"
#include "support/stored_points.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QFileSystemModel>
#include <QEnterEvent>
#include <QSpinBox>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListView>
#include <QListWidget>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QFileDialog>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTableWidget>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QWindow>

#include <functional>
#include <ostream>
#include <memory>

#include <cmath>

namespace {

// The sample plan is 36 x 24 in at 200 dpi, drawn at 1/4" = 1'-0": one drawing pixel is 1/200 in of paper, which
// is 4/200 ft of building, 0.02 ft.
constexpr double kFeetPerPixel = 0.02;

// The living room's inside corners on the plan, in drawing pixels: 1182 x 858 pixels.
const QList<QPointF> kLivingRoom = {{3109, 1173}, {4291, 1173}, {4291, 2031}, {3109, 2031}};
// By hand: 1182 x 0.02 = 23.64 ft by 858 x 0.02 = 17.16 ft, 23.64 x 17.16 = 405.6624 sq ft.
constexpr double kLivingRoomArea = 405.6624;

QWidget *visibleTopLevel(const char *className)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && qstrcmp(w->metaObject()->className(), className) == 0)
            return w;
    return nullptr;
}

QWidget *visibleChild(QWidget *parent, const char *className)
{
    for (QWidget *w : parent->findChildren<QWidget *>())
        if (w->isVisible() && qstrcmp(w->metaObject()->className(), className) == 0)
            return w;
    return nullptr;
}

QPoint drawingToScreen(QWidget *viewer, QPointF p)
{
    QPoint screen;
    const bool called = QMetaObject::invokeMethod(viewer, "PointDrawingToScreen", Q_RETURN_ARG(QPoint, screen),
                                                  Q_ARG(double, p.x()), Q_ARG(double, p.y()));
    EXPECT_TRUE(called);
    return screen;
}

// Runs `action` on the takeoff window (found by its class name) once it is on screen and no other window is modal
// over it. Any other modal window (a question of the control, the release notes shown once) is recorded in `other`
// and closed, so that the test cannot hang on it.
void whenTakeoffWindowShows(std::function<void(QWidget *)> action, QString *other, int timeoutMs = 60000)
{
    auto *timer = new QTimer(qApp);
    auto elapsed = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, elapsed, action, other, timeoutMs] {
        *elapsed += 10;
        QWidget *takeoff = visibleTopLevel("TfrmAdvOSTakeoffMulti");
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal != takeoff) {
            *other += QStringLiteral("%1 \"%2\"; ").arg(QString::fromLatin1(modal->metaObject()->className()),
                                                         modal->windowTitle());
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
            else
                modal->close();
        } else if (takeoff) {
            timer->stop();
            timer->deleteLater();
            action(takeoff);
            return;
        }
        if (*elapsed > timeoutMs) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(10);
}

// Leaves the takeoff window through one of its entries ("&Close (OK)", "E&xit (Cancel)"), as the estimator does;
// false when it has none of that name.
bool leaveTakeoffWindow(QWidget *takeoffWindow, const QString &entry)
{
    for (QAction *a : takeoffWindow->findChildren<QAction *>())
        if (a->text() == entry) {
            a->trigger();
            return true;
        }
    return false;
}

// Clicks the corners of a figure in drawing units on the viewer's paint box, and its first corner again to close it.
void clickClosedFigure(QWidget *viewer, QWidget *box, const QList<QPointF> &corners)
{
    QList<QPointF> clicks = corners;
    clicks << corners.front();
    for (const QPointF &p : clicks) {
        const QPoint s = drawingToScreen(viewer, p);
        QTest::mouseMove(box, s);
        QTest::mousePress(box, Qt::LeftButton, {}, s);
        QTest::mouseRelease(box, Qt::LeftButton, {}, s);
    }
}

// Clicks a toolbar button of the window, as the estimator does.
void clickAction(TWorkbookWindow &window, const QString &text)
{
    QAction *action = window.Action(text);
    ASSERT_NE(action, nullptr) << text.toStdString();
    for (QToolBar *bar : window.findChildren<QToolBar *>())
        if (QWidget *button = bar->widgetForAction(action)) {
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
    FAIL() << "no button for " << text.toStdString();
}

// The area of the polygon of a stored text's point lines, in square feet: the points the clicks became, measured by
// hand.
double storedArea(const QString &stored)
{
    return tvxltest::Shoelace(tvxltest::StoredPoints(stored)) * kFeetPerPixel * kFeetPerPixel;
}

// The living room clicked and closed in the takeoff window once it shows; the drawing pixels per screen pixel of
// the clicks are kept.
void clickLivingRoomWhenShown(bool *clicked, double *drawingPerScreen, QString *other)
{
    whenTakeoffWindowShows(
        [clicked, drawingPerScreen](QWidget *w) {
            w->resize(1600, 1100);
            QCoreApplication::processEvents();
            QWidget *viewer = visibleChild(w, "TNXWAdvVectorViewer");
            ASSERT_NE(viewer, nullptr);
            ASSERT_TRUE(QTest::qWaitFor([viewer] {
                return drawingToScreen(viewer, {4291, 2031}) != drawingToScreen(viewer, {3109, 1173});
            }, 15000));
            QWidget *box = viewer->findChild<QWidget *>(QStringLiteral("PaintBox"));
            ASSERT_NE(box, nullptr);
            *drawingPerScreen =
                1182.0 / (drawingToScreen(viewer, {4291, 1173}).x() - drawingToScreen(viewer, {3109, 1173}).x());
            clickClosedFigure(viewer, box, kLivingRoom);
            *clicked = leaveTakeoffWindow(w, QStringLiteral("&Close (OK)"));
        },
        other);
}

class WorkbookTest : public testing::Test
{
protected:
    static inline QTemporaryDir *Project = nullptr;
    static inline QString SampleSheet;

    static void SetUpTestSuite()
    {
        if (qEnvironmentVariableIsEmpty("TVXL_LIBRARY"))
            qputenv("TVXL_LIBRARY", TVXL_LIBRARY_FILE);
        const QString machine = PrepareInstalledMachine();
        ASSERT_TRUE(machine.isEmpty()) << machine.toStdString();
        Project = new QTemporaryDir;
        QProcess gen;
        gen.start(QStringLiteral(TVXL_SAMPLE_PROJECT_TOOL), {Project->path()});
        ASSERT_TRUE(gen.waitForFinished(120000));
        ASSERT_EQ(gen.exitCode(), 0) << gen.readAllStandardError().toStdString();
        SampleSheet = QString::fromLocal8Bit(gen.readAllStandardOutput()).trimmed();
        ASSERT_TRUE(QFile::exists(SampleSheet)) << SampleSheet.toStdString();
    }
    static void TearDownTestSuite()
    {
        delete Project;
        Project = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(QFile::copy(SampleSheet, dir.filePath(QStringLiteral("sheet.json"))));
        sheet = dir.filePath(QStringLiteral("sheet.json"));
        window = std::make_unique<TWorkbookWindow>();
        QString error;
        ASSERT_TRUE(window->StartControl(&error)) << error.toStdString();
        ASSERT_TRUE(window->OpenProject(sheet, &error)) << error.toStdString();
        window->show();
    }

    QString text(int row, int column) const { return window->Sheet()->item(row, column)->text(); }

    // What the control holds for a cell: its kind, as the workbook would ask.
    QString cellType(const QString &ref)
    {
        window->Control().PutText("SRC", ref);
        QString type;
        window->Control().GetText("CellType", &type);
        return type;
    }

    // What IsTallyvaneCell answers for a stored text: its drawing (1), scale (2), factor (3) and kind (4).
    QList<TTvValue> recognised(const QString &storedText)
    {
        QList<TTvValue> args{TTvValue::text(storedText), TTvValue::long_(-1, true), TTvValue::text({}, true),
                             TTvValue::text({}, true), TTvValue::text({}, true), TTvValue::bool_(false, true)};
        EXPECT_TRUE(window->Control().Invoke("IsTallyvaneCell", TV_METHOD, args).Ok());
        return args;
    }

    // The sheet saved, and opened again in a new workbook, as after a restart.
    void saveAndReopen(const QString &sheet)
    {
        QString error;
        ASSERT_TRUE(window->SaveProject(sheet, &error)) << error.toStdString();
        window.reset();
        window = std::make_unique<TWorkbookWindow>();
        ASSERT_TRUE(window->StartControl(&error)) << error.toStdString();
        ASSERT_TRUE(window->OpenProject(sheet, &error)) << error.toStdString();
    }

    // The living room clicked as an area through the Area button on the current row; answers whether the takeoff
    // window took the clicks (why not, when not, is a test failure) and, in DrawingPerScreen, the drawing pixels per
    // screen pixel at the zoom of the clicks.
    bool areaOnLivingRoom(double *DrawingPerScreen = nullptr)
    {
        bool clicked = false;
        double drawingPerScreen = 0;
        QString other;
        clickLivingRoomWhenShown(&clicked, &drawingPerScreen, &other);
        clickAction(*window, QStringLiteral("Area"));
        EXPECT_TRUE(clicked) << other.toStdString() << window->LastMessage().toStdString();
        if (DrawingPerScreen)
            *DrawingPerScreen = drawingPerScreen;
        return clicked;
    }

    // The sheet file's drawing records given to Edit, written back, and the sheet opened again.
    void editDrawingRecords(const std::function<void(QJsonArray &)> &Edit)
    {
        QFile f(sheet);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QJsonObject doc = QJsonDocument::fromJson(f.readAll()).object();
        f.close();
        QJsonArray records = doc.value(QStringLiteral("drawings")).toArray();
        Edit(records);
        if (::testing::Test::HasFatalFailure())
            return;
        doc.insert(QStringLiteral("drawings"), records);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QJsonDocument(doc).toJson());
        f.close();
        QString error;
        ASSERT_TRUE(window->OpenProject(sheet, &error)) << error.toStdString();
    }

    // The sheet file given a second drawing record: the plan's record with its file name made NewName (drawing 1),
    // then Edit applied; the sheet is opened again.
    void addSecondDrawing(const QString &NewName, const std::function<void(QString &)> &Edit = {})
    {
        editDrawingRecords([&](QJsonArray &records) {
            ASSERT_EQ(records.size(), 1);
            QString second = records.at(0).toString();
            const QString planName = second.left(second.indexOf(QLatin1Char(',')));
            second.replace(planName + QStringLiteral(",1,0=0,"), NewName + QStringLiteral(",1,0=1,"));
            if (Edit)
                Edit(second);
            ASSERT_TRUE(second.startsWith(NewName + QStringLiteral(",1,0=1,"))) << second.toStdString();
            records.append(second);
        });
    }

    QTemporaryDir dir;
    QString sheet;
    std::unique_ptr<TWorkbookWindow> window;
};

TEST_F(WorkbookTest, TheSampleProjectShowsItsRowsAndTheControlHoldsItsCells)
{
    ASSERT_EQ(window->Project().Rows.size(), 3);
    // Rows, the empty row after them.
    EXPECT_EQ(window->Sheet()->rowCount(), 4);
    EXPECT_EQ(text(0, TWorkbookWindow::colReference), QStringLiteral("C5"));
    // By hand: the living room 405.6624 sq ft; the wall run 2267 + 767 pixels of 0.02 ft, 60.68 ft; nine doors. Each
    // quantity shows its unit.
    EXPECT_EQ(text(0, TWorkbookWindow::colQuantity), QLocale().toString(405.66, 'f', 2) + QStringLiteral(" sq ft"));
    EXPECT_EQ(text(1, TWorkbookWindow::colQuantity), QLocale().toString(60.68, 'f', 2) + QStringLiteral(" ft"));
    EXPECT_EQ(text(2, TWorkbookWindow::colQuantity), QStringLiteral("9 count"));
    EXPECT_EQ(text(0, TWorkbookWindow::colType), QStringLiteral("Area"));
    EXPECT_EQ(text(1, TWorkbookWindow::colType), QStringLiteral("Cont. Ln."));
    EXPECT_EQ(text(2, TWorkbookWindow::colType), QStringLiteral("Count"));
    EXPECT_EQ(text(3, TWorkbookWindow::colReference), QStringLiteral("C8"));
    window->SelectRow(1);
    // The pane shows the text's lines (its line breaks as the pane's own).
    EXPECT_EQ(window->Detail()->toPlainText(),
              QString(window->Project().Rows.at(1).StoredText).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    // The control took the project's drawing and every cell.
    int32_t drawings = 0;
    ASSERT_TRUE(window->Control().GetLong("DrawingCount", &drawings).Ok());
    EXPECT_EQ(drawings, 1);
    EXPECT_EQ(cellType(QStringLiteral("C5")), QStringLiteral("Area"));
    EXPECT_EQ(cellType(QStringLiteral("C7")), QStringLiteral("Count"));
    EXPECT_FALSE(window->Modified());
    // The plan is listed beside the sheet with its description.
    ASSERT_EQ(window->DrawingList()->count(), 1);
    EXPECT_TRUE(window->DrawingList()->item(0)->text().contains(QStringLiteral("Ground floor plan")))
        << window->DrawingList()->item(0)->text().toStdString();
    // One drawing is "1 drawing".
    const auto *status = window->statusBar()->findChild<QLabel *>();
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(status->text().startsWith(QStringLiteral("3 rows, 1 drawing "))) << status->text().toStdString();
}

// The whole road of a takeoff from the workbook: Area on the empty row, the room's corners clicked in the takeoff
// window, "&Close (OK)"; the row holds what the control handed back, and is there again after saving and reopening.
// The control's windows belong to the window the workbook names as their parent: the takeoff window is transient
// for it, whichever window of the desktop it is, while the workbook is the active window. Without one named, the
// takeoff window belongs to the window that was active, the workbook.
TEST_F(WorkbookTest, TheTakeoffWindowIsTransientForTheWindowNamedAsItsParent)
{
    QWidget frame;
    frame.setWindowTitle(QStringLiteral("Another frame"));
    frame.resize(320, 200);
    frame.show();
    struct Case
    {
        const char *name;
        QWidget *named; // nullptr: 0 is named
        QWidget *owner;
    };
    // "None" follows another window named: the takeoff window keeps nothing of its last showing.
    const Case cases[] = {
        {"a window of its own", &frame, &frame},
        {"none", nullptr, window.get()},
        {"the workbook, as it names itself", window.get(), window.get()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        const TTvCall named = window->Control().SetParentWindow(c.named ? c.named->winId() : 0);
        ASSERT_TRUE(named.Ok()) << named.Error.toStdString();
        window->SelectRow(3);
        QWindow *transientFor = nullptr;
        bool shown = false;
        QString other;
        whenTakeoffWindowShows(
            [&](QWidget *w) {
                shown = true;
                transientFor = w->windowHandle() ? w->windowHandle()->transientParent() : nullptr;
                leaveTakeoffWindow(w, QStringLiteral("E&xit (Cancel)"));
            },
            &other);
        clickAction(*window, QStringLiteral("Area"));
        ASSERT_TRUE(shown) << other.toStdString() << window->LastMessage().toStdString();
        EXPECT_EQ(transientFor, c.owner->windowHandle());
        EXPECT_EQ(window->Project().Rows.size(), 3) << "a cancelled takeoff adds no row";
    }
}

TEST_F(WorkbookTest, AnAreaOnANewRowIsTakenOffSavedAndReopened)
{
    window->SelectRow(3);
    double drawingPerScreen = 0; // drawing pixels per screen pixel at the zoom of the clicks
    ASSERT_TRUE(areaOnLivingRoom(&drawingPerScreen));

    ASSERT_EQ(window->Project().Rows.size(), 4) << window->LastMessage().toStdString();
    const TSheetRow row = window->Project().Rows.at(3);
    EXPECT_EQ(row.Reference, QStringLiteral("C8"));
    ASSERT_TRUE(row.Quantity.has_value());
    // The clicks land on the screen's pixels: each side of the room within one of them, (23.64 + 17.16) ft times
    // the feet of one screen pixel.
    ASSERT_GT(drawingPerScreen, 0);
    EXPECT_NEAR(*row.Quantity, kLivingRoomArea, (23.64 + 17.16) * drawingPerScreen * kFeetPerPixel);
    // The area of the points the clicks became: the stored text keeps each coordinate to three decimals of a pixel,
    // so the two differ by at most half a thousandth of a pixel along the room's perimeter.
    const double perimeterPixels = 2 * (23.64 + 17.16) / kFeetPerPixel;
    EXPECT_NEAR(*row.Quantity, storedArea(row.StoredText), perimeterPixels * 0.0005 * kFeetPerPixel * kFeetPerPixel);
    EXPECT_EQ(row.Type, QStringLiteral("Area"));
    EXPECT_EQ(row.Scale, QStringLiteral("1/4\""));
    EXPECT_EQ(row.Factor, QStringLiteral("48") + QLocale::system().decimalPoint() + QStringLiteral("0000"));
    EXPECT_EQ(text(3, TWorkbookWindow::colType), QStringLiteral("Area"));
    EXPECT_EQ(window->Detail()->toPlainText(),
              QString(row.StoredText).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    // The stored text is the control's own.
    QList<TTvValue> args{TTvValue::text(row.StoredText), TTvValue::long_(0, true), TTvValue::text({}, true),
                         TTvValue::text({}, true), TTvValue::text({}, true), TTvValue::bool_(false, true)};
    const TTvCall is = window->Control().Invoke("IsTallyvaneCell", TV_METHOD, args);
    ASSERT_TRUE(is.Ok()) << is.Error.toStdString();
    EXPECT_TRUE(is.Result.Bool);
    EXPECT_EQ(args.at(4).Text, QStringLiteral("Area"));
    EXPECT_FALSE(args.at(5).Bool);
    // A new empty row follows.
    EXPECT_EQ(window->NewRowReference(), QStringLiteral("C9"));
    EXPECT_TRUE(window->Modified());

    saveAndReopen(sheet);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(window->Project().Rows.size(), 4);
    const TSheetRow back = window->Project().Rows.at(3);
    EXPECT_EQ(back.Reference, row.Reference);
    EXPECT_EQ(back.Quantity, row.Quantity);
    EXPECT_EQ(back.Type, row.Type);
    EXPECT_EQ(back.Scale, row.Scale);
    EXPECT_EQ(back.Factor, row.Factor);
    EXPECT_EQ(back.StoredText, row.StoredText);
    // The control has the cell again, as it handed it out.
    EXPECT_EQ(cellType(QStringLiteral("C8")), QStringLiteral("Area"));
    QString data;
    ASSERT_TRUE(window->Control().GetText("DrawingData", &data).Ok());
    EXPECT_EQ(data, row.StoredText);
}

// The style sets switched off in the user's settings (as the setup dialog's "Use Styles" leaves them) while the
// workbook's control is closed, and on again when the guard ends; the control then in use is closed first, as it
// writes its settings when it ends.
class StylesOff
{
public:
    explicit StylesOff(std::unique_ptr<TWorkbookWindow> &Window) : fWindow(Window)
    {
        fWindow.reset();
        set(false);
    }
    ~StylesOff()
    {
        fWindow.reset();
        set(true);
    }
    StylesOff(const StylesOff &) = delete;
    StylesOff &operator=(const StylesOff &) = delete;

private:
    static void set(bool Use)
    {
        const QString path = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                             QStringLiteral("/Quarnstead/Tallyvane XL/TallyvaneXL.ini");
        QFile f(path);
        QStringList lines;
        if (f.open(QIODevice::ReadOnly))
            lines = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
        f.close();
        lines.removeIf([](const QString &l) { return l.startsWith(QStringLiteral("Use Styles=")); });
        qsizetype main = lines.indexOf(QStringLiteral("[Main]"));
        if (main < 0) {
            lines.prepend(QStringLiteral("[Main]"));
            main = 0;
        }
        lines.insert(main + 1, QStringLiteral("Use Styles=%1").arg(Use ? 1 : 0));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        f.write(lines.join(QStringLiteral("\r\n")).toUtf8());
    }
    std::unique_ptr<TWorkbookWindow> &fWindow;
};

// A new user's first area on the sample plan with the style sets off takes the pen of the plan's drawing record:
// it is stored with that pen and, when the takeoff window shows the plan again, drawn over the room in that colour,
// hatched so that the room shows through. (A record without a pen painted it as an opaque black block.)
TEST_F(WorkbookTest, TheSamplesFirstAreaWithoutStylesIsHatchedInThePlansPen)
{
    const StylesOff off(window);
    window = std::make_unique<TWorkbookWindow>();
    QString error;
    ASSERT_TRUE(window->StartControl(&error)) << error.toStdString();
    ASSERT_TRUE(window->OpenProject(sheet, &error)) << error.toStdString();
    window->show();
    window->SelectRow(3);
    ASSERT_TRUE(areaOnLivingRoom());
    ASSERT_EQ(window->Project().Rows.size(), 4) << window->LastMessage().toStdString();
    // The cell line's fields after "C8=": extents (4), colour, kind, marker, line style, fill code, rounding, scale,
    // factor, width.
    const QString stored = window->Project().Rows.at(3).StoredText;
    const qsizetype at = stored.indexOf(QStringLiteral("C8="));
    ASSERT_GE(at, 0) << stored.toStdString();
    const QStringList fields =
        stored.mid(at + 3, stored.indexOf(QLatin1Char('\r'), at) - at - 3).split(QLatin1Char(','));
    ASSERT_GT(fields.size(), 12) << stored.toStdString();
    EXPECT_EQ(fields.at(4).toInt(), tvxlfixtures::kSampleProjectPenColour);
    EXPECT_EQ(fields.at(8).toInt(), tvxlfixtures::kSampleProjectFillCode);
    EXPECT_EQ(fields.at(12).toInt(), tvxlfixtures::kSampleProjectPenWidth);

    // A count on the next row shows the plan with the area on it: the room's inside, three pixels in from its
    // outline, counted as pixels in the record's red, black ones and all. (C5, the sample's own area of the room,
    // is red-orange.)
    window->SelectRow(4);
    int red = 0, black = 0, all = 0;
    bool cancelled = false;
    QString other;
    whenTakeoffWindowShows(
        [&](QWidget *w) {
            w->resize(1600, 1100);
            QCoreApplication::processEvents();
            QWidget *viewer = visibleChild(w, "TNXWAdvVectorViewer");
            ASSERT_NE(viewer, nullptr);
            ASSERT_TRUE(QTest::qWaitFor([viewer] {
                return drawingToScreen(viewer, kLivingRoom.at(2)) != drawingToScreen(viewer, kLivingRoom.front());
            }, 15000));
            QWidget *box = viewer->findChild<QWidget *>(QStringLiteral("PaintBox"));
            ASSERT_NE(box, nullptr);
            const QImage view = box->grab().toImage();
            const QRect inside =
                QRect(drawingToScreen(viewer, kLivingRoom.front()), drawingToScreen(viewer, kLivingRoom.at(2)))
                    .normalized()
                    .adjusted(3, 3, -3, -3);
            ASSERT_GT(inside.width(), 40);
            ASSERT_GT(inside.height(), 40);
            for (int y = inside.top(); y <= inside.bottom(); ++y)
                for (int x = inside.left(); x <= inside.right(); ++x) {
                    const QColor c = view.pixelColor(x, y);
                    ++all;
                    if (c.red() > 200 && c.green() < 40 && c.blue() < 40)
                        ++red;
                    else if (c.red() < 60 && c.green() < 60 && c.blue() < 60)
                        ++black;
                }
            cancelled = leaveTakeoffWindow(w, QStringLiteral("E&xit (Cancel)"));
        },
        &other);
    clickAction(*window, QStringLiteral("Count"));
    ASSERT_TRUE(cancelled) << other.toStdString();
    ASSERT_GT(all, 0);
    // Hatched in red: red lines over much of the room, with the plan between them; not a solid fill of any colour.
    EXPECT_GT(red, all / 20) << red << " of " << all;
    EXPECT_LT(red, all / 2) << red << " of " << all;
    EXPECT_LT(black, all / 4) << black << " of " << all;
}

// Two sheets of the same plan at two scales: the drawing chosen beside the sheet is where a new row is taken off,
// at that drawing's scale, and a row shows its own drawing when it is selected. Each drawing keeps its scale.
TEST_F(WorkbookTest, ANewRowIsTakenOffOnTheChosenDrawingAtItsScale)
{
    // The sample sheet with a second drawing: a copy of the plan at 1/8" = 1'-0".
    const QString planFolder = QFileInfo(SampleSheet).absolutePath();
    const QString copy = QDir(planFolder).filePath(QStringLiteral("plan-copy.tif"));
    ASSERT_TRUE(QFile::exists(copy) ||
                QFile::copy(QDir(planFolder).filePath(window->Project().Drawings.at(0).section(QLatin1Char(','), 0, 0)),
                            copy));
    addSecondDrawing(QStringLiteral("plan-copy.tif"), [](QString &second) {
        second.replace(QStringLiteral("1/4\",48,"), QStringLiteral("1/8\",96,"));
        second.replace(QStringLiteral(",1/4\","), QStringLiteral(",1/8\","));
        second.replace(QStringLiteral("Ground floor plan"), QStringLiteral("Ground floor, small scale"));
    });
    ASSERT_FALSE(HasFatalFailure());

    QListWidget *list = window->DrawingList();
    ASSERT_EQ(list->count(), 2);
    EXPECT_TRUE(list->item(1)->text().contains(QStringLiteral("1/8\""))) << list->item(1)->text().toStdString();
    // The estimator clicks the second drawing: it is chosen, and the empty row is where the takeoff goes.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    EXPECT_EQ(window->ChosenDrawing(), 1);
    EXPECT_EQ(window->CurrentRow(), 3);

    const struct {
        int Drawing;
        QString Scale;
        double Factor;
    } takeoffs[] = {
        {1, QStringLiteral("1/8\""), 96}, {0, QStringLiteral("1/4\""), 48}, {1, QStringLiteral("1/8\""), 96}};
    int row = 3;
    for (const auto &t : takeoffs) {
        SCOPED_TRACE(t.Drawing);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(t.Drawing)).center());
        ASSERT_EQ(window->CurrentRow(), row);
        double drawingPerScreen = 0;
        ASSERT_TRUE(areaOnLivingRoom(&drawingPerScreen));
        ASSERT_EQ(window->Project().Rows.size(), row + 1);
        const TSheetRow r = window->Project().Rows.at(row);
        // By hand: the room is 1182 x 858 pixels of 1/200 in; at 1/8" one pixel is 0.04 ft, at 1/4" 0.02 ft.
        const double feetPerPixel = t.Factor / 200 / 12;
        const double area = 1182 * 858 * feetPerPixel * feetPerPixel;
        ASSERT_TRUE(r.Quantity.has_value());
        EXPECT_NEAR(*r.Quantity, area, (1182 + 858) * 2 * drawingPerScreen * feetPerPixel * feetPerPixel);
        EXPECT_EQ(r.Scale, t.Scale);
        EXPECT_TRUE(r.StoredText.contains(QStringLiteral("1,=1,%1,%2,4,OS").arg(t.Scale).arg(t.Factor)))
            << r.StoredText.toStdString();
        // Selecting the row shows its drawing in the list.
        window->SelectRow(0);
        EXPECT_EQ(list->currentRow(), 0);
        window->SelectRow(row);
        EXPECT_EQ(list->currentRow(), t.Drawing);
        ++row;
    }
    // Each drawing keeps its own scale.
    ASSERT_EQ(window->Project().Drawings.size(), 2);
    EXPECT_TRUE(window->Project().Drawings.at(0).contains(QStringLiteral("1/4\",48,")));
    EXPECT_TRUE(window->Project().Drawings.at(1).contains(QStringLiteral("1/8\",96,")));
    EXPECT_EQ(window->Project().Rows.at(0).Factor,
              QStringLiteral("48") + QLocale::system().decimalPoint() + QStringLiteral("0000"));
}

// While the takeoff window is open, the workbook's buttons run nothing: no second window of the control opens over
// it, and the workbook says why. The takeoff then ends as usual.
TEST_F(WorkbookTest, ButtonsWaitWhileATakeoffWindowIsOpen)
{
    window->SelectRow(3);
    QStringList opened;
    QString said;
    bool cancelled = false;
    QString other;
    whenTakeoffWindowShows(
        [&](QWidget *w) {
            for (const QString &button : {QStringLiteral("Scale"), QStringLiteral("Manage Drawings"),
                                          QStringLiteral("Open Drawing"), QStringLiteral("Count"),
                                          QStringLiteral("Print"), QStringLiteral("Setup")}) {
                window->Action(button)->trigger();
                QCoreApplication::processEvents();
                if (QWidget *m = QApplication::activeModalWidget(); m && m != w)
                    opened << button + QStringLiteral(": ") + QString::fromLatin1(m->metaObject()->className());
                said = window->LastMessage();
            }
            // The window is the one on top, and still the active modal one.
            EXPECT_EQ(QApplication::activeModalWidget(), w);
            cancelled = leaveTakeoffWindow(w, QStringLiteral("E&xit (Cancel)"));
        },
        &other);
    clickAction(*window, QStringLiteral("Area"));
    ASSERT_TRUE(cancelled) << other.toStdString();
    EXPECT_TRUE(opened.isEmpty()) << opened.join(QLatin1Char(';')).toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("window is open"))) << said.toStdString();
    EXPECT_EQ(window->Project().Rows.size(), 3);
    // Afterwards the buttons work again.
    EXPECT_TRUE(window->Action(QStringLiteral("Area"))->isEnabled());
}

// Clicks a takeoff button on a row whose drawing's file is missing and answers the control's "File Does Not Exist"
// with its Cancel button (any other window is recorded and closed). Nothing was measured, so the sheet, the
// drawings' records and what the control holds for the row are as they were, and the sheet is not marked changed:
// `header` is the one expected (it may name another drawing shown last), the sheet's own when empty.
void CancelAtMissingDrawing(TWorkbookWindow &window, int row, const QString &member, QString header = {})
{
    const TSheetProject before = window.Project();
    if (header.isEmpty())
        header = before.Header;
    const QString ref = row < before.Rows.size() ? before.Rows.at(row).Reference : window.NewRowReference();
    const auto held = [&window, &ref] {
        window.Control().PutText("SRC", ref);
        QString data, type;
        window.Control().GetText("DrawingData", &data);
        window.Control().GetText("CellType", &type);
        return type + QLatin1Char('|') + data;
    };
    const QString cellBefore = held();
    window.SelectRow(row);
    QStringList asked;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &timer, [&asked] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        asked << QString::fromLatin1(modal->metaObject()->className());
        if (asked.back() == QStringLiteral("TdlgAdvNoFile")) {
            for (QAbstractButton *b : modal->findChildren<QAbstractButton *>())
                if (b->isVisible() && b->text() == QStringLiteral("Cancel")) {
                    QTest::mouseClick(b, Qt::LeftButton);
                    return;
                }
        }
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
    });
    timer.start(10);
    clickAction(window, member);
    timer.stop();
    // A takeoff ends at the question; the scale dialog, which needs no drawing on screen, follows it and is cancelled.
    EXPECT_EQ(asked.join(QLatin1Char(' ')), member == QStringLiteral("Scale")
                                                ? QStringLiteral("TdlgAdvNoFile TdlgAdvScale_v2")
                                                : QStringLiteral("TdlgAdvNoFile"));
    EXPECT_FALSE(window.Modified()) << window.LastMessage().toStdString();
    EXPECT_EQ(window.Project().Drawings.join(QLatin1Char('\n')).toStdString(),
              before.Drawings.join(QLatin1Char('\n')).toStdString());
    EXPECT_EQ(window.Project().Header.toStdString(), header.toStdString());
    ASSERT_EQ(window.Project().Rows.size(), before.Rows.size());
    for (int i = 0; i < before.Rows.size(); ++i) {
        EXPECT_EQ(window.Project().Rows.at(i).StoredText.toStdString(), before.Rows.at(i).StoredText.toStdString())
            << i;
        EXPECT_EQ(window.Project().Rows.at(i).Quantity, before.Rows.at(i).Quantity) << i;
    }
    EXPECT_EQ(held().toStdString(), cellBefore.toStdString());
}

// A file of the sample project's folder put aside for one test and brought back after it.
struct TFileAside
{
    explicit TFileAside(QString File) : Path(std::move(File)) { Moved = QFile::rename(Path, Path + QStringLiteral(".away")); }
    ~TFileAside()
    {
        if (Moved)
            QFile::rename(Path + QStringLiteral(".away"), Path);
    }
    QString Path;
    bool Moved = false;
};

// The sample's plan has gone from its folder: Cancel on each kind of row, measured or new, changes nothing; nor does
// Scale cancelled there.
TEST_F(WorkbookTest, CancelAtAMissingPlanChangesNothing)
{
    const QString record = window->Project().Drawings.value(0);
    const TFileAside aside(QDir(QFileInfo(SampleSheet).absolutePath()).filePath(record.left(record.indexOf(','))));
    ASSERT_TRUE(aside.Moved) << aside.Path.toStdString();
    // The header names the drawing of the control's current cell ("LastDrawing"), which any row of the sheet makes
    // the plan: one is made current before the sheet is read, as it is in every case after the first.
    ASSERT_TRUE(window->Control().PutText("SRC", window->Project().Rows.at(0).Reference).Ok());
    const struct {
        int Row;
        const char *Member;
    } cases[] = {{0, "Area"}, {1, "Cont. Length"}, {2, "Count"}, {3, "Area"}, {3, "Count"}, {0, "Scale"}, {3, "Scale"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Row);
        QString error;
        ASSERT_TRUE(window->OpenProject(sheet, &error)) << error.toStdString();
        CancelAtMissingDrawing(*window, c.Row, QString::fromLatin1(c.Member));
    }
}

// A second drawing whose file is missing, after the plan was shown in the takeoff window: Cancel at the missing
// file changes nothing either, and the plan is taken off on as before.
TEST_F(WorkbookTest, CancelAtAMissingSecondDrawingAfterThePlanWasShown)
{
    addSecondDrawing(QStringLiteral("plan-gone.tif"));
    ASSERT_FALSE(HasFatalFailure());
    QString error;

    // The plan in the takeoff window: an area on the new row, taken off.
    window->SelectRow(3);
    ASSERT_TRUE(areaOnLivingRoom());
    ASSERT_EQ(window->Project().Rows.size(), 4);
    ASSERT_TRUE(window->SaveProject(sheet, &error)) << error.toStdString();
    ASSERT_FALSE(window->Modified());

    // The missing drawing chosen for the new row.
    QListWidget *list = window->DrawingList();
    ASSERT_EQ(list->count(), 2);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    ASSERT_EQ(window->ChosenDrawing(), 1);
    // Placing the new row on the chosen drawing makes that the current cell's drawing, which the header names; that
    // is all that changes.
    const QString header = window->Project().Header;
    ASSERT_TRUE(header.contains(QStringLiteral("\r\nLastDrawing=0\r\n")));
    CancelAtMissingDrawing(*window, 4, QStringLiteral("Area"),
                           QString(header).replace(QStringLiteral("\r\nLastDrawing=0\r\n"),
                                                   QStringLiteral("\r\nLastDrawing=1\r\n")));
    ASSERT_TRUE(window->SaveProject(sheet, &error)) << error.toStdString();
    CancelAtMissingDrawing(*window, 4, QStringLiteral("Count"));
    CancelAtMissingDrawing(*window, 4, QStringLiteral("Area"));

    // The plan again: the measured row's takeoff opens on it as before.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    window->SelectRow(3);
    areaOnLivingRoom();
}

// Sheet files that must open nothing: the workbook keeps the sheet it has, and so does the control.
TEST_F(WorkbookTest, ABadSheetFileOpensNothing)
{
    QFile good(sheet);
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    const QByteArray whole = good.readAll();
    good.close();
    const QString longText(kSheetTextLimit + 1, QLatin1Char('x'));
    const auto withRow = [](const QString &rowJson) {
        return QStringLiteral("{\"format\": 1, \"rows\": [%1]}").arg(rowJson).toUtf8();
    };
    const struct {
        const char *Name;
        QByteArray Bytes;
        const char *Message;
    } cases[] = {
        {"cut short", whole.left(whole.size() / 2), "it ends before its last entry"},
        {"cut at the last brace", whole.left(whole.lastIndexOf('}')), "it ends before its last entry"},
        {"not JSON", QByteArray("Reference,Description\nC5,Floor\n"), "it is not a JSON document"},
        {"empty", QByteArray(), "it is not a JSON document"},
        {"a list", QByteArray("[1, 2]"), "it is not a workbook sheet"},
        {"no format", QByteArray("{\"rows\": []}"), "no format number"},
        {"later format", QByteArray("{\"format\": 2, \"rows\": []}"), "written in format 2 by a later workbook"},
        {"long description", withRow(QStringLiteral("{\"reference\": \"C5\", \"description\": \"%1\"}").arg(longText)),
         "Row 1's description holds 32768 characters; a cell holds at most 32767."},
        {"long cell text", withRow(QStringLiteral("{\"reference\": \"C5\", \"cell\": \"%1\"}").arg(longText)),
         "Row 1's cell text holds 32768 characters"},
        {"long header", QStringLiteral("{\"format\": 1, \"header\": \"%1\"}").arg(longText).toUtf8(),
         "The project header holds 32768 characters"},
        {"long drawing record", QStringLiteral("{\"format\": 1, \"drawings\": [\"%1\"]}").arg(longText).toUtf8(),
         "The record of drawing 1 holds 32768 characters"},
        {"repeated reference", withRow(QStringLiteral("{\"reference\": \"C5\"}, {\"reference\": \"c5\"}")),
         "Row 2 repeats the reference c5."},
        {"no reference", withRow(QStringLiteral("{\"description\": \"Floor\"}")), "Row 1's reference is missing."},
        {"not a reference", withRow(QStringLiteral("{\"reference\": \"Sheet1!C5\"}")),
         "is not a cell reference such as C5"},
        {"quantity as text", withRow(QStringLiteral("{\"reference\": \"C5\", \"quantity\": \"12\"}")),
         "Row 1's quantity is not a number."},
        {"number as text", withRow(QStringLiteral("{\"reference\": \"C5\", \"description\": 12}")),
         "Row 1's description is not a text."},
        {"rows not a list", QByteArray("{\"format\": 1, \"rows\": {}}"), "its rows are not a list."},
    };
    const TSheetProject before = window->Project();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const QString bad = dir.filePath(QStringLiteral("bad.json"));
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.Bytes);
        f.close();
        QString error;
        EXPECT_FALSE(window->OpenProject(bad, &error));
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.Message))) << error.toStdString();
        EXPECT_TRUE(error.contains(bad)) << error.toStdString();
        EXPECT_EQ(window->FileName(), QFileInfo(sheet).absoluteFilePath());
        EXPECT_EQ(window->Project().Rows.size(), before.Rows.size());
        EXPECT_EQ(window->Project().Header, before.Header);
        EXPECT_EQ(window->Sheet()->rowCount(), int(before.Rows.size()) + 1);
    }
    // The control still holds the sheet on screen.
    EXPECT_EQ(cellType(QStringLiteral("C5")), QStringLiteral("Area"));
    int32_t drawings = 0;
    ASSERT_TRUE(window->Control().GetLong("DrawingCount", &drawings).Ok());
    EXPECT_EQ(drawings, 1);
}

// --- A job of several sheets -----------------------------------------------------------------------------------------

// Runs `action` on the first visible window of the class once it shows; gives up after timeoutMs (the test then
// fails on what the action did not do).
void whenShown(const char *className, std::function<void(QWidget *)> action, int timeoutMs = 30000)
{
    auto *timer = new QTimer(qApp);
    auto elapsed = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, elapsed, action, className, timeoutMs] {
        *elapsed += 10;
        QWidget *w = visibleTopLevel(className);
        if (w || *elapsed > timeoutMs) {
            timer->stop();
            timer->deleteLater();
            if (w)
                action(w);
        }
    });
    timer->start(10);
}

QAbstractButton *visibleButton(QWidget *parent, const QString &text)
{
    for (QAbstractButton *b : parent->findChildren<QAbstractButton *>())
        if (b->isVisible() && b->text() == text)
            return b;
    return nullptr;
}

// Clicks the button that stands for the named action of a window (its toolbar button), as the estimator does.
void clickNamedAction(QWidget *window, const char *name)
{
    auto *action = window->findChild<QAction *>(QString::fromLatin1(name));
    ASSERT_NE(action, nullptr) << name;
    for (QToolButton *b : window->findChildren<QToolButton *>())
        if (b->defaultAction() == action && b->isVisible()) {
            QTest::mouseClick(b, Qt::LeftButton);
            return;
        }
    action->trigger();
}

// When the control's open dialog shows: the file is clicked in its list (the list is taken to the file's folder
// first), the page chosen once the file's pages are counted, and OK pressed once the choice is previewed.
void pickInOpenDialog(const QString &file, int page)
{
    whenShown("TdlgShellOpenAdv", [file, page](QWidget *d) {
        const auto cancel = [d] {
            if (QAbstractButton *b = visibleButton(d, QStringLiteral("Cancel")))
                QTest::mouseClick(b, Qt::LeftButton);
        };
        QAbstractItemView *view = nullptr;
        QFileSystemModel *model = nullptr;
        // The file list, as a list or with details (the folder tree beside it lists no files).
        for (QAbstractItemView *v : d->findChildren<QAbstractItemView *>())
            if (auto *m = qobject_cast<QFileSystemModel *>(v->model());
                m && v->isVisible() && m->filter().testFlag(QDir::Files) && !qobject_cast<QHeaderView *>(v)) {
                view = v;
                model = m;
            }
        if (!view) {
            ADD_FAILURE() << "no file list";
            return cancel();
        }
        QAbstractButton *ok = visibleButton(d, QStringLiteral("OK"));
        const QString folder = QFileInfo(file).absolutePath();
        if (view->rootIndex() != model->index(folder)) {
            // The folder typed into the name box and OK pressed, as the estimator goes to a folder.
            QLineEdit *name = nullptr;
            for (QLineEdit *e : d->findChildren<QLineEdit *>())
                if (e->isVisible() && !qobject_cast<QComboBox *>(e->parentWidget()) &&
                    !qobject_cast<QAbstractSpinBox *>(e->parentWidget()))
                    name = e;
            if (!name || !ok) {
                ADD_FAILURE() << "no name box";
                return cancel();
            }
            name->setText(folder);
            QTest::mouseClick(ok, Qt::LeftButton);
        }
        QModelIndex index;
        if (!QTest::qWaitFor([&] {
                index = model->index(file);
                return index.isValid() && view->rootIndex() == model->index(folder);
            }, 15000)) {
            ADD_FAILURE() << "not listed: " << file.toStdString() << " in "
                          << model->filePath(view->rootIndex()).toStdString() << " filters "
                          << model->nameFilters().join(QLatin1Char(' ')).toStdString();
            return cancel();
        }
        view->scrollTo(index);
        if (!QTest::qWaitFor([&] { return view->visualRect(index).isValid(); }, 15000)) {
            ADD_FAILURE() << "not shown in the list: " << file.toStdString();
            return cancel();
        }
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
        const auto previewed = [d, ok] { return !d->property("previewPending").toBool() && ok->isEnabled(); };
        if (!QTest::qWaitFor(previewed, 15000)) {
            ADD_FAILURE() << "not previewed: " << file.toStdString();
            return cancel();
        }
        if (page > 1) { // CAD drawings are page 0, single pages page 1
            QWidget *pages = d->findChild<QWidget *>(QStringLiteral("pnlPage"));
            QSpinBox *spin = pages ? pages->findChild<QSpinBox *>() : nullptr;
            if (!spin || !QTest::qWaitFor([&] { return spin->maximum() >= page; }, 15000)) {
                ADD_FAILURE() << "pages not counted";
                return cancel();
            }
            spin->setValue(page);
            if (!QTest::qWaitFor([&] { return previewed() && spin->value() == page; }, 60000)) {
                ADD_FAILURE() << "page " << page << " not previewed";
                return cancel();
            }
        }
        QTest::mouseClick(ok, Qt::LeftButton);
    });
}

// When a scale dialog of the class shows: the scale chosen in its list (none: the one it proposes is kept), and
// OK pressed. What it proposed is kept in `proposed`. The advice to scale from a known dimension, which may come
// first, is answered OK (and its caption kept in `advised`).
void answerScaleDialog(const char *className, const QString &scale, QString *proposed = nullptr,
                       QString *advised = nullptr, std::function<void()> then = {})
{
    auto *advice = new QTimer(qApp);
    QObject::connect(advice, &QTimer::timeout, advice, [advice, className, advised] {
        if (visibleTopLevel(className)) {
            advice->stop();
            advice->deleteLater();
            return;
        }
        QWidget *m = QApplication::activeModalWidget();
        if (m && qstrcmp(m->metaObject()->className(), "TdlgAdvMessage") == 0 &&
            m->windowTitle() == QStringLiteral("AutoScale"))
            if (QAbstractButton *ok = visibleButton(m, QStringLiteral("OK"))) {
                if (advised)
                    *advised = m->windowTitle();
                QTest::mouseClick(ok, Qt::LeftButton);
            }
    });
    advice->start(10);
    whenShown(className, [scale, proposed, then](QWidget *d) {
        QComboBox *list = nullptr;
        for (QComboBox *c : d->findChildren<QComboBox *>())
            if (c->isVisible() && c->count() > 0 && (scale.isEmpty() || c->findText(scale) >= 0))
                list = c;
        if (!QTest::qWaitFor([&] {
                for (QComboBox *c : d->findChildren<QComboBox *>())
                    if (c->isVisible() && c->count() > 0 && (scale.isEmpty() || c->findText(scale) >= 0))
                        list = c;
                return list != nullptr;
            }, 15000)) {
            ADD_FAILURE() << "no scale list with " << scale.toStdString();
            QTest::mouseClick(visibleButton(d, QStringLiteral("Cancel")), Qt::LeftButton);
            return;
        }
        if (proposed)
            *proposed = list->currentText();
        if (!scale.isEmpty()) {
            const int i = list->findText(scale);
            list->setCurrentIndex(i);
            Q_EMIT list->activated(i);
        }
        QTest::mouseClick(visibleButton(d, QStringLiteral("OK")), Qt::LeftButton);
        if (then)
            then();
    });
}

// Looking at a row's takeoff (its takeoff, then Exit (Cancel)) and printing a row (the preview closed) change nothing
// the sheet has to keep: the header read back then names the drawing shown last, which is no change to ask about.
// The sheet is marked changed only when the control's drawing records changed.
TEST_F(WorkbookTest, ShowingATakeoffAndPrintingLeaveTheSheetUnchanged)
{
    ASSERT_FALSE(window->Modified());
    const TSheetProject before = window->Project();
    const struct
    {
        int Row;
        const char *Button;
    } shown[] = {{0, "Area"}, {1, "Cont. Length"}};
    for (const auto &s : shown) {
        SCOPED_TRACE(s.Row);
        window->SelectRow(s.Row);
        bool cancelled = false;
        QString other;
        whenTakeoffWindowShows([&cancelled](QWidget *w) { cancelled = leaveTakeoffWindow(w, QStringLiteral("E&xit (Cancel)")); },
                               &other);
        clickAction(*window, QString::fromLatin1(s.Button));
        ASSERT_TRUE(cancelled) << other.toStdString();
        EXPECT_NE(window->Project().Header, before.Header);
        EXPECT_EQ(window->Modified(), window->Project().Drawings != before.Drawings);
    }
    window->SelectRow(2);
    bool previewed = false;
    whenShown("TfrmAdvPrintPrvwOSM", [&previewed](QWidget *preview) {
        previewed = true;
        preview->close();
    });
    clickAction(*window, QStringLiteral("Print"));
    ASSERT_TRUE(previewed) << window->LastMessage().toStdString();
    EXPECT_EQ(window->Modified(), window->Project().Drawings != before.Drawings);
    for (int i = 0; i < before.Rows.size(); ++i)
        EXPECT_EQ(window->Project().Rows.at(i).StoredText.toStdString(), before.Rows.at(i).StoredText.toStdString()) << i;
}

// The plan given a second scale down the sheet (1/8" = 1'-0" beside 1/4" across): its rows, measured again, take the
// quantities of both scales, or keep theirs and are named in a message; never the quantity of the first scale alone.
TEST_F(WorkbookTest, ADualScaleDrawingsRowsAreMeasuredAtBothScalesOrKept)
{
    editDrawingRecords([](QJsonArray &records) {
        QString record = records.at(0).toString();
        const qsizetype eq = record.indexOf(QLatin1Char('='));
        const qsizetype end = record.indexOf(QStringLiteral("\r\n"));
        QStringList fields = record.mid(eq + 1, end < 0 ? -1 : end - eq - 1).split(QLatin1Char(','));
        ASSERT_GE(fields.size(), 36);
        fields[33 - 1] = QStringLiteral("1");
        fields[35 - 1] = QStringLiteral("1/8\"");
        fields[36 - 1] = QStringLiteral("96");
        record = record.left(eq + 1) + fields.join(QLatin1Char(',')) + (end < 0 ? QString() : record.mid(end));
        records.replace(0, record);
    });
    ASSERT_FALSE(HasFatalFailure());
    const TSheetProject before = window->Project();

    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, &closer, [] {
        if (auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            box->reject();
    });
    closer.start(10);
    window->ReadBackRescaledRows();
    closer.stop();
    // By hand: a pixel is 0.02 ft across and 0.04 ft down. The living room 1182 x 858 pixels, 23.64 x 34.32 ft; the
    // wall run 2267 pixels across and 767 down, 45.34 + 30.68 ft; the doors still nine.
    const double both[] = {811.3248, 76.02, 9};
    ASSERT_EQ(window->Project().Rows.size(), before.Rows.size());
    for (int i = 0; i < before.Rows.size(); ++i) {
        const TSheetRow &r = window->Project().Rows.at(i);
        SCOPED_TRACE(r.Reference.toStdString());
        ASSERT_TRUE(r.Quantity.has_value());
        if (window->LastMessage().contains(r.Reference)) {
            EXPECT_EQ(r.StoredText, before.Rows.at(i).StoredText);
            EXPECT_EQ(r.Quantity, before.Rows.at(i).Quantity);
        } else {
            EXPECT_NEAR(*r.Quantity, both[i], 1e-6);
        }
    }
}

// Open Drawing while a measured row is selected: the drawing opened is the one new rows are taken off on, not the
// selected row's.
TEST_F(WorkbookTest, OpenDrawingOnAMeasuredRowChoosesTheDrawingOpened)
{
    const QDir folder(QFileInfo(SampleSheet).absolutePath());
    const QString copy = folder.filePath(QStringLiteral("opened-plan.tif"));
    ASSERT_TRUE(QFile::exists(copy) || QFile::copy(folder.filePath(tvxlfixtures::SampleProjectPlanName()), copy));
    window->SelectRow(0);
    ASSERT_EQ(window->ChosenDrawing(), 0);
    pickInOpenDialog(copy, 1);
    bool shown = false;
    whenShown("TfrmAdvOSTakeoffMulti", [&shown](QWidget *w) { shown = leaveTakeoffWindow(w, QStringLiteral("&Close (OK)")); });
    answerScaleDialog("TdlgAdvScale_v2", QStringLiteral("1/4\""));
    clickAction(*window, QStringLiteral("Open Drawing"));
    ASSERT_EQ(window->Project().Drawings.size(), 2) << window->LastMessage().toStdString();
    EXPECT_TRUE(window->Project().Drawings.at(1).startsWith(QStringLiteral("opened-plan.tif,")));
    EXPECT_EQ(window->ChosenDrawing(), 1) << shown;
    EXPECT_TRUE(window->DrawingList()->item(1)->font().bold());
}

// One sheet of the job: its place among the drawings, its file and page, its scale as the sheet shows it, and a
// room on it (corners in drawing units) with the room's quantity worked out by hand.
struct JobSheet
{
    int Drawing;
    QString File;
    int Page;
    QString Scale;
    QString Factor;          // as the sheet shows it, "." for the decimal point
    double RealPerUnit;      // feet (metres on a metric drawing) of one drawing unit at that scale
    QList<QPointF> Room;
    double Area;             // square feet (square metres)
    QString Record;          // the scale and factor fields of its drawing record
};

// What a takeoff window showed: the drawing its status bar names (file and page), the viewer's class, and the drawing units per screen pixel at the zoom
// of the clicks.
struct WindowSeen
{
    bool Clicked = false;
    QString Title, Viewer;
    double UnitsPerScreen = 0;
};

// How the takeoff window names a drawing: the file and its page; a DXF or DWG file, which has no pages, alone.
QString shownDrawingName(const QString &File, int Page)
{
    const QString name = QDir::toNativeSeparators(File);
    if (File.endsWith(QLatin1String(".dxf"), Qt::CaseInsensitive) ||
        File.endsWith(QLatin1String(".dwg"), Qt::CaseInsensitive))
        return name;
    return name + QStringLiteral(", Page ") + QString::number(Page);
}

// The room's corners clicked and closed in the takeoff window once it shows, on whichever viewer it shows.
void clickRoomWhenShown(const QList<QPointF> &room, WindowSeen *seen, QString *other)
{
    whenTakeoffWindowShows(
        [room, seen](QWidget *w) {
            w->resize(1600, 1100);
            QCoreApplication::processEvents();
            // The information bar names the drawing in its tool tip (a DXF or DWG file without a page).
            for (QStatusBar *c : w->findChildren<QStatusBar *>())
                if (!c->toolTip().isEmpty())
                    seen->Title = c->toolTip();
            QWidget *viewer = nullptr;
            for (QWidget *c : w->findChildren<QWidget *>())
                if (c->isVisible() && c->inherits("TNXWCustomViewer"))
                    viewer = c;
            ASSERT_NE(viewer, nullptr);
            seen->Viewer = QString::fromLatin1(viewer->metaObject()->className());
            ASSERT_TRUE(QTest::qWaitFor([viewer, room] {
                return drawingToScreen(viewer, room.at(0)) != drawingToScreen(viewer, room.at(2));
            }, 15000));
            QWidget *box = viewer->findChild<QWidget *>(QStringLiteral("PaintBox"));
            if (!box || !box->isVisible())
                for (QWidget *c : viewer->findChildren<QWidget *>())
                    if (c->isVisible() && c->inherits("TNXWCustomNav"))
                        box = c;
            ASSERT_NE(box, nullptr);
            seen->UnitsPerScreen = QLineF(room.at(0), room.at(1)).length() /
                                   QLineF(drawingToScreen(viewer, room.at(0)), drawingToScreen(viewer, room.at(1))).length();
            // The pointer comes onto the drawing first, as the hand brings it.
            QEnterEvent enter(QPointF(1, 1), box->mapToGlobal(QPointF(1, 1)), box->mapToGlobal(QPointF(1, 1)));
            QApplication::sendEvent(box, &enter);
            clickClosedFigure(viewer, box, room);
            seen->Clicked = leaveTakeoffWindow(w, QStringLiteral("&Close (OK)"));
        },
        other);
}

// Sample plan at 1/4" = 1'-0", page 2 of a PDF set at 1/8" = 1'-0" and a floor plan drawn in centimetres, in one
// workbook: an area on each in an order that changes sheet every time, the PDF page and the CAD plan loaded and
// scaled in the manager in between, the project saved and opened again in a new workbook, and more areas on each.
// Each window shows its row's sheet, each row keeps its sheet, scale and quantity, each drawing its own scale.
TEST_F(WorkbookTest, AJobOfThreeSheetsIsTakenOffOnEverySheetAndReloaded)
{
    const QDir folder(QFileInfo(SampleSheet).absolutePath());
    QProcess gen;
    gen.start(QStringLiteral(TVXL_SHEET_FILES_TOOL), {folder.path()});
    ASSERT_TRUE(gen.waitForFinished(60000));
    ASSERT_EQ(gen.exitCode(), 0) << gen.readAllStandardError().toStdString();
    const QString point = QLocale::system().decimalPoint();
    const auto factorText = [&point](const char *f) { return QString::fromLatin1(f).replace(QLatin1Char('.'), point); };

    // By hand, per sheet:
    // - the plan, 200 dpi at 1/4" = 1'-0" (factor 48): a pixel is 48 / 200 / 12 = 0.02 ft; the living room
    //   1182 x 858 pixels, 23.64 x 17.16 ft = 405.6624 sq ft.
    // - page 2 of the set, 612 x 396 pt read at 576 dpi (8 pixels a point), at 1/8" = 1'-0" (factor 96): a pixel
    //   is 96 / 576 / 12 = 1/72 ft. Its rectangle is 200..500 pt across and 100..300 pt up from the bottom: pixels
    //   1600..4000 across and (396 - 300) x 8 = 768 .. (396 - 100) x 8 = 2368 down, 2400 x 1600 pixels, 33.3333 x
    //   22.2222 ft = 740.7407 sq ft.
    // - the CAD plan, whose file states centimetres: metric, its unit 0.01 m (the factor kept in the record is
    //   0.01 x 1200 x 3.280833 = 39.369996, the sheet shows the metres a unit, 0.0100); the room 500 x 400 cm,
    //   5 x 4 m = 20 m2.
    const JobSheet plan{0, folder.filePath(QStringLiteral("sample-plan.tif")), 1, QStringLiteral("1/4\""),
                        factorText("48.0000"), 0.02, kLivingRoom, 405.6624,
                        QStringLiteral(",1/4\",48,")};
    const JobSheet pdf{1, folder.filePath(QStringLiteral("set.pdf")), 2, QStringLiteral("1/8\""), factorText("96.0000"),
                       1.0 / 72, {{1600, 768}, {4000, 768}, {4000, 2368}, {1600, 2368}}, 740.7407,
                       QStringLiteral(",1/8\",96,")};
    const JobSheet cad{2, folder.filePath(QStringLiteral("floor-cm.dxf")), 0, QStringLiteral("centimeter"),
                       factorText("0.0100"), 0.01,
                       {{1000, 1000}, {1500, 1000}, {1500, 1400}, {1000, 1400}}, 20,
                       QStringLiteral("=2,100,100,1200,800,0,2,centimeter,39.369996,")};
    ASSERT_EQ(window->Project().Drawings.size(), 1);
    ASSERT_TRUE(window->Project().Drawings.at(0).startsWith(QStringLiteral("sample-plan.tif,")))
        << window->Project().Drawings.at(0).toStdString();

    // Each row taken off, with the sheet it is on.
    QList<std::pair<QString, const JobSheet *>> taken;
    const auto areaOn = [&](const JobSheet &s) {
        QListWidget *list = window->DrawingList();
        ASSERT_GT(list->count(), s.Drawing);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(s.Drawing)).center());
        ASSERT_EQ(window->ChosenDrawing(), s.Drawing);
        const int row = window->CurrentRow();
        ASSERT_EQ(row, window->Project().Rows.size());
        const QString ref = window->NewRowReference();
        SCOPED_TRACE(ref.toStdString() + " on " + s.File.toStdString());
        WindowSeen seen;
        QString other;
        clickRoomWhenShown(s.Room, &seen, &other);
        clickAction(*window, QStringLiteral("Area"));
        ASSERT_TRUE(seen.Clicked) << other.toStdString() << window->LastMessage().toStdString();
        // The window showed the sheet: its status bar names the file and page.
        EXPECT_TRUE(seen.Title.startsWith(shownDrawingName(s.File, s.Page))) << seen.Title.toStdString();
        EXPECT_EQ(seen.Viewer, s.Drawing == 2 ? QStringLiteral("TNXWAdvDXFViewer") : QStringLiteral("TNXWAdvVectorViewer"));
        ASSERT_EQ(window->Project().Rows.size(), row + 1) << window->LastMessage().toStdString();
        const TSheetRow r = window->Project().Rows.at(row);
        EXPECT_EQ(r.Reference, ref);
        ASSERT_TRUE(r.Quantity.has_value());
        // Each click lands on a screen pixel: every side may be off by one screen pixel's worth of drawing units.
        double perimeter = 0;
        for (int i = 0; i < s.Room.size(); ++i)
            perimeter += QLineF(s.Room.at(i), s.Room.at((i + 1) % s.Room.size())).length();
        const double tolerance = perimeter * seen.UnitsPerScreen * s.RealPerUnit * s.RealPerUnit;
        EXPECT_NEAR(*r.Quantity, s.Area, tolerance);
        // The points stored are the drawing's own units.
        EXPECT_NEAR(tvxltest::Shoelace(tvxltest::StoredPoints(r.StoredText)) * s.RealPerUnit * s.RealPerUnit, s.Area,
                    tolerance);
        taken.append({ref, &s});
    };
    // Every row: its drawing, scale, factor and quantity as taken (Rescaled: on that drawing, the quantity at the
    // new scale), and every drawing's record with its own scale.
    const auto expectRows = [&](const QString &when) {
        SCOPED_TRACE(when.toStdString());
        for (const auto &[ref, s] : taken) {
            SCOPED_TRACE(ref.toStdString());
            const auto it = std::find_if(window->Project().Rows.cbegin(), window->Project().Rows.cend(),
                                         [&ref](const TSheetRow &r) { return r.Reference == ref; });
            ASSERT_NE(it, window->Project().Rows.cend());
            QList<TTvValue> args{TTvValue::text(it->StoredText), TTvValue::long_(-1, true), TTvValue::text({}, true),
                                 TTvValue::text({}, true), TTvValue::text({}, true), TTvValue::bool_(false, true)};
            ASSERT_TRUE(window->Control().Invoke("IsTallyvaneCell", TV_METHOD, args).Ok());
            EXPECT_EQ(args.at(1).Long, s->Drawing);
            EXPECT_EQ(it->Scale.toStdString(), s->Scale.toStdString());
            EXPECT_EQ(it->Factor.toStdString(), s->Factor.toStdString());
            EXPECT_EQ(args.at(2).Text.toStdString(), s->Scale.toStdString());
            ASSERT_TRUE(it->Quantity.has_value());
            // Within the clicks' pixel, as taken.
            EXPECT_NEAR(*it->Quantity, s->Area, s->Area * 0.01);
        }
        // Each drawing's record keeps the scale set for it.
        const QStringList &records = window->Project().Drawings;
        for (int d = 0; d < records.size(); ++d)
            for (const auto &t : taken)
                if (t.second->Drawing == d) {
                    EXPECT_TRUE(records.at(d).contains(t.second->Record)) << records.at(d).toStdString();
                    break;
                }
    };
    // Drawings loaded in the manager, as the estimator adds sheets to a job: Load..., the file (and page) chosen,
    // Scale, and Exit (OK).
    QString proposed;
    const auto managerLoad = [&](const JobSheet &s, int page, const char *scaleDialog, const QString &scale) {
        bool managed = false;
        whenShown("TdlgAdvDwgMgr_OS", [&](QWidget *m) {
            managed = true;
            pickInOpenDialog(s.File, page);
            clickNamedAction(m, "actOpenDrawing");
            answerScaleDialog(scaleDialog, scale, &proposed);
            clickNamedAction(m, "actScaleDrawing");
            clickNamedAction(m, "actOK");
        });
        clickAction(*window, QStringLiteral("Manage Drawings"));
        ASSERT_TRUE(managed);
        ASSERT_EQ(window->Project().Drawings.size(), s.Drawing + 1) << window->LastMessage().toStdString();
    };

    window->SelectRow(3);
    areaOn(plan);
    ASSERT_FALSE(HasFatalFailure());
    managerLoad(pdf, pdf.Page, "TdlgAdvScale_v2", pdf.Scale);
    ASSERT_FALSE(HasFatalFailure());
    expectRows(QStringLiteral("PDF page loaded"));
    areaOn(pdf);
    areaOn(plan);
    ASSERT_FALSE(HasFatalFailure());
    // The CAD plan's own unit is taken as it is proposed.
    managerLoad(cad, cad.Page, "TdlgAdvScale_cad", {});
    EXPECT_EQ(proposed, QStringLiteral("centimeter"));
    ASSERT_FALSE(HasFatalFailure());
    expectRows(QStringLiteral("CAD plan loaded"));
    areaOn(cad);
    areaOn(pdf);
    ASSERT_FALSE(HasFatalFailure());
    expectRows(QStringLiteral("before the reload"));

    saveAndReopen(sheet);
    ASSERT_FALSE(HasFatalFailure());
    window->show();
    ASSERT_EQ(window->Project().Drawings.size(), 3);
    expectRows(QStringLiteral("after the reload"));
    window->SelectRow(int(window->Project().Rows.size()));
    areaOn(plan);
    areaOn(cad);
    areaOn(pdf);
    ASSERT_FALSE(HasFatalFailure());
    expectRows(QStringLiteral("after the reload's takeoffs"));

    // The PDF sheet set to 1/4" = 1'-0" through Scale on one of its rows: a pixel is 48 / 576 / 12 = 1/144 ft, the
    // rectangle 16.6667 x 11.1111 ft = 185.1852 sq ft. Every row on that sheet is read back at its new scale, as the
    // printout measures it; the other sheets' rows and records keep theirs.
    const JobSheet pdfQuarter{1, pdf.File, 2, QStringLiteral("1/4\""), factorText("48.0000"), 1.0 / 144, pdf.Room,
                              185.1852, QStringLiteral(",1/4\",48,")};
    int pdfRow = -1;
    for (auto &t : taken)
        if (t.second == &pdf) {
            t.second = &pdfQuarter;
            for (int i = 0; pdfRow < 0 && i < window->Project().Rows.size(); ++i)
                if (window->Project().Rows.at(i).Reference == t.first)
                    pdfRow = i;
        }
    ASSERT_GE(pdfRow, 0);
    window->SelectRow(pdfRow);
    answerScaleDialog("TdlgAdvScale_v2", pdfQuarter.Scale);
    clickAction(*window, QStringLiteral("Scale"));
    ASSERT_FALSE(HasFatalFailure());
    expectRows(QStringLiteral("after the PDF sheet was rescaled"));

    // Each sheet's rows printed to PDF (the control prints the takeoffs of one drawing at a time): Print, the
    // preview's PDF button, the file named in the save dialog. The printed backup matches the estimate: every printed
    // row's quantity is a label on the paper, the rescaled PDF sheet's and the centimetre plan's (20.00 m2) included,
    // whichever row was taken off last.
    for (const JobSheet *s : {&plan, &pdfQuarter, &cad}) {
        SCOPED_TRACE(s->File.toStdString());
        const QString printed = folder.filePath(QStringLiteral("printout-%1.pdf").arg(s->Drawing));
        QTableWidget *grid = window->Sheet();
        grid->clearSelection();
        // By reference: printing reads the project's rows again, so the rows are looked up afresh afterwards.
        QStringList rows;
        for (int i = 0; i < window->Project().Rows.size(); ++i) {
            const TSheetRow &r = window->Project().Rows.at(i);
            for (const auto &t : taken)
                if (t.first == r.Reference && t.second->Drawing == s->Drawing) {
                    grid->selectionModel()->select(grid->model()->index(i, 0),
                                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
                    rows << r.Reference;
                }
        }
        ASSERT_FALSE(rows.isEmpty());
        bool previewed = false;
        QStringList labels;
        whenShown("TfrmAdvPrintPrvwOSM", [&](QWidget *preview) {
            previewed = true;
            whenShown("QFileDialog", [&printed](QWidget *d) {
                auto *chooser = qobject_cast<QFileDialog *>(d);
                ASSERT_NE(chooser, nullptr);
                // The estimator types the file's name where the chooser asks for it.
                auto *name = chooser->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                ASSERT_NE(name, nullptr);
                name->setText(printed);
                QMetaObject::invokeMethod(chooser, "accept");
            });
            auto *pdfButton = preview->findChild<QAbstractButton *>(QStringLiteral("sbPDF"));
            ASSERT_NE(pdfButton, nullptr);
            QTest::mouseClick(pdfButton, Qt::LeftButton);
            labels = preview->property("printedLabels").toStringList();
            preview->close();
        });
        clickAction(*window, QStringLiteral("Print"));
        ASSERT_TRUE(previewed) << window->LastMessage().toStdString();
        QFile paper(printed);
        ASSERT_TRUE(paper.open(QIODevice::ReadOnly));
        EXPECT_TRUE(paper.read(5).startsWith("%PDF"));
        ASSERT_EQ(labels.size(), rows.size());
        // Each row's quantity, to the cent, is a label on the paper.
        QStringList expected;
        for (const TSheetRow &r : window->Project().Rows) {
            if (!rows.contains(r.Reference))
                continue;
            ASSERT_TRUE(r.Quantity.has_value()) << r.Reference.toStdString();
            expected << QString::number(*r.Quantity, 'f', 2).replace(QLatin1Char('.'), point);
        }
        expected.sort();
        labels.sort();
        EXPECT_EQ(labels, expected);
        // The centimetre plan's points fall on whole units: its rows print the hand-computed 20 m2.
        if (s == &cad) {
            EXPECT_EQ(labels, QStringList(rows.size(), QStringLiteral("20.00").replace(QLatin1Char('.'), point)));
        }
    }
}

// A DWG drawn in millimetres added to the sample project in the manager, scaled at its file's unit, and chosen beside
// the sheet for a new row: the area is taken off on the DWG at its scale, the plan keeps its own, and a row of the
// plan shows the plan again; after the project is reopened, each row still shows its drawing and a length is taken
// off on the DWG read again. The drawing is read by the converter under Node.js: without it the test is skipped.
// How the estimator adds the DWG to the project.
enum class DwgRoute { Manager, OpenDrawing };

void PrintTo(DwgRoute Route, std::ostream *Out)
{
    *Out << (Route == DwgRoute::Manager ? "the manager" : "Open Drawing");
}

class WorkbookDwgTest : public WorkbookTest, public testing::WithParamInterface<DwgRoute>
{
};

TEST_P(WorkbookDwgTest, ANewRowIsTakenOffOnAChosenDwgAtItsFilesUnit)
{
    const QString fixture = tvxltest::SourceDir() + QStringLiteral("/../shared/fixtures/dwg/sample_2018.dwg");
    if (!QFileInfo::exists(fixture))
        GTEST_SKIP() << "DWG fixture not found: " << fixture.toStdString();
    const QString node = qEnvironmentVariableIsEmpty("TVXL_DWG_NODE")
                             ? QStandardPaths::findExecutable(QStringLiteral("node"))
                             : qEnvironmentVariable("TVXL_DWG_NODE");
    if (node.isEmpty() || !QFileInfo(node).isExecutable() ||
        !QFileInfo::exists(tvxltest::SourceDir() +
                           QStringLiteral("/platform/cad/dwg/node_modules/@mlightcad/libredwg-web/package.json")))
        GTEST_SKIP() << "the DWG converter needs Node.js and its packages (scripts/setup)";
    const QDir folder(QFileInfo(SampleSheet).absolutePath());
    const QString file = folder.filePath(QStringLiteral("site-mm.dwg"));
    ASSERT_TRUE(QFile::exists(file) || QFile::copy(fixture, file));
    const QString point = QLocale::system().decimalPoint();

    // By hand: the file states millimetres (its unit code 4), so the scale offered is "millimeter", metric, a unit
    // 0.001 m (the sheet shows 0.0010), and the record keeps the factor 0.001 x 1200 x 3.280833 = 3.9369996. The
    // rectangle drawn in it, from (-50.3187, -85.3042) to (49.6813, 54.6958), is 100 x 140 mm: 0.1 x 0.14 m =
    // 0.014 m2. It is clicked at its drawn corners.
    const QList<QPointF> rectangle = {{-50.3187372547813, -85.30424087608696},
                                      {49.6812627452187, -85.30424087608696},
                                      {49.6812627452187, 54.69575912391305},
                                      {-50.3187372547813, 54.69575912391305}};
    constexpr double metresPerUnit = 0.001;
    constexpr double area = 0.014;

    // Manage Drawings > Load..., the file clicked in the open dialog, Scale with the unit it proposes, Exit (OK); or
    // Open Drawing on the empty row: the file clicked in the open dialog, the drawing shown and kept (Close (OK)),
    // and the unit it proposes taken.
    window->SelectRow(3);
    QString proposed;
    bool loaded = false;
    if (GetParam() == DwgRoute::Manager) {
        whenShown("TdlgAdvDwgMgr_OS", [&](QWidget *m) {
            loaded = true;
            pickInOpenDialog(file, 0);
            clickNamedAction(m, "actOpenDrawing");
            answerScaleDialog("TdlgAdvScale_cad", {}, &proposed);
            clickNamedAction(m, "actScaleDrawing");
            clickNamedAction(m, "actOK");
        });
        clickAction(*window, QStringLiteral("Manage Drawings"));
    } else {
        pickInOpenDialog(file, 0);
        whenShown("TfrmAdvOSTakeoffMulti",
                  [&](QWidget *w) { loaded = leaveTakeoffWindow(w, QStringLiteral("&Close (OK)")); });
        answerScaleDialog("TdlgAdvScale_cad", {}, &proposed);
        clickAction(*window, QStringLiteral("Open Drawing"));
    }
    ASSERT_TRUE(loaded) << window->LastMessage().toStdString();
    ASSERT_EQ(window->Project().Drawings.size(), 2) << window->LastMessage().toStdString();
    EXPECT_EQ(proposed, QStringLiteral("millimeter"));
    EXPECT_TRUE(window->Project().Drawings.at(1).startsWith(QStringLiteral("site-mm.dwg,")))
        << window->Project().Drawings.at(1).toStdString();
    EXPECT_TRUE(window->Project().Drawings.at(1).contains(QStringLiteral(",millimeter,3.9369996,")))
        << window->Project().Drawings.at(1).toStdString();

    // The estimator chooses the DWG beside the sheet and clicks Area on the empty row.
    QListWidget *list = window->DrawingList();
    ASSERT_EQ(list->count(), 2);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    ASSERT_EQ(window->ChosenDrawing(), 1);
    const int row = window->CurrentRow();
    ASSERT_EQ(row, window->Project().Rows.size());
    WindowSeen seen;
    QString other;
    clickRoomWhenShown(rectangle, &seen, &other);
    clickAction(*window, QStringLiteral("Area"));
    ASSERT_TRUE(seen.Clicked) << other.toStdString() << window->LastMessage().toStdString();
    EXPECT_TRUE(seen.Title.startsWith(QDir::toNativeSeparators(file))) << seen.Title.toStdString();
    EXPECT_FALSE(seen.Title.contains(QStringLiteral(", Page"))) << "a DWG file has no pages: " << seen.Title.toStdString();
    EXPECT_EQ(seen.Viewer, QStringLiteral("TNXWAdvDXFViewer"));
    ASSERT_EQ(window->Project().Rows.size(), row + 1) << window->LastMessage().toStdString();
    const TSheetRow r = window->Project().Rows.at(row);
    const QList<TTvValue> args = recognised(r.StoredText);
    EXPECT_EQ(args.at(1).Long, 1);
    EXPECT_EQ(args.at(2).Text, QStringLiteral("millimeter"));
    EXPECT_EQ(r.Scale, QStringLiteral("millimeter"));
    EXPECT_EQ(r.Factor, QStringLiteral("0") + point + QStringLiteral("0010"));
    // Each click lands on a screen pixel: every side may be off by one screen pixel's worth of drawing units.
    const double tolerance = 2 * (100 + 140) * seen.UnitsPerScreen * metresPerUnit * metresPerUnit;
    ASSERT_TRUE(r.Quantity.has_value());
    EXPECT_NEAR(*r.Quantity, area, tolerance);
    EXPECT_NEAR(tvxltest::Shoelace(tvxltest::StoredPoints(r.StoredText)) * metresPerUnit * metresPerUnit, area,
                tolerance);

    // The plan keeps its own scale, and a row of the plan shows the plan again.
    EXPECT_TRUE(window->Project().Drawings.at(0).contains(QStringLiteral(",1/4\",48,")))
        << window->Project().Drawings.at(0).toStdString();
    EXPECT_TRUE(window->Project().Drawings.at(1).contains(QStringLiteral(",millimeter,3.9369996,")))
        << window->Project().Drawings.at(1).toStdString();
    // A row selected and Area clicked: the window shows the row's drawing (file and page in its status bar, the viewer,
    // the scale), and leaving it by Exit (Cancel) changes neither the row nor a drawing's scale.
    const auto showRow = [&](int Row, const QString &File, int Page, const char *Viewer, const QString &Scale) {
        SCOPED_TRACE(File.toStdString());
        const TSheetRow before = window->Project().Rows.at(Row);
        window->SelectRow(Row);
        QString title, viewer, status;
        bool left = false;
        whenTakeoffWindowShows(
            [&](QWidget *w) {
                for (QWidget *c : w->findChildren<QWidget *>()) {
                    if (qobject_cast<QStatusBar *>(c) && !c->toolTip().isEmpty())
                        title = c->toolTip();
                    if (c->isVisible() && c->inherits("TNXWCustomViewer"))
                        viewer = QString::fromLatin1(c->metaObject()->className());
                }
                for (QLabel *l : w->findChildren<QLabel *>())
                    if (l->isVisible() && l->text().contains(QStringLiteral("Scale")))
                        status += l->text() + QLatin1Char(' ');
                left = leaveTakeoffWindow(w, QStringLiteral("E&xit (Cancel)"));
            },
            &other);
        clickAction(*window, QStringLiteral("Area"));
        ASSERT_TRUE(left) << other.toStdString() << window->LastMessage().toStdString();
        EXPECT_TRUE(title.startsWith(shownDrawingName(File, Page))) << title.toStdString();
        EXPECT_EQ(viewer, QString::fromLatin1(Viewer));
        EXPECT_TRUE(status.contains(Scale)) << status.toStdString();
        const TSheetRow after = window->Project().Rows.at(Row);
        EXPECT_EQ(after.StoredText, before.StoredText);
        EXPECT_EQ(after.Scale, before.Scale);
        EXPECT_EQ(after.Factor, before.Factor);
        EXPECT_EQ(after.Quantity, before.Quantity);
        // The records keep their view and pens as shown last; each keeps the scale set for it.
        ASSERT_EQ(window->Project().Drawings.size(), 2);
        EXPECT_TRUE(window->Project().Drawings.at(0).contains(QStringLiteral(",1/4\",48,")))
            << window->Project().Drawings.at(0).toStdString();
        EXPECT_TRUE(window->Project().Drawings.at(1).contains(QStringLiteral(",millimeter,3.9369996,")))
            << window->Project().Drawings.at(1).toStdString();
    };
    const QString planFile = folder.filePath(QStringLiteral("sample-plan.tif"));
    // The sample's own area of the room, on the plan at 1/4"; then the DWG row again, read back from the cache.
    showRow(0, planFile, 1, "TNXWAdvVectorViewer", QStringLiteral("1/4\""));
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_EQ(window->Project().Rows.at(0).Scale, QStringLiteral("1/4\""));
    EXPECT_EQ(window->Project().Rows.at(0).Factor, QStringLiteral("48") + point + QStringLiteral("0000"));
    showRow(row, file, 0, "TNXWAdvDXFViewer", QStringLiteral("millimeter"));
    EXPECT_EQ(list->currentRow(), 1);
    ASSERT_FALSE(HasFatalFailure());

    // In a new workbook the DWG is read from its file again: its row and the plan's still show their own drawings.
    saveAndReopen(sheet);
    ASSERT_FALSE(HasFatalFailure());
    window->show();
    list = window->DrawingList();
    ASSERT_EQ(window->Project().Drawings.size(), 2);
    ASSERT_EQ(window->Project().Rows.size(), row + 1);
    EXPECT_EQ(window->Project().Rows.at(row).Quantity, r.Quantity);
    EXPECT_EQ(window->Project().Rows.at(row).Scale, QStringLiteral("millimeter"));
    showRow(row, file, 0, "TNXWAdvDXFViewer", QStringLiteral("millimeter"));
    showRow(0, planFile, 1, "TNXWAdvVectorViewer", QStringLiteral("1/4\""));
    EXPECT_TRUE(window->Project().Drawings.at(0).contains(QStringLiteral(",1/4\",48,")));
    EXPECT_TRUE(window->Project().Drawings.at(1).contains(QStringLiteral(",millimeter,3.9369996,")));
    ASSERT_FALSE(HasFatalFailure());

    // A run of wall along two of its lines, on a new row with the DWG chosen again: from (99.6813, 94.6958) 100 mm
    // across and 100 mm up, 0.2 m by hand.
    const QList<QPointF> run = {{99.6812627452187, 94.69575912391304},
                                {199.6812627452187, 94.69575912391304},
                                {199.6812627452187, 194.69575912391304}};
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    ASSERT_EQ(window->ChosenDrawing(), 1);
    const int runRow = window->CurrentRow();
    ASSERT_EQ(runRow, window->Project().Rows.size());
    double runUnitsPerScreen = 0;
    bool ended = false;
    whenTakeoffWindowShows(
        [&](QWidget *w) {
            w->resize(1600, 1100);
            QCoreApplication::processEvents();
            QWidget *viewer = visibleChild(w, "TNXWAdvDXFViewer");
            ASSERT_NE(viewer, nullptr);
            const auto screenRun = [&] {
                return QLineF(drawingToScreen(viewer, run.at(0)), drawingToScreen(viewer, run.at(1))).length();
            };
            ASSERT_TRUE(QTest::qWaitFor([&] { return screenRun() > 0; }, 15000));
            QWidget *box = nullptr;
            for (QWidget *c : viewer->findChildren<QWidget *>())
                if (c->isVisible() && (c->objectName() == QStringLiteral("PaintBox") || c->inherits("TNXWCustomNav")))
                    box = c;
            ASSERT_NE(box, nullptr);
            runUnitsPerScreen = 100.0 / screenRun();
            QEnterEvent enter(QPointF(1, 1), box->mapToGlobal(QPointF(1, 1)), box->mapToGlobal(QPointF(1, 1)));
            QApplication::sendEvent(box, &enter);
            for (const QPointF &p : run) {
                const QPoint at = drawingToScreen(viewer, p);
                QTest::mouseMove(box, at);
                QTest::mousePress(box, Qt::LeftButton, {}, at);
                QTest::mouseRelease(box, Qt::LeftButton, {}, at);
            }
            ended = leaveTakeoffWindow(w, QStringLiteral("&Close Area/End Line")) &&
                    leaveTakeoffWindow(w, QStringLiteral("&Close (OK)"));
        },
        &other);
    clickAction(*window, QStringLiteral("Cont. Length"));
    ASSERT_TRUE(ended) << other.toStdString() << window->LastMessage().toStdString();
    ASSERT_EQ(window->Project().Rows.size(), runRow + 1) << window->LastMessage().toStdString();
    const TSheetRow length = window->Project().Rows.at(runRow);
    EXPECT_EQ(length.Scale, QStringLiteral("millimeter"));
    EXPECT_EQ(length.Factor, QStringLiteral("0") + point + QStringLiteral("0010"));
    ASSERT_TRUE(length.Quantity.has_value());
    EXPECT_NEAR(*length.Quantity, 0.2, 2 * 2 * runUnitsPerScreen * metresPerUnit) << length.StoredText.toStdString();
    QList<TTvValue> runArgs{TTvValue::text(length.StoredText), TTvValue::long_(-1, true), TTvValue::text({}, true),
                            TTvValue::text({}, true), TTvValue::text({}, true), TTvValue::bool_(false, true)};
    ASSERT_TRUE(window->Control().Invoke("IsTallyvaneCell", TV_METHOD, runArgs).Ok());
    EXPECT_EQ(runArgs.at(1).Long, 1);
    EXPECT_TRUE(window->Project().Drawings.at(0).contains(QStringLiteral(",1/4\",48,")));
    EXPECT_TRUE(window->Project().Drawings.at(1).contains(QStringLiteral(",millimeter,3.9369996,")));
}

// A drawing file named to the workbook (as on its command line) enters the project as a drawing not yet shown and is
// chosen for new rows: Area on the empty row asks for its scale, opens it, and the row measures on it. Named again
// it is only chosen; a file that cannot be read or whose name cannot be stored enters nothing.
TEST_F(WorkbookTest, ADrawingFileNamedIsEnteredAndTakenOffOn)
{
    QProcess gen;
    gen.start(QStringLiteral(TVXL_SHEET_FILES_TOOL), {dir.path()});
    ASSERT_TRUE(gen.waitForFinished(60000));
    ASSERT_EQ(gen.exitCode(), 0) << gen.readAllStandardError().toStdString();
    const QString file = dir.filePath(QStringLiteral("floor-cm.dxf"));
    ASSERT_TRUE(QFile::exists(file));
    QDir(dir.path()).mkpath(QStringLiteral("plans"));
    QFile::copy(file, dir.filePath(QStringLiteral("plans/a=b.dxf")));

    const struct
    {
        const char *name;
        QString file;
    } refused[] = {
        {"missing file", dir.filePath(QStringLiteral("nowhere.dxf"))},
        {"a folder", dir.filePath(QStringLiteral("plans"))},
        {"\"=\" in its name", dir.filePath(QStringLiteral("plans/a=b.dxf"))},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.name);
        QString error;
        EXPECT_FALSE(window->AddDrawingFile(c.file, &error));
        EXPECT_TRUE(error.contains(c.file)) << error.toStdString();
        EXPECT_EQ(window->Project().Drawings.size(), 1);
        EXPECT_EQ(window->DrawingList()->count(), 1);
        EXPECT_FALSE(window->Modified());
    }

    QString error;
    ASSERT_TRUE(window->AddDrawingFile(file, &error)) << error.toStdString();
    ASSERT_EQ(window->Project().Drawings.size(), 2);
    EXPECT_TRUE(window->Project().Drawings.at(1).startsWith(QStringLiteral("floor-cm.dxf,1,1="))) << window->Project().Drawings.at(1).toStdString();
    EXPECT_TRUE(window->Project().Folders.contains(QDir(dir.path()).absolutePath() + QLatin1Char('/')))
        << window->Project().Folders.toStdString();
    EXPECT_EQ(window->ChosenDrawing(), 1);
    EXPECT_TRUE(window->Modified());
    // Named again, with the path written another way: chosen, not entered twice.
    window->ChooseDrawing(0);
    ASSERT_TRUE(window->AddDrawingFile(dir.filePath(QStringLiteral("plans/../floor-cm.dxf")), &error)) << error.toStdString();
    EXPECT_EQ(window->Project().Drawings.size(), 2);
    EXPECT_EQ(window->ChosenDrawing(), 1);

    // By hand: the scale proposed for a drawing not shown yet is the unit its file states, a drawing unit a
    // centimetre; the room, 500 x 400 units from (1000, 1000), is 5 x 4 m = 20 m².
    const QList<QPointF> room = {{1000, 1000}, {1500, 1000}, {1500, 1400}, {1000, 1400}};
    const int row = int(window->Project().Rows.size());
    window->SelectRow(row);
    // The control asks for the scale first: OK, the scale it proposes taken, then the room clicked.
    QString asked, other;
    WindowSeen seen;
    whenShown("TdlgAdvMessage", [&](QWidget *m) {
        asked = m->windowTitle();
        QTest::mouseClick(visibleButton(m, QStringLiteral("OK")), Qt::LeftButton);
        answerScaleDialog("TdlgAdvScale_cad", {}, nullptr, nullptr,
                          [&] { clickRoomWhenShown(room, &seen, &other); });
    });
    clickAction(*window, QStringLiteral("Area"));
    EXPECT_EQ(asked, QStringLiteral("Set Scale"));
    ASSERT_TRUE(seen.Clicked) << other.toStdString() << window->LastMessage().toStdString();
    EXPECT_EQ(seen.Viewer, QStringLiteral("TNXWAdvDXFViewer"));
    EXPECT_TRUE(seen.Title.startsWith(QDir::toNativeSeparators(file))) << seen.Title.toStdString();
    ASSERT_EQ(window->Project().Rows.size(), row + 1) << window->LastMessage().toStdString();
    const TSheetRow r = window->Project().Rows.at(row);
    const QList<TTvValue> args = recognised(r.StoredText);
    EXPECT_EQ(args.at(1).Long, 1);
    EXPECT_EQ(r.Scale, QStringLiteral("centimeter"));
    ASSERT_TRUE(r.Quantity.has_value());
    // A click is off by up to a screen pixel: the sides' length in metres times that in metres.
    EXPECT_NEAR(*r.Quantity, 20, 2 * (5 + 4) * seen.UnitsPerScreen / 100);
    EXPECT_TRUE(window->Project().Drawings.at(0).contains(QStringLiteral(",1/4\",48,")));
}

INSTANTIATE_TEST_SUITE_P(Loaded, WorkbookDwgTest, testing::Values(DwgRoute::Manager, DwgRoute::OpenDrawing),
                         [](const testing::TestParamInfo<DwgRoute> &info) {
                             return info.param == DwgRoute::Manager ? std::string("InTheManager")
                                                                    : std::string("ThroughOpenDrawing");
                         });

} // namespace


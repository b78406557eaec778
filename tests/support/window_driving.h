#pragma once
// Answering the control's windows while a member call runs, for tests that link nothing of the control: every window
// is found by its class name and driven with QTest as the estimator would (points clicked on the takeoff window's
// drawing, a scale picked in the scale dialog's list, a button of a message pressed), following a plan the test
// sets before the call. A window no plan covers is recorded and closed, so that a test never hangs on it.
// Header only (Qt Widgets and QTest).

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QKeySequence>
#include <QLineEdit>
#include <QMap>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointer>
#include <QSet>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QStatusBar>
#include <QWidget>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

namespace tvxlwalk {

inline bool IsA(const QWidget *W, const char *ClassName)
{
    return W && qstrcmp(W->metaObject()->className(), ClassName) == 0;
}

inline QAbstractButton *VisibleButton(QWidget *Parent, const QString &Text)
{
    for (QAbstractButton *b : Parent->findChildren<QAbstractButton *>())
        if (b->isVisible() && b->text().remove(QLatin1Char('&')) == Text)
            return b;
    return nullptr;
}

// The action of a window by its object name or its text (without its accelerator).
inline QAction *FindAction(QWidget *Window, const QString &NameOrText)
{
    for (QAction *a : Window->findChildren<QAction *>())
        if (a->objectName() == NameOrText || a->text() == NameOrText)
            return a;
    return nullptr;
}

// Clicks the visible button of an action, or triggers the action when none shows.
inline bool RunAction(QWidget *Window, const QString &NameOrText)
{
    QAction *a = FindAction(Window, NameOrText);
    if (!a)
        return false;
    for (QAbstractButton *b : Window->findChildren<QAbstractButton *>())
        if (auto *tb = qobject_cast<QToolButton *>(b); tb && tb->defaultAction() == a && tb->isVisible()) {
            QTest::mouseClick(tb, Qt::LeftButton);
            return true;
        }
    a->trigger();
    return true;
}

// The takeoff window's drawing on screen: the viewer shown and the box that takes its clicks, with the drawing-to-
// screen mapping read from the viewer (axis-aligned: a drawing is turned only by quarter turns, whose drawing units
// are the turned sheet's).
struct DrawingOnScreen
{
    QWidget *Viewer = nullptr, *Box = nullptr;
    QPointF Origin;        // screen point of drawing point (0, 0)
    double SX = 0, SY = 0; // screen pixels per drawing unit, signed

    QPoint ToScreen(QPointF P) const
    {
        QPoint s;
        QMetaObject::invokeMethod(Viewer, "PointDrawingToScreen", Q_RETURN_ARG(QPoint, s), Q_ARG(double, P.x()),
                                  Q_ARG(double, P.y()));
        return s;
    }
    QPointF ToDrawing(QPoint S) const { return {(S.x() - Origin.x()) / SX, (S.y() - Origin.y()) / SY}; }
    double UnitsPerPixel() const { return 1 / std::min(std::abs(SX), std::abs(SY)); }
};

inline bool FindDrawingOnScreen(QWidget *Window, DrawingOnScreen *D)
{
    Window->resize(1600, 1100);
    QCoreApplication::processEvents();
    for (QWidget *c : Window->findChildren<QWidget *>())
        if (c->isVisible() && c->inherits("TNXWCustomViewer"))
            D->Viewer = c;
    if (!D->Viewer)
        return false;
    D->Box = D->Viewer->findChild<QWidget *>(QStringLiteral("PaintBox"));
    if (!D->Box || !D->Box->isVisible())
        for (QWidget *c : D->Viewer->findChildren<QWidget *>())
            if (c->isVisible() && c->inherits("TNXWCustomNav"))
                D->Box = c;
    if (!D->Box)
        return false;
    const bool ready = QTest::qWaitFor(
        [D] { return D->ToScreen({0, 0}) != D->ToScreen({1000, 1000}) && D->Box->width() > 100; }, 15000);
    if (!ready)
        return false;
    const QPoint o = D->ToScreen({0, 0}), x = D->ToScreen({100000, 0}), y = D->ToScreen({0, 100000});
    D->Origin = o;
    D->SX = (x.x() - o.x()) / 100000.0;
    D->SY = (y.y() - o.y()) / 100000.0;
    return D->SX != 0 && D->SY != 0;
}

// Clicks screen points on the drawing's box as the hand does: onto the drawing, a move, press and release.
inline void ClickScreenPoints(const DrawingOnScreen &D, const std::vector<QPoint> &Points)
{
    QEnterEvent enter(QPointF(1, 1), D.Box->mapToGlobal(QPointF(1, 1)), D.Box->mapToGlobal(QPointF(1, 1)));
    QApplication::sendEvent(D.Box, &enter);
    for (const QPoint &s : Points) {
        QMouseEvent move(QEvent::MouseMove, QPointF(s), D.Box->mapToGlobal(QPointF(s)), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(D.Box, &move);
        QTest::mousePress(D.Box, Qt::LeftButton, {}, s);
        QTest::mouseRelease(D.Box, Qt::LeftButton, {}, s);
    }
}

// The open dialog: the file chosen in its list (the list taken to its folder first), the page in its page box once
// the pages are counted, then OK once the choice is previewed; Cancel when any of it cannot be done.
inline void PickInOpenDialog(QWidget *D, const QString &File, int Page)
{
    QAbstractItemView *view = nullptr;
    QFileSystemModel *model = nullptr;
    for (QAbstractItemView *v : D->findChildren<QAbstractItemView *>())
        if (auto *m = qobject_cast<QFileSystemModel *>(v->model());
            m && v->isVisible() && m->filter().testFlag(QDir::Files) && !qobject_cast<QHeaderView *>(v)) {
            view = v;
            model = m;
        }
    QAbstractButton *ok = VisibleButton(D, QStringLiteral("OK"));
    const auto cancel = [D] {
        if (QAbstractButton *b = VisibleButton(D, QStringLiteral("Cancel")))
            QTest::mouseClick(b, Qt::LeftButton);
    };
    if (!view || !ok)
        return cancel();
    const QString folder = QFileInfo(File).absolutePath();
    if (view->rootIndex() != model->index(folder))
        for (QLineEdit *e : D->findChildren<QLineEdit *>())
            if (e->isVisible() && !qobject_cast<QComboBox *>(e->parentWidget()) &&
                !qobject_cast<QAbstractSpinBox *>(e->parentWidget())) {
                e->setText(folder);
                QTest::mouseClick(ok, Qt::LeftButton);
                break;
            }
    QModelIndex index;
    if (!QTest::qWaitFor(
            [&] { return (index = model->index(File)).isValid() && view->rootIndex() == model->index(folder); }, 15000))
        return cancel();
    view->scrollTo(index);
    if (!QTest::qWaitFor([&] { return view->visualRect(index).isValid(); }, 15000))
        return cancel();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
    const auto previewed = [D, ok] { return !D->property("previewPending").toBool() && ok->isEnabled(); };
    // A page is chosen once the file's pages are counted: the dialog may come back to the page it showed last,
    // which the project may hold already (OK stays off there).
    QWidget *pages = D->findChild<QWidget *>(QStringLiteral("pnlPage"));
    QSpinBox *spin = pages ? pages->findChild<QSpinBox *>() : nullptr;
    if (Page >= 1 && spin && QTest::qWaitFor([&] { return spin->isVisible() && spin->maximum() > 1; }, 3000)) {
        if (!QTest::qWaitFor([&] { return spin->maximum() >= Page; }, 15000))
            return cancel();
        spin->setValue(Page);
        if (!QTest::qWaitFor([&] { return previewed() && spin->value() == Page; }, 60000))
            return cancel();
    } else if (!QTest::qWaitFor(previewed, 15000)) {
        return cancel();
    }
    QTest::mouseClick(ok, Qt::LeftButton);
}

// In the drawing manager: the page that holds the widget brought to the front.
inline void ManagerShowPageOf(QWidget *W, QWidget *Widget)
{
    if (auto *pages = W->findChild<QTabWidget *>(QStringLiteral("aoPagerManager")))
        for (int i = 0; Widget && i < pages->count(); ++i)
            if (pages->widget(i)->isAncestorOf(Widget) && pages->currentIndex() != i) {
                if (pages->tabBar()->isVisible())
                    QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(i).center());
                else // its pages are chosen from the manager's menu
                    pages->setCurrentIndex(i);
            }
    QCoreApplication::processEvents();
}

// In the drawing manager: the drawing at Position (every drawing listed, hidden ones too) selected in its list.
// False (and the manager cancelled) when there is no such list or drawing.
inline bool ManagerSelect(QWidget *W, int Position)
{
    // The manager's page with the drawing list, the hidden drawings listed too.
    QListWidget *list = nullptr;
    for (QListWidget *l : W->findChildren<QListWidget *>())
        if (l->inherits("TNXWImageListBox"))
            list = l;
    ManagerShowPageOf(W, list);
    QAction *all = FindAction(W, QStringLiteral("actShowHidden"));
    if (all && !all->isChecked())
        RunAction(W, QStringLiteral("actShowHidden"));
    if (list && !QTest::qWaitFor([list] { return list->isVisible(); }, 5000))
        list = nullptr;
    if (!list || list->count() <= Position) {
        RunAction(W, QStringLiteral("actCancel"));
        return false;
    }
    QListWidgetItem *item = list->item(Position);
    list->scrollToItem(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
    QCoreApplication::processEvents();
    return true;
}

// A check box of the manager's drawing properties by its text.
inline QCheckBox *ManagerCheckBox(QWidget *W, const QString &Text)
{
    for (QCheckBox *c : W->findChildren<QCheckBox *>())
        if (c->text().trimmed() == Text || c->toolTip() == Text)
            return c;
    return nullptr;
}

// In the drawing manager: the drawing at Position selected, its box "hidden" set as asked, and the manager closed
// with OK. Answers what could not be done.
inline QString ManagerSetHidden(QWidget *W, int Position, bool Hide)
{
    QCheckBox *box = ManagerCheckBox(W, QStringLiteral("Check to hide drawing"));
    if (!box) {
        RunAction(W, QStringLiteral("actCancel"));
        return QStringLiteral("no hide box in the manager");
    }
    if (!ManagerSelect(W, Position))
        return QStringLiteral("no drawing list in the manager");
    if (box->isChecked() != Hide)
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    RunAction(W, QStringLiteral("actOK"));
    return {};
}

// What to do in the takeoff window, and what it showed.
struct TakeoffPlan
{
    // Points to click, as fractions (0..1) of the part of the drawing shown; the first again at the end closes an
    // area when Close is set.
    std::vector<QPointF> Fractions;
    bool CloseFigure = false;
    bool Ok = true; // "&Close (OK)", else "E&xit (Cancel)"
    // Where the drawing may be clicked, in drawing units (empty: anywhere shown).
    QRectF Bounds;
    // What happened.
    bool Shown = false;
    QString Shows; // the file and page the window names
    std::vector<QPointF> Clicked; // drawing points under the pixels clicked
    double UnitsPerPixel = 0;
    QString Problem;
    // Before any click: the drawing turned by the rotate action of this text ("Clockwise 90", ...).
    QString Rotate;
    // Before any click: the shortcut editor opened from the Options menu and closed with OK, nothing changed.
    bool Shortcuts = false;
    bool ShortcutsShown = false;
};

struct ScalePlan
{
    QString Choose; // a scale of the list; empty keeps what the dialog proposes
    bool Ok = true;
    bool Shown = false;
    QString Dialog, Proposed;
    // A dual-scale drawing's second dialog, the vertical scale: a scale of its list (empty keeps its proposal), OK.
    bool Dual = false;
    QString ChooseY;
    bool ShownY = false;
    QString ProposedY;
};

// A window's texts, for the record of what was shown.
inline QString WindowTexts(QWidget *W)
{
    QStringList t;
    for (QLabel *l : W->findChildren<QLabel *>())
        if (l->isVisible() && !l->text().isEmpty())
            t << l->text();
    return t.join(QLatin1Char(' '));
}

// Answers the windows of the member calls after the plans set for each call (Reset between calls), and closes any
// other window, so that a call that shows what nobody planned for records it instead of waiting for ever.
class Responder
{
public:
    TakeoffPlan *Takeoff = nullptr;
    ScalePlan *Scale = nullptr;
    // The manager (or any other window by class name) handled by the test itself.
    std::function<void(QWidget *)> Manager;
    std::function<void(QWidget *)> OpenDialog;
    // Buttons tried on a message, in order.
    QStringList MessageButtons = {QStringLiteral("OK"), QStringLiteral("Yes")};
    // Everything shown, in order: "class: title: texts".
    QStringList Seen;
    QStringList Unexpected;
    QStringList PrintedLabels;
    // Where a print preview's PDF button writes its printout.
    QString PrintFile;
    // Cancel pressed as soon as the reduction of a large raster shows its busy dialog; whether one showed.
    bool CancelResize = false;
    bool ResizeShown = false;

    // Plans and records emptied for the next call; the default answers only (a window no plan covers is closed).
    void Reset()
    {
        Takeoff = nullptr;
        Scale = nullptr;
        Manager = {};
        OpenDialog = {};
        MessageButtons = {QStringLiteral("OK"), QStringLiteral("Yes")};
        Seen.clear();
        Unexpected.clear();
        PrintedLabels.clear();
        PrintFile.clear();
        CancelResize = false;
        ResizeShown = false;
        // A host may make its application with its first control: the watch starts once there is one.
        if (!fTimer.isActive() && QCoreApplication::instance())
            fTimer.start(10);
    }

    Responder()
    {
        QObject::connect(&fTimer, &QTimer::timeout, &fTimer, [this] { tick(); });
        if (QCoreApplication::instance())
            fTimer.start(10);
        fBusyWatch.OnShow = [this](QWidget *W) { busy(W); };
    }
    ~Responder()
    {
        if (fBusyWatchOn && QCoreApplication::instance())
            QCoreApplication::instance()->removeEventFilter(&fBusyWatch);
    }

private:
    // A busy dialog runs its work as soon as it shows: it is answered when it shows, not by the timer.
    struct ShowWatch : QObject
    {
        std::function<void(QWidget *)> OnShow;
        bool eventFilter(QObject *O, QEvent *E) override
        {
            if (E->type() == QEvent::Show && O->isWidgetType() && IsA(static_cast<QWidget *>(O), "TdlgAdvBusy"))
                OnShow(static_cast<QWidget *>(O));
            return false;
        }
    };

    void busy(QWidget *W)
    {
        Seen << QStringLiteral("TdlgAdvBusy: ") + W->windowTitle();
        if (W->windowTitle() != QLatin1String("Resizing Image"))
            return;
        ResizeShown = true;
        if (!CancelResize)
            return;
        if (QAbstractButton *b = VisibleButton(W, QStringLiteral("Cancel")))
            QTest::mouseClick(b, Qt::LeftButton);
        else
            Unexpected << QStringLiteral("no Cancel in the busy dialog of the resize");
    }

    void tick()
    {
        if (!fBusyWatchOn && QCoreApplication::instance()) {
            QCoreApplication::instance()->installEventFilter(&fBusyWatch);
            fBusyWatchOn = true;
        }
        QWidget *w = QApplication::activeModalWidget();
        if (IsA(w, "TdlgAdvBusy"))
            return;
        if (!w) {
            for (QWidget *t : QApplication::topLevelWidgets())
                if (t->isVisible() && IsA(t, "TfrmAdvPrintPrvwOSM"))
                    w = t;
        }
        if (!w || fHandling.contains(w))
            return;
        fHandling.insert(w);
        QPointer<QWidget> guard(w);
        // A timer does not fire again while its own handler runs: the windows this one opens in turn (the open
        // dialog from the manager, a question over the takeoff window) are answered by a timer of their own.
        QTimer nested;
        QObject::connect(&nested, &QTimer::timeout, &nested, [this] { tick(); });
        nested.start(10);
        handle(w);
        nested.stop();
        if (guard)
            fHandling.remove(w);
    }

    void handle(QWidget *W)
    {
        const QString cls = QString::fromLatin1(W->metaObject()->className());
        Seen << cls + QStringLiteral(": ") + W->windowTitle();
        if (cls == QLatin1String("TfrmAdvOSTakeoffMulti"))
            return takeoff(W);
        if (cls == QLatin1String("TdlgAdvScale_v2") || cls == QLatin1String("TdlgAdvScale_cad"))
            return scale(W);
        if (cls == QLatin1String("TdlgAdvShortcutEditor") && Takeoff && Takeoff->Shortcuts && !Takeoff->ShortcutsShown) {
            Takeoff->ShortcutsShown = true;
            if (QAbstractButton *ok = VisibleButton(W, QStringLiteral("OK")))
                return QTest::mouseClick(ok, Qt::LeftButton);
            Unexpected << QStringLiteral("no OK in the shortcut editor");
            return dismiss(W);
        }
        if (cls == QLatin1String("TdlgAdvMessage")) {
            Seen.last() += QStringLiteral(": ") + WindowTexts(W);
            for (const QString &b : MessageButtons)
                if (QAbstractButton *button = VisibleButton(W, b)) {
                    QTest::mouseClick(button, Qt::LeftButton);
                    return;
                }
            return dismiss(W);
        }
        if (cls == QLatin1String("Tdlg_AdvSaveDrawing")) {
            // A sheet reduced on reading (or turned) may be kept as a copy: the estimator keeps the file as it is.
            if (QAbstractButton *no = VisibleButton(W, QStringLiteral("No")))
                return QTest::mouseClick(no, Qt::LeftButton);
            Unexpected << Seen.last();
            return dismiss(W);
        }
        if (cls == QLatin1String("TfrmAdvPrintPrvwOSM")) {
            // Printed to a PDF file, as the estimator keeps a printout: the labels are the quantities on paper.
            if (auto *pdf = W->findChild<QAbstractButton *>(QStringLiteral("sbPDF")))
                QTest::mouseClick(pdf, Qt::LeftButton);
            PrintedLabels = W->property("printedLabels").toStringList();
            W->close();
            return;
        }
        if (cls == QLatin1String("QFileDialog") && !PrintFile.isEmpty()) {
            // A new file each time: the chooser would ask before replacing the last printout.
            QFile::remove(PrintFile);
            if (auto *name = W->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                name->setText(PrintFile);
            QMetaObject::invokeMethod(W, "accept");
            return;
        }
        if (cls == QLatin1String("TdlgAdvDwgMgr_OS") && Manager)
            return Manager(W);
        if (cls == QLatin1String("TdlgShellOpenAdv") && OpenDialog)
            return OpenDialog(W);
        Unexpected << Seen.last();
        dismiss(W);
    }

    static void dismiss(QWidget *W)
    {
        if (auto *d = qobject_cast<QDialog *>(W))
            d->reject();
        else
            W->close();
    }

    void takeoff(QWidget *W)
    {
        const auto leave = [W](bool Ok) {
            QAction *a = FindAction(W, Ok ? QStringLiteral("&Close (OK)") : QStringLiteral("E&xit (Cancel)"));
            if (a)
                a->trigger();
            else
                W->close();
        };
        if (!Takeoff || Takeoff->Shown) {
            Unexpected << Seen.last();
            return leave(false);
        }
        TakeoffPlan &p = *Takeoff;
        p.Shown = true;
        if (!checkKeys(W, &p.Problem))
            return leave(false);
        if (p.Shortcuts) {
            if (!RunAction(W, QStringLiteral("Edit Keyboard Shortcuts...")) || !p.ShortcutsShown) {
                p.Problem = QStringLiteral("the shortcut editor did not show");
                return leave(false);
            }
            QCoreApplication::processEvents();
            if (!checkKeys(W, &p.Problem)) {
                p.Problem.prepend(QStringLiteral("after OK in the shortcut editor, "));
                return leave(false);
            }
        }
        if (!p.Rotate.isEmpty() && !RunAction(W, p.Rotate)) {
            p.Problem = QStringLiteral("no action ") + p.Rotate;
            return leave(false);
        }
        // The information bar names the drawing in its tool tip (a DXF or DWG file without a page).
        for (QStatusBar *c : W->findChildren<QStatusBar *>())
            if (!c->toolTip().isEmpty())
                p.Shows = c->toolTip();
        DrawingOnScreen d;
        if (!p.Fractions.empty()) {
            if (!FindDrawingOnScreen(W, &d)) {
                p.Problem = QStringLiteral("no drawing on screen");
                return leave(false);
            }
            p.UnitsPerPixel = d.UnitsPerPixel();
            // The part of the box that shows the drawing, kept away from its edges.
            QRectF shown(d.ToDrawing(QPoint(30, 30)), d.ToDrawing(QPoint(d.Box->width() - 30, d.Box->height() - 30)));
            shown = shown.normalized();
            if (!p.Bounds.isEmpty())
                shown = shown.intersected(p.Bounds);
            std::vector<QPoint> screen;
            for (const QPointF &f : p.Fractions) {
                const QPointF at(shown.left() + f.x() * shown.width(), shown.top() + f.y() * shown.height());
                screen.push_back(d.ToScreen(at));
            }
            if (p.CloseFigure)
                screen.push_back(screen.front());
            for (const QPoint &s : screen)
                p.Clicked.push_back(d.ToDrawing(s));
            ClickScreenPoints(d, screen);
            QCoreApplication::processEvents();
        }
        leave(p.Ok);
    }

    // The keys of the window's actions are the estimator's settings: nothing the walks do may change them. The first
    // window shown gives the keys every later one must have; false and the difference in Problem when they differ.
    bool checkKeys(QWidget *W, QString *Problem)
    {
        QMap<QString, QString> keys;
        for (QAction *a : W->findChildren<QAction *>())
            if (!a->text().isEmpty() && !a->shortcuts().isEmpty()) {
                QStringList k;
                for (const QKeySequence &s : a->shortcuts())
                    k << s.toString();
                keys[a->text()] = k.join(QLatin1Char(' '));
            }
        for (QAction *a : W->findChildren<QAction *>())
            if (!a->text().isEmpty() && fTakeoffKeys.contains(a->text()) && !keys.contains(a->text()))
                keys[a->text()] = QString();
        if (fTakeoffKeys.isEmpty()) {
            fTakeoffKeys = keys;
            return true;
        }
        for (auto it = fTakeoffKeys.cbegin(); it != fTakeoffKeys.cend(); ++it)
            if (keys.contains(it.key()) && keys.value(it.key()) != it.value())
                *Problem = QStringLiteral("the keys of \"%1\" changed from %2 to %3")
                               .arg(it.key(), it.value(), keys.value(it.key()).isEmpty() ? QStringLiteral("none")
                                                                                         : keys.value(it.key()));
        return Problem->isEmpty();
    }

    void scale(QWidget *W)
    {
        if (Scale && Scale->Shown && Scale->Dual && !Scale->ShownY)
            return verticalScale(W);
        if (!Scale || Scale->Shown) {
            Unexpected << Seen.last();
            return dismiss(W);
        }
        ScalePlan &p = *Scale;
        p.Shown = true;
        p.Dialog = QString::fromLatin1(W->metaObject()->className());
        QComboBox *list = scaleList(W);
        if (list)
            p.Proposed = list->currentText();
        choose(W, list, p.Choose, p.Ok);
    }

    void verticalScale(QWidget *W)
    {
        ScalePlan &p = *Scale;
        p.ShownY = true;
        QComboBox *list = scaleList(W);
        if (list)
            p.ProposedY = list->currentText();
        choose(W, list, p.ChooseY, true);
    }

    // The scale dialog's list, filled once the dialog is on screen.
    static QComboBox *scaleList(QWidget *W)
    {
        QComboBox *list = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                for (QComboBox *c : W->findChildren<QComboBox *>())
                    if (c->isVisible() && c->count() > 1)
                        list = c;
                return list != nullptr;
            },
            15000);
        return list;
    }

    // A scale picked in the list (none: the proposal kept), then OK or Cancel.
    void choose(QWidget *W, QComboBox *List, const QString &Choose, bool Ok)
    {
        if (List && !Choose.isEmpty()) {
            const int i = List->findText(Choose);
            if (i < 0) {
                Unexpected << QStringLiteral("no scale ") + Choose + QStringLiteral(" in the list");
                return dismiss(W);
            }
            List->setCurrentIndex(i);
            Q_EMIT List->activated(i);
        }
        QAbstractButton *b = VisibleButton(W, Ok ? QStringLiteral("OK") : QStringLiteral("Cancel"));
        if (b)
            QTest::mouseClick(b, Qt::LeftButton);
        else
            dismiss(W);
    }

    QTimer fTimer;
    ShowWatch fBusyWatch;
    bool fBusyWatchOn = false;
    QSet<QWidget *> fHandling;
    // The keys of the takeoff window's actions the first time it showed (kept across calls).
    QMap<QString, QString> fTakeoffKeys;
};

} // namespace tvxlwalk

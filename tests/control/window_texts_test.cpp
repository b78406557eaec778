// Every window and dialog of the control, shown offscreen: no visible label, button or tool button may draw its text
// cut short, wider than its contents or outside what its parents show, no menu button its arrow over its caption,
// no window may ask for more than a 1366 x 768 screen, and none opens taller than the screen when it could be lower. The windows are checked with the default font and with a larger one, and again at a
// device-pixel ratio of 2 in a process of its own (the ratio is fixed when the application starts).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStatusBar>
#include <QStyleOptionButton>
#include <QStyleOptionToolButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <memory>

#include "platform/vcl/interaction.h"
#include "control/about_box.h"
#include "control/credits_dialog.h"
#include "control/title_dialog.h"
#include "control/whats_new.h"
#include "drawings/manager.h"
#include "drawings/open_dialog.h"
#include "drawings/open_dialog_resolve.h"
#include "drawings/small_dialogs.h"
#include "drawings/xrefs_dialog.h"
#include "printing/print_option_dialogs.h"
#include "printing/print_preview_os.h"
#include "takeoff/factor_dialogs.h"
#include "takeoff/os_takeoff_multi.h"
#include "takeoff/scale_dialogs.h"
#include "takeoff/setup_dialog.h"
#include "ui/annotate_dialog.h"
#include "ui/busy_dialog.h"
#include "ui/color_select.h"
#include "ui/fill_style.h"
#include "ui/line_style_dialog.h"
#include "ui/message_dialog.h"
#include "ui/shortcut_editor.h"
#include "ui/style_legend.h"
#include "ui/style_set_editor.h"
#include "ui/themed_controls.h"
#include "viewers/cad_mag_pan_windows.h"
#include "viewers/layers_dialog.h"
#include "viewers/mag_pan_windows.h"
#include "platform/uipack/toolbar.h"
#include "support/small_screen.h"
#include "support/test_images.h"
#include "core/drawing_list.h"
#include "fixtures/dxf_writer.h"

namespace {

using tvxltest::kSmallScreenHeight;
using tvxltest::kSmallScreenWidth;

// The window's frame lies on its screen's free area, and its least size fits there.
void expectFitsItsScreen(const QWidget &w)
{
    const QRect free = w.screen()->availableGeometry();
    const QRect frame = w.frameGeometry();
    EXPECT_TRUE(free.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << " x "
                                      << frame.height() << " on " << free.width() << " x " << free.height();
    EXPECT_LE(w.minimumWidth(), free.width());
    EXPECT_LE(w.minimumHeight(), free.height());
}

struct WindowCase
{
    const char *Name;
    std::function<std::unique_ptr<QWidget>()> Make;
    // The size the window is shown at; empty: its own.
    QSize Size;
};

template <class T> WindowCase window(const char *name, QSize size = {})
{
    return {name, [] { return std::unique_ptr<QWidget>(new T); }, size};
}

// Every window and dialog the control shows.
std::vector<WindowCase> everyWindow()
{
    return {
        // It opens on most of the screen: the smaller of the two screens it must serve.
        window<TfrmAdvOSTakeoffMulti>("takeoff window", QSize(kSmallScreenWidth, kSmallScreenHeight)),
        window<TfrmAdvPrintPrvwOSM>("print preview"),
        window<TdlgAdvDwgMgr_OS>("drawing manager"),
        {"drawing manager's project page",
         [] {
             auto m = std::make_unique<TdlgAdvDwgMgr_OS>();
             m->aoPagerManager->setCurrentIndex(0);
             // The third report line's caption names the box beside it: the sample project's is this one.
             m->SetPrintCaption3(QStringLiteral("Measurement"));
             return std::unique_ptr<QWidget>(std::move(m));
         },
         {}},
        window<TdlgShellOpenAdv>("open drawing"),
        window<TdlgAdvScale_v2>("scale"),
        window<TdlgAdvScale_cad>("CAD scale"),
        window<TdlgAdvGetFactor>("factor"),
        window<TdlgAdvGetFactorCAD>("CAD factor"),
        window<TdlgAdvScaleDist>("scale by distance"),
        window<TdlgAdvOSSetup_V4>("setup"),
        window<TdlgAdvPrintOptions>("print options"),
        window<TdlgAdvMargins>("page margins"),
        window<TdlgAdvNoFile>("drawing not found"),
        window<TdlgAdvSelPageL>("select page"),
        window<TdlgAdvRotate>("rotate drawing"),
        window<Tdlg_AdvSaveDrawing>("save drawing"),
        window<TdlgAdvUpdateDrawing>("update drawing"),
        window<TdlgResolve>("resolve drawing"),
        window<Tdlg_XRefs>("external references"),
        window<TfrmAdvLPan>("pan window"),
        window<TfrmAdvLMag>("magnifier"),
        window<TfrmAdvCPan>("CAD pan window"),
        window<TfrmAdvCMag>("CAD magnifier"),
        window<TfrmAdvLayers_II>("layers"),
        window<TdlgAdvStyleLegend>("style legend"),
        window<TdlgAdvStyleSet>("style sets"),
        window<TdlgAdvLineStyle>("line style"),
        window<TdlgAdvFillStyle>("fill style"),
        window<TdlgAdvAnnotate>("comment"),
        window<TdlgAdvShortcutEditor>("shortcut editor"),
        window<TdlgAdvShortcutChange>("change shortcut"),
        window<Tdlg_SelectColor>("select colour"),
        window<Tfrm_CloseColors>("close colours"),
        window<TdlgAdvMessage>("message"),
        window<TdlgAdvBusy>("busy"),
        window<TdlgBusy>("busy hour glass"),
        window<TNXWAdvAbout_Base_Dlg>("about"),
        window<TKVAdvAbout_Dlg>("about as the control shows it"),
        window<Tdlg_AdvCredits>("credits"),
        window<TdlgWhatsNew>("what's new"),
        window<TfrmAdvTitle>("title block"),
    };
}

QString plainText(QString text)
{
    // A mnemonic's ampersand is not drawn; a doubled one is drawn once.
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

// The width the widget's text and glyph need and the rectangle it is drawn in; an empty need when it draws no text.
struct TextRoom
{
    QSize Need;
    QRect Room;
};

TextRoom roomOf(QWidget *w)
{
    const QFontMetrics fm = w->fontMetrics();
    if (auto *l = qobject_cast<QLabel *>(w)) {
        if (l->text().isEmpty())
            return {};
        if (l->wordWrap())
            return {QSize(0, l->heightForWidth(l->width())), l->rect()};
        return {l->sizeHint(), l->rect()};
    }
    // A text box must be shown whole: its text scrolls inside it, but a box cut by its group hides its end.
    if (auto *e = qobject_cast<QLineEdit *>(w); e && !qobject_cast<QAbstractSpinBox *>(e->parentWidget()) &&
                                                 !qobject_cast<QComboBox *>(e->parentWidget()))
        return {e->size(), e->rect()};
    auto *b = qobject_cast<QAbstractButton *>(w);
    if (!b || b->text().isEmpty())
        return {};
    const QString text = plainText(b->text());
    const int iconWidth = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
    // The ink of the caption: a row of dots needs less height than the font's line.
    QSize need(fm.horizontalAdvance(text), std::min(fm.height(), fm.tightBoundingRect(text).height()));
    if (auto *t = qobject_cast<QToolButton *>(w)) {
        if (t->toolButtonStyle() == Qt::ToolButtonIconOnly && !t->icon().isNull())
            return {};
        QStyleOptionToolButton opt;
        opt.initFrom(t);
        const int frame = t->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, t);
        QRect room = t->rect().adjusted(frame, frame, -frame, -frame);
        if (t->popupMode() == QToolButton::MenuButtonPopup)
            room.setWidth(room.width() - t->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &opt, t));
        if (t->toolButtonStyle() == Qt::ToolButtonTextBesideIcon)
            need.rwidth() += iconWidth;
        else if (t->toolButtonStyle() == Qt::ToolButtonTextUnderIcon && !t->icon().isNull())
            need.rheight() += t->iconSize().height();
        return {need, room};
    }
    QStyleOptionButton opt;
    opt.initFrom(b);
    QStyle::SubElement contents = QStyle::SE_PushButtonContents;
    if (qobject_cast<QCheckBox *>(b))
        contents = QStyle::SE_CheckBoxContents;
    else if (qobject_cast<QRadioButton *>(b))
        contents = QStyle::SE_RadioButtonContents;
    need.rwidth() += iconWidth;
    return {need, b->style()->subElementRect(contents, &opt, b)};
}

// A button a compact tool bar keeps beyond its end: the bar's compact window offers it.
bool offeredByCompactBar(QWidget *w)
{
    auto *bar = qobject_cast<TAdvToolBar *>(w->parentWidget());
    return bar && bar->Compact() && w->geometry().left() > bar->ButtonAreaRect().right();
}

bool insideScrollArea(QWidget *w, QWidget *window)
{
    for (QWidget *p = w->parentWidget(); p && p != window; p = p->parentWidget())
        if (qobject_cast<QAbstractScrollArea *>(p))
            return true;
    return false;
}

QString describe(QWidget *w)
{
    QString text;
    if (auto *l = qobject_cast<QLabel *>(w))
        text = l->text();
    else if (auto *b = qobject_cast<QAbstractButton *>(w))
        text = b->text();
    return QStringLiteral("%1 \"%2\" (%3)").arg(QString::fromLatin1(w->metaObject()->className()), text,
                                                 w->objectName());
}

// The rectangle of the pixels in which two pictures of the same size differ.
QRect differing(const QImage &a, const QImage &b)
{
    QRect r;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y)
        for (int x = 0; x < std::min(a.width(), b.width()); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                r |= QRect(x, y, 1, 1);
    return r;
}

// A tool button that opens its menu at once draws the menu's arrow inside itself: the arrow must stand beside its
// caption, not over or against it. The caption is what the button draws with its text and not without; the arrow what it
// draws with its menu and not without.
bool arrowOverCaption(QToolButton *t)
{
    QMenu *menu = t->menu();
    if (!menu || t->popupMode() == QToolButton::MenuButtonPopup || t->text().isEmpty() ||
        (t->toolButtonStyle() == Qt::ToolButtonIconOnly && !t->icon().isNull()))
        return false;
    const QString text = t->text();
    const QImage whole = t->grab().toImage();
    t->setText(QString());
    const QImage arrowOnly = t->grab().toImage();
    t->setMenu(nullptr);
    const QImage bare = t->grab().toImage();
    t->setMenu(menu);
    t->setText(text);
    // Two pixels apart at least: an arrow touching the last letter reads as part of it.
    return differing(whole, arrowOnly).adjusted(-2, 0, 2, 0).intersects(differing(arrowOnly, bare));
}

// The faults of one shown window, one line each.
QStringList textFaults(QWidget *window)
{
    QStringList faults;
    // What the window cannot be made smaller than: its own minimum, which its layout sets unless the window does.
    const QSize minimum = window->minimumSize();
    if (minimum.width() > kSmallScreenWidth || minimum.height() > kSmallScreenHeight)
        faults << QStringLiteral("its minimum size %1 x %2 exceeds %3 x %4")
                      .arg(minimum.width())
                      .arg(minimum.height())
                      .arg(kSmallScreenWidth)
                      .arg(kSmallScreenHeight);
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(window) || w->isWindow())
            continue;
        const TextRoom r = roomOf(w);
        if (r.Need.isEmpty() && r.Need.height() <= 0)
            continue;
        if (r.Need.width() > r.Room.width() || r.Need.height() > r.Room.height() + 1) {
            faults << QStringLiteral("%1 needs %2 x %3 and has %4 x %5")
                          .arg(describe(w))
                          .arg(r.Need.width())
                          .arg(r.Need.height())
                          .arg(r.Room.width())
                          .arg(r.Room.height());
            continue;
        }
        if (auto *t = qobject_cast<QToolButton *>(w); t && arrowOverCaption(t))
            faults << QStringLiteral("%1 draws its menu arrow over its caption").arg(describe(w));
        if (insideScrollArea(w, window) || offeredByCompactBar(w))
            continue;
        // What the parents leave of the widget: its text must still be there.
        QRect shown = w->rect();
        QPoint offset;
        bool drawn = true;
        for (QWidget *c = w; c != window; c = c->parentWidget()) {
            offset += c->pos();
            shown &= c->parentWidget()->rect().translated(-offset);
            // Inside a panel of no size nothing is drawn at all (a collapsed palette, say).
            drawn = drawn && !c->parentWidget()->rect().isEmpty();
        }
        if (!drawn)
            continue;
        if (shown.width() < std::min(w->width(), r.Need.width()) ||
            shown.height() < std::min(w->height(), r.Need.height()))
            faults << QStringLiteral("%1 is cut by its parents to %2 x %3").arg(describe(w)).arg(shown.width()).arg(
                shown.height());
    }
    return faults;
}

// Nobody answers while it lives: a message a window raises stays hidden, and is dropped at the end.
struct TNobodyAnswers {
    TNobodyAnswers() { interaction::SetInteractive(false); }
    ~TNobodyAnswers()
    {
        interaction::SetInteractive(true);
        interaction::TakeMessages();
    }
    TNobodyAnswers(const TNobodyAnswers &) = delete;
    TNobodyAnswers &operator=(const TNobodyAnswers &) = delete;
};

// The manager as the control opens it: with a settings file, so that a first opening takes its default placement, and
// with nobody to answer a message it raises without a project.
struct TManagerAsOpened {
    TManagerAsOpened() { Manager.SetINIFile(Settings.filePath(QStringLiteral("manager.ini"))); }
    // Shown on the given page; answers whether the window was exposed.
    bool ShowOn(int Page)
    {
        Manager.aoPagerManager->setCurrentIndex(Page);
        Manager.show();
        const bool exposed = QTest::qWaitForWindowExposed(&Manager);
        QCoreApplication::processEvents();
        return exposed;
    }
    const TNobodyAnswers Quiet;
    const QTemporaryDir Settings;
    TdlgAdvDwgMgr_OS Manager;
};

QStringList checkEveryWindow()
{
    // Nobody answers: a message a window raises while it is shown stays hidden.
    interaction::SetInteractive(false);
    QStringList faults;
    for (const WindowCase &c : everyWindow()) {
        std::unique_ptr<QWidget> w = c.Make();
        if (!c.Size.isEmpty())
            w->resize(c.Size);
        w->show();
        // A window with nothing to show may close itself at once (the print preview without takeoffs): what is
        // still shown is checked.
        if (w->isVisible())
            (void)QTest::qWaitForWindowExposed(w.get(), 2000);
        QCoreApplication::processEvents();
        // Shown at its own size, a window is no taller than the screen, where what it holds allows: its buttons
        // at the bottom would be out of reach.
        if (c.Size.isEmpty() && w->isVisible()) {
            const QSize screen = w->screen()->availableGeometry().size();
            const QSize least = w->minimumSize().expandedTo(w->minimumSizeHint());
            if (w->height() > screen.height() && least.height() <= screen.height())
                faults << QStringLiteral("%1: %2 x %3 on a screen of %4 x %5")
                              .arg(QLatin1String(c.Name))
                              .arg(w->width())
                              .arg(w->height())
                              .arg(screen.width())
                              .arg(screen.height());
        }
        for (const QString &f : textFaults(w.get()))
            faults << QStringLiteral("%1 at %2 pt: %3")
                          .arg(QLatin1String(c.Name))
                          .arg(QApplication::font().pointSizeF())
                          .arg(f);
        w->hide();
    }
    interaction::SetInteractive(true);
    interaction::TakeMessages();
    return faults;
}

TEST(WindowTexts, EveryWindowShowsItsTextsWholeWithTheDefaultAndALargerFont)
{
    const QFont original = QApplication::font();
    QStringList faults = checkEveryWindow();
    QFont larger = original;
    larger.setPointSizeF(std::max(11.0, original.pointSizeF() * 1.25));
    QApplication::setFont(larger);
    faults << checkEveryWindow();
    QApplication::setFont(original);
    EXPECT_TRUE(faults.isEmpty()) << qPrintable(faults.join(QLatin1Char('\n')));
}

// The takeoff window's bars wrap into more rows on a narrow window or at a large scaling, and every row is as tall as
// the tallest bar: a bar padded beyond what it holds takes the drawing's room once per row.
TEST(WindowTexts, TheTakeoffWindowsBarsAreNoTallerThanWhatTheyHold)
{
    TfrmAdvOSTakeoffMulti w;
    w.resize(kSmallScreenWidth, kSmallScreenHeight);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QCoreApplication::processEvents();
    int bars = 0;
    for (TAdvToolBar *bar : w.findChildren<TAdvToolBar *>()) {
        if (!bar->isVisibleTo(&w) || bar->isWindow())
            continue;
        QRect held;
        for (QWidget *c : bar->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (c->isVisibleTo(bar))
                held |= c->geometry();
        if (held.isEmpty())
            continue;
        ++bars;
        EXPECT_LE(bar->height(), held.height() + 6)
            << qPrintable(describe(bar->findChildren<QLabel *>().value(0, nullptr) ? bar->findChildren<QLabel *>()[0]
                                                                                   : static_cast<QWidget *>(bar)));
    }
    EXPECT_GT(bars, 0);
}

// The manager's project page holds more groups than its first design size shows: on a 1366 x 768 screen the window
// opens tall enough to show every group whole, and on a screen too small for that the page scrolls to its last one.
TEST(WindowTexts, TheManagersProjectPageShowsEveryGroupOrScrollsToIt)
{
    TManagerAsOpened opened;
    TdlgAdvDwgMgr_OS &m = opened.Manager;
    ASSERT_TRUE(opened.ShowOn(0));
    EXPECT_LE(m.height(), kSmallScreenHeight);
    // The File button beside the tabs, not under the first one.
    QTabBar *tabs = m.aoPagerManager->tabBar();
    const QRect firstTab(tabs->mapTo(&m, tabs->tabRect(0).topLeft()), tabs->tabRect(0).size());
    const QRect file(m.asbManager->mapTo(&m, QPoint(0, 0)), m.asbManager->size());
    EXPECT_FALSE(file.intersects(firstTab)) << file.right() << " over " << firstTab.left();
    QWidget *page = m.gbDrawings->parentWidget();
    const QList<QGroupBox *> groups = page->findChildren<QGroupBox *>();
    ASSERT_FALSE(groups.isEmpty());
    for (QGroupBox *g : groups) {
        // The group as the window shows it: what every parent up to the window leaves of it.
        QRect shown = g->rect();
        for (QWidget *c = g; c != &m; c = c->parentWidget())
            shown = c->parentWidget()->rect() & shown.translated(c->pos());
        EXPECT_EQ(shown.size(), g->size()) << qPrintable(g->title());
    }
    // Half as tall: the last group is reached by scrolling.
    auto *scroll = qobject_cast<QScrollArea *>(page->parentWidget() ? page->parentWidget()->parentWidget() : nullptr);
    ASSERT_NE(scroll, nullptr) << "the page does not scroll";
    m.resize(m.width(), m.height() / 2);
    QCoreApplication::processEvents();
    QScrollBar *bar = scroll->verticalScrollBar();
    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
    QGroupBox *last = m.gbCAD;
    const QRect inViewport(last->mapTo(scroll->viewport(), QPoint(0, 0)), last->size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(inViewport))
        << inViewport.y() << " + " << inViewport.height() << " in " << scroll->viewport()->height();
}

// A bar of the manager's Drawings page continues on a second row (or goes compact) in a narrow window, and takes one
// row again once the window is wide enough: it never keeps the height it needed on a narrower page.
TEST(WindowTexts, TheManagersBarsTakeOneRowAgainInAWiderWindow)
{
    TManagerAsOpened opened;
    TdlgAdvDwgMgr_OS &m = opened.Manager;
    ASSERT_TRUE(opened.ShowOn(1));
    const int oneRow = m.atbZoom->height();
    m.setMinimumWidth(0);
    for (const int width : {400, 1400}) {
        m.resize(width, m.height());
        (void)QTest::qWaitFor([&] { return m.width() == width; }, 2000);
        QCoreApplication::processEvents();
        const bool narrow = m.pnlToolbarDrawings->width() < m.atbAnnotate->sizeHint().width();
        // Narrow, the bar continues on a second row, or goes compact where the bars would take more than two rows.
        EXPECT_EQ(m.atbAnnotate->height() > oneRow || m.atbAnnotate->Compact(), narrow) << width;
        EXPECT_LE(m.atbAnnotate->geometry().right(), m.pnlToolbarDrawings->width() - 1) << width;
    }
}

// On a short window (683 x 384, a 1366 x 768 screen at 200 %) the Drawings page's bars take no more than two rows: the
// bars of the second row go compact, offering the buttons they have no room for behind their compact button, and
// leave the drawing list and the drawing more room than the bars take. Exit, Close and Help stay whole. In a large
// window every bar is whole again.
TEST(WindowTexts, TheManagersBarsTakeTwoRowsAtMostOnAShortWindow)
{
    TManagerAsOpened opened;
    TdlgAdvDwgMgr_OS &m = opened.Manager;
    ASSERT_TRUE(opened.ShowOn(1));
    m.aoPagerManager->setCurrentIndex(1);
    m.setMinimumSize(0, 0);
    QCoreApplication::processEvents();
    const QList<TNXWAdvToolbar *> bars = m.pnlToolbarDrawings->findChildren<TNXWAdvToolbar *>();
    ASSERT_TRUE(m.atbFinish->isVisibleTo(&m));
    const auto shownBars = [&] {
        QList<TNXWAdvToolbar *> shown;
        for (TNXWAdvToolbar *t : bars)
            if (t->isVisibleTo(&m))
                shown.append(t);
        return shown;
    };
    const QSize shortWindow(kSmallScreenWidth / 2, kSmallScreenHeight / 2);
    for (const QSize size : {shortWindow, QSize(1400, 900)}) {
        SCOPED_TRACE(size.width());
        m.resize(size);
        (void)QTest::qWaitFor([&] { return m.size() == size; }, 2000);
        QCoreApplication::processEvents();
        QSet<int> rows;
        for (TNXWAdvToolbar *t : shownBars()) {
            rows.insert(t->y());
            EXPECT_LE(t->geometry().right(), m.pnlToolbarDrawings->width() - 1) << qPrintable(t->Caption());
            EXPECT_TRUE(!t->Compact() || t->CompactButton()->isVisibleTo(t)) << qPrintable(t->Caption());
        }
        if (size == shortWindow) {
            EXPECT_LE(rows.size(), 2);
            EXPECT_GT(m.pnlDrawings->height(), m.pnlToolbarDrawings->height());
            EXPECT_FALSE(m.atbFinish->Compact());
        } else {
            for (TNXWAdvToolbar *t : shownBars())
                EXPECT_FALSE(t->Compact()) << qPrintable(t->Caption());
        }
    }
}

// The takeoff window fits the screen's free area, frame and all, with a least size within it, and its bars wrap inside
// themselves so that every caption and field is still shown whole. Run again below on the smallest screen the window
// must serve, at twice the scale, where it is opened larger than the screen.
TEST(WindowTexts, TheTakeoffWindowFitsItsScreen)
{
    const TNobodyAnswers quiet;
    const QFont original = QApplication::font();
    QFont larger = original;
    larger.setPointSizeF(std::max(11.0, original.pointSizeF() * 1.25));
    for (const QFont &font : {original, larger}) {
        SCOPED_TRACE(font.pointSizeF());
        QApplication::setFont(font);
        TfrmAdvOSTakeoffMulti w;
        // As large as the owner may ask for: a screen smaller than the window's design makes it smaller.
        if (w.screen()->availableGeometry().height() < kTakeoffWindowLeast.height())
            w.resize(kSmallScreenWidth, kSmallScreenHeight);
        w.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
        QCoreApplication::processEvents();
        expectFitsItsScreen(w);
        const QStringList faults = textFaults(&w);
        EXPECT_TRUE(faults.isEmpty()) << qPrintable(faults.join(QLatin1Char('\n')));
    }
    QApplication::setFont(original);
}

// What a window shows of one of its widgets once every scroll area around it has scrolled to it: the widget's rectangle
// as every parent up to the window leaves it.
QRect shownAfterScrollingTo(QWidget *w, QWidget *window)
{
    for (QWidget *p = w->parentWidget(); p && p != window; p = p->parentWidget())
        if (auto *scroll = qobject_cast<QScrollArea *>(p)) {
            // The whole widget, as the estimator scrolls to it (the area's own call would show a text box's cursor).
            const QPoint at = w->mapTo(scroll->widget(), QPoint(0, 0));
            scroll->ensureVisible(at.x() + w->width() / 2, at.y() + w->height() / 2, (w->width() + 1) / 2,
                                  (w->height() + 1) / 2);
        }
    QCoreApplication::processEvents();
    QRect shown = w->rect();
    for (QWidget *c = w; c != window; c = c->parentWidget())
        shown = c->parentWidget()->rect() & shown.translated(c->pos());
    return shown;
}

// The drawing manager is designed larger than a small screen at a large scaling (700 x 648 at least): there its frame
// still lies on the screen's free area, and every control of both pages, Exit, Close and Help among them, is shown
// whole once the window has scrolled to it. Run again below on a 1366 x 768 screen at twice the scale.
TEST(WindowTexts, TheManagerFitsItsScreenAndScrollsToEveryControl)
{
    TManagerAsOpened opened;
    TdlgAdvDwgMgr_OS &m = opened.Manager;
    m.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m));
    QCoreApplication::processEvents();
    expectFitsItsScreen(m);
    for (int page = 0; page < m.aoPagerManager->count(); ++page) {
        m.aoPagerManager->setCurrentIndex(page);
        QCoreApplication::processEvents();
        QWidget *shownPage = m.aoPagerManager->widget(page);
        int controls = 0;
        for (QWidget *w : shownPage->findChildren<QWidget *>()) {
            const bool control = qobject_cast<QAbstractButton *>(w) || qobject_cast<QLineEdit *>(w) ||
                                 qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractSpinBox *>(w);
            if (!control || !w->isVisibleTo(&m) || w->isWindow() || qobject_cast<QComboBox *>(w->parentWidget()) ||
                qobject_cast<QAbstractSpinBox *>(w->parentWidget()) || offeredByCompactBar(w))
                continue;
            // A scroll bar's own buttons are not the form's.
            if (qobject_cast<QScrollBar *>(w->parentWidget()))
                continue;
            ++controls;
            EXPECT_EQ(shownAfterScrollingTo(w, &m).size(), w->size())
                << "page " << page << ": " << qPrintable(describe(w));
        }
        EXPECT_GT(controls, 0) << "page " << page;
    }
    for (QWidget *button : {static_cast<QWidget *>(m.agbOK), static_cast<QWidget *>(m.agbCancel),
                            static_cast<QWidget *>(m.agbHelp)})
        EXPECT_EQ(shownAfterScrollingTo(button, &m).size(), button->size()) << qPrintable(button->toolTip());
}

bool isContainer(QWidget *w)
{
    return qobject_cast<TAdvToolBar *>(w) || qobject_cast<QStatusBar *>(w) || qobject_cast<QGroupBox *>(w) ||
           qobject_cast<QAbstractScrollArea *>(w);
}

// What a user reads or works in a window, and the bars, panels and lists that hold it: each must be shown whole and
// none may lie over another. A part of a list box, spin box, scroll bar or tab bar is its owner's.
bool isPlacedControl(QWidget *w)
{
    QWidget *parent = w->parentWidget();
    if (qobject_cast<QComboBox *>(parent) || qobject_cast<QAbstractSpinBox *>(parent) ||
        qobject_cast<QScrollBar *>(parent) || qobject_cast<QTabBar *>(parent))
        return false;
    if (auto *l = qobject_cast<QLabel *>(w))
        return !l->text().isEmpty();
    return qobject_cast<QAbstractButton *>(w) || qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w) ||
           qobject_cast<QAbstractSpinBox *>(w) || qobject_cast<QTabBar *>(w) || isContainer(w);
}

// The widget's rectangle in the window's units as every parent up to the window leaves it (empty when nothing of it
// is shown).
QRect shownInWindow(QWidget *w, QWidget *window)
{
    QRect shown = w->rect();
    QPoint offset;
    for (QWidget *c = w; c != window; c = c->parentWidget()) {
        offset += c->pos();
        shown &= c->parentWidget()->rect().translated(-offset);
    }
    return shown.translated(offset);
}

// Which parent cuts the widget, and to what, as the window shows it now.
QString cutBy(QWidget *w, QWidget *window)
{
    QRect shown = w->rect();
    QPoint offset;
    for (QWidget *c = w; c != window; c = c->parentWidget()) {
        offset += c->pos();
        const QRect left = shown & c->parentWidget()->rect().translated(-offset);
        if (left != shown)
            return QStringLiteral("%1 x %2 of it within %3 (%4) of %5 x %6")
                .arg(left.width())
                .arg(left.height())
                .arg(QString::fromLatin1(c->parentWidget()->metaObject()->className()), c->parentWidget()->objectName())
                .arg(c->parentWidget()->width())
                .arg(c->parentWidget()->height());
        shown = left;
    }
    return QStringLiteral("scrolled away");
}

bool inside(QWidget *w, QWidget *ancestor)
{
    for (QWidget *p = w->parentWidget(); p; p = p->parentWidget())
        if (p == ancestor)
            return true;
    return false;
}

// The faults of a window's place on its screen and of its controls' places in it, one line each: the frame lies on
// the screen's free area, every control is shown whole (once the window scrolls to it, inside a scroll area), and no
// control lies over another that is not its parent.
QStringList placementFaults(QWidget *window)
{
    QStringList faults;
    const QRect free = window->screen()->availableGeometry();
    if (!free.contains(window->frameGeometry()))
        faults << QStringLiteral("its frame %1,%2 %3 x %4 leaves the screen's free area %5 x %6")
                      .arg(window->frameGeometry().x())
                      .arg(window->frameGeometry().y())
                      .arg(window->frameGeometry().width())
                      .arg(window->frameGeometry().height())
                      .arg(free.width())
                      .arg(free.height());
    // A form that scrolls does so up and down only, where the screen is as wide as the window's least width: a line
    // cut at the window's right edge reads as a whole one.
    for (QScrollArea *scroll : window->findChildren<QScrollArea *>())
        if (scroll->window() == window && scroll->isVisibleTo(window) && scroll->horizontalScrollBar()->maximum() > 0 &&
            window->minimumWidth() <= free.width())
            faults << QStringLiteral("%1 scrolls sideways by %2 of %3 pixels")
                          .arg(describe(scroll))
                          .arg(scroll->horizontalScrollBar()->maximum())
                          .arg(scroll->widget() ? scroll->widget()->width() : 0);
    QList<QWidget *> controls;
    for (QWidget *w : window->findChildren<QWidget *>())
        if (w->window() == window && w->isVisibleTo(window) && isPlacedControl(w) && !offeredByCompactBar(w))
            controls << w;
    // A control is shown whole; a bar, group or list taller than a scrolled page shows what it holds by scrolling.
    for (QWidget *w : std::as_const(controls))
        if (!isContainer(w) && shownAfterScrollingTo(w, window).size() != w->size())
            faults << QStringLiteral("%1 is not shown whole: %2").arg(describe(w), cutBy(w, window));
    // Where everything is at rest, scroll areas back at their start.
    for (QScrollArea *scroll : window->findChildren<QScrollArea *>()) {
        scroll->horizontalScrollBar()->setValue(0);
        scroll->verticalScrollBar()->setValue(0);
    }
    QCoreApplication::processEvents();
    QList<QRect> shown;
    for (QWidget *w : std::as_const(controls))
        shown << shownInWindow(w, window);
    for (qsizetype i = 0; i < controls.size(); ++i)
        for (qsizetype j = i + 1; j < controls.size(); ++j) {
            QWidget *a = controls[i], *b = controls[j];
            if (inside(a, b) || inside(b, a) || !shown[i].intersects(shown[j]))
                continue;
            const QRect both = shown[i] & shown[j];
            faults << QStringLiteral("%1 and %2 overlap in %3 x %4 at %5,%6")
                          .arg(describe(a), describe(b))
                          .arg(both.width())
                          .arg(both.height())
                          .arg(both.x())
                          .arg(both.y());
        }
    return faults;
}

// The placement faults of every page of the window's page controls, each page shown in turn as a user clicks its tab.
QStringList placementFaultsOnEveryPage(QWidget *window)
{
    QStringList faults = placementFaults(window);
    for (QTabWidget *tabs : window->findChildren<QTabWidget *>()) {
        if (tabs->window() != window || !tabs->isVisibleTo(window))
            continue;
        const int shown = tabs->currentIndex();
        for (int page = 0; page < tabs->count(); ++page) {
            if (page == shown)
                continue;
            tabs->setCurrentIndex(page);
            QCoreApplication::processEvents();
            for (const QString &f : placementFaults(window))
                faults << QStringLiteral("page \"%1\": %2").arg(tabs->tabText(page), f);
        }
        tabs->setCurrentIndex(shown);
        QCoreApplication::processEvents();
    }
    faults.removeDuplicates();
    return faults;
}

// The manager as the control opens it on a project of a picture and a CAD drawing, written by the test; the drawing
// shown is the CAD drawing when asked, else the picture. The open dialog that reads them is the manager's own child.
std::unique_ptr<QWidget> managerWithDrawings(bool Cad)
{
    static const QTemporaryDir folder;
    const QString picture = folder.filePath(QStringLiteral("plan.png"));
    const QString cad = folder.filePath(QStringLiteral("plan.dxf"));
    if (!QFile::exists(picture)) {
        imagingtest::CrossPage(320, 240, QImage::Format_RGB32, 160, 120).save(picture, "PNG");
        tvxlfixtures::TDxfWriter dxf(1, true);
        dxf.Layer(QStringLiteral("WALLS"), 1);
        dxf.Line(QStringLiteral("WALLS"), 0, 0, 100, 50);
        QFile f(cad);
        if (f.open(QIODevice::WriteOnly))
            f.write(dxf.Finish());
    }
    TNXWDrawingListOS engine;
    for (const QString &file : {picture, cad})
        engine.AddDrawing(file, 1, 4, 4);
    auto m = std::make_unique<TdlgAdvDwgMgr_OS>();
    m->SetINIFile(folder.filePath(QStringLiteral("manager.ini")));
    m->SetVisibleTab(1);
    m->SetOpenDialog(new TdlgShellOpenAdv(m.get()));
    m->SetPathData(engine.PathData());
    m->ClearDrawingList();
    for (int i = 0; i < engine.Count(); ++i) {
        m->SetDrawingInfo(i, engine.getDrawingInfo(i));
        m->SetCellCount(i, 0);
    }
    m->SetDrawingIndex(Cad ? 1 : 0);
    return m;
}

// The takeoff window leaves its drawing at least half of its height, whichever bars it shows.
QString drawingRoomFault(TfrmAdvOSTakeoffMulti &w)
{
    if (2 * w.pnlMain->height() >= w.height())
        return {};
    return QStringLiteral("the drawing has %1 of the window's %2 pixels' height").arg(w.pnlMain->height()).arg(w.height());
}

// Every window and dialog lies on its screen's free area with every control whole and apart; the takeoff window,
// with the bars of a CAD drawing too, keeps half its height for the drawing. Run again below on a 1366 x 768 screen at
// twice the scale and on a 1920 x 1080 screen.
TEST(WindowTexts, EveryWindowLiesOnItsScreenWithEveryControlWholeAndApart)
{
    const TNobodyAnswers quiet;
    std::vector<WindowCase> cases = everyWindow();
    cases.push_back({"takeoff window with the CAD bars",
                     [] {
                         auto w = std::make_unique<TfrmAdvOSTakeoffMulti>();
                         w->ShowCADToolbar(true);
                         w->ShowVectorToolbar(true);
                         return std::unique_ptr<QWidget>(std::move(w));
                     },
                     QSize(kSmallScreenWidth, kSmallScreenHeight)});
    cases.push_back({"drawing manager on a picture", [] { return managerWithDrawings(false); }, {}});
    cases.push_back({"drawing manager on a CAD drawing", [] { return managerWithDrawings(true); }, {}});
    QStringList faults;
    for (const WindowCase &c : cases) {
        std::unique_ptr<QWidget> w = c.Make();
        // A size asked for is one the owner gives, which leaves the screen room for the frame.
        if (!c.Size.isEmpty())
            w->resize(c.Size.boundedTo(w->screen()->availableGeometry().size() - QSize(16, 40)));
        w->show();
        if (!w->isVisible())
            continue;
        (void)QTest::qWaitForWindowExposed(w.get(), 2000);
        QCoreApplication::processEvents();
        QStringList found = placementFaultsOnEveryPage(w.get());
        if (auto *takeoff = dynamic_cast<TfrmAdvOSTakeoffMulti *>(w.get()))
            found << drawingRoomFault(*takeoff);
        found.removeAll(QString());
        for (const QString &f : std::as_const(found))
            faults << QStringLiteral("%1: %2").arg(QLatin1String(c.Name), f);
        w->hide();
    }
    EXPECT_TRUE(faults.isEmpty()) << qPrintable(faults.join(QLatin1Char('\n')));
}

// The empty room a Scale dialog leaves in its Select group below what the group shows, and below the group in the
// dialog.
struct EmptyRoom
{
    int InGroup = 0, BelowGroup = 0;
};

EmptyRoom emptyRoomOf(TdlgAdvScale_base &d)
{
    int lowest = 0;
    for (QWidget *c : d.gbSelect->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (c->isVisibleTo(&d))
            lowest = std::max(lowest, c->geometry().bottom() + 1);
    return {d.gbSelect->height() - lowest, d.pnlDlgMain->height() - (d.gbSelect->geometry().bottom() + 1)};
}

// The Scale dialogs end below their last choices: the Select group holds its list, its choices and the factor with a
// margin, and the dialog ends a margin below the group, also when the CAD form shows its elevation units in the group
// after it has opened. Run again below on a 1366 x 768 screen at twice the scale and on a 1920 x 1080 screen.
TEST(WindowTexts, TheScaleDialogsLeaveNoEmptyRoomBelowTheirChoices)
{
    const TNobodyAnswers quiet;
    TdlgAdvScale_v2 raster;
    TdlgAdvScale_cad cad;
    const struct
    {
        TdlgAdvScale_base *Dialog;
        QWidget *ShownLater;
    } cases[] = {{&raster, nullptr}, {&cad, nullptr}, {&cad, cad.rgElevation}};
    for (const auto &c : cases) {
        SCOPED_TRACE(qPrintable(c.Dialog->windowTitle() + (c.ShownLater ? QStringLiteral(" with elevation") : QString())));
        c.Dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(c.Dialog));
        QCoreApplication::processEvents();
        if (c.ShownLater) {
            c.ShownLater->show();
            QCoreApplication::processEvents();
            EXPECT_TRUE(c.Dialog->gbSelect->rect().contains(c.ShownLater->geometry()));
        }
        // The window system takes the window's new height in its own time.
        (void)QTest::qWaitFor([&] { return emptyRoomOf(*c.Dialog).BelowGroup <= 12; }, 2000);
        const EmptyRoom room = emptyRoomOf(*c.Dialog);
        EXPECT_GE(room.InGroup, 0);
        EXPECT_LE(room.InGroup, 12);
        EXPECT_GE(room.BelowGroup, 0);
        EXPECT_LE(room.BelowGroup, 12);
        EXPECT_TRUE(placementFaults(c.Dialog).isEmpty()) << qPrintable(placementFaults(c.Dialog).join(QLatin1Char('\n')));
        c.Dialog->hide();
    }
}

// The Setup dialog shows the whole path of a style file in the per-user data folder, its box whole in the window.
// Run again below on a 1366 x 768 screen at twice the scale and on a 1920 x 1080 screen.
TEST(WindowTexts, TheSetupShowsTheStyleFilesWholePath)
{
    const TNobodyAnswers quiet;
    const QString path = QStringLiteral("/home/estimator/.local/share/Quarnstead/Tallyvane XL/StyleSets.ini");
    TdlgAdvOSSetup_V4 d;
    d.SetUseStyles(true);
    d.SetStyleFile(path);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    QCoreApplication::processEvents();
    QLineEdit *e = d.edtStyleFile;
    ASSERT_TRUE(e->isVisibleTo(&d));
    // The box's frame and the margins a line edit keeps inside it on both sides.
    const int frame = e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, e);
    const QMargins margins = e->textMargins();
    const int room = e->width() - 2 * frame - 2 * 2 - margins.left() - margins.right();
    EXPECT_GE(room, e->fontMetrics().horizontalAdvance(path));
    EXPECT_EQ(shownAfterScrollingTo(e, &d).size(), e->size());
    EXPECT_TRUE(placementFaultsOnEveryPage(&d).isEmpty()) << qPrintable(placementFaultsOnEveryPage(&d).join(QLatin1Char('\n')));
}

TEST(WindowTexts, EveryWindowLiesOnA1920By1080Screen)
{
    if (tvxltest::OnTheLargeScreen() || tvxltest::AtTwiceTheScale())
        GTEST_SKIP() << "this is a process of its own";
    const tvxltest::ChildRun run = tvxltest::RunOnTheLargeScreen(
        QStringLiteral("WindowTexts.EveryWindowLiesOnItsScreenWithEveryControlWholeAndApart:"
                       "WindowTexts.TheScaleDialogsLeaveNoEmptyRoomBelowTheirChoices:"
                       "WindowTexts.TheSetupShowsTheStyleFilesWholePath"));
    ASSERT_TRUE(run.Finished) << qPrintable(run.Output);
    EXPECT_EQ(run.ExitCode, 0) << qPrintable(run.Output);
    EXPECT_TRUE(run.Output.contains(QStringLiteral("[  PASSED  ] 3 tests"))) << qPrintable(run.Output);
}

// The smallest screen the windows must serve at twice the scale: 1366 x 768 at 200 %, 683 x 384 in the windows' units.
TEST(WindowTexts, EveryWindowShowsItsTextsWholeOnA1366By768ScreenAtTwiceTheScale)
{
    if (tvxltest::AtTwiceTheScale())
        GTEST_SKIP() << "this is the process at ratio 2";
    const tvxltest::ChildRun run = tvxltest::RunOnTheSmallScreenAtTwiceTheScale(
        QStringLiteral("WindowTexts.EveryWindowShowsItsTextsWholeWithTheDefaultAndALargerFont:"
                       "WindowTexts.TheTakeoffWindowFitsItsScreen:WindowTexts.TheRatioIsTwo:"
                       "WindowTexts.TheManagerFitsItsScreenAndScrollsToEveryControl:"
                       "WindowTexts.TheManagersBarsTakeTwoRowsAtMostOnAShortWindow:"
                       "WindowTexts.EveryWindowLiesOnItsScreenWithEveryControlWholeAndApart:"
                       "WindowTexts.TheScaleDialogsLeaveNoEmptyRoomBelowTheirChoices:"
                       "WindowTexts.TheSetupShowsTheStyleFilesWholePath"));
    ASSERT_TRUE(run.Finished) << qPrintable(run.Output);
    EXPECT_EQ(run.ExitCode, 0) << qPrintable(run.Output);
    EXPECT_TRUE(run.Output.contains(QStringLiteral("[  PASSED  ] 8 tests"))) << qPrintable(run.Output);
}

// In the process started above: the windows really are drawn at ratio 2, on a screen of 683 x 384.
TEST(WindowTexts, TheRatioIsTwo)
{
    if (!tvxltest::AtTwiceTheScale())
        GTEST_SKIP() << "checked in the process at ratio 2";
    QWidget w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_DOUBLE_EQ(w.devicePixelRatioF(), 2.0);
    EXPECT_EQ(w.screen()->availableGeometry().size(), QSize(kSmallScreenWidth / 2, kSmallScreenHeight / 2));
}

} // namespace

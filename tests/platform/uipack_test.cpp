#include "platform/uipack/controls.h"
#include "platform/uipack/edits.h"
#include "platform/uipack/stylers.h"
#include "platform/uipack/theme.h"
#include "platform/uipack/toolbar.h"
#include "platform/vcl/align_layout.h"
#include "platform/vcl/form.h"

#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

namespace {

TEST(UiPack, FormStylerThemesTheFormAndItsStyledControls)
{
    TForm form;
    auto *box = new TAdvGroupBox(&form);
    TAdvFormStyler styler(&form);
    int changes = 0;
    QObject::connect(&styler, &TAdvFormStyler::StyleChanged, [&](TTMSStyle) { ++changes; });
    for (TTMSStyle s : {tsOffice2016Black, tsWindows10, tsOffice2019Gray}) {
        styler.SetStyle(s);
        EXPECT_EQ(form.palette().color(QPalette::Window), ThemeOf(s).Window);
        EXPECT_EQ(WinColor(box->Color()), ThemeOf(s).Panel);
    }
    styler.SetEnabled(false);
    styler.SetStyle(tsOffice2016Black);
    EXPECT_EQ(WinColor(box->Color()), ThemeOf(tsOffice2019Gray).Panel);
    EXPECT_EQ(changes, 4);
    EXPECT_EQ(TMSStyleOf(99), tsWindows10);
    EXPECT_EQ(TMSStyleOf(25), tsOffice2019Gray);
}

// The face a glow button paints: a spot clear of its caption and border.
QColor glowFace(TAdvGlowButton *b)
{
    b->resize(80, 24);
    return b->grab().toImage().pixelColor(6, 12);
}

// Counts the style changes a widget is told of.
struct StyleChanges : QObject
{
    int Count = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        Count += e->type() == QEvent::StyleChange;
        return false;
    }
};

TEST(UiPack, GlowButtonsTakeTheirFormsThemeWithoutRepolishingTheRestOfTheForm)
{
    QWidget form;
    auto *button = new TAdvGlowButton(QString(), &form);
    auto *edit = new QLineEdit(&form);
    // A part of the form themed by itself, as a child window with a styler of its own is.
    auto *inner = new QWidget(&form);
    auto *innerButton = new TAdvGlowButton(QString(), inner);
    ApplyTheme(inner, tsOffice2016Black);
    ApplyTheme(&form, tsOffice2016White);
    StyleChanges changes;
    edit->installEventFilter(&changes);
    for (TTMSStyle s : {tsOffice2019Gray, tsWindows10, tsOffice2007Obsidian, tsOffice2007Obsidian}) {
        ApplyTheme(&form, s);
        EXPECT_EQ(glowFace(button), ThemeOf(s).Button) << s;
        EXPECT_EQ(glowFace(innerButton), ThemeOf(tsOffice2016Black).Button) << s;
        EXPECT_EQ(form.palette().color(QPalette::Window), ThemeOf(s).Window);
    }
    // Once the form is themed, a change of its style leaves the other controls alone: none of them is matched and
    // polished again.
    EXPECT_EQ(changes.Count, 0);

    // Buttons made after the theme take it up when they are first shown.
    auto *later = new TAdvGlowButton(QString(), &form);
    EXPECT_EQ(glowFace(later), ThemeOf(tsOffice2007Obsidian).Button);
    auto *laterInner = new TAdvGlowButton(QString(), inner);
    EXPECT_EQ(glowFace(laterInner), ThemeOf(tsOffice2016Black).Button);
}

TEST(UiPack, WindowsColours)
{
    EXPECT_EQ(WinColor(0x0000FF), QColor(255, 0, 0));
    EXPECT_EQ(WinColor(0x232425), QColor(0x25, 0x24, 0x23));
    EXPECT_EQ(WinColorOf(QColor(1, 2, 3)), 0x030201);
    EXPECT_EQ(WinColor(clNone).alpha(), 0);
}

TEST(UiPack, GlowButtonsEndTheirFormWithTheirModalResult)
{
    TForm form;
    auto *yes = new TAdvGlowButton(u"Yes"_qs, &form);
    yes->ModalResult = mrYes;
    auto *help = new TAdvGlowButton(u"Help"_qs, &form);
    QStringList log;
    form.OnCloseQuery = [&](bool &CanClose) {
        log << u"query"_qs;
        CanClose = true;
    };
    form.OnClose = [&](TCloseAction &) { log << u"close"_qs; };
    QTimer::singleShot(20, [&] {
        QTest::mouseClick(help, Qt::LeftButton); // no modal result: the form stays
        log << (form.isVisible() ? u"still shown"_qs : u"gone"_qs);
        QTest::mouseClick(yes, Qt::LeftButton);
    });
    EXPECT_EQ(form.ShowModal(), mrYes);
    EXPECT_EQ(log, QStringList({u"still shown"_qs, u"query"_qs, u"close"_qs}));

    // A close query that refuses keeps the form; the close box then gives Cancel.
    bool allow = false;
    form.OnCloseQuery = [&](bool &CanClose) { CanClose = allow; };
    QTimer::singleShot(20, [&] {
        QTest::mouseClick(yes, Qt::LeftButton);
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(form.ModalResult(), mrNone);
        allow = true;
        form.close();
    });
    EXPECT_EQ(form.ShowModal(), mrCancel);
}

TEST(UiPack, AlignedControlsShareTheParent)
{
    QWidget parent;
    parent.resize(300, 200);
    auto *top = new QWidget(&parent);
    top->resize(10, 30);
    auto *bottom = new QWidget(&parent);
    bottom->resize(10, 49);
    auto *right = new QWidget(&parent);
    right->resize(88, 10);
    auto *client = new QWidget(&parent);
    auto *layout = new TAlignLayout(&parent);
    layout->SetAlign(client, alClient); // the order of docking does not matter
    layout->SetAlign(right, alRight);
    layout->SetAlign(bottom, alBottom);
    layout->SetAlign(top, alTop);
    layout->setGeometry(parent.rect());
    EXPECT_EQ(top->geometry(), QRect(0, 0, 300, 30));
    EXPECT_EQ(bottom->geometry(), QRect(0, 151, 300, 49));
    EXPECT_EQ(right->geometry(), QRect(212, 30, 88, 121));
    EXPECT_EQ(client->geometry(), QRect(0, 30, 212, 121));
    bottom->hide();
    layout->setGeometry(parent.rect());
    EXPECT_EQ(client->geometry(), QRect(0, 30, 212, 170));
    EXPECT_EQ(layout->AlignOf(right), alRight);
    layout->SetAlign(right, alNone);
    EXPECT_EQ(layout->AlignOf(right), alNone);
}

} // namespace

// Minimised while the host waits for it, a modal form comes back over the host as soon as the host is brought
// forward, and it still ends with its own result: without a task bar nothing else would show it again.
TEST(UiPack, AModalFormMinimisedComesBackWhenItsHostIsBroughtForward)
{
    QWidget host;
    host.setWindowTitle(u"Workbook"_qs);
    host.show();
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    TForm form;
    bool minimised = false, back = false;
    QTimer::singleShot(20, [&] {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        ASSERT_EQ(form.windowHandle()->transientParent(), host.windowHandle());
        form.showMinimized();
        minimised = QTest::qWaitFor([&] { return form.isMinimized(); }, 2000);
        host.windowHandle()->requestActivate();
        back = QTest::qWaitFor([&] { return !form.isMinimized() && form.isVisible(); }, 5000);
        form.SetModalResult(mrOk);
    });
    EXPECT_EQ(form.ShowModal(), mrOk);
    EXPECT_TRUE(minimised);
    EXPECT_TRUE(back);
}

namespace {

// How many of the bar's buttons lie wholly inside it, where a click reaches them.
int reachableButtons(const TAdvToolBar &Bar)
{
    int n = 0;
    for (int k = 0; k < Bar.ButtonCount(); ++k) {
        const QRect g = Bar.Button(k)->geometry();
        if (!Bar.Button(k)->isHidden() && Bar.rect().contains(g))
            ++n;
    }
    return n;
}

} // namespace

// A foldable bar of controls given less room than they need on one row shows only its compact button, whose window
// holds the controls; given the room back, the controls come back into the bar.
TEST(UiPack, AFoldableToolBarOfControlsFoldsBehindItsCompactButton)
{
    QWidget host;
    auto *bar = new TAdvToolBar(&host);
    auto *row = new QHBoxLayout(bar);
    auto *edit = new QLineEdit(QStringLiteral("a field of some width"), bar);
    edit->setMinimumWidth(200);
    row->addWidget(edit);
    bar->SetFoldable(true);
    host.resize(1000, 100);
    const QSize full = bar->sizeHint();
    bar->setGeometry(0, 0, full.width(), full.height());
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    EXPECT_FALSE(bar->Folded());
    EXPECT_LT(bar->CompactWidth(), full.width());

    bar->resize(full.width() / 3, full.height());
    ASSERT_TRUE(bar->Folded());
    EXPECT_TRUE(bar->Compact());
    EXPECT_TRUE(bar->CompactButton()->isVisible());
    EXPECT_FALSE(edit->isVisible());
    EXPECT_EQ(bar->sizeHint(), full) << "folded, the bar still asks for its controls' room";
    QTest::mouseClick(bar->CompactButton(), Qt::LeftButton);
    EXPECT_TRUE(edit->isVisible());
    EXPECT_NE(edit->window(), host.window()) << "the field is in the compact window";
    bar->HideCompactWindow();

    bar->resize(full);
    QCoreApplication::processEvents();
    EXPECT_FALSE(bar->Folded());
    EXPECT_EQ(edit->parentWidget(), bar);
    EXPECT_TRUE(edit->isVisible());
    EXPECT_FALSE(bar->CompactButton()->isVisible());
}

TEST(UiPack, AToolBarWithoutRoomForItsButtonsOffersTheRestInItsCompactWindow)
{
    std::vector<int> clicked;
    std::vector<TAdvToolBar *> shown;
    QWidget host;
    auto *bar = new TAdvToolBar(&host);
    for (int k = 0; k < 6; ++k) {
        QToolButton *b = bar->AddButton(QStringLiteral("Button %1").arg(k));
        QObject::connect(b, &QToolButton::clicked, [&clicked, k] { clicked.push_back(k); });
    }
    QObject::connect(bar, &TAdvToolBar::CompactShow, [&shown](TAdvToolBar *b) { shown.push_back(b); });
    host.resize(2000, 100);
    bar->setGeometry(0, 0, bar->sizeHint().width(), bar->sizeHint().height());
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    // Room for every button: no compact state.
    EXPECT_FALSE(bar->Compact());
    EXPECT_FALSE(bar->CompactButton()->isVisible());
    EXPECT_EQ(reachableButtons(*bar), 6);
    bar->ShowCompactWindow();
    EXPECT_TRUE(shown.empty()) << "no compact window without a compact state";

    // Room for about half of them: the first ones stay, the compact button ends the bar inside it.
    const QSize full = bar->sizeHint();
    bar->resize(full.width() / 2, bar->height());
    ASSERT_TRUE(bar->Compact());
    ASSERT_TRUE(bar->CompactButton()->isVisible());
    EXPECT_TRUE(bar->rect().contains(bar->CompactButton()->geometry()));
    const int stay = reachableButtons(*bar);
    EXPECT_GT(stay, 0);
    EXPECT_LT(stay, 6);
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(bar->rect().contains(bar->Button(k)->geometry()), k < stay) << k;
    EXPECT_EQ(bar->sizeHint(), full) << "the compact button asks no room";
    // Narrowed to the width it fits, the bar shows the same buttons and ends right after its compact button.
    EXPECT_EQ(bar->FittedWidth(full.width()), full.width());
    const int fitted = bar->FittedWidth(full.width() / 2);
    EXPECT_LE(fitted, full.width() / 2);
    bar->resize(fitted, bar->height());
    EXPECT_EQ(reachableButtons(*bar), stay);
    EXPECT_LE(bar->width() - 1 - bar->CompactButton()->geometry().right(), 2);
    bar->resize(full.width() / 2, bar->height());

    // Its click opens the window with the others, and says so.
    QTest::mouseClick(bar->CompactButton(), Qt::LeftButton);
    ASSERT_NE(bar->CompactWindow(), nullptr);
    EXPECT_TRUE(bar->CompactWindow()->isVisible());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], bar);
    const QList<QToolButton *> inWindow = bar->CompactWindow()->findChildren<QToolButton *>();
    ASSERT_EQ(inWindow.size(), 6 - stay);
    EXPECT_EQ(inWindow.front()->text(), QStringLiteral("Button %1").arg(stay));
    // A command taken from the window runs the bar's button and closes the window.
    QTest::mouseClick(inWindow.back(), Qt::LeftButton);
    EXPECT_EQ(clicked, std::vector<int>{5});
    EXPECT_FALSE(bar->CompactWindow()->isVisible());

    bar->ShowCompactWindow();
    EXPECT_TRUE(bar->CompactWindow()->isVisible());
    bar->HideCompactWindow();
    EXPECT_FALSE(bar->CompactWindow()->isVisible());

    // Given its room back, the bar shows every button again and the window closes.
    bar->ShowCompactWindow();
    bar->resize(bar->sizeHint());
    EXPECT_FALSE(bar->Compact());
    EXPECT_FALSE(bar->CompactButton()->isVisible());
    EXPECT_FALSE(bar->CompactWindow()->isVisible());
    EXPECT_EQ(reachableButtons(*bar), 6);
}

// The compact window opens on the screen whole, wherever the bar stands: moved back from the screen's right edge, and
// standing as a column where its buttons in a row would be wider than the screen.
TEST(UiPack, AToolBarsCompactWindowLiesOnTheScreen)
{
    QWidget host;
    auto *bar = new TAdvToolBar(&host);
    const QRect free = host.screen()->availableGeometry();
    for (int k = 0; k < 3; ++k)
        bar->AddButton(QStringLiteral("Button %1").arg(k));
    host.resize(bar->sizeHint().width() / 2, bar->sizeHint().height());
    bar->setGeometry(host.rect());
    host.move(free.right() + 1 - host.width(), free.top() + 10);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    ASSERT_TRUE(bar->Compact());
    bar->ShowCompactWindow();
    ASSERT_NE(bar->CompactWindow(), nullptr);
    EXPECT_TRUE(free.contains(bar->CompactWindow()->frameGeometry())) << bar->CompactWindow()->x();
    bar->HideCompactWindow();

    // Buttons that together are wider than the screen.
    const QString wide = QString(QLatin1Char('W')).repeated(free.width() / host.fontMetrics().horizontalAdvance(
                                                                              QStringLiteral("WWWW")));
    for (int k = 0; k < 6; ++k)
        bar->AddButton(wide + QString::number(k));
    bar->ShowCompactWindow();
    QWidget *window = bar->CompactWindow();
    EXPECT_TRUE(free.contains(window->frameGeometry()))
        << window->x() << "," << window->y() << " " << window->width() << " x " << window->height();
    const QList<QToolButton *> copies = window->findChildren<QToolButton *>();
    ASSERT_FALSE(copies.isEmpty());
    for (QToolButton *c : copies)
        EXPECT_TRUE(window->rect().contains(c->geometry())) << qPrintable(c->text());
}

// A label ahead of the buttons stays in sight before the first one whatever room the bar has: in one row, wrapped
// into rows, and beside the compact button; the buttons keep their clicks and never cover it.
TEST(UiPack, AToolBarKeepsItsLeadingLabelAheadOfItsButtons)
{
    std::vector<int> clicked;
    QWidget host;
    auto *bar = new TAdvToolBar(&host);
    auto *label = new QLabel(QStringLiteral("Takeoff:"));
    bar->SetLeadingControl(label);
    for (int k = 0; k < 3; ++k) {
        QToolButton *b = bar->AddButton(QStringLiteral("Choice %1").arg(k));
        QObject::connect(b, &QToolButton::clicked, [&clicked, k] { clicked.push_back(k); });
    }
    ASSERT_EQ(label->parentWidget(), bar);
    EXPECT_EQ(bar->ButtonCount(), 3) << "the label is no button";
    host.resize(2000, 200);
    const QSize full = bar->sizeHint();
    bar->setGeometry(0, 0, full.width(), full.height());
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));

    const struct
    {
        const char *Name;
        QSize Size;
        bool Compact;
    } cases[] = {
        {"its own size", full, false},
        {"wrapped into rows", QSize(full.width() / 2, bar->heightForWidth(full.width() / 2)), false},
        {"one row for half of it", QSize(full.width() / 2, full.height()), true},
        {"room for the label and the compact button only", QSize(bar->CompactWidth(), full.height()), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        bar->resize(c.Size);
        QCoreApplication::processEvents();
        EXPECT_EQ(bar->Compact(), c.Compact);
        const QRect l = label->geometry();
        EXPECT_TRUE(label->isVisible());
        EXPECT_TRUE(bar->rect().contains(l));
        EXPECT_GE(l.width(), label->sizeHint().width()) << "the whole caption";
        QList<QWidget *> inBar{bar->CompactButton()};
        for (int k = 0; k < bar->ButtonCount(); ++k)
            inBar << bar->Button(k);
        for (QWidget *w : inBar) {
            if (!w->isVisible() || !bar->rect().intersects(w->geometry()))
                continue;
            const QString name = w == bar->CompactButton() ? QStringLiteral("compact") : qobject_cast<QToolButton *>(w)->text();
            EXPECT_FALSE(w->geometry().intersects(l)) << name.toStdString();
            // After the label on its row, or on a row below it.
            EXPECT_TRUE(w->geometry().left() > l.right() || w->geometry().top() > l.bottom()) << name.toStdString();
        }
        if (!c.Compact) {
            EXPECT_EQ(reachableButtons(*bar), 3);
        }
        clicked.clear();
        for (int k = 0; k < bar->ButtonCount(); ++k)
            if (bar->rect().contains(bar->Button(k)->geometry()))
                QTest::mouseClick(bar->Button(k), Qt::LeftButton);
        EXPECT_EQ(static_cast<int>(clicked.size()), reachableButtons(*bar));
    }
    // At the narrowest the label and the compact button are all the bar shows; the window still offers every choice.
    ASSERT_TRUE(bar->Compact());
    EXPECT_EQ(reachableButtons(*bar), 0);
    QTest::mouseClick(bar->CompactButton(), Qt::LeftButton);
    ASSERT_NE(bar->CompactWindow(), nullptr);
    EXPECT_EQ(bar->CompactWindow()->findChildren<QToolButton *>().size(), 3);
    EXPECT_TRUE(bar->CompactWindow()->findChildren<QLabel *>().isEmpty()) << "the label stays in the bar";
    bar->HideCompactWindow();
}

// A pack control's border is a whole pixel of its own colour along each side: at twice the scale both device
// pixels of it, so that the style's own frame never shows inside it.
TEST(UiPack, AControlsBorderCoversItsWholePixelAtAnyScale)
{
    TAdvEdit edit;
    edit.resize(80, 24);
    edit.SetBorderColor(0x0000FF); // red, as a Windows colour
    for (const int ratio : {1, 2}) {
        QImage image(edit.size() * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::white);
        edit.render(&image);
        const int w = image.width(), h = image.height();
        for (int inset = 0; inset < ratio; ++inset)
            for (const QPoint p : {QPoint(inset, h / 2), QPoint(w - 1 - inset, h / 2), QPoint(w / 2, inset),
                                   QPoint(w / 2, h - 1 - inset)})
                EXPECT_EQ(image.pixelColor(p), QColor(Qt::red))
                    << "ratio " << ratio << " at " << p.x() << ", " << p.y();
        // Inside the border the field is the field's own.
        EXPECT_NE(image.pixelColor(ratio, h / 2), QColor(Qt::red)) << "ratio " << ratio;
    }
}

/*
 * Drives the comment-properties dialog through its wrapper TNXWAdvAnnotateDlg and its form
 * TdlgAdvAnnotate. The wrapper tests set text and line properties, let WhenShown act on the form
 * while Execute runs it modally, then read back what OK returned. The form tests call the form's
 * setters directly to check range limits, colour lookup, font choice and the outline rectangle.
 * FontChoice swaps the static TdlgAdvAnnotate::SelectFont hook for one scope, so no real font
 * dialog opens. The help test swaps the URL opener with SetOpenUrlFunction and puts the previous
 * one back afterwards.
 */
#include "ui/annotate_dialog.h"

#include "core/annotation.h"
#include "platform/common/numbers.h"
#include "platform/help/help.h"
#include "support/modal.h"
#include "ui/color_lookup.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

namespace {

using tvxltest::WhenShown;

// TColor keeps blue in the high byte and red in the low byte, as the palette checks below show:
// 0xFF0000 paints as QColor(0, 0, 0xFF).
constexpr TColor Green = 0x008000;
constexpr TColor Blue = 0xFF0000;

// Replaces the font dialog for as long as it lives.
struct FontChoice
{
    // The current hook is saved before it is replaced, so the destructor restores whatever was
    // installed before, even another FontChoice's hook.
    explicit FontChoice(TSelectFontFunction f) : previous(TdlgAdvAnnotate::SelectFont)
    {
        TdlgAdvAnnotate::SelectFont = std::move(f);
    }
    // Restoring in the destructor keeps the stub from reaching later tests, even when an ASSERT
    // returns early from the test body.
    ~FontChoice() { TdlgAdvAnnotate::SelectFont = previous; }
    TSelectFontFunction previous;
};

// Takes the first family the font database lists, so the font test uses a family that resolves; an
// empty result makes that test stop at its ASSERT.
QString installedFamily()
{
    const QStringList families = QFontDatabase::families();
    return families.isEmpty() ? QString() : families.first();
}

// Style 5 and width 0 are both out of range, so the form shows its fallbacks, Solid (style 0) and
// width 2. Key Up raises the width to 3 and Key Down moves the style from Solid to 1, which are
// the values the wrapper reads back after OK.
TEST(AnnotateDialog, EditsComeBackThroughTheWrapperOnOK)
{
    TNXWAdvAnnotateDlg dlg;
    // The memo shows the CRLF text with plain line breaks, and the trailing break does not become
    // an empty third line.
    dlg.SetText(QStringLiteral("First\r\nSecond, with comma\r\n"));
    dlg.LineColor = Green;
    dlg.LineStyle = 5; // not a pen style: shows solid
    dlg.LineWidth = 0; // outside 1 to 8: shows 2
    bool shown = false;
    WhenShown<TdlgAdvAnnotate>([&](TdlgAdvAnnotate *f) {
        shown = true;
        EXPECT_EQ(f->Caption(), QStringLiteral("Comment Properties"));
        EXPECT_EQ(f->cmbLineStyle->currentText(), QStringLiteral("Solid"));
        EXPECT_EQ(f->seLineWidth->value(), 2);
        EXPECT_EQ(f->memAnnotate->toPlainText(), QStringLiteral("First\nSecond, with comma"));
        EXPECT_TRUE(f->cmbLineColor->isVisible());
        EXPECT_TRUE(f->btnHelp->isVisible());
        EXPECT_FALSE(f->btnTestText->isVisible());
        EXPECT_EQ(f->focusWidget(), f->memAnnotate);
        // The cursor goes to the end first, so Return and "Third" add a new line rather than
        // splitting an existing one.
        f->memAnnotate->moveCursor(QTextCursor::End);
        QTest::keyClick(f->memAnnotate, Qt::Key_Return);
        QTest::keyClicks(f->memAnnotate, QStringLiteral("Third"));
        f->seLineWidth->setFocus();
        QTest::keyClick(f->seLineWidth, Qt::Key_Up);
        QTest::keyClick(f->cmbLineStyle, Qt::Key_Down);
        QTest::mouseClick(f->btnOK, Qt::LeftButton);
    });
    EXPECT_TRUE(dlg.Execute());
    EXPECT_TRUE(shown);
    // The lines come back split on the breaks; getLine past the last index gives an empty string
    // rather than failing.
    EXPECT_EQ(dlg.Lines(),
              (QStringList{QStringLiteral("First"), QStringLiteral("Second, with comma"), QStringLiteral("Third")}));
    EXPECT_EQ(dlg.Count(), 3);
    EXPECT_EQ(dlg.getLine(2), QStringLiteral("Third"));
    EXPECT_EQ(dlg.getLine(3), QString());
    EXPECT_EQ(dlg.LineWidth, 3);
    EXPECT_EQ(dlg.LineStyle, 1);
    EXPECT_EQ(dlg.LineColor, Green);
    EXPECT_EQ(dlg.Form(), nullptr); // the form is freed after every Execute
    // The outline rectangle can still be read after the form is freed, so the wrapper keeps its
    // own copy from the last run.
    EXPECT_FALSE(dlg.AnnotateRect().isNull());
}

// An emptied memo turns OK into a cancel: Execute returns false and the wrapper keeps its earlier
// text, with the CRLF that SetText appended.
TEST(AnnotateDialog, EmptyMemoClosesAsCancelled)
{
    TNXWAdvAnnotateDlg dlg;
    dlg.SetText(QStringLiteral("gone"));
    WhenShown<TdlgAdvAnnotate>([&](TdlgAdvAnnotate *f) {
        f->memAnnotate->clear();
        QTest::mouseClick(f->btnOK, Qt::LeftButton);
    });
    EXPECT_FALSE(dlg.Execute());
    EXPECT_EQ(dlg.Text(), QStringLiteral("gone\r\n"));
}

// The help page is a file named after HelpContext inside the HelpFile folder. The stubbed opener
// records the URL and reports success. The form must still be open after Help, so the typed edits
// reach OK.
TEST(AnnotateDialog, HelpOpensItsPageAndKeepsTheEdits)
{
    QTemporaryDir dir;
    QFile page(dir.filePath(QStringLiteral("6400.html")));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<html></html>");
    page.close();
    QList<QUrl> opened;
    const TOpenUrlFunction previous = SetOpenUrlFunction([&](const QUrl &url) {
        opened.append(url);
        return true;
    });

    TNXWAdvAnnotateDlg dlg;
    dlg.HelpFile = dir.path();
    dlg.HelpContext = 6400;
    dlg.SetText(QStringLiteral("Keep"));
    bool stillOpen = false;
    WhenShown<TdlgAdvAnnotate>([&](TdlgAdvAnnotate *f) {
        // The typed text lands before the old text, where the cursor sits after SetText, which
        // gives "ingKeep".
        QTest::keyClicks(f->memAnnotate, QStringLiteral("ing"));
        QTest::mouseClick(f->btnHelp, Qt::LeftButton);
        // The short wait lets any queued event from the Help click run before visibility is
        // checked.
        QTest::qWait(20);
        stillOpen = f->isVisible();
        QTest::mouseClick(f->btnOK, Qt::LeftButton);
    });
    EXPECT_TRUE(dlg.Execute());
    SetOpenUrlFunction(previous);
    EXPECT_TRUE(stillOpen);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened.first().toLocalFile().endsWith(QStringLiteral("6400.html")));
    EXPECT_EQ(dlg.getLine(0), QStringLiteral("ingKeep"));
}

// Each case sets style and width to the same value. Style keeps 0 to 4 and falls back to 0; width
// keeps 1 to 8 and falls back to 2. So 5 gives style 0 but width 5, -1 gives 0 and 2, and 4 keeps
// both.
TEST(AnnotateDialog, FormPropertiesBringValuesIntoRange)
{
    TdlgAdvAnnotate f;
    const struct
    {
        int set, style, width;
    } cases[] = {{0, 0, 2}, {9, 0, 2}, {5, 0, 5}, {-1, 0, 2}, {4, 4, 4}, {1, 1, 1}, {8, 0, 8}};
    for (const auto &c : cases) {
        f.SetLineStyle(c.set);
        f.SetLineWidth(c.set);
        EXPECT_EQ(f.LineStyle(), c.style) << c.set;
        EXPECT_EQ(f.LineWidth(), c.width) << c.set;
    }
    // Bare LF breaks split the text as well, so "a\nb" counts as two lines.
    f.SetText(QStringLiteral("a\nb"));
    EXPECT_EQ(f.Count(), 2);
    EXPECT_EQ(f.getLine(1), QStringLiteral("b"));
    EXPECT_EQ(f.getLine(2), QString());
    f.SetShowHelpButton(false);
    EXPECT_FALSE(f.ShowHelpButton());
    f.SetHelpCtx(12);
    EXPECT_EQ(f.HelpCtx(), 12);
}

// Setting the colour updates both the lookup combo and the memo's text colour. Typing a colour
// name into the combo's editor carries the change back the other way.
TEST(AnnotateDialog, ColourChosenInTheLookupBecomesTheCommentColour)
{
    TdlgAdvAnnotate f;
    f.show();
    f.SetLineColor(Green);
    EXPECT_EQ(f.cmbLineColor->SelectedColor(), Green);
    EXPECT_EQ(f.memAnnotate->palette().color(QPalette::Text), QColor(0, 0x80, 0));
    // The current entry is selected first, so the typed name replaces it instead of being
    // appended.
    f.cmbLineColor->selectAll();
    QTest::keyClicks(f.cmbLineColor, QStringLiteral("Blue"));
    EXPECT_EQ(f.LineColor(), Blue);
    EXPECT_EQ(f.memAnnotate->palette().color(QPalette::Text), QColor(0, 0, 0xFF));
}

// The stubbed font dialog returns a bold 14-point font in an installed family, and Blue. A plain
// comment takes both the font and the colour. A takeoff cell hides the colour controls and keeps
// Green. In both cases the memo itself stays at 12 points.
TEST(AnnotateDialog, FontChoiceFollowsTheCommentKind)
{
    const QString family = installedFamily();
    ASSERT_FALSE(family.isEmpty());
    FontChoice choice([&](QWidget *, QFont &font, TColor &colour) {
        font.setFamily(family);
        font.setPointSize(14);
        font.setBold(true);
        colour = Blue;
        return true;
    });
    struct Case
    {
        bool takeoffCell;
        TColor expected;
    };
    // A fresh form for each case keeps the colour and font from one case out of the next.
    for (const Case c : {Case{false, Blue}, Case{true, Green}}) {
        TdlgAdvAnnotate f;
        f.SetLineColor(Green);
        f.SetTakeoffCell(c.takeoffCell);
        f.show();
        EXPECT_EQ(f.cmbLineColor->isVisible(), !c.takeoffCell);
        EXPECT_EQ(f.lblLineColor->isVisible(), !c.takeoffCell);
        QTest::mouseClick(f.btnFont, Qt::LeftButton);
        EXPECT_EQ(f.AnnotateFont.family(), family);
        EXPECT_TRUE(f.AnnotateFont.bold());
        EXPECT_EQ(f.memAnnotate->font().pointSize(), 12);
        EXPECT_EQ(f.LineColor(), c.expected) << c.takeoffCell;
        f.close();
    }
}

// A family the font database cannot resolve is refused. The form reports it through OnMessageEvent
// as a warning and keeps the font it had before.
TEST(AnnotateDialog, UnusableFontIsRefusedWithAMessage)
{
    FontChoice choice([](QWidget *, QFont &font, TColor &) {
        font.setFamily(QStringLiteral("No Such Family At All"));
        return true;
    });
    TdlgAdvAnnotate f;
    const QFont before = f.AnnotateFont;
    QString caption, message;
    TMsgDlgType type = mtCustom;
    // The handler answers mrOk, as a user dismissing the warning would, and records what the form
    // passed.
    f.OnMessageEvent = [&](const QString &c, const QString &m, TMsgDlgType t, TMsgDlgButtons, qint32, TMsgDlgBtn,
                           qint32 &result, void *) {
        caption = c;
        message = m;
        type = t;
        result = mrOk;
    };
    f.show();
    QTest::mouseClick(f.btnFont, Qt::LeftButton);
    EXPECT_EQ(caption, QStringLiteral("Annotation Font"));
    EXPECT_EQ(message, QStringLiteral("The selected font is not supported. Select a different font."));
    EXPECT_EQ(type, mtWarning);
    EXPECT_EQ(f.AnnotateFont, before);
    f.close();
}

// The outline lies w + 2 beyond the painted comment box: 2w + 4 outside the measured text when the text is
// readable, w + 2 outside the zoomed text when it is not.
TEST(AnnotateDialog, AnnotateRectOutlinesTheCommentBox)
{
    // At zoom 1 the text size is 10 (at least 6, readable) and is measured as drawn. At zoom 0.5
    // it is 5, so it is measured at 10 and scaled by 0.5. With line width 3 the outline lies 2*3+4
    // = 10 outside in the first case and 3+2 = 5 in the second.
    for (const double zoom : {1.0, 0.5}) {
        TdlgAdvAnnotate f;
        QFont formFont(QStringLiteral("Tahoma"));
        formFont.setPointSize(10);
        f.setFont(formFont);
        f.Zoom = zoom;
        f.SetLineWidth(3);
        f.SetText(QStringLiteral("Check the\ndoor widths"));
        QFont measured(formFont);
        // The memo may show a different family from the form's, so the measurement uses the form's
        // font with the memo's family.
        measured.setFamily(f.memAnnotate->font().family());
        const int a = static_cast<int>(10 * zoom);
        const QRectF text = a >= 6 ? MeasureCommentText(measured, a, {QStringLiteral("Check the"),
                                                                      QStringLiteral("door widths")})
                                   : MeasureCommentText(measured, 10, {QStringLiteral("Check the"),
                                                                      QStringLiteral("door widths")});
        // RoundHalfEven rounds the expected edges the same way the test expects the form to, so
        // the pixel edges can be compared exactly.
        const int w = RoundHalfEven(a >= 6 ? text.width() : text.width() * zoom);
        const int h = RoundHalfEven(a >= 6 ? text.height() : text.height() * zoom);
        const int out = a >= 6 ? 2 * 3 + 4 : 3 + 2;
        const QRect r = f.AnnotateRect();
        EXPECT_EQ(r.left(), -out) << zoom;
        EXPECT_EQ(r.top(), -out) << zoom;
        EXPECT_EQ(r.right(), w + out) << zoom;
        EXPECT_EQ(r.bottom(), h + out) << zoom;
    }
}

// SetFontInfo parses the comma-separated font text and FontInfo writes the same string back. An
// empty string leaves the font as it was. After Clear, Append adds one CRLF-terminated line.
TEST(AnnotateDialog, FontInfoReadsAndWritesTheFontText)
{
    TNXWAdvAnnotateDlg dlg;
    dlg.SetFontInfo(QStringLiteral("0,255,-16,Courier New,0,2,12,1,0,0,0"));
    EXPECT_EQ(dlg.AnnotationFont.family(), QStringLiteral("Courier New"));
    EXPECT_EQ(dlg.AnnotationFont.pointSize(), 12);
    EXPECT_TRUE(dlg.AnnotationFont.bold());
    EXPECT_EQ(dlg.FontInfo(), QStringLiteral("0,255,-16,Courier New,0,2,12,1,0,0,0"));
    dlg.SetFontInfo(QString());
    EXPECT_EQ(dlg.AnnotationFont.family(), QStringLiteral("Courier New"));
    dlg.Clear();
    dlg.Append(QStringLiteral("x"));
    EXPECT_EQ(dlg.Text(), QStringLiteral("x\r\n"));
}

} // namespace

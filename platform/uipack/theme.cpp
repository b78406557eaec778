#include "platform/uipack/theme.h"

#include "platform/uipack/controls.h"

#include <QFont>
#include <QVariant>
#include <QWidget>

#include <array>

namespace {

// The property ApplyTheme leaves on the form it themed: the style's ordinal.
const char *const kThemedStyle = "tmsThemedStyle";
// The style whose sheet the form carries: the first it was themed with.
const char *const kSheetStyle = "tmsSheetStyle";
// And the form's font when its controls were last polished under its sheet.
const char *const kThemedFont = "tmsThemedFont";

TUIPackTheme make(QRgb window, QRgb panel, QRgb button, QRgb buttonText, QRgb text, QRgb highlight, QRgb border)
{
    const QColor h(highlight);
    return {QColor(window), QColor(panel),     QColor(button), QColor(buttonText),
            QColor(text),   h,                 h.lightness() > 140 ? QColor(Qt::black) : QColor(Qt::white),
            QColor(border)};
}

const std::array<TUIPackTheme, TMSStyleCount> &themes()
{
    static const std::array<TUIPackTheme, TMSStyleCount> t = {{
        // window    panel     button    btn text  text      highlight border
        make(0xDDECFE, 0xC3DAF9, 0xD6E8FF, 0x000000, 0x000000, 0xFFD58D, 0x6593CF), // Office 2003 Blue
        make(0xF1F1F5, 0xE2E2EC, 0xE8E8F0, 0x000000, 0x000000, 0xFFD58D, 0x9C9CB4), // Office 2003 Silver
        make(0xF4F7DE, 0xD9E4AF, 0xE9EFCA, 0x000000, 0x000000, 0xFFD58D, 0x8CA55D), // Office 2003 Olive
        make(0xF0F0F0, 0xD5D1C9, 0xE4E2DD, 0x000000, 0x000000, 0xB6BDD2, 0x808080), // Office 2003 Classic
        make(0xDAE7F5, 0xBFDBFF, 0xD5E6FB, 0x15428B, 0x000000, 0xFFD58D, 0x6593CF), // Office 2007 Luna
        make(0x535353, 0x6E6E6D, 0x7A7A7A, 0xFFFFFF, 0xFFFFFF, 0xFFBD69, 0x3B3B3B), // Office 2007 Obsidian
        make(0xECE9D8, 0xDCD8C0, 0xF3F1E7, 0x000000, 0x000000, 0x316AC5, 0x7F9DB9), // Windows XP
        make(0xF5F4EE, 0xE5E3D6, 0xF0EEE4, 0x000000, 0x000000, 0xC1D2EE, 0x8F8E86), // Whidbey
        make(0xF0F0F0, 0xF0F0F0, 0xE1E1E1, 0x000000, 0x000000, 0x0078D7, 0xADADAD), // Custom
        make(0xEEF0F3, 0xDDE1E7, 0xE8EBEF, 0x000000, 0x000000, 0xFFD58D, 0x9199A4), // Office 2007 Silver
        make(0xF1F8FD, 0xDCEBF6, 0xEAF3FB, 0x000000, 0x000000, 0xB9DEF5, 0x8DB2E3), // Windows Vista
        make(0xDCEBFC, 0xCCDDF3, 0xE5EFFB, 0x000000, 0x000000, 0xB8D6FB, 0x8DA8CB), // Windows 7
        make(0xF0F0F0, 0xF0F0F0, 0xE0E0E0, 0x000000, 0x000000, 0x000080, 0x808080), // Terminal
        make(0xC7DAF0, 0xDCE6F4, 0xE3ECF7, 0x1E395B, 0x000000, 0xFFE28A, 0x8BA0BC), // Office 2010 Blue
        make(0xE0E5ED, 0xEDF0F4, 0xF2F4F7, 0x3B3B3B, 0x000000, 0xFFE28A, 0xA7ABB0), // Office 2010 Silver
        make(0x919191, 0x6A6A6A, 0xA5A5A5, 0xFFFFFF, 0xFFFFFF, 0xFFE28A, 0x4B4B4B), // Office 2010 Black
        make(0xF5F6F7, 0xF7F6F5, 0xFFFFFF, 0x000000, 0x000000, 0x2A8AD4, 0xD4D4D4), // Windows 8
        make(0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0x444444, 0x000000, 0xCDE6F7, 0xD4D4D4), // Office 2013 White
        make(0xF6F6F6, 0xF6F6F6, 0xFFFFFF, 0x444444, 0x000000, 0xCDE6F7, 0xC6C6C6), // Office 2013 Light Gray
        make(0xE5E5E5, 0xE5E5E5, 0xF3F3F3, 0x444444, 0x000000, 0xCDE6F7, 0xABABAB), // Office 2013 Gray
        make(0xFFFFFF, 0xFFFFFF, 0xE1E1E1, 0x000000, 0x000000, 0x0078D7, 0xADADAD), // Windows 10
        make(0xFFFFFF, 0xFFFFFF, 0xFDFDFD, 0x262626, 0x262626, 0xC5C5C5, 0xABABAB), // Office 2016 White
        make(0xD4D4D4, 0xE5E5E5, 0xF0F0F0, 0x262626, 0x262626, 0xB2B2B2, 0x7A7A7A), // Office 2016 Gray
        make(0x363636, 0x262626, 0x444444, 0xF0F0F0, 0xF0F0F0, 0x6A6A6A, 0x6A6A6A), // Office 2016 Black
        make(0xFFFFFF, 0xFFFFFF, 0xFDFDFD, 0x262626, 0x262626, 0xC5C5C5, 0xABABAB), // Office 2019 White
        make(0xD4D4D4, 0xE5E5E5, 0xEFEFEF, 0x232425, 0x232425, 0xB8BBBE, 0x8A8A8A), // Office 2019 Gray
        make(0x2B2B2B, 0x1F1F1F, 0x3A3A3A, 0xF0F0F0, 0xF0F0F0, 0x5A5A5A, 0x5A5A5A), // Office 2019 Black
    }};
    return t;
}

} // namespace

const TUIPackTheme &ThemeOf(TTMSStyle style)
{
    return themes()[TMSStyleOf(style)];
}

QPalette ThemePalette(TTMSStyle style)
{
    const TUIPackTheme &t = ThemeOf(style);
    QPalette p;
    p.setColor(QPalette::Window, t.Window);
    p.setColor(QPalette::WindowText, t.Text);
    p.setColor(QPalette::Base, t.Panel.lightness() < 96 ? t.Panel : QColor(Qt::white));
    p.setColor(QPalette::AlternateBase, t.Panel);
    p.setColor(QPalette::Text, t.Text);
    p.setColor(QPalette::Button, t.Button);
    p.setColor(QPalette::ButtonText, t.ButtonText);
    p.setColor(QPalette::Highlight, t.Highlight);
    p.setColor(QPalette::HighlightedText, t.HighlightText);
    p.setColor(QPalette::Mid, t.Border);
    return p;
}

QString ThemeStyleSheet(TTMSStyle style)
{
    const TUIPackTheme &t = ThemeOf(style);
    return QStringLiteral("TAdvGlowButton { background: %1; color: %2; border: 1px solid %3; border-radius: 2px;"
                          " padding: 2px 6px; }"
                          " TAdvGlowButton:hover { background: %4; }"
                          " TAdvGlowButton:default { border: 2px solid %5; }"
                          " TAdvGlowButton:disabled { color: %3; }")
        .arg(t.Button.name(), t.ButtonText.name(), t.Border.name(), t.Highlight.lighter(120).name(),
             t.Highlight.name());
}

namespace {

// The nearest widget from w up through its parents that ApplyTheme themed.
const QWidget *themedForm(const QWidget *w)
{
    for (; w; w = w->parentWidget())
        if (w->property(kThemedStyle).isValid())
            return w;
    return nullptr;
}

} // namespace

QString GlowButtonStyleSheet(const QWidget *button)
{
    const QWidget *form = themedForm(button);
    if (!form)
        return QString();
    const QVariant style = form->property(kThemedStyle);
    return style == form->property(kSheetStyle) ? QString() : ThemeStyleSheet(TMSStyleOf(style.toInt()));
}

void ApplyTheme(QWidget *root, TTMSStyle style)
{
    if (!root)
        return;
    root->setPalette(ThemePalette(style));
    root->setProperty(kThemedStyle, int(style));
    // Any change of root's sheet matches and polishes every widget under it again, hundreds in the takeoff window.
    // So root keeps the sheet of its first style, and a later style puts its own sheet on each glow button, the
    // only controls the sheet is for. Under a sheet a font given to root reaches its controls only when they are
    // polished again: when root's font changed since, they are (Qt polishes again also for the same sheet).
    const QVariant sheetStyle = root->property(kSheetStyle);
    if (!sheetStyle.isValid() || root->styleSheet() != ThemeStyleSheet(TMSStyleOf(sheetStyle.toInt()))) {
        root->setProperty(kSheetStyle, int(style));
        root->setStyleSheet(ThemeStyleSheet(style));
        root->setProperty(kThemedFont, root->font());
    } else if (root->property(kThemedFont).value<QFont>() != root->font()) {
        root->setStyleSheet(root->styleSheet());
        root->setProperty(kThemedFont, root->font());
    }
    for (QWidget *w : root->findChildren<QWidget *>()) {
        // A glow button inside a part that is themed by itself (a child window with a styler of its own) keeps
        // that part's colours.
        if (auto *button = qobject_cast<TAdvGlowButton *>(w))
            if (themedForm(button) == root) {
                const QString sheet = GlowButtonStyleSheet(button);
                if (button->styleSheet() != sheet)
                    button->setStyleSheet(sheet);
            }
        if (auto *aware = dynamic_cast<ITMSStyle *>(w))
            aware->SetComponentStyle(style);
    }
}

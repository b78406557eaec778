// The setup dialog's Styles tab, opened through the control as the workbook's Setup button does, shows the style
// sets installed where every user's control finds them by default.
#include "control/control_form.h"
#include "support/modal.h"
#include "support/test_env.h"
#include "takeoff/digitizer_adapter.h"
#include "takeoff/setup_dialog.h"
#include "ui/style_file.h"
#include "ui/style_set_editor.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

namespace {

class QuietForm : public TTallyvane_IF_Adv
{
protected:
    int ShowMessage(const QString &, const QString &, TMsgDlgType, TMsgDlgButtons, int) override { return 1; }
};

// Every caption of the tree, depth first.
void collectCaptions(const QTreeWidgetItem *item, QStringList &out)
{
    out << item->text(0);
    for (int i = 0; i < item->childCount(); ++i)
        collectCaptions(item->child(i), out);
}

TEST(SetupStylesTab, ShowsTheInstalledFactorySets)
{
    const tvxltest::ScopedFolders folders;
    TStyleStringList factory;
    factory.SetFactoryStyleSets();
    const QString path = DefaultStyleSetFileName();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    factory.SaveToFile(path);

    QuietForm f;
    f.digitize_setVersion(QStringLiteral("7.2"), true);
    QStringList captions;
    int topLevel = -1;
    tvxltest::WhenShown<TdlgAdvOSSetup_V4>([&](TdlgAdvOSSetup_V4 *d) {
        auto *tabs = d->findChild<QTabWidget *>();
        int styles = -1;
        for (int i = 0; tabs && i < tabs->count(); ++i)
            if (tabs->tabText(i) == QLatin1String("Styles"))
                styles = i;
        if (styles >= 0) {
            QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(styles).center());
            QTreeWidget *tree = d->frmStyleSet1->StyleTreeView;
            topLevel = tree->topLevelItemCount();
            for (int i = 0; i < tree->topLevelItemCount(); ++i)
                collectCaptions(tree->topLevelItem(i), captions);
        }
        QTest::mouseClick(d->btnCancel, Qt::LeftButton);
    });
    f.digitize_Setup();
    ASSERT_GT(topLevel, 0) << "no Styles tab or an empty tree";
    // Every group and style of the installed file is in the tree.
    for (int i = 0; i < factory.Count(); ++i) {
        const QString name = StyleLineNamePart(factory.Strings(i)).trimmed();
        const QString shown = name.startsWith(QLatin1Char('[')) ? name.mid(1, name.size() - 2) : name;
        EXPECT_TRUE(captions.contains(shown)) << shown.toStdString() << " missing from "
                                              << captions.join(QLatin1Char('|')).toStdString();
    }
}

} // namespace

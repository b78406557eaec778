/*
 * Turns a help file name and a context number into a local HTML page and opens it. helpFolder
 * finds the folder of pages. It is the named directory itself, a directory beside the file named
 * after its complete base name, or the folder of a named .html/.htm file, which is then also
 * reported as the single page. HelpPageUrl picks the page inside that folder, and ShowHelpContext
 * opens it through the function kept by opener(), set with SetOpenUrlFunction.
 */
#include "platform/help/help.h"

#include "platform/ini/ini_file.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

namespace {

// Function-local static, created on first use and shared by SetOpenUrlFunction and
// ShowHelpContext; empty until a function is set.
TOpenUrlFunction &opener()
{
    static TOpenUrlFunction open;
    return open;
}

// The folder of the help set, or empty when there is none.
QString helpFolder(const QString &helpFile, QString *singlePage)
{
    QString name = helpFile;
    // Backslashes become slashes so Windows-style names resolve on every platform.
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QFileInfo fi(name);
    if (fi.isDir())
        return fi.absoluteFilePath();
    // completeBaseName drops only the last suffix: "docs/a.b.chm" looks for the folder "docs/a.b".
    const QFileInfo beside(fi.absolutePath() + QLatin1Char('/') + fi.completeBaseName());
    if (beside.isDir())
        return beside.absoluteFilePath();
    const QString suffix = fi.suffix().toLower();
    // Only this branch fills singlePage, so context 0 opens the named page instead of index.html.
    if (fi.isFile() && (suffix == QLatin1String("html") || suffix == QLatin1String("htm"))) {
        *singlePage = fi.absoluteFilePath();
        return fi.absolutePath();
    }
    return QString();
}

} // namespace

TOpenUrlFunction SetOpenUrlFunction(TOpenUrlFunction open)
{
    TOpenUrlFunction previous = std::move(opener());
    opener() = std::move(open);
    return previous;
}

bool HelpPageUrl(const QString &helpFile, int context, QUrl *url, QString *error)
{
    if (helpFile.isEmpty()) {
        if (error)
            *error = QStringLiteral("No help file is set.");
        return false;
    }
    QString singlePage;
    const QString folder = helpFolder(helpFile, &singlePage);
    if (folder.isEmpty()) {
        if (error)
            *error = QStringLiteral("Cannot open the help file ") + helpFile + QLatin1Char('.');
        return false;
    }
    QString page;
    if (context == 0) {
        page = singlePage.isEmpty() ? folder + QStringLiteral("/index.html") : singlePage;
    } else {
        const TMemIniFile map(folder + QStringLiteral("/contexts.ini"));
        // An empty entry falls back to "<n>.html"; a mapped page is taken relative to the help
        // folder.
        const QString mapped = map.ReadString(QStringLiteral("Contexts"), QString::number(context), QString());
        page = folder + QLatin1Char('/') + (mapped.isEmpty() ? QString::number(context) + QStringLiteral(".html")
                                                              : mapped);
    }
    // Checked for context 0 too, so a folder without index.html is reported as a missing topic.
    if (!QFileInfo(page).isFile()) {
        if (error)
            *error = QStringLiteral("The help topic ") + QString::number(context) +
                     QStringLiteral(" is not in the help file ") + helpFile + QLatin1Char('.');
        return false;
    }
    *url = QUrl::fromLocalFile(page);
    return true;
}

bool ShowHelpContext(const QString &helpFile, int context, QString *error)
{
    QUrl url;
    if (!HelpPageUrl(helpFile, context, &url, error))
        return false;
    // An empty function means the desktop default.
    const bool opened = opener() ? opener()(url) : QDesktopServices::openUrl(url);
    if (!opened && error)
        *error = QStringLiteral("Unable to show the help page ") + url.toLocalFile() + QLatin1Char('.');
    return opened;
}

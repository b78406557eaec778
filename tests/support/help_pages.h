#pragma once
// A help folder of empty topic pages with the help opener caught: a test sets the form's help file to Path() and
// reads which pages were opened, by file name. The opener is given back when the object goes.

#include "platform/help/help.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <vector>

namespace tvxltest {

class THelpPages
{
public:
    explicit THelpPages(const QStringList &Pages)
    {
        for (const QString &page : Pages) {
            QFile f(fDir.filePath(page));
            f.open(QIODevice::WriteOnly);
        }
        fPrevious = SetOpenUrlFunction([this](const QUrl &url) {
            Opened.push_back(url.fileName());
            return true;
        });
    }
    ~THelpPages() { SetOpenUrlFunction(fPrevious); }
    THelpPages(const THelpPages &) = delete;
    THelpPages &operator=(const THelpPages &) = delete;

    QString Path() const { return fDir.path(); }
    QString Last() const { return Opened.empty() ? QString() : Opened.back(); }

    std::vector<QString> Opened;

private:
    QTemporaryDir fDir;
    TOpenUrlFunction fPrevious;
};

} // namespace tvxltest

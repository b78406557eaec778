// Writes the blank sheets into the help folder named on the command line (run by the build).
#include "fixtures/blank_sheets.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: tvxl-blank-sheets <help folder>\n");
        return 2;
    }
    if (!tvxlfixtures::WriteBlankSheets(args.at(1))) {
        std::fprintf(stderr, "tvxl-blank-sheets: cannot write the blank sheets into %s\n", qPrintable(args.at(1)));
        return 1;
    }
    return 0;
}

// Writes the factory style sets of the install folder (the file the setup dialog restores the styles from): the
// built-in default set, in the style-set file's own format.
#include "ui/style_file.h"

#include <QFile>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <StyleSets.ini>\n", argv[0]);
        return 2;
    }
    TStyleStringList styles;
    styles.SetDefaultStyleSet();
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(styles.SaveToBytes()) < 0) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}

// Writes the factory style sets of the install folder (the file the setup dialog restores the styles from): the
// built-in default set and the count, length and area groups, in the style-set file's own format. With --install it puts the same sets where every user's
// control looks for them by default, as installing the control does, unless a style-set file is already there.
#include "ui/style_file.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>
#include <cstring>

namespace {

bool write(const QString &path)
{
    TStyleStringList styles;
    styles.SetFactoryStyleSets();
    // Written aside and moved into place whole: a file cut short would be read as the sets.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(styles.SaveToBytes()) < 0 || !file.commit()) {
        std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(path), qPrintable(file.errorString()));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--install") == 0) {
        const QString path = DefaultStyleSetFileName();
        // The sets someone already has, edited or not, are theirs.
        if (QFileInfo::exists(path)) {
            std::printf("%s\n", qPrintable(path));
            return 0;
        }
        if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
            std::fprintf(stderr, "cannot create the folder of %s\n", qPrintable(path));
            return 1;
        }
        if (!write(path))
            return 1;
        std::printf("%s\n", qPrintable(path));
        return 0;
    }
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: %s <StyleSets.ini> | --install\n", argv[0]);
        return 2;
    }
    return write(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}

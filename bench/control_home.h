#pragma once
// The control reads and writes its settings: a benchmark of it keeps them in a temporary home, never the real one,
// with a style-set file where the control looks for one, so that its start-up does not stop at its warning.

#include "support/test_env.h"
#include "ui/style_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace tvxlbench {

class ControlHome
{
public:
    ControlHome()
    {
        tvxltest::PointFoldersAt(fHome.path());
        const QString styles = DefaultStyleSetFileName();
        QDir().mkpath(QFileInfo(styles).absolutePath());
        QFile(styles).open(QIODevice::WriteOnly);
    }

private:
    QTemporaryDir fHome;
};

} // namespace tvxlbench

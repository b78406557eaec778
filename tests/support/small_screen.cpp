/*
 * Re-runs chosen tests of this same program in a child process on a virtual offscreen screen of
 * fixed size and scale, and lets the child tell which screen it is on. runOnScreen writes the
 * screen into a JSON file for Qt's offscreen platform, puts the scale and a TVXL_TEST_SCREEN mark
 * into the child's environment, then waits for the child and gathers its result; the two public
 * runners differ only in size, scale and mark.
 */
#include "support/small_screen.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace tvxltest {

bool AtTwiceTheScale()
{
    // Reads 0 when the variable is unset or not a number, so only a child started at scale 2
    // answers true.
    return qEnvironmentVariableIntValue("QT_SCALE_FACTOR") == 2;
}

bool OnTheLargeScreen()
{
    return qEnvironmentVariable("TVXL_TEST_SCREEN") == QStringLiteral("large");
}

namespace {

// One screen of width x height pixels at the given scale; `mark` names the screen to the child (TVXL_TEST_SCREEN).
ChildRun runOnScreen(const QString &Filter, int width, int height, int scale, const QString &mark)
{
    ChildRun run;
    // The folder and its config file live until the function returns, which is after the child has
    // ended.
    const QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screen.json"));
    QFile f(config);
    if (!f.open(QIODevice::WriteOnly)) {
        run.Output = QStringLiteral("cannot write ") + config + QStringLiteral(": ") + f.errorString();
        return run;
    }
    f.write(QStringLiteral(R"({"screens": [{"name": "small", "x": 0, "y": 0, "width": %1, "height": %2,
                                            "logicalDpi": 96, "logicalBaseDpi": 96}]})")
                .arg(width)
                .arg(height)
                .toUtf8());
    f.close();
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
    env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(scale));
    env.insert(QStringLiteral("TVXL_TEST_SCREEN"), mark);
    // A sharded run would hand the child its shard, in which the tests it is asked for may not be.
    env.remove(QStringLiteral("GTEST_TOTAL_SHARDS"));
    env.remove(QStringLiteral("GTEST_SHARD_INDEX"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + Filter});
    // Four minutes at most; a child still running then is killed and waited for again, so its code
    // and output are read only after it has ended.
    run.Finished = p.waitForFinished(240000);
    if (!run.Finished)
        p.kill();
    p.waitForFinished();
    run.ExitCode = p.exitCode();
    run.Output = QString::fromUtf8(p.readAll());
    return run;
}

} // namespace

ChildRun RunOnTheSmallScreenAtTwiceTheScale(const QString &Filter)
{
    return runOnScreen(Filter, kSmallScreenWidth, kSmallScreenHeight, 2, QStringLiteral("small"));
}

ChildRun RunOnTheLargeScreen(const QString &Filter)
{
    return runOnScreen(Filter, kLargeScreenWidth, kLargeScreenHeight, 1, QStringLiteral("large"));
}

} // namespace tvxltest

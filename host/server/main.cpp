// tallyvane-server: loads libTallyvaneXL.so and serves its members, one JSON line per request on stdin and one per
// reply on stdout, until stdin closes. Without a display it runs on the offscreen platform, where nothing waits for
// a click (message boxes answer as dismissed and their texts come back with the reply).
//
// Test hook: when TVXL_SERVER_TEST_HOOK is set, SIGUSR1 closes the windows of the call that is running, as the end
// of stdin does, but the server goes on reading. The protocol tests end a modal call with it and then check that the
// server still serves.
#include "host/server/server.h"

#include <QApplication>
#include <QGuiApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

namespace {

int gHookPipe[2] = {-1, -1};

void onHookSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(gHookPipe[1], &c, 1);
}

void installHook(tvserver::Server &Server, QObject *Owner)
{
    if (::pipe2(gHookPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto *notifier = new QSocketNotifier(gHookPipe[0], QSocketNotifier::Read, Owner);
    QObject::connect(notifier, &QSocketNotifier::activated, Owner, [&Server] {
        char buf[64];
        while (::read(gHookPipe[0], buf, sizeof buf) > 0) {
        }
        Server.CloseWindows();
    });
    struct sigaction sa = {};
    sa.sa_handler = onHookSignal;
    sa.sa_flags = SA_RESTART;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGUSR1, &sa, nullptr);
}

} // namespace

int main(int argc, char **argv)
{
    // Only the protocol goes to stdout: whatever else writes to fd 1 (Qt, the library, a plug-in) lands on stderr.
    const int out = ::fcntl(1, F_DUPFD_CLOEXEC, 3);
    if (out < 0 || ::dup2(2, 1) < 0) {
        std::perror("tallyvane-server: stdout");
        return 1;
    }
    std::signal(SIGPIPE, SIG_IGN);
    // Texts of many megabytes pass through in several copies a request (the line, the library's text, the reply):
    // they come from the heap and its freed room is kept for the next request (up to 256 MB), instead of each copy
    // being mapped afresh and every page of it touched again, request after request.
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    // Pipes of 1 MB rather than 64 KB, where the system allows: a long line crosses in a sixteenth of the reads and
    // writes. Nothing changes where it does not (a socket, a lower limit).
    for (const int fd : {STDIN_FILENO, out})
        ::fcntl(fd, F_SETPIPE_SZ, 1 << 20);

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The server ends with its input, not when a member's last window closes.
    app.setQuitOnLastWindowClosed(false);

    tvserver::Library lib;
    QString error;
    if (!lib.Load(error)) {
        std::fprintf(stderr, "tallyvane-server: %s\n", qPrintable(error));
        return 2;
    }
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        lib.set_interactive(0);

    tvserver::Server server(lib, STDIN_FILENO, out);
    if (qEnvironmentVariableIsSet("TVXL_SERVER_TEST_HOOK"))
        installHook(server, &app);
    return app.exec();
}

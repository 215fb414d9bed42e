// How long a clipboard backup holds the calling thread when the clipboard's
// owner answers, and when it is stopped (SIGSTOP): X11 with xclip under a
// private Xvfb, Wayland with wl-copy under headless sway. Run by hand:
//   cmake --build build --target velm_clipboard_stall_bench && build/tests/platform/velm_clipboard_stall_bench
#include "XvfbServer.h"

#include "platform/linux/QtClipboardPasteboard.h"
#include "platform/linux/WaylandDataControlPasteboard.h"
#include "support/EventLoop.h"
#include "support/HeadlessWaylandCompositor.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>

#include <csignal>
#include <cstdio>
#include "../../support/BenchFigure.h"

using namespace velm;

namespace {

void timeBackups(const char* name, Pasteboard& pasteboard, QProcess& owner)
{
    QElapsedTimer clock;
    clock.start();
    const PasteboardBackup live = pasteboard.backup();
    const qint64 liveMs = clock.elapsed();
    ::kill(pid_t(owner.processId()), SIGSTOP);
    clock.restart();
    const PasteboardBackup stopped = pasteboard.backup();
    const qint64 stoppedMs = clock.elapsed();
    clock.restart();
    const PasteboardBackup again = pasteboard.backup();
    const qint64 againMs = clock.elapsed();
    const qsizetype formats = live.items.empty() ? 0 : live.items.front().formats.size();
    std::printf("%-8s live owner: %5lld ms (%lld formats)   stopped owner: %5lld ms (%s)   asked again: %5lld ms\n",
                name, static_cast<long long>(liveMs), static_cast<long long>(formats),
                static_cast<long long>(stoppedMs), stopped.failed() ? "nothing saved" : "saved",
                static_cast<long long>(againMs));
    velm::bench::benchFigure((std::string(name) + " live owner").c_str(), double(liveMs), "ms");
    velm::bench::benchFigure((std::string(name) + " stopped owner").c_str(), double(stoppedMs), "ms");
    velm::bench::benchFigure((std::string(name) + " asked again").c_str(), double(againMs), "ms");
    ::kill(pid_t(owner.processId()), SIGKILL);
    owner.waitForFinished(5000);
}

bool waitForChange(Pasteboard& pasteboard, qint64 before)
{
    return test::waitUntil([&] { return pasteboard.changeCount() != before; }, 10000);
}

} // namespace

int main(int argc, char** argv)
{
    test::XvfbServer server;
    if (!server.isRunning()) {
        std::fprintf(stderr, "Xvfb could not be started\n");
        return 1;
    }
    qputenv("DISPLAY", server.display().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication application(argc, argv);

    {
        QtClipboardPasteboard pasteboard;
        const qint64 before = pasteboard.changeCount();
        QProcess owner;
        owner.start(QStringLiteral("xclip"), {QStringLiteral("-quiet"), QStringLiteral("-selection"),
                                              QStringLiteral("clipboard"), QStringLiteral("-i")});
        owner.write("the user's clipboard");
        owner.closeWriteChannel();
        if (waitForChange(pasteboard, before))
            timeBackups("X11", pasteboard, owner);
        else
            std::fprintf(stderr, "xclip did not take the clipboard\n");
    }

    test::HeadlessWaylandCompositor compositor;
    if (!compositor.isRunning()) {
        std::fprintf(stderr, "no headless compositor: %s\n", qPrintable(compositor.failureReason()));
        return 1;
    }
    WaylandDataControlPasteboard pasteboard(compositor.runtimeDir() + QLatin1Char('/') + compositor.socketName());
    const qint64 before = pasteboard.changeCount();
    QProcess owner;
    owner.setProcessEnvironment(compositor.environment());
    owner.start(QStringLiteral("wl-copy"),
                {QStringLiteral("--foreground"), QStringLiteral("--"), QStringLiteral("the user's clipboard")});
    if (waitForChange(pasteboard, before))
        timeBackups("Wayland", pasteboard, owner);
    else
        std::fprintf(stderr, "wl-copy did not take the clipboard\n");
    return 0;
}

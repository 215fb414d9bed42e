// How long a clipboard backup holds the calling thread when the clipboard's
// owner answers, and when it is stopped (SIGSTOP): X11 with xclip under a
// private Xvfb, Wayland with wl-copy under headless sway. Run by hand:
//   cmake --build build --target velm_clipboard_stall_bench && build/tests/platform/velm_clipboard_stall_bench
#include "XvfbServer.h"

#include "platform/linux/QtClipboardPasteboard.h"
#include "platform/linux/WaylandDataControlPasteboard.h"
#include "support/EventLoop.h"
#include "support/GuiThreadWatchdog.h"
#include "support/HeadlessWaylandCompositor.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>

#include "../../support/BenchFigure.h"
#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>

using namespace velm;

namespace {

using OwnerStarter = std::function<std::unique_ptr<QProcess>()>;

/// An owner that took the clipboard, or none.
std::unique_ptr<QProcess> takeClipboard(Pasteboard& pasteboard, const OwnerStarter& start)
{
    const qint64 before = pasteboard.changeCount();
    std::unique_ptr<QProcess> owner = start();
    // The change may be the previous owner's leaving: the new one answers.
    if (!test::waitUntil([&] { return pasteboard.changeCount() != before && pasteboard.hasText(); }, 10000))
        return nullptr;
    return owner;
}

void endOwner(QProcess& owner)
{
    ::kill(pid_t(owner.processId()), SIGKILL);
    owner.waitForFinished(5000);
}

/// The longest the main thread did not answer while a backup of a stopped
/// owner's clipboard ran the way a paste runs it.
double backupStallMs(Pasteboard& pasteboard)
{
    test::GuiThreadWatchdog watchdog;
    bool done = false;
    [](Pasteboard& board, bool& finished) -> QCoro::Task<void> {
        auto reading = board.backupAsync();
        co_await reading;
        finished = true;
    }(pasteboard, done);
    test::waitUntil([&] { return done; }, 10000);
    watchdog.stop();
    return double(watchdog.worstStall().count());
}

void timeBackups(const char* name, Pasteboard& pasteboard, const OwnerStarter& start)
{
    std::unique_ptr<QProcess> owner = takeClipboard(pasteboard, start);
    if (!owner) {
        std::fprintf(stderr, "%s: the owner did not take the clipboard\n", name);
        return;
    }
    QElapsedTimer clock;
    clock.start();
    const PasteboardBackup live = pasteboard.backup();
    const qint64 liveMs = clock.elapsed();
    ::kill(pid_t(owner->processId()), SIGSTOP);
    clock.restart();
    const PasteboardBackup stopped = pasteboard.backup();
    const qint64 stoppedMs = clock.elapsed();
    clock.restart();
    const PasteboardBackup again = pasteboard.backup();
    const qint64 againMs = clock.elapsed();
    endOwner(*owner);

    // A new owner, so that it is asked again, stopped before the paste's backup.
    double stallMs = -1;
    if (std::unique_ptr<QProcess> next = takeClipboard(pasteboard, start)) {
        ::kill(pid_t(next->processId()), SIGSTOP);
        stallMs = backupStallMs(pasteboard);
        endOwner(*next);
    }
    const qsizetype formats = live.items.empty() ? 0 : live.items.front().formats.size();
    std::printf("%-8s live owner: %5lld ms (%lld formats)   stopped owner: %5lld ms (%s)   asked again: %5lld ms\n",
                name, static_cast<long long>(liveMs), static_cast<long long>(formats),
                static_cast<long long>(stoppedMs), stopped.failed() ? "nothing saved" : "saved",
                static_cast<long long>(againMs));
    std::printf("%-8s main thread's longest stall while a paste backs up a stopped owner: %.0f ms\n", name, stallMs);
    velm::bench::benchFigure((std::string(name) + " live owner").c_str(), double(liveMs), "ms");
    velm::bench::benchFigure((std::string(name) + " stopped owner").c_str(), double(stoppedMs), "ms");
    velm::bench::benchFigure((std::string(name) + " asked again").c_str(), double(againMs), "ms");
    if (stallMs >= 0)
        velm::bench::benchBelow((std::string(name) + " paste backup main-thread stall").c_str(), stallMs, "ms", 100);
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
        timeBackups("X11", pasteboard, [] {
            auto owner = std::make_unique<QProcess>();
            owner->start(QStringLiteral("xclip"), {QStringLiteral("-quiet"), QStringLiteral("-selection"),
                                                   QStringLiteral("clipboard"), QStringLiteral("-i")});
            owner->write("the user's clipboard");
            owner->closeWriteChannel();
            return owner;
        });
    }

    test::HeadlessWaylandCompositor compositor;
    if (!compositor.isRunning()) {
        std::fprintf(stderr, "no headless compositor: %s\n", qPrintable(compositor.failureReason()));
        return 1;
    }
    WaylandDataControlPasteboard pasteboard(compositor.runtimeDir() + QLatin1Char('/') + compositor.socketName());
    timeBackups("Wayland", pasteboard, [&compositor] {
        auto owner = std::make_unique<QProcess>();
        owner->setProcessEnvironment(compositor.environment());
        owner->start(QStringLiteral("wl-copy"),
                     {QStringLiteral("--foreground"), QStringLiteral("--"), QStringLiteral("the user's clipboard")});
        return owner;
    });
    return 0;
}

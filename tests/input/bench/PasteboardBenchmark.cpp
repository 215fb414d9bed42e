// Under a private Xvfb: snapshot, paste and restore of a 1 MB foreign
// clipboard (our own work, without the delays the paste waits for), the
// time from a key event at the X server to the shortcut's named callback,
// and the looks at the focused window of a program holding 5,000 open files,
// and of one running 1,000 threads (an IDE, a browser): a first look, and
// the six looks of one paste; typing a sentence with characters missing
// from the German layout; and one look, tile by tile, at a large focused window.
//   velm_input_bench [--runs 10] [--megabytes 1] [--open-files 5000] [--threads 1000]
#include "TypingBenchmark.h"
#include "XvfbServer.h"

#include "input/CommandKeystrokes.h"
#include "input/KeyboardLayoutManager.h"
#include "input/PasteboardItems.h"
#include "input/ShortcutManager.h"
#include "platform/linux/QtClipboardPasteboard.h"
#include "platform/linux/UnavailableFnComboTap.h"
#include "platform/linux/X11ActiveWindow.h"
#include "platform/linux/X11Display.h"
#include "platform/linux/X11GlobalHotKeys.h"
#include "platform/linux/X11GlobalKeyMonitor.h"
#include "platform/linux/X11KeyTable.h"
#include "platform/linux/XTestKeyOutput.h"
#include "platform/linux/XkbKeyboardLayout.h"
#include "support/EventLoop.h"
#include "util/UserDefaults.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include "../../support/BenchFigure.h"
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace velm;

namespace {

// Sorts its own copy, so the caller's samples keep their order. With an even count it takes the
// upper of the two middle values: for 10 samples that is index 5, the sixth smallest. It needs at
// least one sample, which main() ensures by raising runs to 1 or more.
double medianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

/// This process holds `openFiles` files, runs `threads` threads in all, and
/// shows an active window of its own (_NET_WM_PID is ours): a look at the
/// focused window meets a program with that many open files and threads.
bool benchActiveWindowLooks(int runs, int openFiles, int threads)
{
    std::mutex lock;
    std::condition_variable ended;
    bool end = false;
    std::vector<std::thread> waiting;
    // Counts from 1 because the calling thread is one of them: 1,000 asks for 999 more, and 1
    // starts none.
    for (int i = 1; i < threads; ++i) {
        waiting.emplace_back([&] {
            std::unique_lock hold(lock);
            // The predicate covers spurious wake-ups, and a thread that starts late: it finds end
            // already set and does not sleep at all.
            ended.wait(hold, [&] { return end; });
        });
    }
    // Has to run before the function returns: destroying a std::thread that was not joined
    // terminates the process, and the threads use the mutex, condition and flag on this stack.
    const auto endThreads = [&] {
        {
            // Setting the flag under the lock keeps a thread from checking it, missing the notice
            // and then sleeping for good. The inner block lets go of the lock before the threads
            // are woken, as each needs it to leave its wait.
            std::lock_guard hold(lock);
            end = true;
        }
        ended.notify_all();
        for (std::thread& thread : waiting)
            thread.join();
    };
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    // The 100 spare descriptors leave room for what the process holds besides these files, such as
    // its X connections. A process may raise its soft limit only up to the hard one: 5,000 files
    // ask for 5,100, but under a hard limit of 4,096 the result is 4,096.
    if (limit.rlim_cur < rlim_t(openFiles + 100)) {
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, rlim_t(openFiles + 100));
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    std::vector<int> files;
    for (int i = 0; i < openFiles; ++i) {
        const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
        // Running out of descriptors ends the filling and is no error; the printed line gives
        // files.size(), the number really held.
        if (fd < 0)
            break;
        files.push_back(fd);
    }
    X11Display connection;
    Display* display = connection.get();
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 200, 100, 0, 0, 0);
    // The first string is the instance name, the second the class; the class is what each first
    // look is checked against below.
    XClassHint hint{const_cast<char*>("editor"), const_cast<char*>("Editor")};
    XSetClassHint(display, window, &hint);
    // Xlib reads 32-bit property data as an array of long, which has 64 bits on most 64-bit
    // systems, so the pid is widened before its address is passed.
    const auto pid = static_cast<unsigned long>(getpid());
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    XMapWindow(display, window);
    // A window manager usually keeps this root property. None is started on the private server, so
    // the benchmark names its own window as the active one.
    XChangeProperty(display, DefaultRootWindow(display), XInternAtom(display, "_NET_ACTIVE_WINDOW", False), XA_WINDOW,
                    32, PropModeReplace, reinterpret_cast<const unsigned char*>(&window), 1);
    // The window and its properties must be at the server before the first look asks for them.
    XSync(display, False);

    std::vector<double> first, paste;
    bool seen = true;
    for (int run = 0; run < runs; ++run) {
        X11ActiveWindow looks; // A fresh one: nothing known of the window yet.
        QElapsedTimer clock;
        clock.start();
        const auto info = looks.activeWindow();
        first.push_back(double(clock.nsecsElapsed()) / 1e6);
        seen = seen && info && info->windowClass == QStringLiteral("Editor");
        // The paste, its keys, the check after it, the notice's key names,
        // the confirmation probe, the typer's chord.
        clock.restart();
        // Only the time counts here, so the results are dropped. The sample below adds the first
        // look to these six: a first look of 2 ms and six of 0.1 ms give 2.6 ms.
        for (int look = 0; look < 6; ++look)
            looks.activeWindow();
        paste.push_back(double(clock.nsecsElapsed()) / 1e6 + first.back());
    }
    // Files and threads are released before the result is judged, so the failing return leaves
    // none behind either.
    for (int fd : files)
        close(fd);
    endThreads();
    XDestroyWindow(display, window);
    XSync(display, False);
    if (!seen) {
        std::fprintf(stderr, "the active window was not read as it is\n");
        return false;
    }
    std::printf("focused window of a program with %zu open files and %d threads, median ms: first look %.3f, a "
                "paste's looks %.3f\n",
                files.size(), threads, medianOf(first), medianOf(paste));
    // main() varies one load at a time, so one number names the run: 5,000 files with 1 thread
    // give "5000-files", no files with 1,000 threads give "1000-threads".
    const std::string what = threads > 1 ? std::to_string(threads) + "-threads" : std::to_string(openFiles) + "-files";
    if (threads > 1)
        velm::bench::benchAtMost(("active-window-first-look-" + what).c_str(), medianOf(first), "ms", 2);
    else
        velm::bench::benchFigure(("active-window-first-look-" + what).c_str(), medianOf(first), "ms");
    velm::bench::benchFigure(("active-window-paste-looks-" + what).c_str(), medianOf(paste), "ms");
    return true;
}

/// One look at a large focused window, tile by tile, as a paste into a
/// field that cannot be read back takes ten times a second from the stop key.
bool benchWindowLook(int runs)
{
    X11Display connection;
    Display* display = connection.get();
    // Cut to the screen, so the window never reaches past it. XvfbServer starts a 1024x768 screen,
    // which makes this min(1920, 1024) by min(1080, 768), a window of 1024x768.
    const int width = std::min(1920, DisplayWidth(display, DefaultScreen(display)));
    const int height = std::min(1080, DisplayHeight(display, DefaultScreen(display)));
    const Window window =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, unsigned(width), unsigned(height), 0, 0, 0);
    XClassHint hint{const_cast<char*>("ide"), const_cast<char*>("Ide")};
    XSetClassHint(display, window, &hint);
    XMapWindow(display, window);
    // Replaces the value that benchActiveWindowLooks left behind, which names a window it has
    // destroyed.
    XChangeProperty(display, DefaultRootWindow(display), XInternAtom(display, "_NET_ACTIVE_WINDOW", False), XA_WINDOW,
                    32, PropModeReplace, reinterpret_cast<const unsigned char*>(&window), 1);
    XSync(display, False);
    // One object serves all the looks, unlike in benchActiveWindowLooks, so the median is that of
    // a repeated look and not of a first one.
    X11ActiveWindow looks;
    std::vector<double> times;
    bool seen = true;
    // At least 20 looks: the default of 10 runs is raised to 20, while 50 stays 50.
    for (int run = 0; run < std::max(runs, 20); ++run) {
        QElapsedTimer clock;
        clock.start();
        const auto look = looks.activeWindowLook();
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
        // One look without tiles fails the whole benchmark, so that an empty answer cannot pass as
        // a fast one.
        seen = seen && look && !look->tiles.empty();
    }
    XDestroyWindow(display, window);
    XSync(display, False);
    if (!seen) {
        std::fprintf(stderr, "the focused window's look was not read\n");
        return false;
    }
    std::printf("one look at a focused %dx%d window, median ms: %.3f\n", width, height, medianOf(times));
    velm::bench::benchFigure("focused-window-look-large", medianOf(times), "ms");
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    int runs = 10;
    int megabytes = 1;
    int openFiles = 5000;
    int threads = 1000;
    // The bound leaves room for a value after each option, so an option that comes last without
    // one is ignored. atoi() gives 0 for text that is no number, and the clamps turn that into a
    // usable value: "--runs abc" means 1 run.
    for (int index = 1; index + 1 < argc; ++index) {
        if (QByteArray(argv[index]) == "--runs")
            runs = std::max(1, atoi(argv[index + 1]));
        if (QByteArray(argv[index]) == "--megabytes")
            megabytes = std::max(1, atoi(argv[index + 1]));
        if (QByteArray(argv[index]) == "--open-files")
            openFiles = std::max(0, atoi(argv[index + 1]));
        if (QByteArray(argv[index]) == "--threads")
            threads = std::max(1, atoi(argv[index + 1]));
    }
    // Declared before the application and all that talks to the display, so it is destroyed after
    // them and the server outlives its clients.
    test::XvfbServer server;
    if (!server.isRunning()) {
        std::fprintf(stderr, "Xvfb could not be started\n");
        return 1;
    }
    // Both variables must be set before QApplication is built, which picks its platform plugin and
    // connects to the display then.
    qputenv("DISPLAY", server.display().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);

    QtClipboardPasteboard pasteboard;
    ClipboardOwnWrites ownWrites(pasteboard);
    XkbKeyboardLayout layout;
    KeyboardLayoutManager keyboard(layout);
    KeyboardLayoutCache cache(keyboard);
    XTestKeyOutput output;
    X11ActiveWindow activeWindow;
    CommandKeystrokes keystrokes(output, cache, activeWindow);

    auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    const QByteArray payload(megabytes * 1024 * 1024, 'x');
    std::vector<double> snapshot, paste, restore;
    for (int run = 0; run < runs; ++run) {
        // Read before xclip starts, so that its change cannot slip in unnoticed.
        const qint64 before = pasteboard.changeCount();
        QProcess owner;
        owner.start(QStringLiteral("xclip"),
                    {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-i"),
                     QStringLiteral("-t"), QStringLiteral("UTF8_STRING")});
        owner.write(payload);
        // xclip reads its input to the end before it takes the clipboard. It then leaves a
        // background process that serves the data, so the clipboard still has an owner after
        // waitForFinished() returns.
        owner.closeWriteChannel();
        owner.waitForFinished(5000);
        if (!test::waitUntil([&] { return pasteboard.changeCount() != before; }, 5000)) {
            std::fprintf(stderr, "xclip did not take the clipboard\n");
            return 1;
        }
        QElapsedTimer clock;
        clock.start();
        const std::vector<PasteboardItem> saved = pasteboard.backupItems();
        snapshot.push_back(double(clock.nsecsElapsed()) / 1e6);
        clock.restart();
        ownWrites.writeText(QStringLiteral("dictated text"), true);
        keystrokes.postPaste();
        paste.push_back(double(clock.nsecsElapsed()) / 1e6);
        clock.restart();
        // Restores only while the clipboard still holds our own write, so a newer copy by another
        // program is not overwritten. When the check says no, the sample holds just the time of
        // the check.
        if (ownWrites.isOwnChange())
            ownWrites.restoreItems(saved);
        restore.push_back(double(clock.nsecsElapsed()) / 1e6);
        // Comparing sizes keeps a cut-off snapshot from counting as a quick one; the empty test
        // comes first because front() needs an element.
        if (saved.empty() || saved.front().formats.front().second.size() != payload.size()) {
            std::fprintf(stderr, "the snapshot is incomplete\n");
            return 1;
        }
    }
    // The sum of three medians, not the median of each run's sum.
    const double total = median(snapshot) + median(paste) + median(restore);
    // Key event to callback: a hot key (F5) and a modifier-only shortcut (Right Option).
    UserDefaults defaults(std::make_unique<InMemoryDefaultsBackend>());
    defaults.setValue(QStringLiteral("pushToTalkMigrated"), true);
    VLKeyboardShortcut::make(VLKeyboardShortcutName::pushToTalk, 96, 0).store(defaults);
    VLKeyboardShortcut::make(VLKeyboardShortcutName::clickToTalk, 61, 2048).store(defaults);
    X11GlobalHotKeys hotKeys;
    X11GlobalKeyMonitor monitor;
    ShortcutManager manager(
        {defaults, keyboard, hotKeys, monitor, [] { return std::make_unique<UnavailableFnComboTap>(); }, {}, true});
    QElapsedTimer sinceKey;
    bool called = false;
    double callbackMs = 0;
    // One callback serves both names, so latency() only needs the key to press and not which
    // shortcut it belongs to.
    manager.setKeyDownCallback(
        [&](const VLKeyboardShortcutName&) {
            callbackMs = double(sinceKey.nsecsElapsed()) / 1e6; // taken in the callback, not after the wait
            called = true;
        },
        {VLKeyboardShortcutName::pushToTalk, VLKeyboardShortcutName::clickToTalk});
    X11Display presser;
    auto latency = [&](quint16 virtualKey) {
        std::vector<double> samples;
        // Five samples per run: the default of 10 runs gives 50 key presses for each call.
        for (int run = 0; run < runs * 5; ++run) {
            // Cleared before each press, as a true left from the last one would end the wait at
            // once.
            called = false;
            sinceKey.start();
            XTestFakeKeyEvent(presser.get(), *xKeycodeForVirtualKey(virtualKey), True, CurrentTime);
            // XFlush sends the event without waiting for an answer, so no round trip of the
            // presser is added to the measured time.
            XFlush(presser.get());
            test::waitUntil([&] { return called; }, 2000);
            samples.push_back(callbackMs);
            XTestFakeKeyEvent(presser.get(), *xKeycodeForVirtualKey(virtualKey), False, CurrentTime);
            XFlush(presser.get());
            // Gives the event loop 20 ms to deal with the release, so that this work does not fall
            // into the next sample.
            test::spinFor(20);
        }
        return median(samples);
    };
    // Each latency() call measures afresh, so the medians printed here and the figures reported
    // below come from separate presses.
    std::printf("key event to callback, median ms: hot key %.2f, modifier-only %.2f\n", latency(96), latency(61));
    velm::bench::benchFigure("key-event-to-callback-hot-key", latency(96), "ms");
    velm::bench::benchFigure("key-event-to-callback-modifier-only", latency(61), "ms");

    std::printf("clipboard of %d MB, %d runs, median ms: snapshot %.2f, paste %.2f, restore %.2f, total %.2f\n",
                megabytes, runs, median(snapshot), median(paste), median(restore), total);
    velm::bench::benchFigure("clipboard-snapshot-median", median(snapshot), "ms");
    velm::bench::benchFigure("clipboard-paste-median", median(paste), "ms");
    velm::bench::benchFigure("clipboard-restore-median", median(restore), "ms");
    velm::bench::benchFigure("clipboard-total", total, "ms");
    if (!benchActiveWindowLooks(runs, openFiles, 1) || !benchActiveWindowLooks(runs, 0, threads) ||
        !benchWindowLook(runs))
        return 1;
    // Comes last because it switches the server to the German layout and does not switch it back;
    // the measurements above run under the layout the server started with.
    return velm::bench::benchTypingMissingCharacters(runs) ? 0 : 1;
}

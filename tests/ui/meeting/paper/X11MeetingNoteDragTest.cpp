/*
 * Performs a whole drag and drop under X11: faked mouse events carry a note from a source widget
 * to a drop window, which accepts or refuses it. The events come from a second thread, because the
 * drag blocks the main thread in a nested event loop until the button is released. Two atomic
 * flags tell that thread when the drag has begun and when the target was entered. The parameters
 * choose file or text transfer, acceptance and note length; afterwards the received data is
 * checked, and that no ghost window is left.
 */
#include "platform/linux/X11Display.h"
#include "platform/linux/X11PointerQuery.h"
#include "platform/linux/X11WindowCompositing.h"
#include "support/EventLoop.h"
#include "ui/meeting/paper/MeetingNoteDragSource.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWindow>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace velm;

namespace {

// The application the note is dropped into.
class DropWindow final : public QWidget {
public:
    bool acceptsNotes = true;
    // Written by the event handlers on the main thread and read by the mouse thread, hence atomic.
    // The plain fields below are used on the main thread only.
    std::atomic<bool> entered{false};
    QStringList formats;
    QList<QUrl> urls;
    QString text;
    bool dropped = false;

    DropWindow() { setAcceptDrops(true); }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        entered = true;
        if (acceptsNotes)
            event->acceptProposedAction();
        else
            event->ignore();
    }
    void dragMoveEvent(QDragMoveEvent* event) override
    {
        // Every move is answered again, so a refusing window has to refuse here as well as on
        // entry.
        if (acceptsNotes)
            event->acceptProposedAction();
        else
            event->ignore();
    }
    void dropEvent(QDropEvent* event) override
    {
        // The mime data belongs to the drag and is not to be kept beyond the event, so its
        // contents are copied out now.
        formats = event->mimeData()->formats();
        urls = event->mimeData()->urls();
        text = event->mimeData()->text();
        dropped = true;
        // The source offers only a copy, so this is the action reported back to it.
        event->setDropAction(Qt::CopyAction);
        event->accept();
    }
};

struct Desktop {
    QProcess compositor;
    X11WindowCompositing compositing;
    X11PointerQuery pointer;
    QTemporaryDir root;

    bool start()
    {
        const QString program = qEnvironmentVariable("VELM_XCOMPMGR");
        if (program.isEmpty())
            return false;
        compositor.start(program, {});
        // A started process does not manage the screen yet; the ghost depends on compositing, so
        // this waits up to 10 s until it is seen.
        return compositor.waitForStarted() && test::waitUntil([&] { return compositing.isComposited(); }, 10000);
    }
    ~Desktop()
    {
        // Also runs when start() gave up early; then there is no process and the wait returns at
        // once.
        compositor.terminate();
        compositor.waitForFinished(5000);
    }
};

struct DragRun {
    std::atomic<bool> dragStarted{false};
};

// The name becomes part of the test's name, so it may hold only letters and digits. Rows that
// leave out words get 0.
struct Case {
    const char* name;
    MeetingNoteTransferStyle style;
    bool accepts;
    int words = 0; ///< Words of filler after the first line.
};

class X11MeetingNoteDrag : public ::testing::TestWithParam<Case> {};

bool ghostWindowsShown(const QWidget& source, const QWidget& drop)
{
    // Any visible top-level window other than the two given counts as a ghost, so the caller must
    // have no further windows open.
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (window->isVisible() && window != source.windowHandle() && window != drop.windowHandle())
            return true;
    return false;
}

} // namespace

TEST_P(X11MeetingNoteDrag, TheDropWindowReceivesTheNote)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X11 display";
    Desktop desktop;
    if (!desktop.start())
        GTEST_SKIP() << "no compositor (scripts/install-deps installs xcompmgr)";

    DragRun run;
    MeetingNoteDragSource::Services services;
    // The services point into desktop, which is declared earlier and so outlives the source that
    // uses them.
    services.pointer = &desktop.pointer;
    services.compositing = &desktop.compositing;
    services.exportRoot = desktop.root.path();
    services.runDrag = [&](QDrag& drag) {
        // Set just before the blocking call, so the mouse thread knows it can stop nudging and
        // start the trip.
        run.dragStarted = true;
        return drag.exec(Qt::CopyAction);
    };
    QWidget sourceWindow;
    sourceWindow.setGeometry(100, 100, 240, 160);
    // Owned by sourceWindow, which deletes it.
    auto* source = new MeetingNoteDragSource(std::move(services), &sourceWindow);
    source->setGeometry(20, 20, 200, 120);
    MeetingNoteExport note;
    note.title = QStringLiteral("Weekly planning");
    note.markdown = QStringLiteral("- ship the drag\n");
    for (int i = 0; i < GetParam().words; ++i)
        note.markdown += QStringLiteral("word ");
    source->setNote(note);
    source->setTransferStyle(GetParam().style);
    source->setPaper([](double ratio) {
        QImage image(QSize(200, 120) * ratio, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(250, 246, 230));
        return image;
    });
    bool dragging = false;
    int accepted = 0;
    QObject::connect(source, &MeetingNoteDragSource::draggingChanged, [&](bool on) { dragging = on; });
    QObject::connect(source, &MeetingNoteDragSource::dropAccepted, [&] { ++accepted; });
    DropWindow drop;
    drop.acceptsNotes = GetParam().accepts;
    drop.setGeometry(700, 150, 320, 240);
    sourceWindow.show();
    drop.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sourceWindow));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&drop));

    // Widgets may be used only on the main thread, so both points are worked out before the other
    // thread starts.
    const QPoint from = source->mapToGlobal(source->rect().center());
    const QPoint to = drop.mapToGlobal(drop.rect().center());
    // The mouse button's trip runs on its own thread; the drag's nested loop runs here.
    std::thread driver([&] {
        // A connection of its own, so this thread does not share the one Qt uses. Requests are
        // buffered, which is why each batch is flushed.
        X11Display x;
        ASSERT_TRUE(x.isOpen());
        XTestFakeMotionEvent(x.get(), -1, from.x(), from.y(), 0);
        XTestFakeButtonEvent(x.get(), 1, True, 0);
        XFlush(x.get());
        // Small moves with the button held, at a changing offset of 4 to 6 points, until the drag
        // begins; gives up after about 2 s.
        for (int step = 1; step <= 200 && !run.dragStarted; ++step) {
            XTestFakeMotionEvent(x.get(), -1, from.x() + 4 + step % 3, from.y(), 0);
            XFlush(x.get());
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        for (int step = 1; step <= 600 && !drop.entered; ++step) {
            // The trip takes 30 steps, about 0.3 s, with step 15 halfway. After that t stays at 1,
            // and the alternating extra point in y keeps motion events coming until the target is
            // entered or about 6 s are over.
            const double t = std::min(1.0, step / 30.0);
            XTestFakeMotionEvent(x.get(), -1, int(from.x() + (to.x() - from.x()) * t),
                                 int(from.y() + (to.y() - from.y()) * t) + step % 2, 0);
            XFlush(x.get());
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // A few more moves over the target so it answers before the release.
        for (int step = 0; step < 5; ++step) {
            XTestFakeMotionEvent(x.get(), -1, to.x() + step, to.y(), 0);
            XFlush(x.get());
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // The release ends the drag's nested loop; without it the main thread would stay there.
        XTestFakeButtonEvent(x.get(), 1, False, 0);
        XFlush(x.get());
    });
    // Expectations, not assertions, until the join: returning early would destroy a thread that
    // can still be joined, which ends the program.
    EXPECT_TRUE(test::waitUntil([&] { return run.dragStarted.load(); }, 10000));
    // The drag's own loop returns at the release; then the ghost finishes.
    EXPECT_TRUE(test::waitUntil([&] { return run.dragStarted && !dragging && !source->isDragging(); }, 10000));
    driver.join();
    EXPECT_TRUE(test::waitUntil([&] { return !ghostWindowsShown(sourceWindow, drop); }, 10000));

    if (GetParam().accepts) {
        ASSERT_TRUE(drop.dropped);
        EXPECT_TRUE(drop.formats.contains(QStringLiteral("application/x-velmorandine-meeting-note")));
        EXPECT_EQ(accepted, 1);
        if (GetParam().style == MeetingNoteTransferStyle::file) {
            ASSERT_EQ(drop.urls.size(), 1);
            QFile file(drop.urls.first().toLocalFile());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray written = file.readAll();
            EXPECT_TRUE(written.contains("- ship the drag"));
            // Neither title nor first line contains the filler word, so the count is exact. With
            // 100000 words the file is about 500 kB, and a shortened write would show here.
            EXPECT_EQ(written.count("word"), GetParam().words);
        } else {
            // In text style the title comes first, as a second-level heading.
            EXPECT_TRUE(drop.text.startsWith(QStringLiteral("## Weekly planning")));
        }
    } else {
        EXPECT_FALSE(drop.dropped);
        EXPECT_EQ(accepted, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(X11Drops, X11MeetingNoteDrag,
                         ::testing::Values(Case{"file", MeetingNoteTransferStyle::file, true},
                                           Case{"longFile", MeetingNoteTransferStyle::file, true, 100000},
                                           Case{"text", MeetingNoteTransferStyle::markdownText, true},
                                           Case{"refused", MeetingNoteTransferStyle::file, false}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

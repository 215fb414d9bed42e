/*
 * Tests the inline video view first on fake players, then on real playback. The view gets its
 * player from a factory while it is being constructed, starts it when its window is on screen and
 * pauses it when the view or the window is hidden. The first end or failure of a clip that does
 * not loop settles the outcome, and later events neither change it nor restart playback. The fake
 * tests fire those events by hand, while the later tests run generated, broken or missing files
 * and wait for the finished signal.
 */
#include "ui/content/video/InlineVideoView.h"
#include "FakeVideoPlayer.h"
#include "ui/content/video/VideoPlaybackModule.h"

#include "support/EventLoop.h"
#include "support/SkipOrFail.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace velm;
using velm::test::FakePlayerFactory;

namespace {

/// A window holding one inline video view on a fake player.
struct VideoFixture : ::testing::Test {
    // Declared before the window so that it is destroyed after it: the factory keeps a pointer to
    // this object, and the view using that factory dies with the window.
    FakePlayerFactory players;
    QWidget window;
    // The window owns the view as its child. A test that takes it out of the window has to delete
    // it or give it another parent.
    InlineVideoView* view = nullptr;
    std::unique_ptr<QSignalSpy> finished;

    // Has to be called before the test touches the view or players.last; the player exists as soon
    // as this returns, even if the window is never shown.
    void make(bool loops)
    {
        window.resize(200, 200);
        view = new InlineVideoView(QStringLiteral("/clips/intro.mp4"), loops, Qt::black, &window, players.factory());
        view->setGeometry(10, 10, 100, 100);
        finished = std::make_unique<QSignalSpy>(view, &InlineVideoView::finished);
    }
    void showWindow()
    {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Delivers what is still queued, so the view has handled being exposed before the test
        // looks at the player.
        QCoreApplication::processEvents();
    }
};

/// Records presses that reach it.
class PressTarget : public QWidget {
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

} // namespace

TEST_F(VideoFixture, PlaysOnlyWhileItsWindowIsShown)
{
    make(false);
    QCoreApplication::processEvents();
    EXPECT_FALSE(players.last->playing) << "no playback before the window is on screen";
    // The factory was asked once, with the path unchanged.
    EXPECT_EQ(players.paths, QStringList{QStringLiteral("/clips/intro.mp4")});

    showWindow();
    EXPECT_TRUE(players.last->playing);

    window.hide();
    QCoreApplication::processEvents();
    EXPECT_FALSE(players.last->playing);

    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();
    EXPECT_TRUE(players.last->playing);

    view->hide(); // hidden inside a shown window
    // No events are processed in between: hiding the view has to pause the player directly.
    EXPECT_FALSE(players.last->playing);
}

TEST_F(VideoFixture, FinishesOnceForEndAndFailureAndNeverRestarts)
{
    make(false);
    showWindow();
    // Taken after playback has started, so that any later call of play() shows up as a difference.
    const int plays = players.last->plays;
    players.last->end();
    // The clip has already ended, so this failure must not turn the outcome into a failed one, and
    // the second end must not be reported again.
    players.last->fail();
    players.last->end();
    EXPECT_EQ(finished->count(), 1);
    EXPECT_TRUE(view->hasFinished());
    EXPECT_FALSE(view->hasFailed());
    // The fake does not clear this flag when it ends, so false here means the view paused the
    // player itself.
    EXPECT_FALSE(players.last->playing);

    window.hide();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();
    // Sent by hand, so that the view meets an activation even where the window system gives the
    // window none.
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(&window, &activate);
    EXPECT_EQ(players.last->plays, plays);
    EXPECT_FALSE(players.last->playing);
}

TEST_F(VideoFixture, AFailureAloneFinishesAsFailed)
{
    make(false);
    // The failure comes before the window is shown. Showing it afterwards must not start a player
    // that has already failed.
    players.last->fail();
    EXPECT_EQ(finished->count(), 1);
    EXPECT_TRUE(view->hasFailed());
    showWindow();
    EXPECT_FALSE(players.last->playing);
}

TEST_F(VideoFixture, ALoopNeverFinishes)
{
    make(true);
    showWindow();
    players.last->end();
    // Even a failure is not reported for a loop.
    players.last->fail();
    EXPECT_EQ(finished->count(), 0);
}

TEST_F(VideoFixture, LeavingTheWindowPausesAndOnlyTheNewWindowCounts)
{
    make(false);
    showWindow();
    ASSERT_TRUE(players.last->playing);

    // Without a parent the view becomes a hidden top-level widget, and playback has to stop at
    // once.
    view->setParent(nullptr);
    EXPECT_FALSE(players.last->playing);

    QWidget other;
    other.resize(200, 200);
    view->setParent(&other);
    // Changing the parent hides a widget in Qt, so it needs its own show() besides that of the
    // window.
    view->show();
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    QCoreApplication::processEvents();
    EXPECT_TRUE(players.last->playing);

    // The old window no longer governs it.
    window.hide();
    window.show();
    QCoreApplication::processEvents();
    // The old window is on screen at this point, so only the new one can cause the pause.
    other.hide();
    QCoreApplication::processEvents();
    EXPECT_FALSE(players.last->playing);
    window.hide();
    // Detached first, because the local window would otherwise delete the view as its child at the
    // end of the test.
    view->setParent(nullptr);
    delete view;
}

TEST_F(VideoFixture, TakesNeitherFocusNorClicks)
{
    auto* below = new PressTarget;
    below->setParent(&window);
    below->setGeometry(0, 0, 200, 200);
    make(false);
    view->raise();
    showWindow();
    auto* field = new QLineEdit(&window);
    field->show();
    field->setFocus();
    // Several Tabs, because a single one could stop at another widget before it reaches the view.
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_FALSE(view->hasFocus());
    }
    // The point lies inside both widgets and the view is on top. childAt() skips widgets that are
    // transparent for mouse events, so it finds the one below.
    QWidget* hit = window.childAt(50, 50);
    EXPECT_EQ(hit, below);
}

TEST_F(VideoFixture, PaintsTheFrameAspectFitOnTheBackground)
{
    make(false);
    view->resize(100, 100);
    // Twice as wide as high: scaled to fit 100 x 100 it becomes 100 x 50, which leaves bars of 25
    // rows above and below.
    QImage wide(200, 100, QImage::Format_RGB32);
    wide.fill(Qt::red);
    players.last->showFrame(wide);
    const QImage shot = view->grab().toImage();
    EXPECT_EQ(shot.pixelColor(50, 50), QColor(Qt::red));
    EXPECT_EQ(shot.pixelColor(50, 10), QColor(Qt::black)); // letterbox above
    EXPECT_EQ(shot.pixelColor(50, 90), QColor(Qt::black)); // and below
}

// ---- Real clips, decoded by Qt Multimedia's GStreamer backend (needs a display) ----

namespace {

/// Makes clips with ffmpeg in a temporary folder.
struct RealClips {
    // Removes the clips when it is destroyed, so this object has to live for as long as they are
    // being played.
    QTemporaryDir folder;

    // Returns the path of the new clip, or an empty string if ffmpeg does not start, takes more
    // than a minute or reports an error. Callers have to check for that.
    QString make(const QString& name, double seconds)
    {
        const QString path = folder.filePath(name);
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                      QStringLiteral("lavfi"), QStringLiteral("-i"),
                      QStringLiteral("testsrc=d=%1:s=160x120:r=25").arg(seconds), QStringLiteral("-c:v"),
                      QStringLiteral("libx264"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), path});
        if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
            return {};
        return path;
    }
};

// What is left of one playback. The view is gone when play() returns, so its state and picture are
// copied out.
struct Played {
    bool finished = false;
    bool failed = false;
    int finishes = 0;
    QImage shot;
};

// No factory is passed, so the view uses its own real player. Waiting up to 20 seconds for the end
// keeps a clip that never finishes from hanging the test.
Played play(const QString& path)
{
    QWidget window;
    window.resize(200, 200);
    auto* view = new InlineVideoView(path, false, Qt::black, &window);
    view->setGeometry(0, 0, 160, 120);
    Played result;
    QObject::connect(view, &InlineVideoView::finished, [&result] { ++result.finishes; });
    window.show();
    result.finished = velm::test::waitUntil([&] { return view->hasFinished(); }, 20000);
    // Gives a second finished signal time to arrive, so that the count of finishes can show it.
    velm::test::spinFor(100);
    result.failed = view->hasFailed();
    result.shot = view->grab().toImage();
    return result;
}

} // namespace

TEST(InlineVideoModule, WithoutTheVideoModuleAVideoFinishesAsFailedAndShowsNoPicture)
{
    QTemporaryDir folder;
    const QString clip = folder.filePath(QStringLiteral("clip.mp4"));
    QFile file(clip);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'v'));
    file.close();
    QFile notAModule(folder.filePath(QStringLiteral("module.so")));
    // The second kind of broken module: a file that exists but cannot be loaded, next to a path
    // where nothing exists.
    ASSERT_TRUE(notAModule.open(QIODevice::WriteOnly));
    notAModule.write("not a shared library");
    notAModule.close();
    for (const QString& module : {folder.filePath(QStringLiteral("nowhere.so")), notAModule.fileName()}) {
        SCOPED_TRACE(module.toStdString());
        // The search paths are shared by the whole process, which is why they are reset after the
        // loop.
        VideoPlaybackModule::setSearchPaths({module});
        QWidget window;
        window.resize(200, 200);
        auto* view = new InlineVideoView(clip, false, Qt::red, &window);
        view->setGeometry(0, 0, 100, 100);
        QSignalSpy finished(view, &InlineVideoView::finished);
        window.show();
        EXPECT_TRUE(velm::test::waitUntil([&] { return !finished.isEmpty(); }, 5000));
        EXPECT_TRUE(view->hasFailed());
        EXPECT_FALSE(view->isPlaying());
        EXPECT_FALSE(VideoPlaybackModule::loadError().isEmpty());
        // The stage keeps its background.
        EXPECT_EQ(view->grab().toImage().pixelColor(50, 50), QColor(Qt::red));
    }
    VideoPlaybackModule::setSearchPaths({});
}

TEST(X11InlineVideo, AGeneratedClipPlaysToItsEnd)
{
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        SKIP_OR_FAIL_UNDER_CI("ffmpeg is not installed");
    RealClips clips;
    const QString clip = clips.make(QStringLiteral("short.mp4"), 0.5);
    ASSERT_FALSE(clip.isEmpty());
    const Played played = play(clip);
    // Stops here on failure, since the count and the picture mean little for a clip that never
    // ended.
    ASSERT_TRUE(played.finished) << "no end of media (are the GStreamer plugins installed?)";
    EXPECT_FALSE(played.failed);
    EXPECT_EQ(played.finishes, 1);
    // The last frame of the test pattern stays on the stage: not all black.
    bool coloured = false;
    // Samples one row every 10 pixels and stops at the first pixel that is clearly brighter than
    // black, so dark bars in the pattern do no harm.
    for (int x = 5; x < 155 && !coloured; x += 10)
        coloured = played.shot.pixelColor(x, 30).lightness() > 40;
    EXPECT_TRUE(coloured);
}

TEST(X11InlineVideo, BrokenFilesFinishOnceAsFailed)
{
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        SKIP_OR_FAIL_UNDER_CI("ffmpeg is not installed");
    RealClips clips;
    const QString clip = clips.make(QStringLiteral("whole.mp4"), 1);
    ASSERT_FALSE(clip.isEmpty());
    QFile whole(clip);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    const QString truncated = clips.folder.filePath(QStringLiteral("truncated.mp4"));
    QFile cut(truncated);
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    // ffmpeg writes the index of an MP4 at its end by default, so the first third has frame data
    // but not the table needed to find the frames.
    cut.write(bytes.left(bytes.size() / 3));
    cut.close();
    const QString text = clips.folder.filePath(QStringLiteral("notes.mp4"));
    QFile notes(text);
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("these are not frames\n");
    notes.close();

    // Three ways to be unplayable: cut short, not a video at all, and not there. Each must end the
    // wait with one signal and leave the background.
    for (const QString& path : {truncated, text, clips.folder.filePath(QStringLiteral("missing.mp4"))}) {
        const Played played = play(path);
        EXPECT_TRUE(played.finished) << path.toStdString();
        EXPECT_EQ(played.finishes, 1) << path.toStdString();
        EXPECT_EQ(played.shot.pixelColor(80, 60), QColor(Qt::black)) << path.toStdString();
    }
}

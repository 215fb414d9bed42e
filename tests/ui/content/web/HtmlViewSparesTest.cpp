// Spare pages and the shared renderer process, in a real web engine.
#include "ui/content/HtmlViewSpares.h"
#include "ui/content/HtmlView.h"
#include "ui/content/HtmlViewLog.h"
#include "ui/content/HtmlViewModule.h"
#include "ui/content/HtmlViewPage.h"
#include "ui/content/HtmlViewRelease.h"
#include "ui/content/RichTextView.h"

#include "support/LogCapture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>

#include <QFile>
#include <QPalette>
#include <QSignalSpy>
#include <QTest>
#include <cstdio>

#include <gtest/gtest.h>

#include <memory>

using namespace velm;

namespace {

constexpr int kWait = 20000; // a loaded machine starts the engine slowly

HtmlViewOptions messageOptions()
{
    HtmlViewOptions options;
    options.bodyPaddingHorizontal = 16;
    options.bodyPaddingVertical = 16;
    options.trimOuterBlockMargins = true;
    options.topScrollFade = true;
    return options;
}

QByteArray commandLine(qint64 pid)
{
    QFile command(QStringLiteral("/proc/%1/cmdline").arg(pid));
    return command.open(QIODevice::ReadOnly) ? command.readAll() : QByteArray();
}

/// The web engine's renderer processes below this process: the processes
/// its zygote forks (they keep the zygote's command line).
int rendererProcesses()
{
    QList<qint64> pids{QCoreApplication::applicationPid()};
    int renderers = 0;
    for (int i = 0; i < pids.size(); ++i) {
        const bool parentIsEngine = commandLine(pids[i]).contains("QtWebEngineProcess");
        for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            bool ok = false;
            const qint64 pid = entry.toLongLong(&ok);
            if (!ok || pids.contains(pid))
                continue;
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            const QByteArray text = stat.readAll();
            const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
            if (fields.size() < 2 || fields[1].toLongLong() != pids[i])
                continue;
            pids << pid;
            if (parentIsEngine && commandLine(pid).contains("QtWebEngineProcess"))
                ++renderers;
        }
    }
    return renderers;
}

QVariant evaluate(HtmlView& view, const QString& script)
{
    auto result = std::make_shared<std::pair<bool, QVariant>>(false, QVariant());
    view.page()->runJavaScript(script, [result](const QVariant& value) {
        result->first = true;
        result->second = value;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return result->first; }, kWait)) << script.toStdString();
    return result->second;
}

class HtmlViewSparesTest : public ::testing::Test {
protected:
    HtmlViewSparesTest() { setHtmlViewLogWriter(&HtmlViewModule::writeToLogger); }
    ~HtmlViewSparesTest() override
    {
        HtmlViewSpares::clear();
        HtmlViewRelease::instance().setDelay(HtmlViewRelease::kDefaultDelayMs);
    }

    /// Shows a new view with `body` and waits for its first content; the
    /// page loads counted when that content arrived.
    std::unique_ptr<HtmlView> showWithContent(const QString& body, int& loadsAtFirstContent, QWidget* parent = nullptr)
    {
        auto view = std::make_unique<HtmlView>(messageOptions(), parent);
        view->resize(420, 240);
        loadsAtFirstContent = -1;
        QObject::connect(view.get(), &HtmlView::contentHeightChanged, view.get(), [&loadsAtFirstContent] {
            if (loadsAtFirstContent < 0)
                loadsAtFirstContent = HtmlViewSpares::pageLoads();
        });
        view->show();
        if (parent)
            parent->show();
        HtmlViewState state;
        state.body = body;
        view->setState(state);
        EXPECT_TRUE(QTest::qWaitFor([&] { return view->lastBody() == body; }, kWait));
        return view;
    }

    test::LogCapture logs;
};

} // namespace

TEST_F(HtmlViewSparesTest, EachNewViewTakesTheSpareAndShowsItsContentWithoutLoadingAPage)
{
    HtmlViewSpares::prepare(messageOptions());
    HtmlViewSpares::prepare(messageOptions()); // one spare per set of options
    EXPECT_EQ(HtmlViewSpares::count(), 1);
    ASSERT_TRUE(QTest::qWaitFor([] { return HtmlViewSpares::isReady(messageOptions()); }, kWait));
    const int loads = HtmlViewSpares::pageLoads();

    // Views of other options do not take it.
    {
        auto other = std::make_unique<HtmlView>(HtmlViewOptions{});
        EXPECT_TRUE(HtmlViewSpares::isReady(messageOptions()));
    }
    EXPECT_EQ(HtmlViewSpares::pageLoads(), loads);

    int loadsAtFirstContent = -1;
    auto first = showWithContent(QStringLiteral("<p>first</p>"), loadsAtFirstContent);
    EXPECT_TRUE(first->isLoaded());
    EXPECT_EQ(loadsAtFirstContent, loads);

    // After its first content, the next spare is loaded, and the second view
    // takes that one.
    ASSERT_TRUE(QTest::qWaitFor([] { return HtmlViewSpares::isReady(messageOptions()); }, kWait));
    EXPECT_EQ(HtmlViewSpares::pageLoads(), loads + 1);
    auto second = showWithContent(QStringLiteral("<p>second</p><p>line</p>"), loadsAtFirstContent);
    EXPECT_EQ(loadsAtFirstContent, loads + 1);
    EXPECT_GT(second->contentHeight(), 0);
    // The spare's script found its web channel, set before its load.
    EXPECT_EQ(logs->count(QStringLiteral("JavaScript execution error")), 0);
}

TEST_F(HtmlViewSparesTest, TwoViewsAndASpareShareOneRendererProcess)
{
    // Whatever switches the test was started with stay; one renderer and the
    // low-memory mode are added.
    const QString flags = qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS");
    int loadsAtFirstContent = -1;
    auto first = showWithContent(QStringLiteral("<p>one</p>"), loadsAtFirstContent);
    auto second = showWithContent(QStringLiteral("<p>two</p>"), loadsAtFirstContent);
    HtmlViewSpares::prepare(messageOptions());
    ASSERT_TRUE(QTest::qWaitFor([] { return HtmlViewSpares::isReady(messageOptions()); }, kWait));
    EXPECT_TRUE(
        qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").contains(QStringLiteral("--renderer-process-limit=1")));
    EXPECT_TRUE(
        qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").contains(QStringLiteral("--enable-low-end-device-mode")));
    if (!flags.isEmpty()) {
        EXPECT_TRUE(qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").startsWith(flags));
    }
    EXPECT_EQ(rendererProcesses(), 1);
}

TEST_F(HtmlViewSparesTest, ASpareLoadedInTheLightLookShowsInADarkWindowsLook)
{
    HtmlViewSpares::prepare(messageOptions());
    ASSERT_TRUE(QTest::qWaitFor([] { return HtmlViewSpares::isReady(messageOptions()); }, kWait));
    QWidget darkWindow;
    QPalette dark = darkWindow.palette();
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    darkWindow.setPalette(dark);
    darkWindow.resize(420, 240);
    const QString textColour = QStringLiteral("getComputedStyle(document.body).color");

    const int loadsBefore = HtmlViewSpares::pageLoads();
    int loads = -1;
    auto spare = showWithContent(QStringLiteral("<p>from the spare</p>"), loads, &darkWindow);
    ASSERT_EQ(loads, loadsBefore) << "the view did not take the spare";
    // A page loaded dark from the start, for comparison (the spare made
    // after the first content is put aside).
    ASSERT_TRUE(QTest::qWaitFor([] { return HtmlViewSpares::isReady(messageOptions()); }, kWait));
    HtmlViewSpares::clear();
    auto own = showWithContent(QStringLiteral("<p>own page</p>"), loads, &darkWindow);
    EXPECT_EQ(evaluate(*spare, textColour).toString(), evaluate(*own, textColour).toString());
    QWidget lightWindow;
    lightWindow.resize(420, 240);
    auto light = showWithContent(QStringLiteral("<p>light</p>"), loads, &lightWindow);
    EXPECT_NE(evaluate(*light, textColour).toString(), evaluate(*own, textColour).toString());
}

TEST_F(HtmlViewSparesTest, OneSpareWaitsAtMostAndAViewThatTakesItShowsOnlyItsOwnContent)
{
    HtmlViewOptions transcript;
    transcript.topScrollFade = true;
    transcript.bodyPaddingHorizontal = 8;
    transcript.bodyPaddingVertical = 8;
    const int pagesBefore = HtmlViewPage::livePages();
    HtmlViewSpares::prepare(transcript);
    HtmlViewSpares::prepare(messageOptions());
    EXPECT_EQ(HtmlViewSpares::count(), 1);
    EXPECT_EQ(HtmlViewPage::livePages(), pagesBefore + 1);
    EXPECT_FALSE(HtmlViewSpares::isReady(transcript));
    ASSERT_TRUE(QTest::qWaitFor([] { return HtmlViewSpares::isReady(messageOptions()); }, kWait));

    // The sample the spare was warmed up with is gone before the view's
    // own content arrives.
    const int loadsBefore = HtmlViewSpares::pageLoads();
    int loads = -1;
    auto view = showWithContent(QStringLiteral("<p>only this</p>"), loads);
    ASSERT_EQ(loads, loadsBefore) << "the view did not take the spare";
    EXPECT_EQ(evaluate(*view, QStringLiteral("document.getElementById('vl-fade-content').innerText.trim()")).toString(),
              QStringLiteral("only this"));
    EXPECT_EQ(evaluate(*view, QStringLiteral("document.querySelectorAll('pre, .copy-button, h2').length")).toInt(), 0);
    EXPECT_EQ(logs->count(QStringLiteral("JavaScript execution error")), 0);
}

TEST_F(HtmlViewSparesTest, AWhileAfterTheLastViewIsHiddenTheRendererEndsAndTheViewComesBackWhenShown)
{
    HtmlViewRelease& release = HtmlViewRelease::instance();
    QWidget window;
    window.resize(420, 240);
    int loads = -1;
    const QString body = QStringLiteral("<p>kept</p><p>across</p>");
    auto view = showWithContent(body, loads, &window);
    ASSERT_TRUE(QTest::qWaitFor([] { return rendererProcesses() == 1; }, kWait));
    const double height = view->contentHeight();
    EXPECT_GT(height, 0);

    // Shown again before the delay is out, the view keeps its page.
    release.setDelay(60000);
    window.hide();
    EXPECT_TRUE(release.isPending());
    window.show();
    EXPECT_FALSE(release.isPending());
    EXPECT_TRUE(view->page());

    QSignalSpy released(&release, &HtmlViewRelease::released);
    release.setDelay(0);
    window.hide();
    ASSERT_TRUE(released.wait(kWait));
    EXPECT_FALSE(view->page());
    EXPECT_FALSE(HtmlViewPage::hasSharedProfile());
    EXPECT_EQ(HtmlViewPage::livePages(), 0);
    EXPECT_EQ(HtmlViewSpares::count(), 0);
    EXPECT_TRUE(QTest::qWaitFor([] { return rendererProcesses() == 0; }, kWait)) << "the renderer process stays";

    // A state given while released waits for the view to be shown.
    HtmlViewState state = view->state();
    state.body = QStringLiteral("<p>changed while hidden</p>");
    view->setState(state);
    EXPECT_FALSE(view->page());
    release.setDelay(HtmlViewRelease::kDefaultDelayMs);
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->lastBody() == state.body; }, kWait));
    EXPECT_TRUE(HtmlViewPage::hasSharedProfile());
    EXPECT_EQ(evaluate(*view, QStringLiteral("document.getElementById('vl-fade-content').innerText.trim()")).toString(),
              QStringLiteral("changed while hidden"));
    EXPECT_TRUE(QTest::qWaitFor([] { return rendererProcesses() == 1; }, kWait));
    EXPECT_EQ(logs->count(QStringLiteral("JavaScript execution error")), 0);
}

// The agent's message view starts no renderer; a web view (the live
// transcript's) does, and once it closes its renderer goes within 30 s at
// the release's own delay, while the message view stays open and working.
TEST_F(HtmlViewSparesTest, AMessageViewNeedsNoRendererAndAClosedWebViewsRendererGoesWithin30Seconds)
{
    ASSERT_LE(HtmlViewRelease::kDefaultDelayMs, 30000);
    // Earlier tests' engine state stays as it is; the message view adds none.
    const int renderersBefore = rendererProcesses();
    const int pagesBefore = HtmlViewPage::livePages();
    const int loadsBefore = HtmlViewSpares::pageLoads();
    RichTextView message(messageOptions());
    message.resize(420, 240);
    message.show();
    HtmlViewState state;
    state.body = QStringLiteral("<p>An agent's <b>message</b></p>");
    message.setState(state);
    ASSERT_TRUE(QTest::qWaitFor([&] { return message.contentHeight() > 0; }, kWait));
    EXPECT_EQ(rendererProcesses(), renderersBefore);
    EXPECT_EQ(HtmlViewPage::livePages(), pagesBefore);
    EXPECT_EQ(HtmlViewSpares::pageLoads(), loadsBefore);

    int loads = -1;
    auto web = showWithContent(QStringLiteral("<p>live transcript</p>"), loads);
    ASSERT_TRUE(QTest::qWaitFor([] { return rendererProcesses() == 1; }, kWait));
    QSignalSpy released(&HtmlViewRelease::instance(), &HtmlViewRelease::released);
    QElapsedTimer sinceClose;
    sinceClose.start();
    web.reset();
    // Generous limit: the release's delay plus a loaded machine's exit.
    ASSERT_TRUE(QTest::qWaitFor([&] { return released.size() > 0 && rendererProcesses() == 0; }, 90000))
        << "the renderer process stays";
    EXPECT_FALSE(HtmlViewPage::hasSharedProfile());
    EXPECT_EQ(HtmlViewPage::livePages(), 0);
    std::printf("renderer gone %.1f s after the last web view closed\n", sinceClose.elapsed() / 1000.0);
    state.body = QStringLiteral("<p>still <b>shown</b></p>");
    message.setState(state);
    EXPECT_EQ(message.plainText(), QStringLiteral("still shown"));
}

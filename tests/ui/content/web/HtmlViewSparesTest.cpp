// Spare pages and the shared renderer process, in a real web engine.
#include "ui/content/HtmlViewSpares.h"
#include "ui/content/HtmlView.h"
#include "ui/content/HtmlViewLog.h"
#include "ui/content/HtmlViewModule.h"
#include "ui/content/HtmlViewPage.h"

#include "support/LogCapture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPalette>
#include <QSignalSpy>
#include <QTest>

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
    ~HtmlViewSparesTest() override { delete HtmlViewSpares::take(messageOptions()); }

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
    // Whatever switches the test was started with stay; one renderer is added.
    const QString flags = qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS");
    int loadsAtFirstContent = -1;
    auto first = showWithContent(QStringLiteral("<p>one</p>"), loadsAtFirstContent);
    auto second = showWithContent(QStringLiteral("<p>two</p>"), loadsAtFirstContent);
    HtmlViewSpares::prepare(messageOptions());
    ASSERT_TRUE(QTest::qWaitFor([] { return HtmlViewSpares::isReady(messageOptions()); }, kWait));
    EXPECT_TRUE(
        qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").contains(QStringLiteral("--renderer-process-limit=1")));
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
    delete HtmlViewSpares::take(messageOptions());
    auto own = showWithContent(QStringLiteral("<p>own page</p>"), loads, &darkWindow);
    EXPECT_EQ(evaluate(*spare, textColour).toString(), evaluate(*own, textColour).toString());
    QWidget lightWindow;
    lightWindow.resize(420, 240);
    auto light = showWithContent(QStringLiteral("<p>light</p>"), loads, &lightWindow);
    EXPECT_NE(evaluate(*light, textColour).toString(), evaluate(*own, textColour).toString());
}

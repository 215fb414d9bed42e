// The developer's debug window in the real running application: opened by
// its link, its Inspector started with a click and read over the
// accessibility bus while the user selects text in another program and
// copies something with xclip.
#include "DictationRun.h"
#include "ModeFixture.h"
#include "support/AtspiClient.h"
#include "support/EventLoop.h"

#include <QDir>
#include <QSettings>

#include <gtest/gtest.h>

using namespace velm::test;

namespace {

class DebugWindowEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The link opens the window only once the user turned the developer tools on.
        run.writeMode = [](const DictationDesktop& desktop, quint16 port) {
            const QString error = writeLoopbackSpeechMode(desktop, port);
            if (!error.isEmpty())
                return error;
            QSettings defaults(QDir(desktop.configHome()).filePath(QStringLiteral("velmorandine/velmorandine.ini")),
                               QSettings::IniFormat);
            defaults.setValue(QStringLiteral("developerToolsEnabled"), true);
            defaults.sync();
            return defaults.status() == QSettings::NoError ? QString() : QStringLiteral("could not write the defaults");
        };
        const QString error = run.start();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString() << "\n" << run.diagnosis();
        accessibility =
            std::make_unique<AtspiClient>(run.desktop.environment().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
        ASSERT_TRUE(accessibility->isConnected()) << "no accessibility bus on the test desktop";
        ASSERT_TRUE(waitUntil(
            [&] { return (application = accessibility->application(run.app->processId())).has_value(); }, 20000))
            << "the application never appeared on the accessibility bus";
    }

    std::optional<AtspiNode> control(const QString& name, int timeoutMs = 10000)
    {
        std::optional<AtspiNode> found;
        waitUntil([&] { return (found = accessibility->findControl(*application, name)).has_value(); }, timeoutMs);
        return found;
    }

    /// The Inspector text the panels mark with `description`; empty when not shown.
    QString panelText(const QString& description)
    {
        const std::optional<AtspiNode> node = accessibility->find(*application, [&](const AtspiNode& candidate) {
            return accessibility->description(candidate) == description &&
                   accessibility->hasState(candidate, AtspiClient::State::showing);
        });
        return node ? accessibility->name(*node) : QString();
    }

    /// Clicks the control's middle with XTest, as the user's pointer does.
    bool click(const AtspiNode& node)
    {
        const QRect place = accessibility->screenExtents(node);
        return !place.isEmpty() && run.keys->click(place.center());
    }

    DictationRun run;
    std::unique_ptr<AtspiClient> accessibility;
    std::optional<AtspiNode> application;
};

} // namespace

TEST_F(DebugWindowEndToEndTest, TheInspectorFollowsTheSelectionAndTheClipboardWhileMonitoring)
{
    ASSERT_EQ(run.app->openLinkInSecondInstance(QStringLiteral("velmorandine-debug://debug")), 0) << run.diagnosis();
    std::optional<AtspiNode> inspector = control(QStringLiteral("Inspector"), 20000);
    ASSERT_TRUE(inspector) << "no debug window after its link\n" << run.diagnosis();
    ASSERT_TRUE(click(*inspector));
    std::optional<AtspiNode> start = control(QStringLiteral("Start"));
    ASSERT_TRUE(start) << "no Start button on the Inspector\n" << run.diagnosis();
    ASSERT_TRUE(click(*start));
    ASSERT_TRUE(control(QStringLiteral("Stop"))) << "monitoring did not start";

    // The user selects text in the other program.
    ASSERT_TRUE(run.field->focus()) << "the text field did not get the focus";
    ASSERT_TRUE(run.keys->type(QStringLiteral("inspect me")));
    ASSERT_TRUE(run.field->waitForText(QStringLiteral("inspect me"), 5000));
    ASSERT_TRUE(run.keys->press({QStringLiteral("Control_L"), QStringLiteral("a")}));
    EXPECT_TRUE(
        waitUntil([&] { return panelText(QStringLiteral("selectedBox")) == QStringLiteral("inspect me"); }, 3000))
        << "the selection never showed; the box reads \"" << panelText(QStringLiteral("selectedBox")).toStdString()
        << "\"\n"
        << run.diagnosis();
    EXPECT_FALSE(panelText(QStringLiteral("applicationName")).isEmpty()) << "no application name";
    EXPECT_EQ(panelText(QStringLiteral("selectedCount")), QStringLiteral("10 chars"));

    // Another program copies; the clipboard panel follows within an interval.
    const QString before = panelText(QStringLiteral("clipboardCount"));
    ASSERT_EQ(run.desktop.run(
                  QStringLiteral("sh"),
                  {QStringLiteral("-c"), QStringLiteral("printf %s 'copied by xclip' | xclip -selection clipboard")}),
              0);
    EXPECT_TRUE(
        waitUntil([&] { return panelText(QStringLiteral("clipboardBox")) == QStringLiteral("copied by xclip"); }, 3000))
        << "the clipboard panel reads \"" << panelText(QStringLiteral("clipboardBox")).toStdString() << "\"";
    EXPECT_NE(panelText(QStringLiteral("clipboardCount")), before) << "the change count stood still";

    // Another tab stops monitoring; back on the Inspector it offers Start again.
    std::optional<AtspiNode> agentTab = control(QStringLiteral("Agent UI"));
    ASSERT_TRUE(agentTab);
    ASSERT_TRUE(click(*agentTab));
    // The Agent UI page shows before the Inspector is chosen again: on a busy
    // machine the second click could otherwise come before the first is seen.
    ASSERT_TRUE(control(QStringLiteral("Apply"), 20000)) << "the Agent UI tab never showed\n" << run.diagnosis();
    EXPECT_FALSE(accessibility->findControl(*application, QStringLiteral("Stop")))
        << "the Inspector's Stop still shows on the Agent UI tab";
    inspector = control(QStringLiteral("Inspector"));
    ASSERT_TRUE(inspector);
    ASSERT_TRUE(click(*inspector));
    EXPECT_TRUE(control(QStringLiteral("Start"))) << "monitoring went on after a tab switch";
    EXPECT_FALSE(accessibility->findControl(*application, QStringLiteral("Stop")));
    EXPECT_EQ(run.app->stop(), 0) << run.diagnosis();
}

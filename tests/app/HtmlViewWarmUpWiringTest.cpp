#include "app/HtmlViewWarmUpWiring.h"

#include "agent/AgentPlugin.h"
#include "modes/Mode.h"
#include "ui/agent/ChatSurfaceWindowView.h"
#include "ui/recording/RealtimeTranscriptView.h"

#include <gtest/gtest.h>

namespace velm {
namespace {

class FakeAgent final : public AgentPlugin {
public:
    explicit FakeAgent(bool plugin) : m_plugin(plugin) {}
    QString id() const override { return QStringLiteral("fake"); }
    QString name() const override { return QStringLiteral("Fake"); }
    bool cliInstalled() const override { return true; }
    bool pluginInstalled() const override { return m_plugin; }
    bool isInstalling() const override { return false; }
    QString installedVersion() const override { return {}; }
    QString latestVersion() const override { return {}; }
    std::optional<qint64> runningProcessId() const override { return std::nullopt; }
    void install() override {}
    void refresh() override {}
    void cancelInstall() override {}

private:
    bool m_plugin;
};

TEST(HtmlViewWarmUpWiring, OnlyARealtimeModeOrAnInstalledAgentPluginNeedsTheEngine)
{
    Mode plain;
    plain.key = QStringLiteral("plain");
    Mode realtime = plain;
    realtime.key = QStringLiteral("live");
    realtime.realtimeOutput = true;
    FakeAgent cliOnly(false);
    FakeAgent withPlugin(true);
    const HtmlViewOptions transcript = RealtimeTranscriptView::htmlViewOptions();
    const HtmlViewOptions messages = ChatSurfaceWindowView::htmlViewOptions();
    ASSERT_FALSE(transcript == messages);

    struct Case {
        const char* name;
        QList<Mode> modes;
        QList<AgentPlugin*> agents;
        QList<HtmlViewOptions> expected;
    } cases[] = {
        {"nothing in use", {plain}, {&cliOnly}, {}},
        {"a realtime mode", {plain, realtime}, {&cliOnly}, {transcript}},
        {"an agent plugin", {plain}, {&cliOnly, &withPlugin}, {messages}},
        {"both", {realtime}, {&withPlugin}, {transcript, messages}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(htmlViewsInUse(c.modes, c.agents), c.expected) << c.name;
}

} // namespace
} // namespace velm

// A hook killed while its request is shown, with the real programs: the
// agent ends the hook program (at its hook's timeout, or with its terminal)
// while the running application shows its permission request; the panel
// goes, and the request that comes next is drawn and answered as itself.
#include "ChatSurfaceEndToEnd.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>

using namespace velm::test;

namespace {

constexpr auto kStopMessage = "Done: the tests pass.";

template <typename Fixture>
class KilledHook : public Fixture {
protected:
    /// The message the panel shows on the accessibility bus, once it reads `text`.
    bool showsMessage(const QString& text)
    {
        return waitUntil(
            [&] {
                const auto panel = this->panelNode();
                return panel && this->accessibility
                                    ->find(*panel,
                                           [&](const AtspiNode& node) {
                                               return this->accessibility->text(node).contains(text) &&
                                                      this->accessibility->hasState(node,
                                                                                    AtspiClient::State::showing);
                                           })
                                    .has_value();
            },
            20000);
    }

    QStringList controlNames()
    {
        QStringList names;
        for (const auto& [name, extents] : this->panelControls())
            names.append(name);
        return names;
    }

    void killedWhileShownThenAStop(int signal)
    {
        auto permission =
            this->startHook(QStringLiteral("claude"), QStringLiteral("claude/permission-bash-no-suggestions.json"));
        ASSERT_TRUE(permission);
        ASSERT_TRUE(this->surfaceShown()) << this->run.diagnosis();
        ASSERT_TRUE(this->option(QStringLiteral("Yes"))) << "the request's choices are not offered";

        ::kill(pid_t(permission->processId()), signal);
        ASSERT_TRUE(permission->waitForFinished(10000));
        EXPECT_TRUE(WindowWatcher(this->run.desktop, QStringLiteral("Agent")).waitViewable(false, 10000))
            << "the panel of the killed hook's request stayed";

        auto stop = this->startHook(QStringLiteral("claude"), QStringLiteral("claude/stop.json"));
        ASSERT_TRUE(stop);
        ASSERT_TRUE(this->surfaceShown()) << this->run.diagnosis();
        EXPECT_TRUE(showsMessage(QString::fromLatin1(kStopMessage)))
            << "the Stop is not drawn from its own message; the panel offers: "
            << controlNames().join(", ").toStdString();
        const QStringList controls = controlNames();
        for (const char* choice : {"Yes", "No"})
            EXPECT_FALSE(controls.contains(QLatin1String(choice)))
                << "the Stop offers the killed request's \"" << choice << "\": " << controls.join(", ").toStdString();

        // The user's own answer reaches the Stop, and only it.
        ASSERT_TRUE(this->focusReplyField());
        ASSERT_TRUE(this->typeReply(QStringLiteral("Now commit")));
        ASSERT_TRUE(this->pressSubmit());
        EXPECT_TRUE(this->answered(*stop, R"({"decision":"block","reason":"Now commit"})")) << this->run.diagnosis();
        ASSERT_TRUE(this->run.app->isRunning()) << this->run.diagnosis();
        EXPECT_EQ(this->run.app->stop(), 0) << this->run.diagnosis();
    }
};

using KilledHookInClassic = KilledHook<ChatSurfaceEndToEnd>;
using KilledHookInMini = KilledHook<ChatSurfaceWithMiniWindowEndToEnd>;

TEST_F(KilledHookInClassic, TerminatedWhileShownTheNextStopIsDrawnAndAnsweredAsItself)
{
    killedWhileShownThenAStop(SIGTERM);
}

TEST_F(KilledHookInMini, KilledWhileShownTheNextStopIsDrawnAndAnsweredAsItself)
{
    killedWhileShownThenAStop(SIGKILL);
}

} // namespace

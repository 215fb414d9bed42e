// A hook killed while its request is shown, with the real programs: the
// agent ends the hook program (at its hook's timeout, or with its terminal)
// while the running application shows its permission request; the panel
// goes, and the request that comes next is drawn and answered as itself.
// And the other way round: the application ends while it shows a request
// (a signal, its terminal closed, its session manager's end, the display
// lost). The hook is answered nothing the user did not choose; it waits, and
// the application's next start shows the request again for the user to
// answer. A logout the user cancels leaves the request shown and answerable.
#include "ChatSurfaceEndToEnd.h"
#include "PseudoTerminal.h"
#include "XsmpSessionManager.h"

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

/// How the application ends while it shows the request.
enum class AppEnd {
    signal,                       ///< `signalNumber`.
    terminalCloses,               ///< The terminal window it was started from closes.
    displayLost,                  ///< The X server ends under it.
    sessionManagerSaveThenDie,    ///< Its session manager's save request, then its end.
    sessionManagerSaveThenCancel, ///< The save request, then the logout cancelled.
};

struct AppEndRow {
    const char* name;
    AppEnd end;
    int signalNumber = 0;
};

bool fromSessionManager(AppEnd end)
{
    return end == AppEnd::sessionManagerSaveThenDie || end == AppEnd::sessionManagerSaveThenCancel;
}

class AppEndsWhileARequestIsShown : public ChatSurfaceEndToEnd, public ::testing::WithParamInterface<AppEndRow> {
protected:
    void SetUp() override
    {
        if (GetParam().end == AppEnd::terminalCloses) {
            ASSERT_TRUE(terminal.open()) << "no pseudo-terminal";
            run.appTerminal = terminal.otherEnd();
        }
        if (fromSessionManager(GetParam().end)) {
            ASSERT_FALSE(sessionManager.address().isEmpty()) << sessionManager.error().toStdString();
            run.appVariables.insert(QStringLiteral("SESSION_MANAGER"), sessionManager.address());
        }
        ChatSurfaceEndToEnd::SetUp();
    }

    /// The user starts the program again, as from the desktop's menu.
    ::testing::AssertionResult startAgain()
    {
        run.app = std::make_unique<VelmorandineProcess>(run.desktop);
        if (!run.app->start(20000, run.desktop.environment()))
            return ::testing::AssertionFailure()
                   << "velmorandine did not start again: " << run.app->startProblem().toStdString() << "\n"
                   << run.diagnosis();
        if (!waitUntil([&] { return run.app->log().contains(QStringLiteral("Launch finished")); }, 20000))
            return ::testing::AssertionFailure() << "the second start never finished\n" << run.diagnosis();
        return ::testing::AssertionSuccess();
    }

    XsmpSessionManager sessionManager;
    PseudoTerminal terminal;
};

TEST_P(AppEndsWhileARequestIsShown, TheHookIsAnsweredOnlyWhatTheUserChoseAfterwards)
{
    const AppEndRow& row = GetParam();
    auto permission = startHook(QStringLiteral("claude"), QStringLiteral("claude/permission-bash-no-suggestions.json"));
    ASSERT_TRUE(permission);
    ASSERT_TRUE(surfaceShown()) << run.diagnosis();
    ASSERT_TRUE(option(QStringLiteral("Yes"))) << "the request's choices are not offered";

    if (fromSessionManager(row.end)) {
        ASSERT_TRUE(waitUntil([&] { return sessionManager.clients() == 1; }, 10000))
            << "the application never registered with the session manager\n"
            << run.diagnosis();
        ASSERT_TRUE(sessionManager.askToSaveForShutdown());
        ASSERT_TRUE(waitUntil([&] { return sessionManager.savesDone() == 1 || !run.app->isRunning(); }, 10000))
            << "the application never said it saved\n"
            << run.diagnosis();
    }
    if (row.end == AppEnd::sessionManagerSaveThenCancel) {
        ASSERT_TRUE(sessionManager.cancelShutdown());
        ASSERT_TRUE(run.app->isRunning()) << "a cancelled logout ended the application\n" << run.diagnosis();
    } else {
        if (row.end == AppEnd::signal)
            ASSERT_EQ(::kill(pid_t(run.app->processId()), row.signalNumber), 0);
        else if (row.end == AppEnd::terminalCloses)
            terminal.close();
        else if (row.end == AppEnd::sessionManagerSaveThenDie)
            ASSERT_TRUE(sessionManager.tellToDie());
        else {
            run.keys.reset();
            ASSERT_TRUE(run.desktop.endPrograms({QStringLiteral("Xvfb")}));
        }
        const std::optional<int> status = run.app->waitForExit(30000);
        ASSERT_TRUE(status.has_value()) << "the application did not end\n" << run.diagnosis();
        EXPECT_NE(*status, -1) << "the application crashed\n" << run.diagnosis();
        // Nobody answered: the hook still waits, having told the agent nothing.
        ASSERT_EQ(permission->state(), QProcess::Running)
            << "the hook ended with the application: " << permission->readAllStandardOutput().toStdString();
        EXPECT_TRUE(permission->readAllStandardOutput().isEmpty());

        if (row.end == AppEnd::displayLost) {
            const QString error = run.desktop.startDisplayAgain();
            ASSERT_TRUE(error.isEmpty()) << error.toStdString();
            run.keys = std::make_unique<KeyPresser>(run.desktop.display());
            ASSERT_TRUE(run.keys->isConnected());
        }
        ASSERT_TRUE(startAgain());
        ASSERT_TRUE(surfaceShown()) << "the next start does not show the request the hook still waits on\n"
                                    << run.diagnosis();
    }
    // The request, drawn as the hook asks it, is answered by the user's own choice.
    EXPECT_TRUE(messageView(QStringLiteral("npm test --watch")))
        << "the panel does not show the waiting request\n"
        << run.diagnosis();
    ASSERT_TRUE(clickOption(QStringLiteral("Yes"))) << run.diagnosis();
    EXPECT_TRUE(answered(*permission, kAllow)) << run.diagnosis();
    ASSERT_TRUE(run.app->isRunning()) << run.diagnosis();
    EXPECT_EQ(run.app->stop(), 0) << run.diagnosis();
}

INSTANTIATE_TEST_SUITE_P(
    Ends, AppEndsWhileARequestIsShown,
    ::testing::Values(AppEndRow{"Sigterm", AppEnd::signal, SIGTERM}, AppEndRow{"Sigint", AppEnd::signal, SIGINT},
                      AppEndRow{"Sighup", AppEnd::signal, SIGHUP},
                      AppEndRow{"TheTerminalCloses", AppEnd::terminalCloses},
                      AppEndRow{"SessionManagerSaveThenTheLogoutIsCancelled", AppEnd::sessionManagerSaveThenCancel},
                      AppEndRow{"SessionManagerSaveThenItsEnd", AppEnd::sessionManagerSaveThenDie},
                      AppEndRow{"TheDisplayIsLost", AppEnd::displayLost}),
    [](const ::testing::TestParamInfo<AppEndRow>& info) { return std::string(info.param.name); });

} // namespace

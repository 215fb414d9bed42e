// What a screen reader hears from the real application: the notifications it
// reads on the accessibility bus (a notification object coming to show) say
// once that a recording started and once that it stopped, why a dictation
// failed, and that an agent asks something.
#include "DictationRun.h"
#include "ModeFixture.h"
#include "VelmorandineProcess.h"
#include "support/AtspiEventListener.h"
#include "support/EventLoop.h"

#include <QFile>
#include <QProcess>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <memory>

using namespace velm::test;

namespace {

constexpr unsigned kNotificationRole = 101; // ATSPI_ROLE_NOTIFICATION
const QString kShowing = QStringLiteral("object:state-changed:showing");

/// A loopback port nothing listens on: a speech engine that cannot be reached.
quint16 closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort();
}

class AnnouncementsEndToEndTest : public ::testing::Test {
protected:
    /// Starts the desktop and the application with a screen reader already
    /// listening, so the application sends the events from its first moment.
    void startWith(bool reachableEngine)
    {
        run.writeMode = [this, reachableEngine](const DictationDesktop& desktop, quint16 port) {
            listener = std::make_unique<AtspiEventListener>(
                desktop.environment().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
            if (!listener->listen({QStringLiteral("object:")}, {kShowing}))
                return QStringLiteral("the screen reader's listener could not register on the accessibility bus");
            return writeLoopbackSpeechMode(desktop, reachableEngine ? port : closedPort());
        };
        const QString error = run.start();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString() << "\n" << run.diagnosis();
    }

    /// The text of every notification the application showed, in order.
    QStringList heard() const
    {
        QStringList texts;
        for (const AtspiEventListener::Event& event : listener->events())
            if (event.kind == kShowing && event.detail1 == 1 && event.role == kNotificationRole)
                texts << event.name;
        return texts;
    }

    ::testing::AssertionResult waitToHear(const std::function<bool(const QStringList&)>& enough, int timeoutMs = 30000)
    {
        if (waitUntil([&] { return enough(heard()); }, timeoutMs))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "heard only: \"" << heard().join("\", \"").toStdString() << "\"\n"
                                             << run.diagnosis();
    }

    void dictate()
    {
        ASSERT_TRUE(run.keys->press(DictationRun::kToggleKeys));
        ASSERT_TRUE(run.waitForCapture(true)) << "the shortcut did not start a recording\n" << run.diagnosis();
        ASSERT_TRUE(run.speak());
        ASSERT_TRUE(run.keys->press(DictationRun::kToggleKeys));
        ASSERT_TRUE(run.waitForCapture(false)) << "the second press did not stop the recording";
    }

    DictationRun run;
    std::unique_ptr<AtspiEventListener> listener;
};

} // namespace

TEST_F(AnnouncementsEndToEndTest, ADictationIsHeardToStartAndToStopOnceEach)
{
    startWith(true);
    ASSERT_TRUE(run.keys->press(DictationRun::kToggleKeys));
    EXPECT_TRUE(
        waitToHear([](const QStringList& texts) { return texts.contains(QStringLiteral("Recording started")); }));
    ASSERT_TRUE(run.waitForCapture(true)) << run.diagnosis();
    ASSERT_TRUE(run.speak());
    ASSERT_TRUE(run.keys->press(DictationRun::kToggleKeys));
    EXPECT_TRUE(
        waitToHear([](const QStringList& texts) { return texts.contains(QStringLiteral("Recording stopped")); }));
    // The text in the field is the dictation's last step: by then every
    // announcement of it has been made.
    const QString sentence = QString::fromLatin1(DictationRun::kSentence);
    ASSERT_TRUE(waitUntil([&] { return run.field->text().trimmed() == sentence; }, 30000)) << run.diagnosis();
    EXPECT_EQ(heard(), (QStringList{QStringLiteral("Recording started"), QStringLiteral("Recording stopped")}));
    EXPECT_EQ(run.app->stop(), 0) << run.diagnosis();
}

TEST_F(AnnouncementsEndToEndTest, AFailedDictationIsHeardWithItsReason)
{
    startWith(false);
    dictate();
    const auto failure = [](const QStringList& texts) {
        return std::any_of(texts.cbegin(), texts.cend(),
                           [](const QString& text) { return text.startsWith(QStringLiteral("Dictation failed: ")); });
    };
    ASSERT_TRUE(waitToHear(failure));
    const QStringList texts = heard();
    const QStringList failures = texts.filter(QStringLiteral("Dictation failed: "));
    ASSERT_EQ(failures.size(), 1) << texts.join(" | ").toStdString();
    EXPECT_GT(failures.first().size(), QStringLiteral("Dictation failed: ").size() + 5) << "no reason given";
    EXPECT_TRUE(run.field->text().isEmpty());
    EXPECT_EQ(run.app->stop(), 0) << run.diagnosis();
}

TEST_F(AnnouncementsEndToEndTest, AnAgentRequestIsHeardWhenItArrives)
{
    startWith(true);
    QFile event(QStringLiteral(VELM_E2E_BRONTEL_FIXTURES "/claude/permission-bash-no-suggestions.json"));
    ASSERT_TRUE(event.open(QIODevice::ReadOnly));
    QProcess hook;
    hook.setProcessEnvironment(run.desktop.environment());
    hook.setWorkingDirectory(run.desktop.home());
    hook.start(QStringLiteral(VELM_E2E_BRONTEL), {QStringLiteral("claude")});
    ASSERT_TRUE(hook.waitForStarted());
    hook.write(event.readAll());
    hook.closeWriteChannel();
    const auto request = [](const QStringList& texts) {
        return texts.filter(QStringLiteral("asks for permission")).size() == 1;
    };
    ASSERT_TRUE(waitToHear(request));
    const QString text = heard().filter(QStringLiteral("asks for permission")).first();
    EXPECT_TRUE(text.contains(QStringLiteral("Claude Code"))) << text.toStdString();
    hook.kill();
    hook.waitForFinished();
    EXPECT_EQ(run.app->stop(), 0) << run.diagnosis();
}

// The chat surface above the recording window, with the real programs: a
// real hook program fed a recorded agent event, the running application
// showing the request above its recording window, and the user answering it
// by clicking, typing or dismissing, as a user would.
#include "DictationRun.h"
#include "ModeFixture.h"
#include "VelmorandineProcess.h"
#include "WindowFrameRecorder.h"
#include "WindowWatcher.h"
#include "support/AtspiClient.h"
#include "support/EventLoop.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QSet>
#include <QSettings>

#include <gtest/gtest.h>

#include <memory>

#include <csignal>

#include <unistd.h>

using namespace velm::test;

namespace {

const QString kReplyField = QStringLiteral("Reply to the agent");

constexpr auto kAllow =
    R"({"hookSpecificOutput":{"decision":{"behavior":"allow","message":""},"hookEventName":"PermissionRequest"}})";

QByteArray fixture(const QString& name)
{
    QFile file(QStringLiteral(VELM_E2E_BRONTEL_FIXTURES "/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// The frame of the first viewable window titled `name`, as the X server has it.
std::optional<QRect> windowFrame(const DictationDesktop& desktop, const QString& name)
{
    QByteArray output;
    if (desktop.run(QStringLiteral("xdotool"),
                    {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                     QLatin1Char('^') + name, QStringLiteral("getwindowgeometry"), QStringLiteral("--shell")},
                    &output) != 0)
        return std::nullopt;
    QRect frame;
    for (const QByteArray& line : output.split('\n')) {
        const int equals = line.indexOf('=');
        if (equals < 0)
            continue;
        const QByteArray key = line.left(equals);
        const int value = line.mid(equals + 1).toInt();
        if (key == "X")
            frame.moveLeft(value);
        else if (key == "Y")
            frame.moveTop(value);
        else if (key == "WIDTH")
            frame.setWidth(value);
        else if (key == "HEIGHT")
            frame.setHeight(value);
    }
    return frame.isValid() ? std::optional<QRect>(frame) : std::nullopt;
}

class ChatSurfaceEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString error = run.start();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString() << "\n" << run.diagnosis();
        accessibility =
            std::make_unique<AtspiClient>(run.desktop.environment().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
    }

    /// Starts the hook program for `agent` with a recorded event on its input.
    std::unique_ptr<QProcess> startHook(const QString& agent, const QString& event)
    {
        auto hook = std::make_unique<QProcess>();
        hook->setProcessEnvironment(run.desktop.environment());
        hook->setWorkingDirectory(run.desktop.home());
        hook->start(QStringLiteral(VELM_E2E_BRONTEL), {agent});
        if (!hook->waitForStarted())
            return nullptr;
        hook->write(fixture(event));
        hook->closeWriteChannel();
        return hook;
    }

    /// Starts the hook program for `agent` with `event` on its input.
    std::unique_ptr<QProcess> startHookWith(const QString& agent, const QByteArray& event)
    {
        auto hook = std::make_unique<QProcess>();
        hook->setProcessEnvironment(run.desktop.environment());
        hook->setWorkingDirectory(run.desktop.home());
        hook->start(QStringLiteral(VELM_E2E_BRONTEL), {agent});
        if (!hook->waitForStarted())
            return nullptr;
        hook->write(event);
        hook->closeWriteChannel();
        return hook;
    }

    /// A permission request of `session` for a command long enough for the wide panel.
    std::unique_ptr<QProcess> startLongRequest(const QString& session = QStringLiteral("c0ffee-2"))
    {
        QString command = QStringLiteral("echo");
        for (int i = 0; i < 60; ++i)
            command += QStringLiteral(" step-%1").arg(i);
        return startHookWith(
            QStringLiteral("claude"),
            QStringLiteral(R"({"session_id":"%1","cwd":"/srv/projects/demo","permission_mode":"default",)"
                           R"("hook_event_name":"PermissionRequest","tool_name":"Bash","tool_input":{"command":"%2"}})")
                .arg(session, command)
                .toUtf8());
    }

    /// What of the viewable window titled `name` shows, as the X server cuts
    /// it (its bounding shape), in the window's coordinates.
    std::optional<QRect> shownPart(const QString& name) const
    {
        QByteArray id;
        if (run.desktop.run(QStringLiteral("xdotool"),
                            {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                             QLatin1Char('^') + name},
                            &id) != 0)
            return std::nullopt;
        QByteArray output;
        if (run.desktop.run(QStringLiteral("xwininfo"),
                            {QStringLiteral("-shape"), QStringLiteral("-id"),
                             QString::fromLatin1(id.split('\n').value(0).trimmed())},
                            &output) != 0)
            return std::nullopt;
        // "Window shape extents:  429x128+0+552"
        const QByteArray label = "Window shape extents:";
        const int at = int(output.indexOf(label));
        if (at < 0)
            return std::nullopt;
        const int from = at + int(label.size());
        const QByteArray extents = output.mid(from, output.indexOf('\n', from) - from).trimmed();
        const QList<QByteArray> parts = QByteArray(extents).replace('x', '+').split('+');
        if (parts.size() != 4)
            return std::nullopt;
        return QRect(parts[2].toInt(), parts[3].toInt(), parts[0].toInt(), parts[1].toInt());
    }

    /// The request is on screen: the chat surface stands above the recording window.
    ::testing::AssertionResult surfaceShown()
    {
        WindowWatcher surface(run.desktop, QStringLiteral("Agent"));
        if (!surface.waitViewable(true, 20000))
            return ::testing::AssertionFailure() << "the chat surface never appeared\n" << run.diagnosis();
        std::optional<QRect> panel, recording;
        const bool placed = waitUntil(
            [&] {
                panel = windowFrame(run.desktop, QStringLiteral("Agent"));
                recording = windowFrame(run.desktop, QStringLiteral("Recording"));
                return panel && recording && panel->bottom() + 1 + 8 == recording->top() &&
                       panel->left() == recording->left();
            },
            10000);
        if (!placed)
            return ::testing::AssertionFailure()
                   << "the chat surface is not 8 pixels above the recording window: panel "
                   << (panel ? QStringLiteral("%1,%2 %3x%4")
                                   .arg(panel->x())
                                   .arg(panel->y())
                                   .arg(panel->width())
                                   .arg(panel->height())
                                   .toStdString()
                             : "none")
                   << ", recording window "
                   << (recording ? QStringLiteral("%1,%2 %3x%4")
                                       .arg(recording->x())
                                       .arg(recording->y())
                                       .arg(recording->width())
                                       .arg(recording->height())
                                       .toStdString()
                                 : "none");
        return ::testing::AssertionSuccess();
    }

    /// The reply field under the surface, once it is on screen.
    std::optional<AtspiNode> replyField(qint64 processId = 0)
    {
        std::optional<AtspiNode> found;
        waitUntil(
            [&] {
                const auto root = accessibility->application(processId ? processId : run.app->processId());
                found = root
                            ? accessibility->find(*root,
                                                  [&](const AtspiNode& node) {
                                                      return accessibility->name(node) == kReplyField &&
                                                             accessibility->hasState(node, AtspiClient::State::showing);
                                                  })
                            : std::nullopt;
                return found && !accessibility->screenExtents(*found).isEmpty();
            },
            10000);
        return found;
    }

    /// Clicks into the reply field, as the user does before typing (the
    /// field never takes the keyboard on its own), and waits until it has it.
    ::testing::AssertionResult focusReplyField()
    {
        const auto field = replyField();
        if (!field)
            return ::testing::AssertionFailure() << "no reply field on the accessibility bus";
        if (!run.keys->click(accessibility->screenExtents(*field).center()))
            return ::testing::AssertionFailure() << "the click could not be sent";
        if (!waitUntil([&] { return accessibility->hasState(*field, AtspiClient::State::focused); }, 10000))
            return ::testing::AssertionFailure() << "the clicked reply field never took the keyboard focus";
        return ::testing::AssertionSuccess();
    }

    /// Types `text` into the focused reply field and waits until it shows it all.
    ::testing::AssertionResult typeReply(const QString& text)
    {
        const auto field = replyField();
        if (!field)
            return ::testing::AssertionFailure() << "no reply field on the accessibility bus";
        if (!run.keys->type(text))
            return ::testing::AssertionFailure() << "the keys could not be sent";
        QString shown;
        if (!waitUntil(
                [&] {
                    shown = accessibility->text(*field);
                    return shown == text;
                },
                20000))
            return ::testing::AssertionFailure() << "the reply field shows \"" << shown.toStdString()
                                                 << "\" after typing \"" << text.toStdString() << "\"";
        return ::testing::AssertionSuccess();
    }

    ::testing::AssertionResult pressSubmit()
    {
        if (!waitUntil([&] { return run.keys->isGrabbedElsewhere({QStringLiteral("Return")}); }, 20000))
            return ::testing::AssertionFailure() << "the submit key was never armed for the typed reply\n"
                                                 << run.diagnosis();
        if (!run.keys->press({QStringLiteral("Return")}))
            return ::testing::AssertionFailure() << "the key could not be sent";
        return ::testing::AssertionSuccess();
    }

    std::optional<AtspiNode> option(const QString& name)
    {
        std::optional<AtspiNode> found;
        waitUntil(
            [&] {
                const auto root = accessibility->application(run.app->processId());
                found = root ? accessibility->findControl(*root, name) : std::nullopt;
                return found.has_value() && !accessibility->screenExtents(*found).isEmpty();
            },
            10000);
        return found;
    }

    /// The option's row on screen carries its text: pixels of more than the
    /// plate's colour where the accessibility bus places it.
    ::testing::AssertionResult optionIsDrawn(const QString& name)
    {
        const auto node = option(name);
        const auto panel = windowFrame(run.desktop, QStringLiteral("Agent"));
        if (!node || !panel)
            return ::testing::AssertionFailure() << "no option or no panel";
        QRect row = accessibility->screenExtents(*node).translated(-panel->topLeft());
        QSet<QRgb> colours;
        // The panel fades in: the probe waits for its pixels.
        waitUntil(
            [&] {
                const QImage pixels =
                    WindowWatcher(run.desktop, QStringLiteral("Agent")).grabAndKeep(QStringLiteral("chat-surface.png"));
                colours.clear();
                row = row.intersected(pixels.rect());
                for (int y = row.top(); y <= row.bottom(); ++y)
                    for (int x = row.left(); x <= row.right(); ++x)
                        colours.insert(pixels.pixel(x, y));
                return colours.size() >= 3;
            },
            5000);
        if (colours.size() < 3)
            return ::testing::AssertionFailure() << "the row of \"" << name.toStdString() << "\" shows "
                                                 << colours.size() << " colour(s): nothing drawn there";
        return ::testing::AssertionSuccess();
    }

    /// Clicks the option named `name` with the pointer, as the user does.
    ::testing::AssertionResult clickOption(const QString& name)
    {
        const auto node = option(name);
        if (!node)
            return ::testing::AssertionFailure()
                   << "no option \"" << name.toStdString() << "\" on the accessibility bus";
        const QRect extents = accessibility->screenExtents(*node);
        if (!run.keys->click(extents.center()))
            return ::testing::AssertionFailure() << "the click could not be sent";
        return ::testing::AssertionSuccess();
    }

    /// The message's text view (the one that also draws the code block's
    /// Copy label), once it shows `text`.
    std::optional<AtspiNode> messageView(const QString& text)
    {
        std::optional<AtspiNode> found;
        waitUntil(
            [&] {
                const auto root = accessibility->application(run.app->processId());
                found = root
                            ? accessibility->find(*root,
                                                  [&](const AtspiNode& node) {
                                                      const QString shown = accessibility->text(node);
                                                      return shown.contains(text) &&
                                                             shown.contains(QStringLiteral("Copy")) &&
                                                             accessibility->hasState(node, AtspiClient::State::showing);
                                                  })
                            : std::nullopt;
                return found.has_value();
            },
            10000);
        return found;
    }

    /// The name of the window that has the X keyboard focus.
    QString focusedWindowName() const
    {
        QByteArray output;
        run.desktop.run(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus"), QStringLiteral("getwindowname")},
                        &output);
        return QString::fromUtf8(output).trimmed();
    }

    /// The user goes on in the terminal without clicking into it again: a
    /// space, an option's text, Return. The terminal must get them all.
    ::testing::AssertionResult keysReachTheTerminal(QString& typed)
    {
        if (!run.keys->press({QStringLiteral("space")}) || !run.keys->type(QStringLiteral("-la")) ||
            !run.keys->press({QStringLiteral("Return")}))
            return ::testing::AssertionFailure() << "the keys could not be sent";
        typed += QStringLiteral(" -la");
        if (!run.field->waitForText(typed, 20000))
            return ::testing::AssertionFailure()
                   << "the terminal got \"" << run.field->text().toStdString() << "\" instead of \""
                   << typed.toStdString() << "\"; the keyboard is with \"" << focusedWindowName().toStdString() << "\"";
        return ::testing::AssertionSuccess();
    }

    /// Records the panel from its first frame until it has settled, then
    /// looks at every frame the user saw: the code block (the command's)
    /// never runs into the option rows; the bubble's own fill always lies
    /// between the block and the Yes row, as once settled.
    ::testing::AssertionResult codeBlockStaysAboveTheOptions(const QString& command)
    {
        WindowFrameRecorder recorder(run.desktop, QStringLiteral("Agent"));
        QRect yesBefore;
        qsizetype framesBefore = -1;
        const bool settled = recorder.record(20000, 30000, [&] {
            const auto root = accessibility->application(run.app->processId());
            const auto yes = root ? accessibility->findControl(*root, QStringLiteral("Yes")) : std::nullopt;
            const QRect extents = yes ? accessibility->screenExtents(*yes) : QRect();
            const bool still = !extents.isEmpty() && extents == yesBefore && recorder.frames().size() == framesBefore;
            yesBefore = extents;
            framesBefore = recorder.frames().size();
            return still;
        });
        if (!settled)
            return ::testing::AssertionFailure() << "the panel never showed or never settled\n" << run.diagnosis();
        const auto message = messageView(command);
        const auto yes = option(QStringLiteral("Yes"));
        if (!message || !yes || !accessibility->waitUntilStill(*yes))
            return ::testing::AssertionFailure() << "no settled message and Yes row on the accessibility bus";
        const auto panel = windowFrame(run.desktop, QStringLiteral("Agent"));
        const QImage settledFrame =
            WindowWatcher(run.desktop, QStringLiteral("Agent")).grabAndKeep(QStringLiteral("chat-surface-settled.png"));
        if (!panel || settledFrame.isNull())
            return ::testing::AssertionFailure() << "the settled panel could not be read";
        // Everything is placed from the panel's bottom edge, where the
        // bubble and its rows stay while the panel grows.
        const int bottom = panel->y() + panel->height();
        const QString shown = accessibility->text(*message);
        const QRect lastCharacter =
            accessibility->characterExtents(*message, int(shown.indexOf(command) + command.size() - 1));
        const int yesFromBottom = bottom - accessibility->screenExtents(*yes).top();
        // Inside the block's bottom padding, below its last line.
        const int codeFromBottom = bottom - (lastCharacter.bottom() + 3);
        constexpr int kGapRows = 12;
        const auto span = [](const QImage& image) {
            const int left = image.width() * 6 / 10;
            return std::pair{left, std::min(left + 24, image.width())};
        };
        const auto rowIs = [&](const QImage& image, int fromBottom, QRgb colour) {
            const int y = image.height() - fromBottom;
            if (y < 0 || y >= image.height())
                return false;
            const auto [left, right] = span(image);
            for (int x = left; x < right; ++x)
                if (image.pixel(x, y) != colour)
                    return false;
            return true;
        };
        const QRgb code = settledFrame.pixel(span(settledFrame).first, settledFrame.height() - codeFromBottom);
        if (lastCharacter.isEmpty() || !rowIs(settledFrame, codeFromBottom, code))
            return ::testing::AssertionFailure() << "no plain code block fill below the command's last line";
        for (int row = 1; row <= kGapRows; ++row)
            if (rowIs(settledFrame, yesFromBottom + row, code))
                return ::testing::AssertionFailure() << "even settled, the code block reaches the Yes row";
        for (const WindowFrameRecorder::Frame& frame : recorder.frames()) {
            for (int row = 1; row <= kGapRows; ++row) {
                if (rowIs(frame.pixels, yesFromBottom + row, code)) {
                    frame.pixels.save(QDir::current().absoluteFilePath(QStringLiteral("chat-surface-overlap.png")));
                    return ::testing::AssertionFailure()
                           << "the frame " << frame.sinceMapped << " ms after the first one has the code block "
                           << "running into the option rows (of " << recorder.frames().size() << " frames)";
                }
            }
        }
        return ::testing::AssertionSuccess();
    }

    static ::testing::AssertionResult answered(QProcess& hook, const QByteArray& expected)
    {
        if (!waitUntil([&] { return hook.state() == QProcess::NotRunning; }, 20000))
            return ::testing::AssertionFailure() << "the hook still waits";
        const QByteArray output = hook.readAllStandardOutput();
        if (hook.exitStatus() != QProcess::NormalExit || hook.exitCode() != 0)
            return ::testing::AssertionFailure()
                   << "the hook ended with " << hook.exitCode() << ": " << hook.readAllStandardError().toStdString();
        if (output != expected)
            return ::testing::AssertionFailure()
                   << "the hook wrote " << output.toStdString() << "\ninstead of " << expected.toStdString();
        return ::testing::AssertionSuccess();
    }

    DictationRun run;
    std::unique_ptr<AtspiClient> accessibility;
};

TEST_F(ChatSurfaceEndToEnd, ClickingYesOnARequestWithoutSuggestionsAllowsIt)
{
    auto hook = startHook(QStringLiteral("claude"), QStringLiteral("claude/permission-bash-no-suggestions.json"));
    ASSERT_TRUE(hook);
    ASSERT_TRUE(surfaceShown());
    ASSERT_TRUE(option(QStringLiteral("No"))) << "the default choices are not offered";
    EXPECT_TRUE(optionIsDrawn(QStringLiteral("Yes")));
    ASSERT_TRUE(clickOption(QStringLiteral("Yes")));
    EXPECT_TRUE(answered(*hook, kAllow)) << run.diagnosis();
    EXPECT_TRUE(WindowWatcher(run.desktop, QStringLiteral("Agent")).waitViewable(false, 10000))
        << "the chat surface stayed after the answer";
    ASSERT_TRUE(run.app->isRunning()) << run.diagnosis();
    EXPECT_EQ(run.app->stop(), 0) << run.diagnosis();
}

// The user chose the Mini recording window (the recorder pill): a request
// still shows, above the recording window, and is answered there.
class ChatSurfaceWithMiniWindowEndToEnd : public ChatSurfaceEndToEnd {
protected:
    void SetUp() override
    {
        run.writeMode = [](const DictationDesktop& desktop, quint16 port) {
            QString error = writeLoopbackSpeechMode(desktop, port);
            if (!error.isEmpty())
                return error;
            QSettings defaults(QDir(desktop.configHome()).filePath(QStringLiteral("velmorandine/velmorandine.ini")),
                               QSettings::IniFormat);
            defaults.setValue(QStringLiteral("isMinimized"), true);
            defaults.sync();
            return defaults.status() == QSettings::NoError ? QString() : QStringLiteral("could not write the defaults");
        };
        ChatSurfaceEndToEnd::SetUp();
    }
};

TEST_F(ChatSurfaceWithMiniWindowEndToEnd, AfterTheClassicWindowIsChosenARequestLeavesTheKeyboardWithTheTerminal)
{
    ASSERT_TRUE(WindowWatcher(run.desktop, QStringLiteral("Mini recorder")).waitViewable(true, 20000))
        << "the pill never showed\n"
        << run.diagnosis();
    // The user picks the Classic window in the settings.
    ASSERT_EQ(run.app->openWithDesktop(QStringLiteral("velmorandine://settings")), 0) << run.diagnosis();
    ASSERT_TRUE(WindowWatcher(run.desktop, QStringLiteral("Settings")).waitViewable(true, 20000))
        << "the settings window never showed\n"
        << run.diagnosis();
    std::optional<AtspiNode> root;
    const auto control = [&](const QString& name) {
        std::optional<AtspiNode> found;
        waitUntil(
            [&] {
                root = accessibility->application(run.app->processId());
                return root && (found = accessibility->findControl(*root, name)).has_value() &&
                       !accessibility->screenExtents(*found).isEmpty();
            },
            20000);
        return found;
    };
    const auto configuration = control(QStringLiteral("Configuration"));
    ASSERT_TRUE(configuration) << "no Configuration entry in the settings window\n" << run.diagnosis();
    ASSERT_TRUE(accessibility->doAction(*configuration, QStringLiteral("Press")));
    const auto classic = control(QStringLiteral("Recording window Classic"));
    ASSERT_TRUE(classic) << "no Classic tile on the Configuration page";
    ASSERT_TRUE(accessibility->waitUntilStill(*classic));
    ASSERT_TRUE(run.keys->click(accessibility->screenExtents(*classic).center()));
    ASSERT_TRUE(WindowWatcher(run.desktop, QStringLiteral("Mini recorder")).waitViewable(false, 10000))
        << "the pill stayed after Classic was chosen";
    // The user goes back to the terminal; a request arrives, and the user
    // types on without a click.
    ASSERT_TRUE(run.field->focus());
    ASSERT_TRUE(run.field->clear());
    auto hook = startHook(QStringLiteral("claude"), QStringLiteral("claude/permission-bash-no-suggestions.json"));
    ASSERT_TRUE(hook);
    ASSERT_TRUE(surfaceShown());
    ASSERT_TRUE(option(QStringLiteral("Yes")));
    QString typed;
    EXPECT_TRUE(keysReachTheTerminal(typed));
    EXPECT_EQ(hook->state(), QProcess::Running)
        << "keys meant for the terminal answered the request: " << hook->readAllStandardOutput().toStdString();
    ASSERT_TRUE(clickOption(QStringLiteral("Yes")));
    EXPECT_TRUE(answered(*hook, kAllow)) << run.diagnosis();
    EXPECT_EQ(run.app->stop(), 0) << run.diagnosis();
}

TEST_F(ChatSurfaceWithMiniWindowEndToEnd, ALongRequestLeavesThePillUncovered)
{
    ASSERT_TRUE(WindowWatcher(run.desktop, QStringLiteral("Mini recorder")).waitViewable(true, 20000))
        << "the pill never showed\n"
        << run.diagnosis();
    const auto pill = windowFrame(run.desktop, QStringLiteral("Mini recorder"));
    ASSERT_TRUE(pill);
    auto hook = startLongRequest();
    ASSERT_TRUE(hook);
    ASSERT_TRUE(surfaceShown());
    std::optional<QRect> panel;
    EXPECT_TRUE(waitUntil(
        [&] {
            panel = windowFrame(run.desktop, QStringLiteral("Agent"));
            return panel && panel->width() == 560 && !panel->intersects(*pill);
        },
        10000))
        << "the panel at " << (panel ? panel->y() : -1) << ", " << (panel ? panel->height() : 0)
        << " tall, covers the pill at " << pill->y() << ", " << pill->height() << " tall";
    EXPECT_TRUE(WindowWatcher(run.desktop, QStringLiteral("Mini recorder")).isViewable());
    hook->kill();
    hook->waitForFinished();
    EXPECT_EQ(run.app->stop(), 0) << run.diagnosis();
}

TEST_F(ChatSurfaceWithMiniWindowEndToEnd, APermissionRequestShowsAndClickingYesAllowsIt)
{
    auto hook = startHook(QStringLiteral("claude"), QStringLiteral("claude/permission-bash-no-suggestions.json"));
    ASSERT_TRUE(hook);
    ASSERT_TRUE(surfaceShown()) << run.app->log().toStdString();
    ASSERT_TRUE(clickOption(QStringLiteral("Yes")));
    EXPECT_TRUE(answered(*hook, kAllow)) << run.diagnosis();
    EXPECT_TRUE(WindowWatcher(run.desktop, QStringLiteral("Agent")).waitViewable(false, 10000))
        << "the chat surface stayed after the answer";
    ASSERT_TRUE(run.app->isRunning()) << run.diagnosis();
    EXPECT_EQ(run.app->stop(), 0) << run.diagnosis();
}

TEST_F(ChatSurfaceEndToEnd, ARequestWithACodeBlockNeverDrawsItOverTheOptions)
{
    auto hook = startHook(QStringLiteral("claude"), QStringLiteral("claude/permission-bash-no-suggestions.json"));
    ASSERT_TRUE(hook);
    EXPECT_TRUE(codeBlockStaysAboveTheOptions(QStringLiteral("npm test --watch")));
    ASSERT_TRUE(clickOption(QStringLiteral("Yes")));
    EXPECT_TRUE(answered(*hook, kAllow)) << run.diagnosis();
    EXPECT_EQ(run.app->stop(), 0) << run.diagnosis();
}

TEST_F(ChatSurfaceEndToEnd, ALongRequestAfterAShortOneNeverDrawsItsCodeOverTheOptions)
{
    auto first = startHook(QStringLiteral("claude"), QStringLiteral("claude/permission-bash-no-suggestions.json"));
    ASSERT_TRUE(first);
    ASSERT_TRUE(surfaceShown());
    ASSERT_TRUE(clickOption(QStringLiteral("Yes")));
    EXPECT_TRUE(answered(*first, kAllow)) << run.diagnosis();
    ASSERT_TRUE(WindowWatcher(run.desktop, QStringLiteral("Agent")).waitViewable(false, 10000))
        << "the chat surface stayed after the answer";
    auto hook = startLongRequest();
    ASSERT_TRUE(hook);
    EXPECT_TRUE(codeBlockStaysAboveTheOptions(QStringLiteral("step-59")));
    ASSERT_TRUE(clickOption(QStringLiteral("Yes")));
    EXPECT_TRUE(answered(*hook, kAllow)) << run.diagnosis();
    EXPECT_EQ(run.app->stop(), 0) << run.diagnosis();
}

TEST_F(ChatSurfaceEndToEnd, TheNextSessionsLongRequestGrowsWithItsCodeAboveTheOptions)
{
    auto first = startHook(QStringLiteral("claude"), QStringLiteral("claude/permission-bash-no-suggestions.json"));
    ASSERT_TRUE(first);
    ASSERT_TRUE(surfaceShown());
    ASSERT_TRUE(option(QStringLiteral("Yes")));
    auto second = startLongRequest(QStringLiteral("c0ffee-3"));
    ASSERT_TRUE(second);
    ASSERT_TRUE(waitUntil([&] { return run.app->lineArrival(QStringLiteral("c0ffee-3"), 0).has_value(); }, 20000));
    // Answered, the short request gives way to the long one in the panel
    // already shown: the bubble grows to it.
    ASSERT_TRUE(clickOption(QStringLiteral("Yes")));
    EXPECT_TRUE(codeBlockStaysAboveTheOptions(QStringLiteral("step-59")));
    EXPECT_TRUE(answered(*first, kAllow)) << run.diagnosis();
    ASSERT_TRUE(clickOption(QStringLiteral("Yes")));
    EXPECT_TRUE(answered(*second, kAllow)) << run.diagnosis();
    EXPECT_EQ(run.app->stop(), 0) << run.diagnosis();
}

TEST_F(ChatSurfaceEndToEnd, ATypedReplyDeniesWithTheMessageInItsLetterCase)
{
    auto hook = startHook(QStringLiteral("claude"), QStringLiteral("claude/permission-bash-no-suggestions.json"));
    ASSERT_TRUE(hook);
    ASSERT_TRUE(surfaceShown());
    ASSERT_TRUE(option(QStringLiteral("Yes")));
    ASSERT_TRUE(focusReplyField());
    ASSERT_TRUE(typeReply(QStringLiteral("Use the Docs folder")));
    ASSERT_TRUE(pressSubmit());
    EXPECT_TRUE(answered(
        *hook,
        R"({"hookSpecificOutput":{"decision":{"behavior":"deny","message":"Use the Docs folder"},"hookEventName":"PermissionRequest"}})"))
        << run.diagnosis();
    EXPECT_EQ(run.app->stop(), 0) << run.diagnosis();
}

TEST_F(ChatSurfaceEndToEnd, KeysTypedIntoAnotherApplicationNeverAnswerTheRequest)
{
    auto hook = startHook(QStringLiteral("claude"), QStringLiteral("claude/permission-bash-no-suggestions.json"));
    ASSERT_TRUE(hook);
    ASSERT_TRUE(surfaceShown());
    ASSERT_TRUE(option(QStringLiteral("Yes")));
    const auto field = replyField();
    ASSERT_TRUE(field);
    // The user goes on typing in their own window: a command, then a "1",
    // each ended with Return, as into a terminal.
    ASSERT_TRUE(run.field->focus());
    ASSERT_TRUE(run.field->clear());
    ASSERT_TRUE(run.keys->type(QStringLiteral("ls -la")));
    ASSERT_TRUE(run.keys->press({QStringLiteral("Return")}));
    ASSERT_TRUE(run.keys->type(QStringLiteral("1")));
    ASSERT_TRUE(run.keys->press({QStringLiteral("Return")}));
    EXPECT_TRUE(run.field->waitForText(QStringLiteral("ls -la1"), 20000))
        << "the text field got \"" << run.field->text().toStdString() << "\"";
    EXPECT_EQ(accessibility->text(*field), QString()) << "keys typed elsewhere reached the reply field";
    EXPECT_FALSE(accessibility->hasState(*field, AtspiClient::State::focused));
    EXPECT_EQ(hook->state(), QProcess::Running)
        << "the request was answered by keys typed elsewhere: " << hook->readAllStandardOutput().toStdString();
    EXPECT_FALSE(run.keys->isGrabbedElsewhere({QStringLiteral("Return")}));
    // Still pending and answerable.
    ASSERT_TRUE(clickOption(QStringLiteral("Yes")));
    EXPECT_TRUE(answered(*hook, kAllow)) << run.diagnosis();
    EXPECT_EQ(run.app->stop(), 0) << run.diagnosis();
}

TEST_F(ChatSurfaceEndToEnd, ClicksThatReadOrCopyTheRequestLeaveTheKeyboardWithTheTerminal)
{
    auto hook = startHook(QStringLiteral("claude"), QStringLiteral("claude/permission-bash-no-suggestions.json"));
    ASSERT_TRUE(hook);
    ASSERT_TRUE(surfaceShown());
    ASSERT_TRUE(option(QStringLiteral("Yes")));
    const QString command = QStringLiteral("npm test --watch");
    const auto message = messageView(command);
    ASSERT_TRUE(message) << "no message view showing the command";
    const QString shown = accessibility->text(*message);
    ASSERT_TRUE(run.field->focus());
    ASSERT_TRUE(run.field->clear());
    ASSERT_TRUE(run.field->setClipboard(QStringLiteral("before")));

    QString typed;
    // A click into the command: the view places its caret there.
    const int inCommand = int(shown.indexOf(command)) + 4;
    ASSERT_TRUE(run.keys->click(accessibility->characterExtents(*message, inCommand).center()));
    ASSERT_TRUE(waitUntil([&] { return accessibility->caretOffset(*message) == inCommand; }, 10000))
        << "the click into the command never reached the message";
    EXPECT_TRUE(keysReachTheTerminal(typed));
    EXPECT_EQ(hook->state(), QProcess::Running)
        << "keys meant for the terminal answered the request: " << hook->readAllStandardOutput().toStdString();

    // A click on the code block's Copy: the command goes to the clipboard.
    const int copyLabel = int(shown.indexOf(QStringLiteral("Copy")));
    ASSERT_TRUE(run.keys->click(accessibility->characterExtents(*message, copyLabel + 1).center()));
    std::optional<QString> copied;
    ASSERT_TRUE(waitUntil(
        [&] {
            copied = run.field->readClipboard();
            return copied && copied->trimmed() == command;
        },
        10000))
        << "Copy put \"" << copied.value_or(QStringLiteral("(nothing)")).toStdString() << "\" on the clipboard";
    EXPECT_TRUE(keysReachTheTerminal(typed));
    EXPECT_EQ(hook->state(), QProcess::Running)
        << "keys meant for the terminal answered the request: " << hook->readAllStandardOutput().toStdString();

    // Still pending and answerable by a click.
    ASSERT_TRUE(clickOption(QStringLiteral("Yes")));
    EXPECT_TRUE(answered(*hook, kAllow)) << run.diagnosis();
    EXPECT_EQ(run.app->stop(), 0) << run.diagnosis();
}

TEST_F(ChatSurfaceEndToEnd, AShortMessageAfterALongOneShowsNoMoreThanItself)
{
    // A long command first: the large panel.
    auto hook = startLongRequest();
    ASSERT_TRUE(hook);
    ASSERT_TRUE(surfaceShown());
    ASSERT_TRUE(clickOption(QStringLiteral("Yes")));
    EXPECT_TRUE(answered(*hook, kAllow)) << run.diagnosis();
    ASSERT_TRUE(WindowWatcher(run.desktop, QStringLiteral("Agent")).waitViewable(false, 10000))
        << "the chat surface stayed after the answer";

    // The agent stops with a one-line message: only that shows, at the
    // small panel's width.
    auto stop = startHook(QStringLiteral("claude"), QStringLiteral("claude/stop.json"));
    ASSERT_TRUE(stop);
    ASSERT_TRUE(surfaceShown());
    std::optional<QRect> panel, shown;
    const bool small = waitUntil(
        [&] {
            panel = windowFrame(run.desktop, QStringLiteral("Agent"));
            shown = shownPart(QStringLiteral("Agent"));
            // A one-line message, its header pill and the gap above: far
            // less than the small panel's largest height (410).
            return panel && shown && panel->width() == 429 && shown->width() <= 429 && shown->height() < 250 &&
                   shown->bottom() + 1 == panel->height();
        },
        10000);
    EXPECT_TRUE(small) << "the panel is "
                       << (panel ? QStringLiteral("%1x%2").arg(panel->width()).arg(panel->height()).toStdString()
                                 : std::string("not found"))
                       << " and shows "
                       << (shown ? QStringLiteral("%1x%2+%3+%4")
                                       .arg(shown->width())
                                       .arg(shown->height())
                                       .arg(shown->x())
                                       .arg(shown->y())
                                       .toStdString()
                                 : std::string("nothing known"));
    stop->kill();
    stop->waitForFinished();
    EXPECT_EQ(run.app->stop(), 0) << run.diagnosis();
}

TEST_F(ChatSurfaceEndToEnd, AWideMessageWidensTheRecordingWindowWithItsBar)
{
    auto hook = startLongRequest();
    ASSERT_TRUE(hook);
    ASSERT_TRUE(surfaceShown());
    std::optional<QRect> panel, recording;
    QRect send;
    const bool reaches = waitUntil(
        [&] {
            panel = windowFrame(run.desktop, QStringLiteral("Agent"));
            recording = windowFrame(run.desktop, QStringLiteral("Recording"));
            const auto root = accessibility->application(run.app->processId());
            const auto node =
                root ? accessibility->find(*root,
                                           [&](const AtspiNode& found) {
                                               return accessibility->name(found) == QStringLiteral("Send") &&
                                                      accessibility->hasState(found, AtspiClient::State::showing);
                                           })
                     : std::nullopt;
            send = node ? accessibility->screenExtents(*node) : QRect();
            // The bar ends 6 points inside the window, Send 8 points inside the bar.
            return panel && recording && panel->width() == 560 && recording->width() == 560 && !send.isEmpty() &&
                   recording->right() - send.right() <= 24;
        },
        10000);
    EXPECT_TRUE(reaches) << "the recording window is " << (recording ? recording->width() : 0)
                         << " wide and its Send ends " << (recording ? recording->right() - send.right() : 0)
                         << " pixels short of its right edge";
    hook->kill();
    hook->waitForFinished();
    EXPECT_EQ(run.app->stop(), 0) << run.diagnosis();
}

TEST_F(ChatSurfaceEndToEnd, TheSecondOfTwoWaitingSessionsShowsItsWholeCommandAboveTheOptions)
{
    QByteArray event = fixture(QStringLiteral("claude/permission-bash-no-suggestions.json"));
    auto first = startHookWith(QStringLiteral("claude"), event);
    ASSERT_TRUE(first);
    ASSERT_TRUE(surfaceShown());
    ASSERT_TRUE(option(QStringLiteral("Yes")));
    auto second = startHookWith(QStringLiteral("claude"), event.replace("c0ffee-2", "c0ffee-3"));
    ASSERT_TRUE(second);
    ASSERT_TRUE(waitUntil([&] { return run.app->lineArrival(QStringLiteral("c0ffee-3"), 0).has_value(); }, 20000))
        << "the second session never arrived\n"
        << run.diagnosis();
    ASSERT_TRUE(clickOption(QStringLiteral("Yes")));
    EXPECT_TRUE(answered(*first, kAllow)) << run.diagnosis();

    // The second session's request: its command's last line sits above the Yes row.
    const QString command = QStringLiteral("npm test --watch");
    QRect lastCharacter, yes;
    const bool clear = waitUntil(
        [&] {
            const auto message = messageView(command);
            const auto row = option(QStringLiteral("Yes"));
            if (!message || !row)
                return false;
            const QString shown = accessibility->text(*message);
            lastCharacter = accessibility->characterExtents(*message, int(shown.indexOf(command) + command.size() - 1));
            yes = accessibility->screenExtents(*row);
            return !lastCharacter.isEmpty() && !yes.isEmpty() && lastCharacter.bottom() < yes.top() &&
                   second->state() == QProcess::Running;
        },
        10000);
    EXPECT_TRUE(clear) << "the command ends at y " << lastCharacter.bottom() << ", the Yes row starts at y "
                       << yes.top();
    ASSERT_TRUE(clickOption(QStringLiteral("Yes")));
    EXPECT_TRUE(answered(*second, kAllow)) << run.diagnosis();
    EXPECT_EQ(run.app->stop(), 0) << run.diagnosis();
}

TEST_F(ChatSurfaceEndToEnd, ACodexRequestAnsweredAlwaysIsAllowed)
{
    auto hook = startHook(QStringLiteral("codex"), QStringLiteral("codex/permission-bash.json"));
    ASSERT_TRUE(hook);
    ASSERT_TRUE(surfaceShown());
    ASSERT_TRUE(option(QStringLiteral("Yes")));
    ASSERT_TRUE(focusReplyField());
    ASSERT_TRUE(typeReply(QStringLiteral("always")));
    ASSERT_TRUE(pressSubmit());
    EXPECT_TRUE(answered(*hook, kAllow)) << run.diagnosis();
    EXPECT_EQ(run.app->stop(), 0) << run.diagnosis();
}

TEST_F(ChatSurfaceEndToEnd, TwoQuestionsAnsweredOneByOneReturnBothAnswers)
{
    auto hook = startHook(QStringLiteral("claude"), QStringLiteral("claude/question.json"));
    ASSERT_TRUE(hook);
    ASSERT_TRUE(surfaceShown());
    ASSERT_TRUE(clickOption(QStringLiteral("SQLite")));
    // The second question replaces the first in the same surface.
    ASSERT_TRUE(option(QStringLiteral("No")));
    ASSERT_TRUE(clickOption(QStringLiteral("No")));
    EXPECT_TRUE(answered(
        *hook,
        R"({"hookSpecificOutput":{"hookEventName":"PreToolUse","permissionDecision":"allow","updatedInput":{"answers":{"Add tests?":"No","Which database?":"SQLite"},"questions":[{"header":"DB","multiSelect":false,"options":[{"description":"A file","label":"SQLite"},{"label":"Postgres"}],"question":"Which database?"},{"options":[{"label":"Yes"},{"label":"No"}],"question":"Add tests?"}]}}})"))
        << run.diagnosis();
    EXPECT_EQ(run.app->stop(), 0) << run.diagnosis();
}

TEST_F(ChatSurfaceEndToEnd, AnAgentDismissTakesTheSurfaceAway)
{
    auto hook = startHook(QStringLiteral("claude"), QStringLiteral("claude/permission-bash.json"));
    ASSERT_TRUE(hook);
    ASSERT_TRUE(surfaceShown());
    // The user answered in the agent's own terminal: the agent's next event dismisses.
    auto prompt = startHook(QStringLiteral("claude"), QStringLiteral("claude/prompt-submit.json"));
    ASSERT_TRUE(prompt);
    EXPECT_TRUE(WindowWatcher(run.desktop, QStringLiteral("Agent")).waitViewable(false, 15000))
        << "the chat surface stayed after the dismiss\n"
        << run.diagnosis();
    hook->kill();
    hook->waitForFinished();
    EXPECT_EQ(run.app->stop(), 0) << run.diagnosis();
}

TEST_F(ChatSurfaceEndToEnd, TheWakeLinkStartsTheApplicationAndTheRequestIsShown)
{
    ASSERT_TRUE(waitUntil([&] { return run.linkHandlerRegistered(); }, 10000))
        << "the application registered no handler for its links";
    ASSERT_EQ(run.app->stop(), 0) << run.diagnosis();
    auto hook = startHook(QStringLiteral("claude"), QStringLiteral("claude/permission-bash-no-suggestions.json"));
    ASSERT_TRUE(hook);
    // The hook finds no application and opens velmorandine://agent-wake through the desktop.
    WindowWatcher surface(run.desktop, QStringLiteral("Agent"));
    const bool shown = surface.waitViewable(true, 40000);
    QByteArray pidText;
    run.desktop.run(QStringLiteral("xdotool"),
                    {QStringLiteral("search"), QStringLiteral("--name"),
                     QStringLiteral("^Recording( \u2014 Velmorandine)?$"), QStringLiteral("getwindowpid")},
                    &pidText);
    const qint64 woken = pidText.split('\n').value(0).trimmed().toLongLong();
    ASSERT_TRUE(shown) << "the woken application never showed the request\n"
                       << hook->readAllStandardError().toStdString();
    ASSERT_GT(woken, 0) << "no process owns the recording window";
    EXPECT_NE(woken, run.app->processId());
    // The woken application answers as the first one would.
    const auto root = accessibility->application(woken);
    ASSERT_TRUE(root) << "the woken application is not on the accessibility bus";
    std::optional<AtspiNode> yes;
    ASSERT_TRUE(waitUntil(
        [&] {
            yes = accessibility->findControl(*root, QStringLiteral("Yes"));
            return yes && !accessibility->screenExtents(*yes).isEmpty();
        },
        10000));
    ASSERT_TRUE(run.keys->click(accessibility->screenExtents(*yes).center()));
    EXPECT_TRUE(answered(*hook, kAllow));
    ::kill(pid_t(woken), SIGTERM);
    waitUntil([&] { return ::kill(pid_t(woken), 0) != 0; }, 10000);
}

} // namespace

// A request is read before it is answered: in each recording-window style,
// for every request shown in a run, the title and the command stand above
// the option rows, drawn where the accessibility bus places them, every
// option row is whole in sight (the one the keyboard is on too), and a
// click on the command reaches the message, never an option.
#include "ChatSurfaceEndToEnd.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace velm::test;

namespace {

/// A Bash request of `session` to run `command`, with a rule suggestion (the
/// "Always allow in …" row among four).
QByteArray bashRequest(const QString& session, const QString& command, const QString& rule)
{
    QJsonObject input{{QStringLiteral("command"), command}};
    QJsonObject suggestion{{QStringLiteral("type"), QStringLiteral("addRules")},
                           {QStringLiteral("behavior"), QStringLiteral("allow")},
                           {QStringLiteral("destination"), QStringLiteral("localSettings")},
                           {QStringLiteral("rules"),
                            QJsonArray{QJsonObject{{QStringLiteral("toolName"), QStringLiteral("Bash")},
                                                   {QStringLiteral("ruleContent"), rule}}}}};
    QJsonObject event{{QStringLiteral("session_id"), session},
                      {QStringLiteral("cwd"), QStringLiteral("/srv/projects/demo")},
                      {QStringLiteral("permission_mode"), QStringLiteral("default")},
                      {QStringLiteral("hook_event_name"), QStringLiteral("PermissionRequest")},
                      {QStringLiteral("tool_name"), QStringLiteral("Bash")},
                      {QStringLiteral("tool_input"), input},
                      {QStringLiteral("permission_suggestions"), QJsonArray{suggestion}}};
    return QJsonDocument(event).toJson(QJsonDocument::Compact);
}

struct Request {
    const char* name;
    QString command;
    QString rule;
};

QList<Request> requests()
{
    QString longCommand = QStringLiteral("cmake --build build --target all");
    for (int i = 0; i < 40; ++i)
        longCommand += QStringLiteral(" && ctest --test-dir build -R case-%1").arg(i);
    return {{"a short command", QStringLiteral("rm -rf build"), QStringLiteral("rm -rf build")},
            {"a long command", longCommand, QStringLiteral("cmake --build build:*")},
            {"a command of many lines",
             QStringLiteral("set -e\nmake clean\nmake -j8\nmake check\nmake install\necho done"),
             QStringLiteral("make:*")},
            {"a command of many lines allowed whole", QStringLiteral("cd build\ncmake ..\nmake -j8 all"),
             QStringLiteral("cd build\ncmake ..\nmake -j8 all")}};
}

template <typename Base> class Readable : public Base {
protected:
    /// The "Always allow in …" row draws its text on one line, however many
    /// the rule has: in the picture, the ink left of its key cap spans no
    /// more than a line's height.
    ::testing::AssertionResult ruleRowDrawsOneLine(const QString& picture)
    {
        QRect row;
        QString name;
        for (const auto& [control, area] : this->panelControls()) {
            if (control.startsWith(QStringLiteral("Always allow in"))) {
                name = control;
                row = area;
            }
        }
        const auto panel = windowFrame(this->run.desktop, QStringLiteral("Agent"));
        if (row.isEmpty() || !panel)
            return ::testing::AssertionFailure() << "no \"Always allow in\" row in the panel";
        const QImage pixels = WindowWatcher(this->run.desktop, QStringLiteral("Agent")).grabAndKeep(picture);
        row = row.translated(-panel->topLeft()).intersected(pixels.rect());
        if (row.height() < 20)
            return ::testing::AssertionFailure() << "the row is not in the picture";
        const QRgb fill = pixels.pixel(row.left() + 4, row.center().y());
        const auto inked = [&](QRgb colour) {
            return std::abs(qRed(colour) - qRed(fill)) + std::abs(qGreen(colour) - qGreen(fill)) +
                       std::abs(qBlue(colour) - qBlue(fill)) >
                   90;
        };
        int first = -1, last = -1;
        for (int y = row.top(); y <= row.bottom(); ++y) {
            for (int x = row.left() + 8; x < row.left() + row.width() * 6 / 10; ++x) {
                if (inked(pixels.pixel(x, y))) {
                    first = first < 0 ? y : first;
                    last = y;
                    break;
                }
            }
        }
        // A 12-pixel font's line, ascender to descender.
        if (first < 0 || last - first + 1 > 17)
            return ::testing::AssertionFailure()
                   << "the row \"" << name.toStdString() << "\" draws ink over " << (first < 0 ? 0 : last - first + 1)
                   << " of its " << row.height() << " pixels: more than one line (" << picture.toStdString() << ")";
        return ::testing::AssertionSuccess();
    }

    /// Each request in turn: readable, a click on its command reaches the
    /// message and answers nothing, then Yes allows it.
    void readEachAndAllow()
    {
        int session = 10;
        for (const Request& request : requests()) {
            SCOPED_TRACE(request.name);
            auto hook = this->startHookWith(QStringLiteral("claude"),
                                            bashRequest(QStringLiteral("c0ffee-%1").arg(++session), request.command,
                                                        request.rule));
            ASSERT_TRUE(hook);
            ASSERT_TRUE(this->surfaceShown());
            const QString firstLine = request.command.section(u'\n', 0, 0);
            ASSERT_TRUE(this->requestIsReadable(QStringLiteral("Bash command"), firstLine,
                                                QStringLiteral("chat-surface-%1.png").arg(session)));
            EXPECT_TRUE(ruleRowDrawsOneLine(QStringLiteral("chat-surface-rule-%1.png").arg(session)));
            // A click on the command's first word, as a user or an assistive
            // tool clicks the text: the message takes it.
            const auto message = this->messageView(firstLine);
            ASSERT_TRUE(message);
            const int at = int(this->accessibility->text(*message).indexOf(firstLine)) + 1;
            ASSERT_TRUE(this->run.keys->click(this->accessibility->characterExtents(*message, at).center()));
            EXPECT_TRUE(waitUntil([&] { return this->accessibility->caretOffset(*message) == at; }, 10000))
                << "the click on the command never reached the message";
            EXPECT_EQ(hook->state(), QProcess::Running)
                << "a click on the command answered the request: " << hook->readAllStandardOutput().toStdString();
            // From the reply field, Shift+Tab to the last row: in sight, and
            // Escape goes back; once a run, as a second Escape within three
            // seconds cancels the request.
            ASSERT_TRUE(this->focusReplyField());
            ASSERT_TRUE(this->pressAndFocus({QStringLiteral("Shift_L"), QStringLiteral("Tab")}, QStringLiteral("No")));
            EXPECT_TRUE(this->controlsInSight(QStringLiteral("No")));
            if (session == 11) {
                EXPECT_TRUE(this->pressAndFocus({QStringLiteral("Escape")}, kReplyField));
            }
            EXPECT_EQ(hook->state(), QProcess::Running)
                << "the keys answered the request: " << hook->readAllStandardOutput().toStdString();
            ASSERT_TRUE(this->clickOption(QStringLiteral("Yes")));
            EXPECT_TRUE(this->answered(*hook, kAllow)) << this->run.diagnosis();
            ASSERT_TRUE(WindowWatcher(this->run.desktop, QStringLiteral("Agent")).waitViewable(false, 10000))
                << "the chat surface stayed after the answer";
        }
    }
};

/// The Mini style with the recording window placed high, close under the
/// pill at the screen's top: the panel between them has 224 points.
class ChatSurfaceWithMiniWindowPlacedHighEndToEnd : public ChatSurfaceEndToEnd {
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
            defaults.setValue(QStringLiteral("recordingViewCoordinateX"), 426);
            defaults.setValue(QStringLiteral("recordingViewCoordinateY"), 400);
            defaults.sync();
            return defaults.status() == QSettings::NoError ? QString() : QStringLiteral("could not write the defaults");
        };
        ChatSurfaceEndToEnd::SetUp();
    }
};

/// The Mini style with the recording window placed higher still: the
/// panel above it is too short for the message and all four rows.
class ChatSurfaceWithMiniWindowPlacedHighestEndToEnd : public ChatSurfaceEndToEnd {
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
            defaults.setValue(QStringLiteral("recordingViewCoordinateX"), 426);
            defaults.setValue(QStringLiteral("recordingViewCoordinateY"), 260);
            defaults.sync();
            return defaults.status() == QSettings::NoError ? QString() : QStringLiteral("could not write the defaults");
        };
        ChatSurfaceEndToEnd::SetUp();
    }
};

using ChatSurfaceReadableEndToEnd = Readable<ChatSurfaceEndToEnd>;
using ChatSurfaceReadableInMiniEndToEnd = Readable<ChatSurfaceWithMiniWindowEndToEnd>;
using ChatSurfaceReadableInMiniPlacedHighEndToEnd = Readable<ChatSurfaceWithMiniWindowPlacedHighEndToEnd>;

TEST_F(ChatSurfaceReadableEndToEnd, EveryRequestShowsItsCommandAboveTheOptions)
{
    readEachAndAllow();
    EXPECT_EQ(run.app->stop(), 0) << run.diagnosis();
}

TEST_F(ChatSurfaceReadableInMiniEndToEnd, EveryRequestShowsItsCommandAboveTheOptions)
{
    ASSERT_TRUE(WindowWatcher(run.desktop, QStringLiteral("Mini recorder")).waitViewable(true, 20000))
        << "the pill never showed\n"
        << run.diagnosis();
    readEachAndAllow();
    EXPECT_EQ(run.app->stop(), 0) << run.diagnosis();
}

TEST_F(ChatSurfaceReadableInMiniPlacedHighEndToEnd, EveryRequestShowsItsCommandAboveTheOptions)
{
    ASSERT_TRUE(WindowWatcher(run.desktop, QStringLiteral("Mini recorder")).waitViewable(true, 20000))
        << "the pill never showed\n"
        << run.diagnosis();
    readEachAndAllow();
    EXPECT_EQ(run.app->stop(), 0) << run.diagnosis();
}

TEST_F(ChatSurfaceWithMiniWindowPlacedHighestEndToEnd, InAShortPanelTheRowTheKeyboardIsOnScrollsIntoSight)
{
    ASSERT_TRUE(WindowWatcher(run.desktop, QStringLiteral("Mini recorder")).waitViewable(true, 20000))
        << "the pill never showed\n"
        << run.diagnosis();
    auto hook =
        startHookWith(QStringLiteral("claude"), bashRequest(QStringLiteral("c0ffee-2"), QStringLiteral("rm -rf build"),
                                                            QStringLiteral("rm -rf build")));
    ASSERT_TRUE(hook);
    ASSERT_TRUE(surfaceShown());
    const auto yes = option(QStringLiteral("Yes"));
    ASSERT_TRUE(yes && accessibility->waitUntilStill(*yes));
    // The rows scroll: not all of them can be in sight at once.
    EXPECT_FALSE(controlsInSight()) << "the panel has room for every row";
    WindowWatcher(run.desktop, QStringLiteral("Agent")).grabAndKeep(QStringLiteral("chat-surface-short.png"));
    ASSERT_TRUE(focusReplyField());
    // Round the rows from the reply field: each in sight while it has the
    // keyboard, the last one too.
    QStringList visited;
    for (int press = 0; press < 8 && (visited.size() < 2 || visited.last() != visited.first()); ++press) {
        const QString before = focusedName();
        ASSERT_TRUE(run.keys->press({QStringLiteral("Tab")}));
        ASSERT_TRUE(waitUntil([&] { return !focusedName().isEmpty() && focusedName() != before; }, 10000))
            << "Tab left the focus on \"" << before.toStdString() << "\"";
        visited << focusedName();
        EXPECT_TRUE(waitUntil([&] { return bool(controlsInSight(visited.last())); }, 5000))
            << controlsInSight(visited.last()).message();
    }
    EXPECT_GE(visited.size(), 5) << visited.join(QStringLiteral(" > ")).toStdString();
    EXPECT_TRUE(visited.contains(QStringLiteral("No"))) << visited.join(QStringLiteral(" > ")).toStdString();
    EXPECT_EQ(hook->state(), QProcess::Running)
        << "moving through the rows answered the request: " << hook->readAllStandardOutput().toStdString();
    hook->kill();
    hook->waitForFinished();
    EXPECT_EQ(run.app->stop(), 0) << run.diagnosis();
}

} // namespace

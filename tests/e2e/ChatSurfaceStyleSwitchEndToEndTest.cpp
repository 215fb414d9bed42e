// The user changes the recording window's style in the settings while an
// agent waits for an answer: the request comes back beside the new style's
// window, still answerable, and only the user's click answers it.
#include "ChatSurfaceEndToEnd.h"

#include <QDir>
#include <QProcess>
#include <QRect>

#include <gtest/gtest.h>

using namespace velm::test;

namespace {

/// What each style shows beside the request.
enum class Style { classic, mini };

template <typename Base> class StyleSwitch : public Base {
protected:
    /// A permission request of `session` to run `command`.
    std::unique_ptr<QProcess> startRequest(const QString& session, const QString& command)
    {
        return this->startHookWith(
            QStringLiteral("claude"),
            QStringLiteral(R"({"session_id":"%1","cwd":"/srv/projects/demo","permission_mode":"default",)"
                           R"("hook_event_name":"PermissionRequest","tool_name":"Bash","tool_input":{"command":"%2"}})")
                .arg(session, command)
                .toUtf8());
    }

    /// The showing control named `name`, once it has a place on screen.
    std::optional<AtspiNode> control(const QString& name)
    {
        std::optional<AtspiNode> found;
        waitUntil(
            [&] {
                const auto root = this->accessibility->application(this->run.app->processId());
                found = root ? this->accessibility->findControl(*root, name) : std::nullopt;
                return found && !this->accessibility->screenExtents(*found).isEmpty();
            },
            20000);
        return found;
    }

    /// Chooses `style` on the settings' Configuration page. The tile is
    /// pressed over the accessibility bus: the agent panel stays on top and
    /// may cover it, and a pointer click there would answer the request.
    ::testing::AssertionResult choose(Style style)
    {
        if (this->run.app->openWithDesktop(QStringLiteral("velmorandine://settings")) != 0)
            return ::testing::AssertionFailure() << "the settings link could not be opened";
        if (!WindowWatcher(this->run.desktop, QStringLiteral("Settings")).waitViewable(true, 20000))
            return ::testing::AssertionFailure() << "the settings window never showed\n" << this->run.diagnosis();
        const auto configuration = control(QStringLiteral("Configuration"));
        if (!configuration || !this->accessibility->doAction(*configuration, QStringLiteral("Press")))
            return ::testing::AssertionFailure() << "no Configuration entry to press in the settings window";
        const auto tile = control(style == Style::mini ? QStringLiteral("Recording window Mini")
                                                       : QStringLiteral("Recording window Classic"));
        // A tile is a radio button to a screen reader: it is toggled on.
        if (!tile || !this->accessibility->doAction(*tile, QStringLiteral("Toggle")))
            return ::testing::AssertionFailure() << "no style tile to press on the Configuration page";
        const WindowWatcher pill(this->run.desktop, QStringLiteral("Mini recorder"));
        if (!pill.waitViewable(style == Style::mini, 20000))
            return ::testing::AssertionFailure()
                   << (style == Style::mini ? "the pill never showed after Mini was chosen"
                                            : "the pill stayed after Classic was chosen");
        if (style == Style::mini && !pillIsDrawn())
            return ::testing::AssertionFailure() << "the pill's window is mapped but nothing is drawn in it";
        // openbox has four desktops and would unmap a pill left on one of
        // them as the user goes to another.
        if (style == Style::mini && !waitUntil([&] { return pillDesktop() == kEveryDesktop; }, 10000))
            return ::testing::AssertionFailure()
                   << "the pill is on desktop " << pillDesktop().value_or(0) << " only, not on every desktop";
        return ::testing::AssertionSuccess();
    }

    static constexpr quint32 kEveryDesktop = 0xFFFFFFFF;

    /// The desktop the window manager keeps the shown pill on.
    std::optional<quint32> pillDesktop()
    {
        QByteArray id;
        if (this->run.desktop.run(QStringLiteral("xdotool"),
                                  {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                   QStringLiteral("^Mini recorder")},
                                  &id) != 0)
            return std::nullopt;
        QByteArray property;
        if (this->run.desktop.run(QStringLiteral("xprop"),
                                  {QStringLiteral("-id"), QString::fromLatin1(id.split('\n').value(0).trimmed()),
                                   QStringLiteral("_NET_WM_DESKTOP")},
                                  &property) != 0)
            return std::nullopt;
        // "_NET_WM_DESKTOP(CARDINAL) = 4294967295"
        bool ok = false;
        const quint32 desktop = property.mid(property.indexOf('=') + 1).trimmed().toUInt(&ok);
        return ok && property.contains('=') ? std::optional<quint32>(desktop) : std::nullopt;
    }

    /// The pill's capsule is on screen: what the screen shows where its
    /// window lies (the compositor's output, when one runs) holds more than
    /// the desktop behind it. Keeps where it is drawn: every pixel unlike
    /// the window's corner, where the desktop shows through.
    bool pillIsDrawn()
    {
        QImage pixels;
        const bool drawn = waitUntil(
            [&] {
                const auto frame = windowFrame(this->run.desktop, QStringLiteral("Mini recorder"));
                if (!frame)
                    return false;
                pixels = screenArea(this->run.desktop, *frame);
                QSet<QRgb> colours;
                for (int y = 0; y < pixels.height(); y += 2)
                    for (int x = 0; x < pixels.width(); x += 2)
                        colours.insert(pixels.pixel(x, y));
                const auto drawnFrame = this->pillDrawnFrame();
                pillDrawn = drawnFrame.value_or(QRect());
                return colours.size() >= 3 && drawnFrame;
            },
            10000);
        pixels.save(QDir::current().absoluteFilePath(QStringLiteral("mini-recorder.png")));
        return drawn;
    }

    /// Where the pill was last seen drawn, on screen.
    QRect pillDrawn;

    /// After a style change: the panel is mapped again above the recording
    /// window, shows `command` on the accessibility bus, its hook still
    /// waits, and with the Mini style the pill stays in sight beside it,
    /// uncovered by the request's windows.
    ::testing::AssertionResult requestShownAgain(QProcess& hook, const QString& command, Style style)
    {
        if (!this->surfaceShown())
            return ::testing::AssertionFailure() << "no panel after the style change\n" << this->run.diagnosis();
        if (!this->messageView(command))
            return ::testing::AssertionFailure()
                   << "the panel does not show \"" << command.toStdString() << "\" after the style change";
        if (!this->option(QStringLiteral("Yes")))
            return ::testing::AssertionFailure() << "no Yes to answer with after the style change";
        if (hook.state() != QProcess::Running)
            return ::testing::AssertionFailure()
                   << "the style change answered the request: " << hook.readAllStandardOutput().toStdString();
        // What the pill draws, not its see-through window, is kept clear.
        const auto pillUncovered = [&] {
            const auto pill = windowFrame(this->run.desktop, QStringLiteral("Mini recorder"));
            const auto panel = windowFrame(this->run.desktop, QStringLiteral("Agent"));
            const auto shown = this->shownPart(QStringLiteral("Agent"));
            const auto recording = windowFrame(this->run.desktop, QStringLiteral("Recording"));
            return pill && panel && shown && recording && pill->contains(pillDrawn) &&
                   !shown->translated(panel->topLeft()).intersects(pillDrawn) && !recording->intersects(pillDrawn);
        };
        if (style == Style::mini && !waitUntil(pillUncovered, 10000)) {
            const auto describe = [](const std::optional<QRect>& r) {
                return r ? QStringLiteral("%1,%2 %3x%4")
                               .arg(r->x())
                               .arg(r->y())
                               .arg(r->width())
                               .arg(r->height())
                               .toStdString()
                         : std::string("none");
            };
            return ::testing::AssertionFailure()
                   << "the pill is gone or under the request's windows: the pill's window "
                   << describe(windowFrame(this->run.desktop, QStringLiteral("Mini recorder"))) << ", drawn at "
                   << describe(pillDrawn) << "; the panel "
                   << describe(windowFrame(this->run.desktop, QStringLiteral("Agent"))) << " showing "
                   << describe(this->shownPart(QStringLiteral("Agent"))) << "; the recording window "
                   << describe(windowFrame(this->run.desktop, QStringLiteral("Recording")));
        }
        return ::testing::AssertionSuccess();
    }

    /// Mini, Classic, Mini while idle, then beside requests: the pill is
    /// drawn each time Mini is chosen.
    void pillShowsEachTimeMiniIsChosen()
    {
        // Idle: Mini, Classic, Mini; the pill shows each time Mini is chosen.
        for (const Style style : {Style::mini, Style::classic, Style::mini}) {
            SCOPED_TRACE(style == Style::mini ? "Mini chosen" : "Classic chosen");
            ASSERT_TRUE(this->choose(style));
        }
        // Beside a request, after another round.
        const QString command = QStringLiteral("make check");
        auto hook = this->startRequest(QStringLiteral("c0ffee-2"), command);
        ASSERT_TRUE(hook);
        ASSERT_TRUE(this->requestShownAgain(*hook, command, Style::mini));
        ASSERT_TRUE(this->clickOption(QStringLiteral("Yes")));
        EXPECT_TRUE(this->answered(*hook, kAllow)) << this->run.diagnosis();
        EXPECT_TRUE(WindowWatcher(this->run.desktop, QStringLiteral("Mini recorder")).waitViewable(true, 10000))
            << "the pill went with the answered request";
        for (const Style style : {Style::classic, Style::mini}) {
            SCOPED_TRACE(style == Style::mini ? "Mini chosen again" : "Classic chosen again");
            ASSERT_TRUE(this->choose(style));
        }
        auto next = this->startRequest(QStringLiteral("c0ffee-3"), command);
        ASSERT_TRUE(next);
        ASSERT_TRUE(this->requestShownAgain(*next, command, Style::mini));
        ASSERT_TRUE(this->clickOption(QStringLiteral("Yes")));
        EXPECT_TRUE(this->answered(*next, kAllow)) << this->run.diagnosis();
        EXPECT_EQ(this->run.app->stop(), 0) << this->run.diagnosis();
    }
};

using ChatSurfaceStyleSwitchEndToEnd = StyleSwitch<ChatSurfaceEndToEnd>;
using ChatSurfaceStyleSwitchFromMiniEndToEnd = StyleSwitch<ChatSurfaceWithMiniWindowEndToEnd>;

/// The same on a desktop with a compositing manager: the pill's window is
/// translucent there and stays mapped, so only its pixels tell it shows.
class ComposedDesktop : public ChatSurfaceEndToEnd {
protected:
    void SetUp() override
    {
        run.desktop.composite();
        ChatSurfaceEndToEnd::SetUp();
    }
};
using ChatSurfaceStyleSwitchComposedEndToEnd = StyleSwitch<ComposedDesktop>;

TEST_F(ChatSurfaceStyleSwitchEndToEnd, ARequestShownAgainAfterEachStyleChangeIsAllowedByAClick)
{
    const QString command = QStringLiteral("make check");
    auto hook = startRequest(QStringLiteral("c0ffee-2"), command);
    ASSERT_TRUE(hook);
    ASSERT_TRUE(surfaceShown());
    ASSERT_TRUE(messageView(command));
    const auto yes = option(QStringLiteral("Yes"));
    ASSERT_TRUE(yes && accessibility->waitUntilStill(*yes));
    const auto classicFrame = windowFrame(run.desktop, QStringLiteral("Agent"));
    ASSERT_TRUE(classicFrame);
    for (const Style style : {Style::mini, Style::classic, Style::mini, Style::classic}) {
        SCOPED_TRACE(style == Style::mini ? "Mini chosen" : "Classic chosen");
        ASSERT_TRUE(choose(style));
        ASSERT_TRUE(requestShownAgain(*hook, command, style));
        // Laid out again for the style: back in Classic, as it first was.
        std::optional<QRect> frame;
        if (style == Style::classic) {
            EXPECT_TRUE(waitUntil(
                [&] { return (frame = windowFrame(run.desktop, QStringLiteral("Agent"))) == classicFrame; }, 10000))
                << "the panel is at " << (frame ? frame->y() : -1) << ", " << (frame ? frame->height() : 0)
                << " tall, in Classic it was at " << classicFrame->y() << ", " << classicFrame->height() << " tall";
        }
        EXPECT_TRUE(waitUntil([&] { return bool(controlsInSight()); }, 10000)) << controlsInSight().message();
    }
    ASSERT_TRUE(clickOption(QStringLiteral("Yes")));
    EXPECT_TRUE(answered(*hook, kAllow)) << run.diagnosis();
    EXPECT_EQ(run.app->stop(), 0) << run.diagnosis();
}

TEST_F(ChatSurfaceStyleSwitchFromMiniEndToEnd, TwoWaitingSessionsWaitThroughStyleChangesAndAreAnsweredInTurn)
{
    ASSERT_TRUE(WindowWatcher(run.desktop, QStringLiteral("Mini recorder")).waitViewable(true, 20000))
        << "the pill never showed\n"
        << run.diagnosis();
    const QString firstCommand = QStringLiteral("make check");
    const QString secondCommand = QStringLiteral("git push origin main");
    auto first = startRequest(QStringLiteral("c0ffee-2"), firstCommand);
    ASSERT_TRUE(first);
    ASSERT_TRUE(surfaceShown());
    ASSERT_TRUE(messageView(firstCommand));
    auto second = startRequest(QStringLiteral("c0ffee-3"), secondCommand);
    ASSERT_TRUE(second);
    ASSERT_TRUE(waitUntil([&] { return run.app->lineArrival(QStringLiteral("c0ffee-3"), 0).has_value(); }, 20000))
        << "the second session never arrived\n"
        << run.diagnosis();

    // Both wait through the switch to Classic and back to Mini.
    for (const Style style : {Style::classic, Style::mini}) {
        SCOPED_TRACE(style == Style::mini ? "Mini chosen" : "Classic chosen");
        ASSERT_TRUE(choose(style));
        ASSERT_TRUE(requestShownAgain(*first, firstCommand, style));
        EXPECT_EQ(second->state(), QProcess::Running) << "the style change answered the second session";
    }
    ASSERT_TRUE(clickOption(QStringLiteral("Yes")));
    EXPECT_TRUE(answered(*first, kAllow)) << run.diagnosis();
    ASSERT_TRUE(requestShownAgain(*second, secondCommand, Style::mini))
        << "the second session never followed the first";
    ASSERT_TRUE(clickOption(QStringLiteral("Yes")));
    EXPECT_TRUE(answered(*second, kAllow)) << run.diagnosis();
    EXPECT_EQ(run.app->stop(), 0) << run.diagnosis();
}

TEST_F(ChatSurfaceStyleSwitchEndToEnd, ThePillShowsEachTimeMiniIsChosenIdleAndBesideARequest)
{
    pillShowsEachTimeMiniIsChosen();
}

TEST_F(ChatSurfaceStyleSwitchComposedEndToEnd, ThePillShowsEachTimeMiniIsChosenIdleAndBesideARequest)
{
    pillShowsEachTimeMiniIsChosen();
}

} // namespace

// The end of a meeting hand-off inside the agent application: the prompt is
// pasted and Return pressed only once the application is in front.
#include "agent/AgentPromptDelivery.h"

#include "support/EventLoop.h"

#include <QTimer>

#include <gtest/gtest.h>

namespace velm {
namespace {

using test::waitUntil;

const QString kCodex = QStringLiteral("com.openai.codex");
const QString kCursor = QStringLiteral("com.todesktop.230313mzl4w4u92");

// Records what a delivery does to the desktop. The ports capture this object by pointer, so each
// test declares its Desktop before the delivery, which makes it outlive the delivery on the way
// out.
struct Desktop {
    QString front;
    QStringList pasted;
    int returns = 0;
    QList<bool> finished;
    /// Events in order: "paste:<text>", "return".
    QStringList events;

    AgentPromptDelivery::Ports ports()
    {
        AgentPromptDelivery::Ports ports;
        // Reads the field on every call, so a test can switch applications in the middle of a
        // delivery just by assigning front.
        ports.frontmostBundleIdentifier = [this] { return front; };
        ports.paste = [this](const QString& text, std::function<void()> delivered) {
            pasted << text;
            events << QStringLiteral("paste:") + text;
            // Completion is reported from the event loop, not from inside paste, so a delivery
            // with a prompt cannot finish until the test runs the loop in waitUntil.
            QTimer::singleShot(0, std::move(delivered));
        };
        ports.pressReturn = [this] {
            ++returns;
            events << QStringLiteral("return");
            return true;
        };
        // Kept to a few milliseconds so tests stay quick. The settling wait must stay clearly
        // longer than the 5 ms timer that takes the application away in
        // NothingIsTypedIntoAnotherApplication.
        ports.lookMs = 5;
        ports.settleMs = 20;
        return ports;
    }
};

TEST(AgentPromptDelivery, ThePromptIsPastedAndSentOnceTheApplicationIsInFront)
{
    Desktop desktop;
    AgentPromptDelivery delivery(desktop.ports());
    QObject::connect(&delivery, &AgentPromptDelivery::finished, [&](bool delivered) { desktop.finished << delivered; });
    delivery.deliver(AgentMCPClient::codex, QStringLiteral("open meeting 42"));
    // It takes a few looks to come to the front.
    QTimer::singleShot(30, [&] { desktop.front = kCodex; });
    ASSERT_TRUE(waitUntil([&] { return !desktop.finished.isEmpty(); }));
    // One shared list rather than two counters, because the order matters: a Return before the
    // paste would submit an empty prompt.
    EXPECT_EQ(desktop.events, (QStringList{QStringLiteral("paste:open meeting 42"), QStringLiteral("return")}));
    EXPECT_EQ(desktop.finished, QList<bool>{true});
}

TEST(AgentPromptDelivery, ALinkThatCarriesThePromptOnlyNeedsReturn)
{
    Desktop desktop;
    desktop.front = kCursor;
    AgentPromptDelivery delivery(desktop.ports());
    QObject::connect(&delivery, &AgentPromptDelivery::finished, [&](bool delivered) { desktop.finished << delivered; });
    // Without a prompt there is nothing to paste, so the expected events hold a Return alone.
    delivery.deliver(AgentMCPClient::cursor, std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return !desktop.finished.isEmpty(); }));
    EXPECT_EQ(desktop.events, QStringList{QStringLiteral("return")});
}

TEST(AgentPromptDelivery, NothingIsTypedIntoAnotherApplication)
{
    Desktop desktop;
    desktop.front = QStringLiteral("org.gnome.Terminal");
    AgentPromptDelivery delivery(desktop.ports());
    QObject::connect(&delivery, &AgentPromptDelivery::finished, [&](bool delivered) { desktop.finished << delivered; });
    delivery.deliver(AgentMCPClient::codex, QStringLiteral("prompt"));
    ASSERT_TRUE(waitUntil([&] { return !desktop.finished.isEmpty(); }));
    EXPECT_EQ(desktop.finished, QList<bool>{false}) << "gave up after its looks";
    EXPECT_TRUE(desktop.events.isEmpty());

    // In front for a moment only, then gone during the settling wait: no Return into the terminal.
    desktop.finished.clear();
    desktop.front = kCodex;
    delivery.deliver(AgentMCPClient::codex, std::nullopt);
    // With looks every 5 ms and a settling wait of 20 ms, the terminal is in front again before
    // Return would be due, so the application has to be checked once more after settling.
    QTimer::singleShot(5, [&] { desktop.front = QStringLiteral("org.gnome.Terminal"); });
    // The list was emptied above because the false left by the first delivery would end this wait
    // at once.
    ASSERT_TRUE(waitUntil([&] { return !desktop.finished.isEmpty(); }));
    // The events are not cleared between the two deliveries, so this covers both.
    EXPECT_TRUE(desktop.events.isEmpty());
}

TEST(AgentPromptDelivery, ALaterHandOffReplacesOneStillWaiting)
{
    Desktop desktop;
    AgentPromptDelivery delivery(desktop.ports());
    QObject::connect(&delivery, &AgentPromptDelivery::finished, [&](bool delivered) { desktop.finished << delivered; });
    delivery.deliver(AgentMCPClient::codex, QStringLiteral("first"));
    // Nothing is in front and the event loop has not run since the first call, so the first prompt
    // is certainly still waiting here.
    delivery.deliver(AgentMCPClient::codex, QStringLiteral("second"));
    desktop.front = kCodex;
    // Two reports are expected because the replaced hand-off also finishes, with false, before the
    // later one succeeds. Its prompt must never be pasted.
    ASSERT_TRUE(waitUntil([&] { return desktop.finished.size() == 2; }));
    EXPECT_EQ(desktop.pasted, QStringList{QStringLiteral("second")});
    EXPECT_EQ(desktop.finished, (QList<bool>{false, true}));
}

} // namespace
} // namespace velm

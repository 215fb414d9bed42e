// A meeting from start to its settings with the keyboard alone, as someone
// who does not use a pointer goes through it: Tab to each control and Space
// or Return on it, notes typed where the focus is, Tab to leave them,
// Escape to close the templates editor, the voice model chosen in its
// picker's panel with the arrow keys. The accessibility bus only observes:
// where the focus is, what is shown; nothing is clicked or pressed over it.
#include "DictationDesktop.h"
#include "DictationEvidence.h"
#include "MeetingCallFixture.h"
#include "MeetingNotesServer.h"
#include "MeetingSpeechServer.h"
#include "MeetingVoices.h"
#include "MeetingWindowRoad.h"
#include "ModeFixture.h"
#include "ProcessGroup.h"
#include "VelmorandineProcess.h"
#include "support/EventLoop.h"
#include "support/PipeSourceFeeder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

#include <gtest/gtest.h>

using namespace velm::test;

namespace {

const QString kKeyboardLive = QString::fromLatin1(MeetingWindowRoad::kLiveWindowTitle);
const QString kPrivateNotesPlaceholder = QStringLiteral("A space for private notes about your meeting.");

class MeetingKeyboardEndToEndTest : public MeetingCallFixture {
protected:
    void SetUp() override
    {
        QString error = startDesktop();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        error = writeSecondSpeechModel(desktop, speech.port());
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        error = launchApp();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        error = road->connect();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString() << "\n" << diagnosis();
    }

    AtspiClient& a() { return road->accessibility(); }

    /// Whether the window titled `title` is the active one (its X title may
    /// carry the application's name after a dash).
    bool hasKeyboard(const QString& title) const
    {
        const QString active = desktop.activeWindowName();
        return active == title || active.startsWith(title + QStringLiteral(" \u2014 "));
    }

    /// The focused element; a plain container that reports the focus of
    /// its focus proxy (a dialog's button box) stands for its focused child.
    std::optional<AtspiNode> focused()
    {
        constexpr unsigned kFillerRole = 20, kPanelRole = 39;
        std::optional<AtspiNode> node = a().focused(*road->application());
        for (int depth = 0; node && depth < 8 && (a().role(*node) == kFillerRole || a().role(*node) == kPanelRole);
             ++depth) {
            const std::optional<AtspiNode> inner = a().find(*node, [&](const AtspiNode& inside) {
                return inside != *node && a().hasState(inside, AtspiClient::State::focused) &&
                       a().hasState(inside, AtspiClient::State::showing);
            });
            if (!inner)
                break;
            node = inner;
        }
        return node;
    }
    QString describe(const std::optional<AtspiNode>& node)
    {
        if (!node)
            return QStringLiteral("(nothing)");
        const QString name = a().name(*node);
        const auto parent = a().parent(*node);
        return (name.isEmpty() ? QStringLiteral("(unnamed)") : name) + QLatin1Char('[') +
               QString::number(a().role(*node)) + QStringLiteral(" in ") +
               (parent ? a().name(*parent) + QLatin1Char('/') + QString::number(a().role(*parent)) : QString()) +
               QLatin1Char(']');
    }

    /// One press of `key`; waits until the focus has moved (a window with a
    /// single stop keeps it, so the wait ends without a move then).
    void pressAndFollowFocus(const QString& key)
    {
        const std::optional<AtspiNode> before = focused();
        ASSERT_TRUE(road->keys().press({key}));
        waitUntil(
            [&] {
                const std::optional<AtspiNode> now = focused();
                return now && now != before;
            },
            3000);
    }

    /// Tabs until the focused element matches; the stops passed on the way
    /// go into the failure's message.
    ::testing::AssertionResult tabTo(const std::function<bool(const AtspiNode&)>& matches, const QString& what,
                                     int maxTabs = 40)
    {
        return walkTo(QStringLiteral("Tab"), matches, what, maxTabs);
    }
    /// Presses `key` until the focused element matches.
    ::testing::AssertionResult walkTo(const QString& key, const std::function<bool(const AtspiNode&)>& matches,
                                      const QString& what, int maxTabs = 40)
    {
        QStringList path;
        for (int tab = 0;; ++tab) {
            const std::optional<AtspiNode> now = focused();
            if (now && matches(*now))
                return ::testing::AssertionSuccess();
            if (tab == maxTabs)
                return ::testing::AssertionFailure() << key.toStdString() << " never reached " << what.toStdString()
                                                     << "; it went " << path.join(QStringLiteral(" → ")).toStdString();
            pressAndFollowFocus(key);
            path << describe(focused());
        }
    }
    ::testing::AssertionResult tabToNamed(const QString& name, const std::optional<AtspiNode>& within = std::nullopt)
    {
        return tabTo(
            [&](const AtspiNode& node) { return a().name(node) == name && (!within || a().isWithin(node, *within)); },
            QLatin1Char('"') + name + QLatin1Char('"'));
    }

    /// Where Tab (or Shift+Tab) went from the focused element until it was
    /// back there: the stops, the first one included, and what was wrong
    /// with any of them (unnamed, or out of the window's sight while focused).
    struct Round {
        QList<AtspiNode> stops;
        QStringList names;
        QStringList faults;
    };
    Round goRound(bool backwards, const QString& windowTitle, int maxStops = 60)
    {
        const QString key = backwards ? QStringLiteral("Shift+Tab") : QStringLiteral("Tab");
        const QStringList keys = backwards ? QStringList{QStringLiteral("Shift_L"), QStringLiteral("Tab")}
                                           : QStringList{QStringLiteral("Tab")};
        Round round;
        const std::optional<AtspiNode> start = focused();
        if (!start) {
            round.faults << QStringLiteral("nothing has the focus");
            return round;
        }
        for (std::optional<AtspiNode> now = start;;) {
            const QString name = a().name(*now);
            round.stops << *now;
            round.names << (name.isEmpty() ? describe(now) : name);
            if (name.trimmed().isEmpty())
                round.faults << QStringLiteral("an unnamed stop ") + describe(now);
            if (!waitUntil([&] { return inSight(*now, windowTitle); }, 5000))
                round.faults << QLatin1Char('"') + name + QStringLiteral("\" is focused out of sight");
            if (round.stops.size() > maxStops) {
                round.faults << key + QStringLiteral(" never came back to where it started");
                return round;
            }
            if (!road->keys().press(keys)) {
                round.faults << QStringLiteral("no key could be pressed");
                return round;
            }
            const std::optional<AtspiNode> before = now;
            const bool moved = waitUntil(
                [&] {
                    now = focused();
                    return now && now != before;
                },
                3000);
            if (!moved && now == start && round.stops.size() == 1)
                return round; // the only stop
            if (!moved) {
                round.faults << key + QStringLiteral(" on \"") + name + QStringLiteral("\" moved the focus nowhere");
                return round;
            }
            if (*now == *start)
                return round;
            if (round.stops.contains(*now)) {
                round.faults << key + QStringLiteral(" came back to \"") + a().name(*now) +
                                    QStringLiteral("\" without going round");
                return round;
            }
        }
    }

    /// Whether the focused element shows inside its window: the whole of
    /// it, or, for a text taller than the window, the character at its caret.
    bool inSight(const AtspiNode& node, const QString& windowTitle)
    {
        const std::optional<AtspiNode> window = road->window(windowTitle);
        if (!window)
            return false;
        const QRect visible = a().screenExtents(*window);
        QRect extents = a().screenExtents(node);
        if (extents.height() > visible.height() || extents.width() > visible.width()) {
            // The character at the end of a line may have no width.
            const QRect caret = a().caretExtents(node);
            extents = caret.height() > 0 ? QRect(caret.topLeft(), QSize(std::max(caret.width(), 1), caret.height()))
                                         : extents.intersected(visible);
        }
        return !extents.isEmpty() && visible.contains(extents);
    }

    /// Tab and Shift+Tab from the focused element go round `windowTitle`'s
    /// window through the same named stops in opposite orders, each in
    /// sight as it has the focus, and reach each of `editors`.
    void expectTheSameRoundBothWays(const QString& windowTitle, const QStringList& editors)
    {
        // A window that holds the keyboard but reports no focused element yet
        // has one after the first Tab.
        const auto focusedInWindow = [&] {
            const std::optional<AtspiNode> now = focused();
            const std::optional<AtspiNode> window = road->window(windowTitle);
            return now && window && a().isWithin(*now, *window);
        };
        if (!waitUntil(focusedInWindow, 3000)) {
            ASSERT_TRUE(road->keys().press({QStringLiteral("Tab")}));
            ASSERT_TRUE(waitUntil(focusedInWindow, 5000)) << "Tab focused nothing in " << windowTitle.toStdString();
        }
        const Round forward = goRound(false, windowTitle);
        const QString forwardPath = forward.names.join(QStringLiteral(" → "));
        EXPECT_TRUE(forward.faults.isEmpty())
            << forward.faults.join(QLatin1Char('\n')).toStdString() << "\nTab went " << forwardPath.toStdString();
        for (const QString& editor : editors)
            EXPECT_TRUE(forward.names.contains(editor))
                << "Tab never reached \"" << editor.toStdString() << "\"; it went " << forwardPath.toStdString();
        const Round backward = goRound(true, windowTitle);
        EXPECT_TRUE(backward.faults.isEmpty()) << backward.faults.join(QLatin1Char('\n')).toStdString()
                                               << "\nShift+Tab went " << backward.names.join(" → ").toStdString();
        QStringList reversed = backward.names.mid(1);
        std::reverse(reversed.begin(), reversed.end());
        reversed.prepend(backward.names.value(0));
        EXPECT_EQ(reversed.join(QStringLiteral(" → ")).toStdString(), forwardPath.toStdString())
            << "Shift+Tab went another way back";
    }

    std::optional<AtspiNode> live() const { return road->window(kKeyboardLive); }

    QString meetingMetaText(const QString& key) const { return meetingMeta().value(key).toString(); }

    /// From the template menu's button, Space opens the menu and the arrows
    /// light its last row, "New template", whose Return opens the templates
    /// editor over the live window. The menu's button is kept in `button`.
    ::testing::AssertionResult openTemplatesEditorFromMenu(std::optional<AtspiNode>& button)
    {
        auto reached = tabTo(
            [&](const AtspiNode& node) {
                if (!a().name(node).startsWith(QStringLiteral("Change template, ")))
                    return false;
                button = node;
                return true;
            },
            QStringLiteral("the template menu"));
        if (!reached)
            return reached;
        if (!road->keys().press({QStringLiteral("space")}))
            return ::testing::AssertionFailure() << "Space could not be pressed";
        if (!road->shown(QStringLiteral("New template"), true, 10000))
            return ::testing::AssertionFailure() << "Space opened no template menu";
        // The menu takes the arrows while the button keeps the keyboard focus;
        // its lit row is the focused one a screen reader hears.
        const auto newTemplateLit = [&] {
            return a()
                .find(*road->application(),
                      [&](const AtspiNode& node) {
                          return a().name(node) == QStringLiteral("New template") &&
                                 a().hasState(node, AtspiClient::State::focused) &&
                                 a().hasState(node, AtspiClient::State::showing);
                      })
                .has_value();
        };
        // One Down at a time, each given a second to light its row, until the
        // menu's last row is reached.
        bool lit = newTemplateLit();
        for (int press = 0; press < 12 && !lit; ++press) {
            if (!road->keys().press({QStringLiteral("Down")}))
                return ::testing::AssertionFailure() << "Down could not be pressed";
            lit = waitUntil(newTemplateLit, 1000);
        }
        if (!lit)
            return ::testing::AssertionFailure() << "the arrows never lit \"New template\"";
        if (!road->keys().press({QStringLiteral("Return")}))
            return ::testing::AssertionFailure() << "Return could not be pressed";
        if (!road->shown(QStringLiteral("Summary Templates"), false, 10000, live()))
            return ::testing::AssertionFailure() << "no templates editor over the window; shown:\n"
                                                 << road->shownElements(live()).toStdString();
        return ::testing::AssertionSuccess();
    }

    QJsonObject meetingModeFile() const
    {
        QFile file(QDir(userDataFolder(desktop)).filePath(QStringLiteral("modes/system-meeting.json")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }
};

} // namespace

TEST_F(MeetingKeyboardEndToEndTest, AMeetingItsNotesTemplatesAndVoiceModelWithoutAPointer)
{
    // The Meetings page, chosen in the settings window's sidebar, and its
    // "New recording", reached with Tab.
    ASSERT_EQ(app->openWithDesktop(QStringLiteral("velmorandine://settings")), 0);
    ASSERT_TRUE(waitUntil([&] { return hasKeyboard(QStringLiteral("Settings")); }, 30000))
        << "the settings window does not have the keyboard: \"" << desktop.activeWindowName().toStdString() << "\"";
    ASSERT_TRUE(road->shown(QStringLiteral("Meetings"), true, 30000)) << "no Meetings entry in the settings window";
    ASSERT_TRUE(tabToNamed(QStringLiteral("Meetings")));
    ASSERT_TRUE(road->keys().press({QStringLiteral("space")}));
    ASSERT_TRUE(road->shown(QStringLiteral("New recording"), true, 20000))
        << "Space on the sidebar's entry did not show the Meetings page; shown:\n"
        << road->shownElements().toStdString();
    ASSERT_TRUE(tabToNamed(QStringLiteral("New recording")));
    ASSERT_TRUE(road->keys().press({QStringLiteral("space")}));
    ASSERT_TRUE(waitUntil([&] { return live().has_value(); }, 20000)) << "no live window\n" << diagnosis();
    ASSERT_TRUE(waitUntil([&] { return hasKeyboard(kKeyboardLive); }, 10000))
        << "the live window does not have the keyboard: \"" << desktop.activeWindowName().toStdString() << "\"";
    talk(24);

    // The private notes, reached with Tab; a list line indents with Tab.
    const auto privateNotes = road->shown(QStringLiteral("Private notes"), false, 10000, live());
    ASSERT_TRUE(privateNotes) << "no private notes in the live window\n" << road->shownElements(live()).toStdString();
    std::optional<AtspiNode> editor;
    ASSERT_TRUE(tabTo(
        [&](const AtspiNode& node) {
            // Named for what it holds; its placeholder describes it.
            if (!a().isWithin(node, *privateNotes) || !a().isFocusedTextField(node) ||
                a().name(node) != QStringLiteral("Private notes") || a().description(node) != kPrivateNotesPlaceholder)
                return false;
            editor = node;
            return true;
        },
        QStringLiteral("the private notes")));
    ASSERT_TRUE(road->keys().type(QStringLiteral("ask about the budget")));
    ASSERT_TRUE(road->keys().press({QStringLiteral("Return")}));
    ASSERT_TRUE(road->keys().type(QStringLiteral("- first item")));
    ASSERT_TRUE(road->keys().press({QStringLiteral("Return")}));
    ASSERT_TRUE(road->keys().type(QStringLiteral("second item")));
    ASSERT_TRUE(road->keys().press({QStringLiteral("Tab")}));
    const QString indented = QStringLiteral("ask about the budget\n- first item\n\t- second item");
    EXPECT_TRUE(waitUntil([&] { return meetingMetaText(QStringLiteral("privateNotes")) == indented; }, 15000))
        << "the private notes hold \"" << meetingMetaText(QStringLiteral("privateNotes")).toStdString() << "\"";
    ASSERT_EQ(focused(), editor) << "Tab on a list line left the notes for " << describe(focused()).toStdString();

    // Outside a list Tab moves the focus on and types nothing.
    ASSERT_TRUE(road->keys().press({QStringLiteral("Control_L"), QStringLiteral("Home")}));
    const QString shownNotes = a().text(*editor);
    pressAndFollowFocus(QStringLiteral("Tab"));
    EXPECT_NE(focused(), editor) << "Tab on a plain line kept the focus in the notes";
    EXPECT_EQ(a().text(*editor), shownNotes) << "Tab typed into the notes";

    // End, and its confirmation, with the keyboard.
    const QString sentence = script.sentences().back().text;
    ASSERT_TRUE(waitUntil(
        [&] {
            return live() &&
                   road->shownWhere([&](const QString& name) { return name.contains(sentence); }, false, 0, live());
        },
        40000))
        << "the live transcript never showed \"" << sentence.toStdString() << "\"\n"
        << diagnosis();
    std::optional<AtspiNode> end;
    ASSERT_TRUE(tabTo(
        [&](const AtspiNode& node) {
            if (a().name(node) != QStringLiteral("End recording"))
                return false;
            end = node;
            return true;
        },
        QStringLiteral("\"End recording\"")));
    ASSERT_TRUE(road->keys().press({QStringLiteral("space")}));
    ASSERT_TRUE(
        tabTo([&](const AtspiNode& node) { return a().name(node) == QStringLiteral("End recording") && node != end; },
              QStringLiteral("the confirmation's \"End recording\"")))
        << road->shownElements().toStdString();
    ASSERT_TRUE(road->keys().press({QStringLiteral("space")}));
    ASSERT_TRUE(waitUntil([&] { return textOf(live(), QStringLiteral("Summary")).contains(kNotesLine); }, 60000))
        << "the window never showed the notes\n"
        << diagnosis();
    QString summary;
    ASSERT_TRUE(waitUntil(
        [&] {
            summary = meetingMetaText(QStringLiteral("llmResult"));
            return summary.contains(kNotesLine);
        },
        15000))
        << "meta.json never held the notes\n"
        << diagnosis();
    const QString shownSummary = textOf(live(), QStringLiteral("Summary"));

    // The templates editor opens from the template menu and closes with
    // Escape, giving the focus back to the menu's button.
    std::optional<AtspiNode> templateButton;
    ASSERT_TRUE(openTemplatesEditorFromMenu(templateButton));
    ASSERT_TRUE(road->keys().press({QStringLiteral("Escape")}));
    EXPECT_TRUE(waitUntil([&] { return !road->shown(QStringLiteral("Summary Templates"), false, 0, live()); }, 10000))
        << "Escape left the templates editor open";
    EXPECT_TRUE(waitUntil([&] { return focused() == templateButton; }, 10000))
        << "the focus went to " << describe(focused()).toStdString() << ", not back to the template menu";

    // The Tab presses through the window typed nothing into the summary.
    EXPECT_EQ(meetingMetaText(QStringLiteral("llmResult")), summary);
    EXPECT_EQ(textOf(live(), QStringLiteral("Summary")), shownSummary);

    // Closed, the window gives the keyboard back to the settings window,
    // whose gear opens the meeting settings.
    ASSERT_TRUE(tabToNamed(QStringLiteral("Close"), live()));
    ASSERT_TRUE(road->keys().press({QStringLiteral("space")}));
    ASSERT_TRUE(waitUntil([&] { return !live().has_value(); }, 10000)) << "the live window stayed";
    ASSERT_TRUE(waitUntil([&] { return hasKeyboard(QStringLiteral("Settings")); }, 10000))
        << "the keyboard went to \"" << desktop.activeWindowName().toStdString() << "\"";
    ASSERT_TRUE(tabToNamed(QStringLiteral("Meeting settings")));
    ASSERT_TRUE(road->keys().press({QStringLiteral("space")}));
    ASSERT_TRUE(road->shown(QStringLiteral("Language"), true, 20000)) << "the gear opened no sheet";

    // The voice picker (under "Custom models", open for a mode with models
    // of its own) opens its panel on Space; typing filters it, Down
    // highlights a row and Return chooses it.
    std::optional<AtspiNode> voice;
    ASSERT_TRUE(tabTo(
        [&](const AtspiNode& node) {
            if (!a().name(node).startsWith(QStringLiteral("Voice: ")))
                return false;
            voice = node;
            return true;
        },
        QStringLiteral("the voice picker")));
    ASSERT_TRUE(road->keys().press({QStringLiteral("space")}));
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto now = focused();
            return now && a().name(*now) == QStringLiteral("Search models");
        },
        10000))
        << "the panel's search did not take the keyboard; the focus is on " << describe(focused()).toStdString();
    ASSERT_TRUE(road->keys().type(QStringLiteral("Second")));
    ASSERT_TRUE(road->keys().press({QStringLiteral("Down")}));
    ASSERT_TRUE(road->keys().press({QStringLiteral("Return")}));
    EXPECT_TRUE(waitUntil(
        [&] {
            return meetingModeFile().value(QStringLiteral("voiceModelID")).toString() == QStringLiteral("E2E-SECOND");
        },
        10000))
        << "the meeting mode never held the voice model: " << QJsonDocument(meetingModeFile()).toJson().toStdString()
        << diagnosis();
    EXPECT_TRUE(road->shown(QStringLiteral("Voice: Second speech server"), true, 10000))
        << "the picker does not tell the chosen model";
    EXPECT_EQ(meetingModeFile().value(QStringLiteral("languageModelID")).toString(), QStringLiteral("E2E-CHAT"));
    // The keyboard is back on the picker, for the next Tab to go on from.
    EXPECT_TRUE(waitUntil([&] { return focused() == voice; }, 10000))
        << "the focus went to " << describe(focused()).toStdString() << ", not back to the voice picker";

    // Nothing of all those Tab presses reached the stored notes.
    EXPECT_EQ(meetingMetaText(QStringLiteral("privateNotes")), indented);
    EXPECT_EQ(meetingMetaText(QStringLiteral("llmResult")), summary);
}

// Tab and Shift+Tab around the live window, the window with the meeting's
// notes once it ended, the templates editor over it and the review window
// opened from the Meetings page: every stop named
// and in sight while it has the focus (the page scrolls to it), the same
// stops both ways, every field that edits the meeting on the way; and the
// walks type nothing into the notes.
TEST_F(MeetingKeyboardEndToEndTest, TabAndShiftTabGoRoundEachWindowThroughTheSameNamedStopsInSight)
{
    ASSERT_EQ(app->openWithDesktop(QStringLiteral("velmorandine://settings")), 0);
    ASSERT_TRUE(waitUntil([&] { return hasKeyboard(QStringLiteral("Settings")); }, 30000));
    ASSERT_TRUE(road->shown(QStringLiteral("Meetings"), true, 30000)) << "no Meetings entry in the settings window";
    ASSERT_TRUE(tabToNamed(QStringLiteral("Meetings")));
    ASSERT_TRUE(road->keys().press({QStringLiteral("space")}));
    ASSERT_TRUE(road->shown(QStringLiteral("New recording"), true, 20000));
    ASSERT_TRUE(tabToNamed(QStringLiteral("New recording")));
    ASSERT_TRUE(road->keys().press({QStringLiteral("space")}));
    ASSERT_TRUE(waitUntil([&] { return live().has_value(); }, 20000)) << "no live window\n" << diagnosis();
    ASSERT_TRUE(waitUntil([&] { return hasKeyboard(kKeyboardLive); }, 10000));
    ASSERT_TRUE(road->shown(QStringLiteral("Private notes"), false, 10000, live()));
    {
        SCOPED_TRACE("the live window");
        expectTheSameRoundBothWays(kKeyboardLive, {QStringLiteral("Meeting title"), QStringLiteral("Private notes")});
    }

    // Notes longer than the window is high: their section starts below its
    // bottom edge once the summary is above them.
    const auto privateNotes = road->shown(QStringLiteral("Private notes"), false, 10000, live());
    ASSERT_TRUE(privateNotes);
    ASSERT_TRUE(tabTo(
        [&](const AtspiNode& node) {
            return a().isWithin(node, *privateNotes) && a().isFocusedTextField(node) &&
                   a().name(node) == QStringLiteral("Private notes");
        },
        QStringLiteral("the private notes")));
    talk(24);
    QString typed;
    for (int line = 1; line <= 40; ++line) {
        ASSERT_TRUE(road->keys().type(QStringLiteral("line %1 of the notes").arg(line)));
        ASSERT_TRUE(road->keys().press({QStringLiteral("Return")}));
        typed += QStringLiteral("line %1 of the notes\n").arg(line);
    }
    ASSERT_TRUE(waitUntil([&] { return meetingMetaText(QStringLiteral("privateNotes")).startsWith(typed); }, 15000))
        << "the private notes hold \"" << meetingMetaText(QStringLiteral("privateNotes")).toStdString() << "\"";
    const QString notesBefore = meetingMetaText(QStringLiteral("privateNotes"));
    const QString sentence = script.sentences().back().text;
    ASSERT_TRUE(waitUntil(
        [&] {
            return live() &&
                   road->shownWhere([&](const QString& name) { return name.contains(sentence); }, false, 0, live());
        },
        40000))
        << diagnosis();
    ASSERT_TRUE(tabToNamed(QStringLiteral("End recording"), live()));
    const std::optional<AtspiNode> end = focused();
    ASSERT_TRUE(road->keys().press({QStringLiteral("space")}));
    ASSERT_TRUE(
        tabTo([&](const AtspiNode& node) { return a().name(node) == QStringLiteral("End recording") && node != end; },
              QStringLiteral("the confirmation's \"End recording\"")));
    ASSERT_TRUE(road->keys().press({QStringLiteral("space")}));
    ASSERT_TRUE(waitUntil([&] { return textOf(live(), QStringLiteral("Summary")).contains(kNotesLine); }, 60000))
        << diagnosis();
    ASSERT_TRUE(road->shown(QStringLiteral("Private notes heading"), false, 10000, live()))
        << road->shownElements(live()).toStdString();
    {
        SCOPED_TRACE("the window with the meeting's notes");
        expectTheSameRoundBothWays(kKeyboardLive, {QStringLiteral("Meeting title"), QStringLiteral("Summary"),
                                                   QStringLiteral("Private notes heading"), QStringLiteral("Notes")});
    }
    EXPECT_EQ(meetingMetaText(QStringLiteral("privateNotes")), notesBefore) << "the walks changed the notes";

    // The templates editor, opened from the template menu's last row.
    std::optional<AtspiNode> templateButton;
    ASSERT_TRUE(openTemplatesEditorFromMenu(templateButton));
    ASSERT_TRUE(waitUntil([&] {
        const auto now = focused();
        return now && a().isWithin(*now, *live());
    }));
    {
        SCOPED_TRACE("the templates editor");
        expectTheSameRoundBothWays(kKeyboardLive, {QStringLiteral("Template icon"), QStringLiteral("Template name"),
                                                   QStringLiteral("Template prompt")});
    }
    ASSERT_TRUE(road->keys().press({QStringLiteral("Escape")}));
    ASSERT_TRUE(waitUntil([&] { return !road->shown(QStringLiteral("Summary Templates"), false, 0, live()); }, 10000));

    // Closed, the meeting is a row of the Meetings page, which opens the
    // review window.
    ASSERT_TRUE(tabToNamed(QStringLiteral("Close"), live()));
    ASSERT_TRUE(road->keys().press({QStringLiteral("space")}));
    ASSERT_TRUE(waitUntil([&] { return !live().has_value(); }, 10000)) << "the live window stayed";
    ASSERT_TRUE(waitUntil([&] { return hasKeyboard(QStringLiteral("Settings")); }, 10000));
    ASSERT_TRUE(meetingRow(kNotesLine, 30000)) << "the meeting never joined the Meetings page";
    ASSERT_TRUE(tabTo([&](const AtspiNode& node) { return a().description(node).contains(kNotesLine); },
                      QStringLiteral("the meeting's row")));
    ASSERT_TRUE(road->keys().press({QStringLiteral("Return")}));
    const QString reviewTitle = QString::fromLatin1(MeetingWindowRoad::kReviewWindowTitle);
    ASSERT_TRUE(waitUntil([&] { return hasKeyboard(reviewTitle); }, 20000))
        << "Return on the row gave the keyboard to \"" << desktop.activeWindowName().toStdString() << "\"";
    ASSERT_TRUE(waitUntil(
        [&] { return textOf(road->window(reviewTitle), QStringLiteral("Summary")).contains(kNotesLine); }, 20000));
    ASSERT_TRUE(road->shown(QStringLiteral("Private notes heading"), false, 10000, road->window(reviewTitle)));
    {
        SCOPED_TRACE("the review window");
        expectTheSameRoundBothWays(reviewTitle, {QStringLiteral("Meeting title"), QStringLiteral("Summary"),
                                                 QStringLiteral("Private notes heading"), QStringLiteral("Notes")});
    }
    EXPECT_EQ(meetingMetaText(QStringLiteral("privateNotes")), notesBefore);
}

// The speech server refuses a stretch of the meeting while the user types
// private notes: the warning shows in the window, the keys typed go on into
// the notes (Return and Space too, which reach neither "End recording" nor
// its confirmation), and the meeting goes on recording and transcribing.
TEST_F(MeetingKeyboardEndToEndTest, ARefusedStretchWarnsWhileTheKeysStayInTheNotes)
{
    ASSERT_EQ(app->openWithDesktop(QStringLiteral("velmorandine://settings")), 0);
    ASSERT_TRUE(waitUntil([&] { return hasKeyboard(QStringLiteral("Settings")); }, 30000));
    ASSERT_TRUE(road->shown(QStringLiteral("Meetings"), true, 30000)) << "no Meetings entry in the settings window";
    ASSERT_TRUE(tabToNamed(QStringLiteral("Meetings")));
    ASSERT_TRUE(road->keys().press({QStringLiteral("space")}));
    ASSERT_TRUE(road->shown(QStringLiteral("New recording"), true, 20000));
    ASSERT_TRUE(tabToNamed(QStringLiteral("New recording")));
    speech.failNextUploads(1);
    ASSERT_TRUE(road->keys().press({QStringLiteral("space")}));
    ASSERT_TRUE(waitUntil([&] { return live().has_value(); }, 20000)) << "no live window\n" << diagnosis();
    ASSERT_TRUE(waitUntil([&] { return hasKeyboard(kKeyboardLive); }, 10000));

    const auto privateNotes = road->shown(QStringLiteral("Private notes"), false, 10000, live());
    ASSERT_TRUE(privateNotes) << "no private notes in the live window";
    std::optional<AtspiNode> editor;
    ASSERT_TRUE(tabTo(
        [&](const AtspiNode& node) {
            if (!a().isWithin(node, *privateNotes) || !a().isFocusedTextField(node) ||
                a().name(node) != QStringLiteral("Private notes"))
                return false;
            editor = node;
            return true;
        },
        QStringLiteral("the private notes")));
    ASSERT_TRUE(road->keys().type(QStringLiteral("before")));
    talk(24);

    const QString warning = QStringLiteral("Part of the meeting is not transcribed yet");
    ASSERT_TRUE(road->shown(warning, false, 60000, live()))
        << "no warning after the refused stretch (refused " << speech.failedUploads() << ")\n"
        << diagnosis();
    ASSERT_TRUE(road->keys().type(QStringLiteral(" the warning")));
    ASSERT_TRUE(road->keys().press({QStringLiteral("Return")}));
    ASSERT_TRUE(road->keys().press({QStringLiteral("space")}));
    ASSERT_TRUE(road->keys().type(QStringLiteral("after")));
    const QString typed = QStringLiteral("before the warning\n after");
    EXPECT_TRUE(waitUntil([&] { return meetingMetaText(QStringLiteral("privateNotes")) == typed; }, 15000))
        << "the private notes hold \"" << meetingMetaText(QStringLiteral("privateNotes")).toStdString() << "\"";
    EXPECT_EQ(focused(), editor) << "the focus went to " << describe(focused()).toStdString();
    EXPECT_FALSE(road->shown(QStringLiteral("End the recording?"), false, 0)) << "a key asked to end the meeting";
    EXPECT_TRUE(road->shown(warning, false, 0, live())) << "the warning went with a key meant for the notes";

    // The meeting goes on: the stretch is tried again and the rest is heard.
    const QString sentence = script.sentences().back().text;
    EXPECT_TRUE(waitUntil(
        [&] {
            return live() &&
                   road->shownWhere([&](const QString& name) { return name.contains(sentence); }, false, 0, live());
        },
        60000))
        << "the live transcript never showed \"" << sentence.toStdString() << "\"\n"
        << diagnosis();
    EXPECT_TRUE(road->shown(QStringLiteral("End recording"), false, 0, live())) << "the meeting is no longer recording";
}

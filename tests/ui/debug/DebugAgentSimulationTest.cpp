/*
 * Drives the debug window's agent simulation and checks what it does to the agents, the display
 * state, the surface and the session file. The fixture tests change a set of inputs, pass it to
 * the simulation and then read the results from the shared agents object, with the feedback text
 * written back into the inputs. Real requests are mixed in to show that simulated ones can be
 * applied, cleared or closed without touching them. The plain tests cover the text splitting,
 * payloads, presets and agent names without any agents, and the last two build the tab on top of
 * the fixture.
 */
#include "DebugWindowFixture.h"

#include "agent/AgentSessionsFile.h"
#include "ui/debug/AgentSimulationTab.h"

#include <QAccessible>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace velm {
namespace {

using debugagent::Splitter;

// The simulation works on the objects of the base fixture. As a member of the derived struct it is
// created after them and destroyed before them, so its references stay valid. The time function
// reads the clock when it is called, so a later advance is seen.
struct SimulationFixture : test::DebugWindowFixture {
    DebugAgentInputs inputs;
    std::unique_ptr<DebugAgentSimulation> simulation =
        std::make_unique<DebugAgentSimulation>(DebugAgentSimulation::Dependencies{
            *agents, display, &surface, sandbox.exchange(), [this] { return clock.now; }});

    // Gives the ids that are on disk, not those in memory. Waiting for the writer comes first,
    // since a write still under way would make the result depend on timing; the file is then
    // loaded through a separate AgentSessionsFile.
    QStringList storedIds() const
    {
        agents->sessionsFile().writer().waitForWrites();
        QStringList ids;
        for (const AgentSession& session :
             AgentSessionsFile(sandbox.agentData() + QStringLiteral("/sessions.json")).load())
            ids.append(session.requestId);
        return ids;
    }
    // Moves the clock on before applying, so a second apply takes place at a later time than the
    // first. The tests that apply twice use it.
    void applyAfter(qint64 ms)
    {
        clock.advance(ms);
        simulation->apply(inputs);
    }
};

TEST_F(SimulationFixture, ApplyWithTheDefaultsShowsOneSimulatedSession)
{
    simulation->apply(inputs);
    EXPECT_EQ(inputs.agentActionFeedback, QStringLiteral("Applied Agent Active"));
    EXPECT_EQ(state.displayState(), ApplicationState::DisplayState::agentPendingSend);
    // An assertion, because the next lines take the first id and dereference the session found
    // under it.
    ASSERT_EQ(agents->activeSessionIds().size(), 1);
    const QString id = agents->activeSessionIds().first();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^debug-\\d{13}$")).match(id).hasMatch()) << id.toStdString();
    EXPECT_EQ(agents->displayedSessionId(), id);
    const AgentSession session = *agents->session(id);
    EXPECT_EQ(session.agent, QStringLiteral("claude-code"));
    EXPECT_EQ(session.status, QStringLiteral("completed"));
    EXPECT_EQ(session.project, QStringLiteral("velmorandine"));
    EXPECT_EQ(session.branch, QStringLiteral("feature/agent-integration"));
    // The title is optional: an applied session carries an empty string here, not a missing value.
    // A queued session with the same default inputs has no title at all, which the queue test
    // compares with nullopt.
    EXPECT_EQ(session.title, QString());
    EXPECT_EQ(session.summary, inputs.summaryText);
    EXPECT_EQ(session.lastMessage, inputs.pendingMessage);
    // The response file lies in the private exchange folder, not in the shared /tmp.
    EXPECT_EQ(session.responseFile,
              sandbox.exchange() + QStringLiteral("/velmorandine-debug-response-") + id + QStringLiteral(".txt"));
    EXPECT_FALSE(agents->prompt().permission);
    EXPECT_FALSE(agents->prompt().elicitation);
    EXPECT_EQ(agents->summaryText(), inputs.summaryText);
    EXPECT_EQ(agents->pendingMessage(), inputs.pendingMessage);
    // One apply makes exactly one call to the surface.
    ASSERT_EQ(surface.calls.size(), 1);
    EXPECT_EQ(surface.calls.first(), std::make_pair(true, true));
}

TEST_F(SimulationFixture, ApplyHiddenClearsTheRequestAndSavesNothing)
{
    // The first apply puts a permission request on the prompt. Without it, the checks after hiding
    // would hold even if hiding cleared nothing.
    inputs.overlayState = DebugAgentOverlayState::permission;
    simulation->apply(inputs);
    ASSERT_TRUE(agents->prompt().permission);
    // Taken between the two applies, so the later comparison shows that hiding neither removes the
    // queued session nor adds another.
    const QStringList queued = agents->activeSessionIds();
    inputs.displayState = DebugAgentDisplayState::hidden;
    simulation->apply(inputs);
    EXPECT_EQ(inputs.agentActionFeedback, QStringLiteral("Applied Hidden"));
    EXPECT_FALSE(state.displayState());
    EXPECT_FALSE(agents->prompt().permission);
    EXPECT_TRUE(agents->prompt().selectedOptions.isEmpty());
    EXPECT_EQ(agents->activeSessionIds(), queued) << "the queue is left alone";
    EXPECT_EQ(surface.calls.last(), std::make_pair(false, false));
}

TEST_F(SimulationFixture, ApplyTwiceLeavesOnlyTheSecondSessionDisplayed)
{
    simulation->apply(inputs);
    const QString first = agents->displayedSessionId();
    // The second session takes the first one's place: the queue still holds one entry, under a new
    // id.
    applyAfter(5);
    ASSERT_EQ(agents->activeSessionIds().size(), 1);
    EXPECT_NE(agents->displayedSessionId(), first);
    EXPECT_EQ(agents->activeSessionIds().first(), agents->displayedSessionId());
}

TEST_F(SimulationFixture, ApplyTrimsNamesAndPreselectsOnlyNamedOptions)
{
    // A name of blanks counts as none and falls back to claude-code, while the project only loses
    // its outer blanks.
    inputs.agentName = QStringLiteral("   ");
    inputs.agentProject = QStringLiteral("  spaced  ");
    inputs.overlayState = DebugAgentOverlayState::elicitationMulti;
    inputs.elicitationOptions = QStringLiteral("Chat surface\nRecording window\nDebug panel\nTests");
    // The selection is split at commas, trimmed and matched against the options: "Tests" and "Chat
    // surface" are found, "Nothing" is no option and falls away. The result is a set, so the order
    // typed does not matter.
    inputs.elicitationSelectedOptions = QStringLiteral("Tests, Chat surface,Nothing");
    simulation->apply(inputs);
    EXPECT_EQ(agents->agentName(), QStringLiteral("claude-code"));
    EXPECT_EQ(agents->agentProject(), QStringLiteral("spaced"));
    EXPECT_EQ(agents->prompt().selectedOptions, (QSet<QString>{"Chat surface", "Tests"}));
    EXPECT_EQ(agents->pendingMessage(), QString()) << "an overlay hands over no draft";
    ASSERT_TRUE(agents->prompt().elicitation);
    EXPECT_EQ(agents->prompt().elicitation->questions.first().multiSelect, true);

    // The preselection belongs to the question. Applying a permission overlay next has to empty it
    // although the inputs still name the selected options.
    inputs.overlayState = DebugAgentOverlayState::permission;
    applyAfter(5);
    EXPECT_TRUE(agents->prompt().selectedOptions.isEmpty());
}

TEST_F(SimulationFixture, TheQueueCountsAcrossActionsAndRemovesOnlyWhatItIsAsked)
{
    // The counter belongs to the class, not to one simulation, so earlier tests in the same
    // process may have raised it. Later numbers are therefore checked relative to this start.
    const int base = DebugAgentSimulation::messageCounter();
    inputs.agentProject.clear();
    inputs.agentBranch.clear();
    simulation->queueSession(inputs, 0, true);
    simulation->queueSession(inputs, 0, true);
    simulation->queueBatch(inputs);
    const QList<AgentSession> sessions = simulation->queuedSessions();
    // The loop below indexes five entries, so a wrong count has to end the test here.
    ASSERT_EQ(sessions.size(), 5);
    // A single message carries the counter in its id, base + 1 and base + 2 here. The batch
    // numbers its ids from 1 to 3 on its own, yet its summaries go on counting from base + 3 to
    // base + 5.
    const QStringList prefixes{QStringLiteral("debug-msg-%1-").arg(base + 1),
                               QStringLiteral("debug-msg-%1-").arg(base + 2), "debug-batch-1-", "debug-batch-2-",
                               "debug-batch-3-"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(sessions[i].requestId.startsWith(prefixes[i])) << sessions[i].requestId.toStdString();
        // The id ends in eight upper-case hex digits.
        EXPECT_TRUE(QRegularExpression("-[0-9A-F]{8}$").match(sessions[i].requestId).hasMatch());
        EXPECT_EQ(sessions[i].summary, QStringLiteral("Debug message #%1").arg(base + 1 + i));
        EXPECT_EQ(sessions[i].status, QStringLiteral("completed"));
        EXPECT_FALSE(sessions[i].project) << "an empty project is left out of a queued session";
        EXPECT_EQ(sessions[i].title, std::nullopt);
    }
    // After a batch the feedback names the last session queued.
    EXPECT_EQ(inputs.agentActionFeedback, QStringLiteral("Queued session ") + sessions[4].requestId);

    simulation->removeQueuedSession(inputs, sessions[1].requestId);
    EXPECT_EQ(inputs.agentActionFeedback, QStringLiteral("Removed request ") + sessions[1].requestId);
    EXPECT_EQ(simulation->queuedSessions().size(), 4);
    simulation->clearQueue(inputs);
    // Five were queued and one was removed by id, which leaves four to clear.
    EXPECT_EQ(inputs.agentActionFeedback, QStringLiteral("Cleared 4 sessions"));
    EXPECT_TRUE(simulation->queuedSessions().isEmpty());
    // Clearing an empty queue is allowed and reports zero.
    simulation->clearQueue(inputs);
    EXPECT_EQ(inputs.agentActionFeedback, QStringLiteral("Cleared 0 sessions"));

    inputs.agentStatus = DebugAgentStatus::permissionNeeded;
    simulation->queueSession(inputs, 0, true);
    EXPECT_EQ(simulation->queuedSessions().first().status, QStringLiteral("permission-needed"));
    // Two messages, a batch of three and this one make six. Removing and clearing do not turn the
    // counter back, so message numbers are not used again.
    EXPECT_EQ(DebugAgentSimulation::messageCounter(), base + 6);
}

TEST_F(SimulationFixture, ApplyAndClearQueueLeaveARealAgentsRequestQueued)
{
    simulation->queueSession(inputs, 0, true);
    queueRealRequest(QStringLiteral("real-1"));
    ASSERT_TRUE(agents->activeSessionIds().contains(QStringLiteral("real-1")));
    // Apply drops the simulated session queued above and puts its own in, so one simulated session
    // is left beside real-1. That is why clearing the queue reports 1 further down.
    simulation->apply(inputs);
    EXPECT_TRUE(agents->activeSessionIds().contains(QStringLiteral("real-1")))
        << "Apply drops only the simulated requests";
    simulation->clearQueue(inputs);
    EXPECT_EQ(agents->activeSessionIds(), QStringList{QStringLiteral("real-1")});
    // With the simulated session gone, the display passes to the real request still in the queue.
    EXPECT_EQ(agents->displayedSessionId(), QStringLiteral("real-1"));
    EXPECT_EQ(inputs.agentActionFeedback, QStringLiteral("Cleared 1 sessions"));
    // The real request on screen keeps its own display.
    EXPECT_EQ(agents->agentName(), QStringLiteral("codex"));
    ASSERT_TRUE(agents->prompt().permission);
    EXPECT_EQ(agents->prompt().permission->details, QStringLiteral("make"));
}

TEST_F(SimulationFixture, TheSimulatedBypassNeverApprovesARealRequestAndEndsWithTheWindow)
{
    // The preset is applied with the display hidden, which shows that the simulated bypass takes
    // effect even when nothing is put on screen.
    inputs.loadPreset(DebugAgentPreset::bypassPermissions);
    inputs.displayState = DebugAgentDisplayState::hidden;
    simulation->apply(inputs);
    EXPECT_TRUE(agents->simulatedBypassMode());

    queueRealRequest(QStringLiteral("real-1"));
    queueRealRequest(QStringLiteral("real-2"));
    // The real and the simulated bypass are separate flags. Only the simulated one is on, so it
    // must not answer requests from real agents.
    EXPECT_FALSE(agents->bypassMode());
    EXPECT_EQ(agents->activeSessionIds(), (QStringList{"real-1", "real-2"}))
        << "real permission requests wait for the user";
    // An approval would leave a trace as a response file or a queued message, so both are checked
    // for the second real request.
    EXPECT_FALSE(QFileInfo::exists(sandbox.exchange() + QStringLiteral("/real-2-response.txt")));
    EXPECT_FALSE(agents->messageQueue().hasMessageFor(QStringLiteral("real-2")));

    // A simulated permission request is answered at once while it is on.
    inputs.agentStatus = DebugAgentStatus::permissionNeeded;
    simulation->queueSession(inputs, 0, true);
    // The list is empty right after queueing, because the simulated request has been answered and
    // is no longer waiting.
    EXPECT_EQ(agents->simulatedSessionIds(), QStringList());

    // The status goes back to completed so that the next session is not a permission request,
    // which the bypass would answer.
    inputs.agentStatus = DebugAgentStatus::completed;
    simulation->queueSession(inputs, 0, true);
    // This destroys the simulation. Its end switches the simulated bypass off and takes its
    // sessions out of the agents, while the two real requests stay queued in their order.
    simulation.reset(); // the window closes
    EXPECT_FALSE(agents->simulatedBypassMode());
    EXPECT_TRUE(agents->simulatedSessionIds().isEmpty());
    EXPECT_EQ(agents->activeSessionIds(), (QStringList{"real-1", "real-2"}));
}

TEST_F(SimulationFixture, SimulatedSessionsNeverReachTheSessionFile)
{
    queueRealRequest(QStringLiteral("real-1"));
    simulation->apply(inputs);
    simulation->queueBatch(inputs);
    // By now the simulation has applied one session and queued three, but only the real one is on
    // disk. Reading the ids also waits for pending writes, so none can overwrite the file saved by
    // hand below.
    EXPECT_EQ(storedIds(), QStringList{QStringLiteral("real-1")});

    // A record an older build left there is dropped at the next start.
    AgentSession old = *agents->session(QStringLiteral("real-1"));
    // The record is a copy of the real one with only its two ids changed, so the id alone has to
    // mark it as simulated.
    old.requestId = old.sessionId = QStringLiteral("debug-1700000000000");
    AgentSession real = *agents->session(QStringLiteral("real-1"));
    AgentSessionsFile(sandbox.agentData() + QStringLiteral("/sessions.json")).save({old, real});
    // The simulation was built on the agents object and acts on it when it ends, so it has to go
    // first. The agents are then started anew to make them read the file just written.
    simulation.reset();
    agents.reset();
    agents = startedAgents();
    EXPECT_FALSE(agents->session(QStringLiteral("debug-1700000000000")));
    // The old record must be gone from the file as well, not merely left out of memory.
    EXPECT_EQ(storedIds(), QStringList{QStringLiteral("real-1")});
}

TEST_F(SimulationFixture, HideAndResetEmptyTheDisplayButKeepTheQueueAndIdentity)
{
    // The title is set so that hiding has something to empty; with the default inputs it would be
    // empty from the start.
    inputs.agentTitle = QStringLiteral("A title");
    simulation->apply(inputs);
    simulation->queueSession(inputs, 0, true);
    const QStringList queued = agents->activeSessionIds();
    // Hiding empties the title, summary, draft and display state but leaves the agent's name and
    // project, so it is less than starting over.
    simulation->hide(inputs);
    EXPECT_EQ(inputs.agentActionFeedback, QStringLiteral("Agent UI hidden"));
    EXPECT_EQ(agents->agentName(), QStringLiteral("claude-code"));
    EXPECT_EQ(agents->agentProject(), QStringLiteral("velmorandine"));
    EXPECT_EQ(agents->agentTitle(), QString());
    EXPECT_EQ(agents->summaryText(), QString());
    EXPECT_EQ(agents->pendingMessage(), QString());
    EXPECT_FALSE(state.displayState());

    inputs.overlayState = DebugAgentOverlayState::permission;
    inputs.bypassMode = true;
    // The arrow calls the simulation's own reset, which puts the inputs back to their defaults and
    // sets the agent to idle. The same name after a dot, used in other tests, destroys the
    // simulation instead.
    simulation->reset(inputs);
    EXPECT_EQ(inputs.agentActionFeedback, QStringLiteral("Inputs reset"));
    EXPECT_EQ(inputs.displayState, DebugAgentDisplayState::agentPendingSend);
    EXPECT_EQ(inputs.overlayState, DebugAgentOverlayState::none);
    EXPECT_FALSE(inputs.bypassMode);
    EXPECT_EQ(agents->agentStatus(), AgentStatus::idle);
    // The queue is the one saved before hiding: neither hide nor reset takes sessions out of it.
    EXPECT_EQ(agents->activeSessionIds(), queued);
    EXPECT_EQ(surface.calls.last().first, false);
}

TEST_F(SimulationFixture, WithoutASurfaceTheFeedbackSaysSoAndApplyStillActs)
{
    // Both the surface and the time function are left empty, so apply has to manage without either
    // and still set the feedback and the display state.
    DebugAgentSimulation bare({*agents, display, nullptr, sandbox.exchange(), {}});
    DebugAgentInputs own;
    bare.apply(own);
    EXPECT_EQ(own.agentActionFeedback, QStringLiteral("Applied Agent Active"));
    EXPECT_EQ(state.displayState(), ApplicationState::DisplayState::agentPendingSend);
}

// A comma separates only with commasAndLines; with lines, "a, b" stays one piece. Repeated pieces
// are kept in order, "\r\n" leaves no empty piece behind, and text made of nothing but separators
// gives an empty list.
TEST(DebugAgentText, SplittersTrimAndDropEmptyPieces)
{
    struct Case {
        QString text;
        Splitter splitter;
        QStringList expected;
    };
    // The second case holds the less common line breaks: the Unicode line and paragraph
    // separators, next line, vertical tab and form feed. Its literal is cut into pieces because a
    // hex escape takes in all hex digits that follow, so the "f" of "four" or "five" would become
    // part of the character before it.
    const Case cases[] = {
        {QStringLiteral("  Alpha  \n\nBeta\r\nGamma"), Splitter::lines, {"Alpha", "Beta", "Gamma"}},
        {QString::fromUtf8("one\xE2\x80\xA8two\xE2\x80\xA9three\xC2\x85"
                           "four\x0B"
                           "five\x0C"
                           "six"),
         Splitter::lines,
         {"one", "two", "three", "four", "five", "six"}},
        {QStringLiteral("Chat surface, Tests"), Splitter::commasAndLines, {"Chat surface", "Tests"}},
        {QStringLiteral("Chat surface\nTests"), Splitter::commasAndLines, {"Chat surface", "Tests"}},
        {QStringLiteral("a, b"), Splitter::lines, {"a, b"}},
        {QStringLiteral("x\nx"), Splitter::lines, {"x", "x"}},
        {QStringLiteral(" \n , \r\n"), Splitter::commasAndLines, {}},
        {QString(), Splitter::lines, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(debugagent::splitTrimmed(c.text, c.splitter), c.expected) << c.text.toStdString();
}

TEST(DebugAgentText, PayloadsFallBackForBlankEditors)
{
    DebugAgentInputs inputs;
    EXPECT_FALSE(inputs.permissionPayload()) << "only the permission overlay has one";
    inputs.overlayState = DebugAgentOverlayState::permission;
    // Blanks count as empty here: the tool name, summary and details each get a fallback text in
    // the payload.
    inputs.permissionToolName = inputs.permissionSummary = inputs.permissionDetails = QStringLiteral("  ");
    inputs.permissionSuggestions = QStringLiteral("\n \n");
    const PermissionData permission = *inputs.permissionPayload();
    EXPECT_EQ(permission.toolName, QStringLiteral("Bash"));
    EXPECT_EQ(permission.summary, QStringLiteral("Run command?"));
    EXPECT_EQ(permission.details, QStringLiteral("pwd"));
    EXPECT_FALSE(permission.suggestions) << "no lines: no list, not an empty one";
    EXPECT_FALSE(permission.permissionId);
    // With an overlay chosen there is no draft to hand over, whatever the message field holds.
    EXPECT_EQ(inputs.pendingMessageForApply(), QString());

    inputs.overlayState = DebugAgentOverlayState::elicitationSingle;
    inputs.elicitationOptions = QStringLiteral("   ");
    EXPECT_FALSE(inputs.elicitationPayload()) << "a question without options is none";
    // The pieces are trimmed and the empty line is dropped, which leaves "one", "two" and "three".
    inputs.elicitationOptions = QStringLiteral("  one \n\ntwo\r\nthree");
    inputs.elicitationQuestion = QString();
    inputs.elicitationHeader = QStringLiteral(" ");
    const ElicitationData single = *inputs.elicitationPayload();
    ASSERT_EQ(single.questions.size(), 1);
    EXPECT_EQ(single.questions[0].question, QStringLiteral("Which option should be selected?"));
    // A blank header is left out, while a blank question gets a standard text.
    EXPECT_FALSE(single.questions[0].header);
    EXPECT_EQ(single.questions[0].options.size(), 3);
    EXPECT_EQ(single.questions[0].options[2].label, QStringLiteral("three"));
    EXPECT_EQ(single.questions[0].multiSelect, false);

    inputs.overlayState = DebugAgentOverlayState::elicitationMultiStep;
    // The multi-step payload brings its own three questions and options, so emptying the options
    // field does not make it disappear as it does for a single question.
    inputs.elicitationOptions.clear();
    const ElicitationData steps = *inputs.elicitationPayload();
    ASSERT_EQ(steps.questions.size(), 3);
    EXPECT_EQ(steps.questions[1].header, QStringLiteral("Features"));
    EXPECT_EQ(steps.questions[1].multiSelect, true);
    EXPECT_EQ(steps.questions[2].options.size(), 2);
}

TEST(DebugAgentText, PresetsWriteOnlyTheirFields)
{
    DebugAgentInputs inputs;
    const DebugAgentInputs defaults;
    // Presets are loaded one after another into the same inputs. What an earlier one wrote stays
    // unless a later one writes that field too, so the order of these calls matters to the checks.
    inputs.loadPreset(DebugAgentPreset::questionMultiStep);
    EXPECT_EQ(inputs.elicitationOptions, defaults.elicitationOptions);
    EXPECT_EQ(inputs.overlayState, DebugAgentOverlayState::elicitationMultiStep);
    inputs.loadPreset(DebugAgentPreset::permission);
    EXPECT_EQ(inputs.elicitationQuestion, defaults.elicitationQuestion);
    EXPECT_EQ(inputs.agentStatus, DebugAgentStatus::permissionNeeded);
    inputs.loadPreset(DebugAgentPreset::questionSingle);
    EXPECT_EQ(inputs.permissionSummary, QStringLiteral("Run search command?"));
    EXPECT_EQ(inputs.agentActionFeedback, QStringLiteral("Loaded preset: Question: Single"));

    inputs.loadPreset(DebugAgentPreset::bypassPermissions);
    EXPECT_TRUE(inputs.bypassMode);
    // The bypass does not outlast the next preset here: loading the code summary turns it off.
    inputs.loadPreset(DebugAgentPreset::summaryCode);
    EXPECT_FALSE(inputs.bypassMode);
    inputs.loadPreset(DebugAgentPreset::plan);
    // The short summary leaves the title alone, so the one from the plan preset is still there.
    inputs.loadPreset(DebugAgentPreset::summaryShort);
    EXPECT_EQ(inputs.agentTitle, QStringLiteral("Refactor authentication system"));
    EXPECT_EQ(inputs.agentName, defaults.agentName);
    EXPECT_EQ(debugagent::presetFromRaw(QStringLiteral("plan")), DebugAgentPreset::plan);
    // An unknown name gives an empty optional, not some default preset.
    EXPECT_FALSE(debugagent::presetFromRaw(QStringLiteral("nothing")));
}

TEST(DebugAgentText, AgentNamesAreSortedByDisplayName)
{
    const QStringList defaults{"claude-code", "codex", "cursor", "deepseek-harness", "grok", "opencode", "pi"};
    EXPECT_EQ(debugagent::agentNameOptions(QStringLiteral("claude-code"), {}), defaults);
    // A blank typed name adds no entry to the list.
    EXPECT_EQ(debugagent::agentNameOptions(QStringLiteral("   "), {}), defaults);
    // The typed name is trimmed and sorted in: "myagent" lands between "grok" and "opencode". The
    // names in the second argument are sorted in as well, with "zed" at the end.
    const QStringList withTyped = debugagent::agentNameOptions(QStringLiteral("  myagent "), {QStringLiteral("zed")});
    EXPECT_EQ(withTyped.indexOf("myagent"), withTyped.indexOf("grok") + 1);
    EXPECT_EQ(withTyped.indexOf("opencode"), withTyped.indexOf("myagent") + 1);
    EXPECT_EQ(withTyped.last(), QStringLiteral("zed"));
    // Words start anew after a hyphen as well as after a space, and the separators are kept.
    EXPECT_EQ(debugagent::agentDisplayName(QStringLiteral("my-new agent")), QStringLiteral("My-New Agent"));
}

// Every field a developer types into is named, as its caption reads; also
// the text box of the editable agent drop-down.
TEST_F(SimulationFixture, EveryTextFieldOfTheTabIsNamed)
{
    AgentSimulationTab tab(*simulation, inputs);
    QList<QWidget*> fields;
    // findChildren searches all levels, so it also finds the line edit that sits inside an
    // editable combo box.
    for (QLineEdit* line : tab.findChildren<QLineEdit*>())
        fields << line;
    for (QPlainTextEdit* edit : tab.findChildren<QPlainTextEdit*>())
        fields << edit;
    // A lower bound keeps the loop from passing on an empty or short list, while new fields can be
    // added without changing the number.
    ASSERT_GE(fields.size(), 14);
    for (QWidget* field : fields) {
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(field);
        ASSERT_NE(node, nullptr);
        EXPECT_FALSE(node->text(QAccessible::Name).trimmed().isEmpty())
            << field->metaObject()->className() << "#" << field->objectName().toStdString();
    }
}

TEST_F(SimulationFixture, TheTabShowsTheQueueAndLaysOutThePresets)
{
    AgentSimulationTab tab(*simulation, inputs);
    tab.queueMessage();
    tab.queueThree();
    // One message and a batch of three make four.
    EXPECT_EQ(tab.queueTitle(), QStringLiteral("Queue (4 active)"));
    const QList<QWidget*> rows = tab.findChildren<QWidget*>(QStringLiteral("queueRow"));
    ASSERT_EQ(rows.size(), 4);
    int accented = 0;
    for (QWidget* row : rows) {
        const bool displayed = row->findChild<QLabel*>(QStringLiteral("queueDot"))->property("displayed").toBool();
        // The bool adds 0 or 1, so a sum of 1 after the loop means that a single row is marked as
        // displayed.
        accented += displayed;
        EXPECT_EQ(displayed, row->property("requestId").toString() == agents->displayedSessionId());
    }
    EXPECT_EQ(accented, 1);
    tab.clearQueue();
    EXPECT_EQ(tab.queueTitle(), QStringLiteral("Queue (0 active)"));

    EXPECT_EQ(DebugPresetGrid::columnsFor(170), 1);
    // The step from one column to two lies between 347 and 348 pixels.
    EXPECT_EQ(DebugPresetGrid::columnsFor(347), 1);
    EXPECT_EQ(DebugPresetGrid::columnsFor(348), 2);
    EXPECT_EQ(DebugPresetGrid::columnsFor(700), 3);
    DebugPresetGrid grid;
    grid.resize(700, 200);
    grid.show();
    EXPECT_EQ(grid.columnCount(), 3);
    // The grid is visible by now, so the resize event arrives within this call and the column
    // count can be read at once.
    grid.resize(300, 200);
    EXPECT_EQ(grid.columnCount(), 1);
    // A click on a preset goes further than loading the inputs: the title reaches the agents
    // without a separate apply.
    tab.presets().button(DebugAgentPreset::plan)->click();
    EXPECT_EQ(agents->agentTitle(), QStringLiteral("Refactor authentication system"));
}

} // namespace
} // namespace velm

// The chat surface in the gallery, its message in the application's own
// rich text view, so the bubble's sizes, texts and look are the real ones.
#include "ChatSurfaceGallery.h"

#include "../ui/agent/FakeChatSurfaceSource.h"
#include "../ui/onboarding/flow/ManualDelays.h"
#include "../ui/recording/FakeAgentComposerPort.h"
#include "ui/agent/ChatSurfaceWindowView.h"
#include "ui/content/AgentLogo.h"
#include "ui/kit/DelayScheduler.h"
#include "ui/recording/RecordingView.h"
#include "ui/recording/RecordingViewModel.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QScrollArea>

#include <algorithm>
#include <optional>

namespace velm::gallery {

namespace {

/// The bottom of a 680-point panel: the card and a little room above it.
class CardFrame : public QWidget {
public:
    /// `panelHeight`: what the panel offers (less where the screen has little room).
    CardFrame(test::FakeChatSurfaceSource& source, int extraBelow = 0, int panelHeight = 680)
        : m_extraBelow(extraBelow), m_panelHeight(panelHeight)
    {
        // The message in the application's own view (Qt's rich text).
        view = new ChatSurfaceWindowView(source, m_delays, {}, this);
        // Without animation the card is measured at its final place, not on the way there.
        view->setAnimated(false);
    }
    // Members are destroyed before the QWidget base deletes its children. Left to the base, the
    // view would outlive m_delays.
    ~CardFrame() override { delete view; } // while the clock it holds is still there
    // Lays the view out at the full panel height, drives the manual clock until nothing is
    // pending, then cuts the frame down to the card. Call it before the shot and before reading
    // the frame's height.
    void settle()
    {
        resize(572, m_panelHeight + m_extraBelow);
        view->setGeometry(6, 0, 560, m_panelHeight);
        show();
        // The bubble settles a while after its body's last report (made on a
        // zero timer): the reports are let in, then the clock moves on to
        // each settling the view asked for, until none is left.
        for (int quietRounds = 0, rounds = 0; quietRounds < 3 && rounds < 200; ++rounds) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents();
            // Finds the earliest job that is not cancelled. value_or lets the first one count as
            // its own minimum: jobs due at 0.5 and 0.2 give 0.2.
            std::optional<double> next;
            for (const auto& job : m_delays.jobs)
                if (!job->cancelled)
                    next = std::min(next.value_or(job->due), job->due);
            if (next) {
                // A job that is already due would give a negative step, so the step is held at 0
                // or more. The quiet count starts again because the work just run may have posted
                // new events.
                m_delays.advance(std::max(*next - m_delays.now, 0.0));
                quietRounds = 0;
            } else {
                // Three quiet rounds in a row end the loop, which gives chained zero timers a
                // chance to report. The limit of 200 rounds stops it even if some job keeps asking
                // for another.
                ++quietRounds;
            }
        }
        const QRect card = view->cardRect();
        // Keeps 12 points above the card, or less if the card is nearer the top. For a card at 400
        // in a 680 panel, `top` is 388, the frame becomes 292 high plus the extra room, and the
        // view moves up by 388.
        const int top = std::max(0, card.top() - 12);
        // 429 is also the width of the recording view placed below the card in one scene, so the
        // frame is never narrower than that plus 6 on each side.
        resize(std::max(card.width(), 429) + 12, m_panelHeight - top + m_extraBelow);
        view->move(6, -top);
    }
    // A child of this frame, deleted in the destructor; callers must not delete it.
    ChatSurfaceWindowView* view;

private:
    test::ManualDelays m_delays;
    int m_extraBelow;
    int m_panelHeight;
};

// The label is read as UTF-8 because one of them holds an ellipsis character; the behaviour is a
// plain ASCII word. The last two fields stay unset.
PermissionData::Suggestion suggestion(const char* label, const char* behavior)
{
    return {QString::fromUtf8(label), QString::fromLatin1(behavior), std::nullopt, std::nullopt};
}

// For scenes that need only the usual 680 panel. Those with less room or with a widget below the
// card build their own CardFrame. The source must be filled in before this call.
void shootSource(const ChatSurfaceShootFunction& shoot, const QString& state, test::FakeChatSurfaceSource& source)
{
    CardFrame frame(source);
    frame.settle();
    shoot(QStringLiteral("chat-surface"), state, frame);
}

void nameDemoProject(test::FakeChatSurfaceSource& source)
{
    source.project = QStringLiteral("velmorandine");
    source.branch = QStringLiteral("feature/chat-surface");
}

} // namespace

void shootChatSurface(const ChatSurfaceShootFunction& shoot, ColorScheme)
{
    {
        test::FakeChatSurfaceSource source;
        nameDemoProject(source);
        source.state.permission = test::permission(
            "Bash", "Run command?", "npm test -- --watch=false",
            QList<PermissionData::Suggestion>{
                suggestion("Yes", "allow"), suggestion("Always allow npm test:*", "allow"), suggestion("No", "deny")});
        shootSource(shoot, QStringLiteral("permission-single"), source);
    }
    {
        test::FakeChatSurfaceSource source;
        nameDemoProject(source);
        source.title = QStringLiteral("Refactor the inbox watcher");
        QList<PermissionData> batch{test::permission("Read", "Read file?", "src/agent/AgentInbox.cpp"),
                                    test::permission("Edit", "Edit file?", "-    watch();\n+    watchFolder(path);"),
                                    test::permission("Bash", "Run command?", "ctest -R Agent")};
        // The ids are set before the batch is copied into the state, so both the batch and the
        // current permission carry them. The reply further down is keyed by the first id.
        batch[0].permissionId = QStringLiteral("p1");
        batch[1].permissionId = QStringLiteral("p2");
        source.state.permissionBatch = batch;
        source.state.permission = batch[1];
        // Counts from zero, so 1 is the second of three and has to match the batch[1] copied just
        // above.
        source.state.permissionIndex = 1;
        // Records the first request as already allowed, which is how the user would have reached
        // the second.
        source.state.permissionReplies = {{QStringLiteral("p1"), QStringLiteral("allow")}};
        shootSource(shoot, QStringLiteral("permission-batch-2-of-3"), source);
    }
    {
        // Little room above the recording window (the Mini pill close
        // above it): the command stays readable, the rows scroll.
        test::FakeChatSurfaceSource source;
        nameDemoProject(source);
        source.state.permission = test::permission(
            "Bash", "Run command?", "rm -rf build",
            QList<PermissionData::Suggestion>{suggestion("Yes", "allow"), suggestion("Always allow in \u2026/web/assets:*", "allow"),
                                              suggestion("Bypass permissions for this session", "allow"),
                                              suggestion("No", "deny")});
        // Offers 224 points instead of 680, with nothing extra below.
        CardFrame frame(source, 0, 224);
        frame.settle();
        shoot(QStringLiteral("chat-surface"), QStringLiteral("permission-short-room"), frame);
    }
    {
        // A rule of many lines: its row shows the first, with an ellipsis.
        test::FakeChatSurfaceSource source;
        nameDemoProject(source);
        source.state.permission = test::permission(
            "Bash", "Run command?", "cd build\ncmake ..\nmake -j8 all",
            QList<PermissionData::Suggestion>{suggestion("Yes", "allow"),
                                              suggestion("Always allow in cd build\ncmake ..\nmake -j8 all", "allow"),
                                              suggestion("No", "deny")});
        shootSource(shoot, QStringLiteral("permission-rule-of-many-lines"), source);
    }
    {
        test::FakeChatSurfaceSource source;
        nameDemoProject(source);
        source.agent = QStringLiteral("codex");
        // No suggestions are passed, so the request keeps whatever the helper supplies by default.
        source.state.permission = test::permission("Bash", "Run command?", "cargo build --release");
        shootSource(shoot, QStringLiteral("permission-defaults"), source);
    }
    {
        test::FakeChatSurfaceSource source;
        nameDemoProject(source);
        ElicitationData set;
        set.questions = {test::chatQuestion("Which database should the cache use?", {"SQLite", "Postgres", "None"},
                                            false, QStringLiteral("Storage"))};
        source.state.elicitation = set;
        shootSource(shoot, QStringLiteral("question-single"), source);
    }
    {
        test::FakeChatSurfaceSource source;
        nameDemoProject(source);
        ElicitationData set;
        // Five placeholder questions make up the count; the second is then replaced by the one the
        // shot is about.
        for (int i = 0; i < 5; ++i)
            set.questions.append(test::chatQuestion(QStringLiteral("Question %1?").arg(i + 1), {"A", "B"}));
        set.questions[1] =
            test::chatQuestion("Which checks should run before a push?",
                               {"Unit tests", "Formatting", "Lint", "End-to-end"}, true, QStringLiteral("Checks"));
        source.state.elicitation = set;
        source.state.elicitationQuestionIndex = 1;
        // Answers are keyed by question index from zero. The entry for question 1 agrees with
        // selectedOptions below, so the stored answer and the visible selection tell the same
        // story.
        source.state.elicitationAnswers = {{0, {QStringLiteral("A")}}, {1, {QStringLiteral("Formatting")}}};
        source.state.selectedOptions = {QStringLiteral("Formatting")};
        // Also from zero, so the focus is on "Lint" while "Formatting" is the selected option. The
        // two differ on purpose, to show focus and selection on separate rows.
        source.state.optionFocusIndex = 2;
        shootSource(shoot, QStringLiteral("question-multi-2-of-5"), source);
    }
    {
        test::FakeChatSurfaceSource source;
        nameDemoProject(source);
        source.summary = QStringLiteral("Done. The inbox watcher now **retries** a claim once, and the tests pass.");
        shootSource(shoot, QStringLiteral("summary-short"), source);
    }
    {
        test::FakeChatSurfaceSource source;
        nameDemoProject(source);
        source.title = QStringLiteral("Summary of the change");
        QString code;
        // Sixty lines would fill the 680-point panel at little more than 11 points a line, so the
        // code is too long to show whole.
        for (int i = 0; i < 60; ++i)
            code += QStringLiteral("    const int value%1 = compute(%1); // keep\n").arg(i);
        // The generated lines sit between an opening and a closing code fence, with ordinary text
        // before and after, so the shot covers both kinds of block in one message.
        source.summary = QStringLiteral("I rewrote the loop:\n\n```cpp\n") + code + QStringLiteral("```\n\nAll green.");
        shootSource(shoot, QStringLiteral("summary-long-code"), source);
    }
    {
        test::FakeChatSurfaceSource source;
        nameDemoProject(source);
        source.bypass = true;
        // The count includes the session on show: 4 sessions leave the three that the summary
        // speaks of.
        source.sessions = 4;
        source.summary = QStringLiteral("Three more sessions wait behind this one.");
        shootSource(shoot, QStringLiteral("bypass-three-waiting"), source);
    }
    {
        // The panel above a recording window answering the agent.
        test::FakeChatSurfaceSource source;
        nameDemoProject(source);
        source.state.permission = test::permission("Bash", "Run command?", "npm test");
        // Room below the card for a gap of 8 and the recording view, which is 130 high.
        CardFrame frame(source, 8 + 130);
        // Has to come before the recording view is placed, since settling gives the frame the
        // height that the placement uses.
        frame.settle();
        RecordingViewModel model;
        model.setKeyLabels({QStringLiteral("Ctrl"), QStringLiteral("Alt"), QStringLiteral("Space")},
                           {QStringLiteral("⏎")});
        model.setCancelKeyLabels({QStringLiteral("Esc")});
        model.setModeLook({QStringLiteral("Voice to text"), QStringLiteral("mic.fill"), 3, false});
        model.setRecordingState(RecordingState::complete);
        model.setDisplayRequest(RecordingDisplayRequest::agentPendingSend);
        test::FakeAgentComposerPort agent;
        agent.permission = true;
        auto* recording = new RecordingView(model, &frame);
        recording->attachAgentComposer(agent, nullptr, nullptr);
        // Lays the content out at once instead of waiting for a later event, because the shot
        // follows directly.
        recording->layout()->activate();
        // Stands on the frame's bottom edge and shares the chat view's left offset of 6, which
        // leaves the gap of 8 above it.
        recording->setGeometry(6, frame.height() - 130, 429, 130);
        shoot(QStringLiteral("chat-surface"), QStringLiteral("panel-above-recording-window"), frame);
    }
    {
        // Every logo a session can show, in a row.
        QWidget row;
        const QStringList agents{"opencode", "claude-code", "codex",    "cursor", "pi",
                                 "grok",     "grok-bot",    "deepseek", "openai", "unknown"};
        // Each logo is 20 wide in a step of 28, starting at 4. Ten ids give a row 284 wide, with
        // the last logo from 256 to 276.
        row.resize(int(agents.size()) * 28 + 4, 32);
        for (int i = 0; i < agents.size(); ++i) {
            // The row owns the logos and deletes them when it goes out of scope.
            auto* logo = new AgentLogo(agents.at(i), &row);
            logo->setGeometry(4 + i * 28, 6, 20, 20);
        }
        shoot(QStringLiteral("agent-logo"), QStringLiteral("every-id"), row);
    }
}

} // namespace velm::gallery

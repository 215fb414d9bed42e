// The recording window answering a coding agent: the reply composer in its
// states, above the bottom bar's agent controls.
#include "../ui/recording/FakeAgentComposerPort.h"
#include "RecordingGallery.h"
#include "ui/kit/DelayScheduler.h"
#include "ui/recording/ComposerPasteInterceptor.h"
#include "ui/recording/RecordingView.h"
#include "ui/recording/RecordingViewAgentPendingSend.h"
#include "ui/recording/RecordingViewModel.h"

#include <QCoreApplication>
#include <QLayout>

namespace velm::gallery {

namespace {

// The middle question is the one created with the extra true, as in the
// "agent-placeholder-multiple" state. It has three options, which the "1,3" draft below relies on.
ElicitationData threeQuestions()
{
    ElicitationData set;
    set.questions = {test::question({"Postgres", "SQLite"}), test::question({"Keep", "Drop", "Archive"}, true),
                     test::question({"Now", "Later"})};
    return set;
}

// Builds a new model, port and view for each state, so nothing carries over between pictures.
// `prepare` fills the port before the view is attached to it, so the composer starts from that
// content. `after` is optional and runs on the finished view, for states reached only by events.
// The view is declared last and so is destroyed before the model and the port it was given.
void shootComposer(const RecordingShootFunction& shoot, const QString& state,
                   const std::function<void(test::FakeAgentComposerPort&)>& prepare,
                   const std::function<void(RecordingView&, RecordingViewModel&)>& after = {})
{
    RecordingViewModel model;
    model.setKeyLabels({QStringLiteral("Ctrl"), QStringLiteral("Alt"), QStringLiteral("Space")}, {QStringLiteral("⏎")});
    model.setCancelKeyLabels({QStringLiteral("Esc")});
    model.setModeLook({QStringLiteral("Voice to text"), QStringLiteral("mic.fill"), 3, false});
    model.setRecordingState(RecordingState::complete);
    model.setDisplayRequest(RecordingDisplayRequest::agentPendingSend);
    test::FakeAgentComposerPort agent;
    prepare(agent);
    RecordingView view(model);
    view.attachAgentComposer(agent, nullptr, nullptr);
    if (after)
        after(view, model);
    // No event loop runs between the changes and the picture, so the layout is redone by hand. It
    // has to come after `after`, which can add content, and before adjustSize(), which takes the
    // size from the layout's hint.
    view.layout()->activate();
    view.adjustSize();
    shoot(QStringLiteral("recording-window"), state, view);
}

} // namespace

void shootAgentComposer(const RecordingShootFunction& shoot)
{
    // The port is left as it was constructed, which gives the plain placeholder.
    shootComposer(shoot, QStringLiteral("agent-placeholder-turn"), [](test::FakeAgentComposerPort&) {});
    shootComposer(shoot, QStringLiteral("agent-placeholder-permission"),
                  [](test::FakeAgentComposerPort& agent) { agent.permission = true; });
    shootComposer(shoot, QStringLiteral("agent-placeholder-multiple"), [](test::FakeAgentComposerPort& agent) {
        ElicitationData set;
        set.questions = {test::question({"A", "B", "C"}, true)};
        agent.questions = set;
    });
    shootComposer(shoot, QStringLiteral("agent-draft"), [](test::FakeAgentComposerPort& agent) {
        agent.draft = QStringLiteral("Use the second approach, but keep the old config file around so that the "
                                     "migration can be rolled back. Then run the tests again.");
    });
    shootComposer(shoot, QStringLiteral("agent-attachments"), [](test::FakeAgentComposerPort& agent) {
        // The paths vary in kind: an image from a paste folder, a source file, Markdown, CSV and a
        // name without an extension.
        agent.attached = {QStringLiteral("/run/user/1000/velmorandine-paste/image-1797589697-0.png"),
                          QStringLiteral("/home/ana/src/app/main.cpp"), QStringLiteral("/home/ana/notes.md"),
                          QStringLiteral("/home/ana/data/results.csv"), QStringLiteral("/home/ana/build")};
        agent.draft = QStringLiteral("The crash is in the screenshot");
    });
    shootComposer(
        shoot, QStringLiteral("agent-paste-failed"),
        [](test::FakeAgentComposerPort& agent) {
            agent.attached = {QStringLiteral("/home/ana/src/app/main.cpp")};
            agent.draft = QStringLiteral("The crash is in the screenshot");
        },
        [](RecordingView& view, RecordingViewModel&) {
            // The signal is emitted by hand, so no save has to fail for real. This happens in
            // `after` because the interceptor is reached through the composer, which the view has
            // only once it is attached.
            emit view.agentComposer()->pasteInterceptor().pasteFailed(ComposerPasteInterceptor::tr(
                "The pasted image could not be saved, so it was not attached. Check that there is free space, "
                "then paste it again."));
        });
    shootComposer(shoot, QStringLiteral("agent-question-2-of-3"), [](test::FakeAgentComposerPort& agent) {
        agent.questions = threeQuestions();
        // The index counts from zero, so 1 is the second of three questions. The first already has
        // its answer under key 0, "SQLite". The draft "1,3" counts options from one and so names
        // "Keep" and "Archive" out of "Keep", "Drop" and "Archive".
        agent.questionIndex = 1;
        agent.answers = {{0, {QStringLiteral("SQLite")}}};
        agent.draft = QStringLiteral("1,3");
    });
    shootComposer(
        shoot, QStringLiteral("agent-inline-dictation"),
        [](test::FakeAgentComposerPort& agent) { agent.draft = QStringLiteral("Rename it, then update the docs."); },
        [](RecordingView& view, RecordingViewModel& model) {
            // The model turns to recording first, then the composer is told that recording has
            // begun, and only then does live text arrive. The display request stays
            // agentPendingSend, so the dictation happens inside the composer, next to the draft
            // that was already there.
            model.setRecordingState(RecordingState::recording);
            view.agentComposer()->recordingInitialized(true, {});
            view.agentComposer()->realtimeText(QStringLiteral("and the changelog"), QStringLiteral("too"));
        });
}

} // namespace velm::gallery

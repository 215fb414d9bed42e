// Switching between the notes of a meeting's templates and writing them
// again through the summary stage.
#include "ui/meeting/MeetingSummary.h"

#include "history/HistoryManager.h"
#include "history/RecordingMetadata.h"
#include "meeting/notes/MeetingNotesRegeneration.h"
#include "meeting/notes/MeetingTemplate.h"
#include "meeting/notes/MeetingTemplateManager.h"
#include "ui/meeting/MeetingPlaybackPosition.h"
#include "ui/meeting/MeetingViewModel.h"

#include <QCoroTask>

namespace velm {

// A null or empty key asks for the default notes. Notes already stored for the choice are shown at
// once and marked as current in memory and on disk; missing ones are written through regenerate.
void MeetingSummary::selectTemplate(const std::optional<QString>& key)
{
    if (!m_model.canChangeTemplate())
        return;
    // Comes before anything is read, because giving up a run puts the earlier text and template
    // key back.
    abandonRegeneration();
    if (m_model.isPresentationOnly()) {
        m_model.setDisplayedTemplateKey(key);
        // A presentation reads nothing from storage: without a presentationSummary function the
        // present text stays.
        const QString text =
            m_model.presentationSummary ? m_model.presentationSummary(key) : m_model.session().summaryBody;
        m_port.updateSession([&](MeetingSession& s) { s.summaryBody = text; });
        m_model.setContentMode(MeetingContentMode::summary);
        return;
    }
    if (!m_model.reviewRecording() || !m_model.reviewRecording()->metadata)
        return;
    m_model.acceptsLiveSummary = false;
    Recording recording = *m_model.reviewRecording();
    RecordingMetadata& metadata = *recording.metadata;
    HistoryManager* history = m_port.services().history;
    if (key && !key->isEmpty()) {
        const auto stored = metadata.templateSummary(key);
        if (!stored) {
            generateTemplateSummary(*key);
            return;
        }
        m_model.setDisplayedTemplateKey(key);
        m_port.updateSession([&](MeetingSession& s) { s.summaryBody = stored->body; });
        m_model.editsWriter().setStoredNotesText(recording.folderPath, *key, stored->body);
        m_model.setContentMode(MeetingContentMode::summary);
        metadata.templateKey = key;
        metadata.templateName = stored->templateName;
        m_model.adoptReviewRecording(recording);
        if (history)
            m_port.runWrite([history, recording, key, name = stored->templateName] {
                return history->updateMeetingMetadata(recording, HistoryManager::setCurrentTemplate(key, name));
            });
        return;
    }
    // Cleared before regenerateSummary may run: that method follows the displayed key and would
    // otherwise write the previous template's notes again.
    m_model.setDisplayedTemplateKey(std::nullopt);
    if (!metadata.llmResult || metadata.llmResult->isEmpty()) {
        regenerateSummary();
        return;
    }
    m_port.updateSession([&](MeetingSession& s) { s.summaryBody = *metadata.llmResult; });
    m_model.editsWriter().setStoredNotesText(recording.folderPath, QString(), *metadata.llmResult);
    m_model.setContentMode(MeetingContentMode::summary);
    metadata.templateKey.reset();
    metadata.templateName.reset();
    m_model.adoptReviewRecording(recording);
    if (history)
        m_port.runWrite([history, recording] {
            return history->updateMeetingMetadata(recording,
                                                  HistoryManager::setCurrentTemplate(std::nullopt, std::nullopt));
        });
}

// Rewrites the notes on display: a displayed key leads to its template, no key to the default
// notes. The default run passes no onFailure, as it switches no displayed key that would have to
// be put back.
void MeetingSummary::regenerateSummary()
{
    if (!m_model.canChangeTemplate())
        return;
    abandonRegeneration();
    if (m_model.displayedTemplateKey() && !m_model.displayedTemplateKey()->isEmpty()) {
        generateTemplateSummary(*m_model.displayedTemplateKey());
        return;
    }
    QPointer<MeetingViewModel> self(&m_model);
    regenerate(QStringLiteral("default"), {}, [self](const Recording& recording, const MeetingSummaryOutput& output) {
        if (self)
            self->summary().adoptDefaultSummary(recording, output);
    });
}

// A built-in template writes the default notes and leaves the displayed key alone until they
// arrive; another template shows its key at once and takes it back on failure.
void MeetingSummary::generateTemplateSummary(const QString& key)
{
    if (!m_port.services().templates)
        return;
    // Taken before the template shown is read: it is the one from before.
    abandonRegeneration();
    const auto chosen = m_port.services().templates->templateForKey(key);
    // An unknown key ends here, after a running regeneration has already been given up.
    if (!chosen)
        return;
    QPointer<MeetingViewModel> self(&m_model);
    if (MeetingTemplate::builtInKeys().contains(chosen->key)) {
        regenerate(chosen->key, {}, [self](const Recording& recording, const MeetingSummaryOutput& output) {
            if (self)
                self->summary().adoptDefaultSummary(recording, output);
        });
        return;
    }
    const std::optional<QString> previous = m_model.displayedTemplateKey();
    // Switched before regenerate, whose hold on the edits reads the displayed key and so names the
    // template about to be written.
    m_model.setDisplayedTemplateKey(chosen->key);
    regenerate(
        chosen->key,
        [self, previous] {
            if (self)
                self->setDisplayedTemplateKey(previous);
        },
        [self, key = chosen->key, name = chosen->name](const Recording& recording, const MeetingSummaryOutput& output) {
            if (self)
                self->summary().adoptTemplateSummary(recording, output, key, name);
        });
}

// The checks run before any state changes, so a missing recording, service or transcript calls
// onFailure at once and leaves the window as it was. Otherwise the run is given an ID, a hold on
// the edits and a stop source, then started.
void MeetingSummary::regenerate(const QString& templateKey, std::function<void()> onFailure,
                                std::function<void(const Recording&, const MeetingSummaryOutput&)> onComplete)
{
    const auto fail = [&] {
        if (onFailure)
            onFailure();
    };
    if (!m_model.reviewRecording() || !m_port.services().regeneration) {
        fail();
        return;
    }
    const QString transcript = m_model.session().plainTranscript();
    if (transcript.trimmed().isEmpty()) {
        fail();
        return;
    }
    if (m_regenerationStop)
        m_regenerationStop->request_stop();
    // Partial text of an earlier run goes first; with its saved pair still set, applySummary would
    // treat the new texts as a continuation of that stream.
    restoreStreamedSummary();
    m_model.acceptsLiveSummary = false;
    // The ID is how late callbacks and the resumed coroutine tell whether their run still counts.
    const QUuid id = QUuid::createUuid();
    m_model.setRegenerationID(id);
    // The notes being written again would land after the edits of the
    // shown notes and be overwritten by them: those edits wait.
    m_port.edits().hold(m_model.reviewRecording()->folderPath, m_model.displayedTemplateKey());
    m_regenerationStop = std::make_shared<std::stop_source>();
    // Copied before the next statement moves onFailure away; abandonRegeneration calls this copy.
    m_regenerationUndo = onFailure;
    auto running = runRegeneration(id, templateKey, transcript, *m_model.reviewRecording(), m_regenerationStop,
                                   std::move(onFailure), std::move(onComplete));
    QCoro::connect(std::move(running), &m_model, [] {});
}

void MeetingSummary::abandonRegeneration()
{
    if (!m_model.regenerationID())
        return;
    // Its run, when it ends, sees another regeneration or none and stores
    // nothing. The edits it held back are no longer replaced: they are stored.
    if (m_regenerationStop)
        m_regenerationStop->request_stop();
    m_regenerationStop.reset();
    m_model.setRegenerationID(std::nullopt);
    m_port.edits().release(false);
    restoreStreamedSummary();
    // Partial text may have started the completion sequence, whose later steps would still change
    // status, view and lock.
    MeetingViewModel::cancel(m_completionTask);
    m_model.setAuroraCompleting(false);
    endSummaryProcessing();
    // Emptied before it is called, so the undo runs once at most.
    if (const auto undo = std::exchange(m_regenerationUndo, nullptr))
        undo();
}

// Pauses playback and locks the window, then suspends until the notes are written. After that the
// checks go from the outside in: whether the model still exists, whether this run is still the
// current one, whether its recording is still shown, and whether notes came of it.
QCoro::Task<void>
MeetingSummary::runRegeneration(QUuid id, QString templateKey, QString transcript, Recording recording,
                                std::shared_ptr<std::stop_source> stop, std::function<void()> onFailure,
                                std::function<void(const Recording&, const MeetingSummaryOutput&)> onComplete)
{
    // A regeneration that ends without new notes stores the edits it held back.
    const auto fail = [&] {
        m_port.edits().release(false);
        if (onFailure)
            onFailure();
    };
    if (m_model.isPlaying())
        m_model.playback().syncPlayhead(false, m_model.timing().now());
    m_model.playback().pausePlayback();
    beginSummaryProcessing();
    m_model.setContentMode(MeetingContentMode::summary);

    QPointer<MeetingViewModel> self(&m_model);
    MeetingNotesRegeneration::Request request;
    request.recording = recording;
    request.templateKey = templateKey;
    request.transcript = transcript;
    // Lines from a replaced or dropped run carry an ID that no longer matches and are ignored.
    request.onCompletedLines = [self, id](const QString& text) {
        if (self && self->regenerationID() == id)
            self->summary().applySummary(text);
    };
    request.cancel = stop->get_token();
    auto regenerating = m_port.services().regeneration->regenerate(std::move(request));
    const std::optional<MeetingSummaryOutput> output = co_await regenerating;
    // The model owns this object, so without it no member may be touched.
    if (!self)
        co_return;
    if (m_model.regenerationID() != id) {
        // Replaced: the new regeneration holds the edits. Dropped: they are stored.
        if (!m_model.regenerationID())
            m_port.edits().release(false);
        co_return;
    }
    // From here fail reports to onFailure itself, and success needs no undo.
    m_regenerationUndo = nullptr;
    if (stop->stop_requested() || !m_model.reviewRecording() || m_model.reviewRecording()->id != recording.id) {
        m_model.setRegenerationID(std::nullopt);
        restoreStreamedSummary();
        endSummaryProcessing();
        fail();
        co_return;
    }
    // The run counts as over before its result is applied, so a later abandonRegeneration returns
    // at once.
    m_model.setRegenerationID(std::nullopt);
    m_regenerationStop.reset();
    if (!output || !output->succeeded) {
        restoreStreamedSummary();
        endSummaryProcessing();
        fail();
        co_return;
    }
    // Partial text has already started the completion sequence through applySummary, so the final
    // text only becomes the last target, and the flag lets the reveal finish and unlock once it
    // catches up. Without partial text the notes appear whole and completeSummary runs now.
    if (m_streamingSummaryRestore) {
        streamedSummaryIsFinal = true;
        streamSummary(output->summaryBody);
    } else {
        applyFinalSummary(*output);
        completeSummary();
    }
    // The new notes replace the edited ones; the name and private notes
    // typed meanwhile still go to disk.
    m_port.edits().release(true);
    if (onComplete)
        onComplete(recording, *output);
    // Reads the displayed key after onComplete, which has set it to the template of the new notes
    // or cleared it for the default ones.
    m_model.share().scheduleShareUpdate(recording, m_model.displayedTemplateKey(), output, false);
}

void MeetingSummary::adoptTemplateSummary(Recording recording, const MeetingSummaryOutput& output, const QString& key,
                                          const QString& name)
{
    // The regeneration has stored the notes; the recording in memory follows.
    m_model.setDisplayedTemplateKey(key);
    if (recording.metadata) {
        MeetingTemplateSummary summary;
        summary.templateKey = key;
        summary.templateName = name;
        summary.title = output.title;
        summary.body = output.summaryBody;
        summary.prompt = output.prompt;
        if (output.languageModel)
            summary.languageModelName = output.languageModel->name;
        summary.languageModelProcessingTime = output.processingTime;
        recording.metadata->upsertTemplateSummary(summary);
        recording.metadata->templateKey = key;
        recording.metadata->templateName = name;
    }
    m_model.adoptReviewRecording(recording);
}

// Files the notes as llmResult, the text selectTemplate shows when no template is chosen, and
// clears the template fields so that no template counts as current.
void MeetingSummary::adoptDefaultSummary(Recording recording, const MeetingSummaryOutput& output)
{
    m_model.setDisplayedTemplateKey(std::nullopt);
    if (recording.metadata) {
        auto& metadata = *recording.metadata;
        metadata.llmResult = output.summaryBody;
        // Only a missing title is filled in; one already there is not overwritten here.
        if (!metadata.title || metadata.title->isEmpty())
            metadata.title = output.title;
        metadata.applySummaryOutput(output);
        metadata.templateKey.reset();
        metadata.templateName.reset();
    }
    m_model.adoptReviewRecording(recording);
}

} // namespace velm

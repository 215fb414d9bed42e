/*
 * Runs the summary stage again for a saved recording and writes the result into that recording's
 * metadata. The prompt is built from the metadata that came with the request, while each write
 * edits the metadata handed to its update callback, so the older copy is never written back whole.
 * The stop token is tested after the run, inside both save callbacks and before the selection is
 * cleared, because time may pass at each co_await.
 */
#include "meeting/notes/MeetingNotesRegeneration.h"

#include "history/HistoryManager.h"
#include "history/RecordingMetadata.h"
#include "meeting/notes/MeetingSummaryLanguages.h"
#include "meeting/notes/MeetingTemplateManager.h"
#include "util/UserDefaults.h"

#include <QDateTime>

namespace velm {

QCoro::Task<std::optional<MeetingSummaryOutput>> MeetingNotesRegeneration::regenerate(Request request)
{
    std::optional<MeetingTemplate> chosen = m_deps.templates.templateForKey(request.templateKey);
    if (!chosen)
        co_return std::nullopt;
    // Taken before the swap below: every built-in key ends up with the one default template, and
    // this flag later decides where the notes are stored.
    const bool builtIn = MeetingTemplate::builtInKeys().contains(chosen->key);
    if (builtIn)
        chosen = m_deps.templates.defaultTemplate();
    // An unset callback counts as no mode, since calling an empty std::function would throw.
    const std::optional<Mode> mode = m_deps.meetingMode ? m_deps.meetingMode() : std::nullopt;
    if (!mode || request.transcript.trimmed().isEmpty())
        co_return std::nullopt;

    const RecordingMetadata metadata = request.recording.metadata ? *request.recording.metadata : RecordingMetadata();
    const auto languages = MeetingSummaryLanguages::summaryLanguages(
        MeetingSummaryLanguages::languageSpans(metadata.segments), mode->language, request.transcript);
    MeetingSummaryStage::Request summary;
    summary.mode = *mode;
    summary.meetingTemplate = chosen;
    summary.transcript = request.transcript;
    summary.notes = metadata.privateNotes.value_or(QString());
    summary.currentTitle = metadata.title.value_or(QString());
    summary.primaryLanguage = languages.primary;
    summary.secondaryLanguage = languages.secondary;
    summary.context.calendarTitle = metadata.calendarEventTitle;
    summary.context.attendees = metadata.attendees.value_or(QStringList());
    if (m_deps.defaults) {
        const QString email = m_deps.defaults->stringValue(QStringLiteral("userEmail"));
        if (!email.isEmpty())
            summary.context.ownEmail = email;
    }
    // The callback is moved out of the request and must not be used from there again; the token is
    // copied because it is read after the run.
    summary.onCompletedLines = std::move(request.onCompletedLines);
    summary.cancel = request.cancel;
    auto running = MeetingSummaryStage::run(std::move(summary), m_deps.stage);
    MeetingSummaryOutput output = co_await std::move(running);
    // A failed run stores nothing. The reason is shown only if there is one and the run was not
    // cancelled, and the caller still gets the output.
    if (!output.succeeded) {
        if (!output.failureReason.isEmpty() && !request.cancel.stop_requested() && m_deps.tellFailure)
            m_deps.tellFailure(output.failureReason);
        co_return output;
    }
    if (request.cancel.stop_requested())
        co_return output;

    // The title is the one the file has when the notes land: a rename typed
    // while they were written stays. Only a meeting without one takes the
    // generated title.
    auto fillEmptyTitle = [title = output.title](RecordingMetadata& stored) {
        // A stored "Standup" stays when "Planning" was generated, and an empty generated title
        // never fills a missing one.
        if ((!stored.title || stored.title->isEmpty()) && !title.isEmpty())
            stored.title = title;
    };
    // Given up while the file waited its turn, the notes stay out of it: the
    // change the user chose instead may already be queued behind them.
    const std::stop_token cancel = request.cancel;
    if (builtIn) {
        // Captures by value, so the callback has its own output and token whenever the update gets
        // to run it.
        auto saving = m_deps.history.updateMeetingMetadata(request.recording, [=](RecordingMetadata& stored) {
            if (cancel.stop_requested())
                return;
            fillEmptyTitle(stored);
            stored.llmResult = output.summaryBody;
            stored.applySummaryOutput(output);
        });
        co_await std::move(saving);
        // The built-in notes become the ones shown, so the history list and
        // the window agree on which notes the meeting has.
        if (metadata.templateKey && !cancel.stop_requested()) {
            auto selecting = m_deps.history.updateMeetingMetadata(
                request.recording, HistoryManager::setCurrentTemplate(std::nullopt, std::nullopt));
            co_await std::move(selecting);
        }
    } else {
        MeetingTemplateSummary stored;
        stored.templateKey = chosen->key;
        stored.templateName = chosen->name;
        stored.title = output.title;
        stored.body = output.summaryBody;
        stored.prompt = output.prompt;
        if (output.languageModel)
            stored.languageModelName = output.languageModel->name;
        stored.languageModelProcessingTime = output.processingTime;
        stored.createdAt = formatRecordingDate(QDateTime::currentDateTimeUtc());
        // The parameter hides the outer metadata: these lines change the stored data, not the
        // request's copy. The summary and its selection go into one update, so the current key is
        // not set without its notes.
        auto saving = m_deps.history.updateMeetingMetadata(request.recording, [=](RecordingMetadata& metadata) {
            if (cancel.stop_requested())
                return;
            fillEmptyTitle(metadata);
            metadata.upsertTemplateSummary(stored);
            metadata.templateKey = stored.templateKey;
            metadata.templateName = stored.templateName;
        });
        co_await std::move(saving);
    }
    co_return output;
}

} // namespace velm

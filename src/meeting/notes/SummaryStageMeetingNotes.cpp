/*
 * Turns a finished meeting into notes: it picks the template and the languages, fills a request
 * for the summary stage, waits for the stage and maps its output to the controller's result.
 * Without a mode the stage is not run and the transcript is returned instead.
 */
#include "meeting/notes/SummaryStageMeetingNotes.h"

#include "meeting/notes/MeetingSummaryLanguages.h"
#include "meeting/notes/MeetingTemplateManager.h"
#include "util/Logger.h"

namespace velm {

QCoro::Task<MeetingNotesResult> SummaryStageMeetingNotes::summarize(Request request, std::stop_token stop)
{
    // Each way the notes go is logged (never their text): a meeting whose
    // notes never came is otherwise silent after its end.
    if (!request.mode) {
        logMessage(QStringLiteral("[MeetingSummary] no meeting mode: the transcript stands for the notes"));
        co_return TranscriptOnlyMeetingNotes::transcriptOnly(request.transcript, request.date);
    }
    // A copy held across the wait below, so a template edited or deleted meanwhile changes neither
    // this request nor the key and name reported in the result.
    const MeetingTemplate chosen = m_deps.templates.templateOrDefault(request.templateKey);
    const QList<LanguageSpan> spans(request.languageSpans.begin(), request.languageSpans.end());
    const auto languages = MeetingSummaryLanguages::summaryLanguages(spans, request.mode->language, request.transcript);

    MeetingSummaryStage::Request summary;
    summary.mode = *request.mode;
    summary.meetingTemplate = chosen;
    summary.transcript = request.transcript;
    summary.currentTitle = request.title;
    summary.primaryLanguage = languages.primary;
    summary.secondaryLanguage = languages.secondary;
    summary.context = {request.calendarTitle, request.attendees, request.userName, request.ownEmail};
    summary.onCompletedLines = request.onCompletedLines;
    // The token is copied, because it is asked again after the stage has ended.
    summary.cancel = stop;
    // Logged before the request is moved into the stage, while the transcript's size can still be
    // read.
    logMessage(QStringLiteral("[MeetingSummary] writing the notes of a %1-character transcript")
                   .arg(summary.transcript.size()));
    auto running = MeetingSummaryStage::run(std::move(summary), m_deps.stage);
    MeetingSummaryOutput output = co_await std::move(running);
    logMessage(output.succeeded ? QStringLiteral("[MeetingSummary] notes written")
                                : QStringLiteral("[MeetingSummary] no notes written"));
    // The user is told only of a failure that has a reason and was not cancelled, and only when a
    // callback is set. This must precede the move of the output below.
    if (!output.succeeded && !output.failureReason.isEmpty() && !stop.stop_requested() && m_deps.tellFailure)
        m_deps.tellFailure(output.failureReason);
    co_return notesResult(std::move(output), chosen);
}

// Copies a failed output's fields too, so the raw response and prompt remain available to the
// caller.
MeetingNotesResult SummaryStageMeetingNotes::notesResult(MeetingSummaryOutput output, const MeetingTemplate& used)
{
    MeetingNotesResult result;
    result.title = std::move(output.title);
    result.summaryBody = std::move(output.summaryBody);
    result.succeeded = output.succeeded;
    result.rawResponse = std::move(output.rawResponse);
    result.prompt = std::move(output.prompt);
    result.processingTime = output.processingTime;
    result.languageModel = std::move(output.languageModel);
    result.generatedTitle = std::move(output.generatedTitle);
    // Names the template that was used, which is the default's when the selected key had none.
    result.templateKey = used.key;
    result.templateName = used.name;
    return result;
}

} // namespace velm

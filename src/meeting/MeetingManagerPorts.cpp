/*
 * Answers with the transcript itself as notes, under a title generated from it and the date,
 * without running a model.
 */
#include "meeting/MeetingManagerPorts.h"

#include "meeting/notes/MeetingSummaryLanguages.h"

namespace velm {

MeetingNotesResult TranscriptOnlyMeetingNotes::transcriptOnly(const QString& transcript, const QDateTime& date)
{
    MeetingNotesResult output;
    output.title = MeetingSummaryLanguages::generatedTitle(transcript, date);
    output.summaryBody = transcript;
    // Marks the body as a bare transcript, as the port's contract asks when no notes were written.
    output.succeeded = false;
    output.rawResponse = transcript;
    return output;
}

QCoro::Task<MeetingNotesResult> TranscriptOnlyMeetingNotes::summarize(Request request, std::stop_token)
{
    MeetingNotesResult output = transcriptOnly(request.transcript, request.date);
    co_return output;
}

} // namespace velm

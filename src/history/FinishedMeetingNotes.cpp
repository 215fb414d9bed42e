/*
 * Merges the notes of a finished meeting into its metadata, filling only what is still empty.
 */
#include "history/FinishedMeetingNotes.h"

#include <QDateTime>

namespace velm {

void applyFinishedMeetingNotes(RecordingMetadata& metadata, const FinishedMeetingNotes& notes)
{
    // Comes before the success check, so a title is stored even when the notes themselves failed.
    if ((!metadata.title || metadata.title->trimmed().isEmpty()) && !notes.title.trimmed().isEmpty())
        metadata.title = notes.title.trimmed();
    if (!notes.succeeded || !notes.templateKey)
        return;
    // Blank text does not count as notes, but any stored template summary does, even one for
    // another template.
    const bool hasNotes = (metadata.llmResult && !metadata.llmResult->trimmed().isEmpty()) ||
                          (metadata.templateSummaries && !metadata.templateSummaries->empty());
    if (hasNotes)
        return;
    // Built-in notes live in llmResult with no template key; others become a summary that
    // templateKey points to.
    if (isBuiltInTemplateKey(*notes.templateKey)) {
        metadata.llmResult = notes.summaryBody;
        metadata.prompt = notes.prompt;
        metadata.languageModelProcessingTime = notes.processingTime;
        metadata.templateKey.reset();
        metadata.templateName.reset();
        return;
    }
    metadata.upsertTemplateSummary({*notes.templateKey, notes.templateName, notes.title, notes.summaryBody,
                                    notes.prompt, std::nullopt, notes.processingTime,
                                    formatRecordingDate(QDateTime::currentDateTimeUtc()), std::nullopt, std::nullopt});
    metadata.templateKey = *notes.templateKey;
    metadata.templateName = notes.templateName;
}

} // namespace velm

#pragma once

#include "history/RecordingMetadata.h"

#include <QString>

#include <optional>

namespace velm {

/// The notes a meeting gets once at its end (or at its recovery), as the
/// notes stage wrote them.
struct FinishedMeetingNotes {
    QString title;
    bool succeeded = false;
    /// The template the notes were written with; none: no notes to store.
    std::optional<QString> templateKey;
    QString templateName;
    QString summaryBody;
    QString prompt;
    qint64 processingTime = 0;
};

/// The one rule for storing them: the title only where the meeting has none,
/// the notes only when the model wrote them and the meeting has none yet, so
/// nothing the user named or wrote meanwhile is replaced.
void applyFinishedMeetingNotes(RecordingMetadata& metadata, const FinishedMeetingNotes& notes);

} // namespace velm

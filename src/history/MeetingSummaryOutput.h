#pragma once

#include "catalog/Model.h"

#include <QString>

#include <optional>

namespace velm {

/// What the meeting summary stage gives back for one meeting: the notes, the
/// title and how they were made. The history stores the model, the prompt
/// and the time from it. One type for the stage and the history, so both
/// libraries agree on its layout.
struct MeetingSummaryOutput {
    QString title;
    QString summaryBody; ///< Markdown, without its "# " title line.
    /// True when the body came from the model (or for the too-little-said
    /// text); false on every failure, when the body is the transcript.
    bool succeeded = false;
    QString rawResponse;
    /// "[system]", the system prompt, a blank line, "[user]", the user prompt.
    QString prompt;
    qint64 processingTime = 0;          ///< Milliseconds; 0 when no model ran.
    std::optional<Model> languageModel; ///< None on failure and when no model ran.
    QString generatedTitle;             ///< The model's own "# " title.
    /// Why no notes were written, for the caller to tell the user; empty on
    /// success and after a cancellation. Never stored.
    QString failureReason;
};

} // namespace velm

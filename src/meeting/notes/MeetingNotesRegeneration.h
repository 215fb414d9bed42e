#pragma once

#include "history/Recording.h"
#include "meeting/notes/MeetingSummaryStage.h"

#include <QCoroTask>

#include <functional>
#include <optional>
#include <stop_token>

namespace velm {

class HistoryManager;
class MeetingTemplateManager;
class UserDefaults;

/// Writes the notes of a saved meeting again with a template through the
/// summary stage and stores them: the built-in template's as the meeting's
/// notes, any other template's as that template's notes, made current.
/// Main thread only.
class MeetingNotesRegeneration {
public:
    struct Dependencies {
        MeetingTemplateManager& templates;
        MeetingSummaryStage::Dependencies& stage;
        HistoryManager& history;
        /// The meeting mode the notes are written with; none when it uses no
        /// language model.
        std::function<std::optional<Mode>()> meetingMode;
        UserDefaults* defaults = nullptr; ///< "userEmail" for the notes' context.
        /// Shows the user why no notes were written.
        std::function<void(const QString& reason)> tellFailure;
    };

    struct Request {
        Recording recording;
        QString templateKey;
        /// The transcript with the stored speaker names.
        QString transcript;
        /// The notes so far up to their last completed line; main thread.
        std::function<void(const QString&)> onCompletedLines;
        std::stop_token cancel;
    };

    explicit MeetingNotesRegeneration(Dependencies dependencies) : m_deps(std::move(dependencies)) {}

    /// The stage's output, stored when it succeeded. None, with nothing run,
    /// when the template is unknown, the meeting mode uses no language model
    /// or the transcript is empty.
    QCoro::Task<std::optional<MeetingSummaryOutput>> regenerate(Request request);

private:
    Dependencies m_deps;
};

} // namespace velm

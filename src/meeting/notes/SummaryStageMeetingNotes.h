#pragma once

#include "meeting/MeetingManagerPorts.h"
#include "meeting/notes/MeetingSummaryStage.h"

#include <functional>

namespace velm {

class MeetingTemplateManager;

/// The meeting controller's notes, written by the summary stage with the
/// template of the meeting's selected key, else the store's default.
/// A failure answers the transcript with `succeeded` false and tells the
/// user why; a cancellation tells nothing. Main thread only.
class SummaryStageMeetingNotes final : public MeetingNotesPort {
public:
    struct Dependencies {
        MeetingTemplateManager& templates;
        MeetingSummaryStage::Dependencies& stage;
        /// Shows the user why a meeting got no notes.
        std::function<void(const QString& reason)> tellFailure;
    };

    explicit SummaryStageMeetingNotes(Dependencies dependencies) : m_deps(std::move(dependencies)) {}

    QCoro::Task<MeetingNotesResult> summarize(Request request, std::stop_token stop) override;

    static MeetingNotesResult notesResult(MeetingSummaryOutput output, const MeetingTemplate& used);

private:
    Dependencies m_deps;
};

} // namespace velm

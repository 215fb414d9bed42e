#pragma once

#include "shell/MeetingPromptToasts.h"
#include "ui/meetingtoasts/MeetingToastWindowController.h"

#include <memory>

namespace velm {

/// The two meeting toast slots (prompts and the end reminder) and, once the
/// meeting services exist, the prompts that drive them. Until then the
/// slots exist but nothing shows a toast. Main thread only.
class MeetingToastSlots {
public:
    /// Any service may be missing: no joined-call tracking, no templates.
    explicit MeetingToastSlots(ConfirmedCallSource* confirmedCalls = nullptr,
                               const MeetingTemplateSource* templates = nullptr,
                               MeetingTemplateSelection* templateSelection = nullptr);

    MeetingToastWindowController& prompt() { return m_prompt; }
    MeetingToastWindowController& endReminder() { return m_endReminder; }

    /// Builds the prompts over meeting detection and the meeting session.
    MeetingPromptToasts& connectMeetingPrompts(MeetingSuggestionSource& detection, MeetingRecordingState& meeting,
                                               std::function<bool()> meetingModelsNeedSetup,
                                               std::function<bool()> isEditingNotes);
    MeetingPromptToasts* prompts() const { return m_prompts.get(); }
    /// Both slots follow the calls meeting detection confirms.
    void followConfirmedCalls(ConfirmedCallSource& confirmedCalls)
    {
        m_prompt.setConfirmedCallSource(&confirmedCalls);
        m_endReminder.setConfirmedCallSource(&confirmedCalls);
    }

    /// Meeting detection withdrew its suggestion: its toast goes.
    void suggestionWithdrawn() { m_prompt.dismiss(); }

private:
    static MeetingToastEnvironment environment(const MeetingTemplateSource* templates,
                                               MeetingTemplateSelection* templateSelection);

    MeetingToastWindowController m_prompt;
    MeetingToastWindowController m_endReminder;
    std::unique_ptr<MeetingPromptToasts> m_prompts;
};

} // namespace velm

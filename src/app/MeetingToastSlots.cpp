/*
 * Holds the slots for the meeting prompt and the end reminder, and later joins them to call
 * detection and the recording state.
 */
#include "app/MeetingToastSlots.h"

#include "cloud/MeetingLinks.h"

#include <QDesktopServices>

namespace velm {

// Called from the constructor's initialiser list, before the slots exist, so it must work from its
// arguments alone.
MeetingToastEnvironment MeetingToastSlots::environment(const MeetingTemplateSource* templates,
                                                       MeetingTemplateSelection* templateSelection)
{
    MeetingToastEnvironment environment;
    environment.templates = templates;
    environment.templateSelection = templateSelection;
    return environment;
}

MeetingToastSlots::MeetingToastSlots(ConfirmedCallSource* confirmedCalls, const MeetingTemplateSource* templates,
                                     MeetingTemplateSelection* templateSelection)
    : m_prompt(environment(templates, templateSelection), confirmedCalls),
      m_endReminder(environment(templates, templateSelection), confirmedCalls)
{
}

MeetingPromptToasts& MeetingToastSlots::connectMeetingPrompts(MeetingSuggestionSource& detection,
                                                              MeetingRecordingState& meeting,
                                                              std::function<bool()> meetingModelsNeedSetup,
                                                              std::function<bool()> isEditingNotes)
{
    MeetingPromptToasts::Dependencies dependencies{
        m_prompt, m_endReminder, detection, meeting, std::move(meetingModelsNeedSetup),
        [](const QUrl& link) -> std::optional<QString> {
            // A recognised meeting link yields its host, not the platform that was matched; any
            // other link yields nothing.
            return meetingLinkPlatform(link) ? std::optional<QString>(link.host()) : std::nullopt;
        },
        // Calendar invitations are outside input: only meeting links are opened.
        [](const QUrl& link) { return MeetingLinks::isMeetingLink(link) && QDesktopServices::openUrl(link); },
        std::move(isEditingNotes)};
    // A second call replaces the object, and a reference returned by an earlier call is then
    // dangling. The slots, detection and meeting are passed on as objects and must outlive the
    // prompts.
    m_prompts = std::make_unique<MeetingPromptToasts>(std::move(dependencies));
    return *m_prompts;
}

} // namespace velm

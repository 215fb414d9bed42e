#pragma once

#include <QString>

#include <array>
#include <optional>

namespace velm {

/// The meetings tour's steps, in the order they are shown.
enum class MeetingsOnboardingStep { detect, record, notes, end, summary, calendar, templates };

/// All steps in their order.
inline constexpr std::array<MeetingsOnboardingStep, 7> kMeetingsOnboardingSteps{
    MeetingsOnboardingStep::detect,  MeetingsOnboardingStep::record,   MeetingsOnboardingStep::notes,
    MeetingsOnboardingStep::end,     MeetingsOnboardingStep::summary,  MeetingsOnboardingStep::calendar,
    MeetingsOnboardingStep::templates};

/// The step's stored name ("detect" ... "templates").
QString rawValue(MeetingsOnboardingStep step);
/// The step of a stored name; none for any other text.
std::optional<MeetingsOnboardingStep> meetingsOnboardingStep(const QString& raw);
/// The scene a step shows; the summary and templates steps share one, so a
/// move between them keeps the meeting window on screen.
QString sceneKey(MeetingsOnboardingStep step);
/// The step's caption, translated, with its line break.
QString caption(MeetingsOnboardingStep step);
/// The step's place in the tour (0 to 6).
int position(MeetingsOnboardingStep step);

} // namespace velm

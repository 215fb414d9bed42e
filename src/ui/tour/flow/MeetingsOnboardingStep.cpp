/*
 * Gives each step of the meetings tour its stored name, scene identity, caption and place. The
 * stored name is the base: reading a name back searches the names rawValue() gives, and sceneKey()
 * is built from them too. The switches have no default branch, so a compiler can warn when a step
 * is added without its text.
 */
#include "ui/tour/flow/MeetingsOnboardingStep.h"

#include <QCoreApplication>

namespace velm {

QString rawValue(MeetingsOnboardingStep step)
{
    switch (step) {
    case MeetingsOnboardingStep::detect:
        return QStringLiteral("detect");
    case MeetingsOnboardingStep::record:
        return QStringLiteral("record");
    case MeetingsOnboardingStep::notes:
        return QStringLiteral("notes");
    case MeetingsOnboardingStep::end:
        return QStringLiteral("end");
    case MeetingsOnboardingStep::summary:
        return QStringLiteral("summary");
    case MeetingsOnboardingStep::calendar:
        return QStringLiteral("calendar");
    case MeetingsOnboardingStep::templates:
        return QStringLiteral("templates");
    }
    // Reached only by a value outside the enum, such as one cast from a number; it gives a null
    // string.
    return {};
}

// Compares with rawValue() instead of a second table, so writing and reading cannot drift apart.
// The match is exact and case-sensitive: "notes" gives the notes step, "Notes" and empty text give
// none.
std::optional<MeetingsOnboardingStep> meetingsOnboardingStep(const QString& raw)
{
    for (const auto step : kMeetingsOnboardingSteps)
        if (rawValue(step) == raw)
            return step;
    return std::nullopt;
}

QString sceneKey(MeetingsOnboardingStep step)
{
    if (step == MeetingsOnboardingStep::templates)
        return rawValue(MeetingsOnboardingStep::summary);
    return rawValue(step);
}

QString caption(MeetingsOnboardingStep step)
{
    switch (step) {
    case MeetingsOnboardingStep::detect:
        return QCoreApplication::translate("MeetingsTour", "When a meeting is detected,\nclick Record to get started.");
    case MeetingsOnboardingStep::record:
        return QCoreApplication::translate("MeetingsTour",
                                           "Stay in the conversation.\nFollow along with a live transcript.");
    case MeetingsOnboardingStep::notes:
        return QCoreApplication::translate("MeetingsTour",
                                           "Add what matters to you.\nYour notes help shape the summary.");
    case MeetingsOnboardingStep::end:
        return QCoreApplication::translate(
            "MeetingsTour", "When your meeting ends, we\u2019ll wrap up the recording.\nEnd it yourself anytime.");
    case MeetingsOnboardingStep::summary:
        return QCoreApplication::translate("MeetingsTour", "Revisit the key points.\nFind your summary in Meetings.");
    case MeetingsOnboardingStep::calendar:
        return QCoreApplication::translate(
            "MeetingsTour", "Connect your calendar so every summary knows\nthe meeting\u2019s name and who was there.");
    case MeetingsOnboardingStep::templates:
        return QCoreApplication::translate(
            "MeetingsTour", "Shape every summary with a template.\nSwitch templates anytime from the toolbar.");
    }
    return {};
}

// The enumerators count from 0 in declaration order, so detect is 0 and calendar is 5; moving one
// in the enum moves its place.
int position(MeetingsOnboardingStep step)
{
    return static_cast<int>(step);
}

} // namespace velm

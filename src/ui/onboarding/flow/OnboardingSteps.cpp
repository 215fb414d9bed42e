/*
 * Turns the stored progress value into a step number and its page; whatever cannot be used leads
 * to the welcome page.
 */
#include "ui/onboarding/flow/OnboardingSteps.h"

#include "util/UserDefaults.h"

namespace velm::OnboardingSteps {

std::optional<qint64> storedProgress(const UserDefaults& defaults)
{
    const QVariant value = defaults.value(QString::fromLatin1(kProgressKey));
    if (!value.isValid())
        return 0;
    // A bool would otherwise convert to 0 or 1 and pass for a step.
    if (value.typeId() == QMetaType::Bool)
        return std::nullopt;
    bool ok = false;
    const qint64 number = value.typeId() == QMetaType::QString ? value.toString().trimmed().toLongLong(&ok)
                                                                : value.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return number;
}

bool isOutOfRange(std::optional<qint64> progress)
{
    return !progress || *progress < 0 || *progress > 4;
}

Page pageFor(std::optional<qint64> progress)
{
    // Checked first, so the cast sees only 0 to 4.
    if (isOutOfRange(progress))
        return Page::welcome;
    return static_cast<Page>(*progress);
}

} // namespace velm::OnboardingSteps

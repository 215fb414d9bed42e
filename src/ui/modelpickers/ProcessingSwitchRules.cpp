/*
 * Decides what the processing switch shows, from plain values and without widgets.
 * `ProcessingSwitchLook::of` picks the shown tier and the disabled ones, then the status line by
 * rank: a running download, a failure, the owner's note, the organisation's rule, the missing
 * account key. The static helpers supply the progress figure and the translated texts.
 */
#include "ui/modelpickers/ProcessingSwitchRules.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace velm {

ProcessingSwitchLook ProcessingSwitchLook::of(const ProcessingSwitchInputs& inputs)
{
    ProcessingSwitchLook look;
    // During a download the tier being downloaded shows as chosen.
    look.shownTier = inputs.downloadingTier ? inputs.downloadingTier : inputs.current;
    look.controlEnabled = !inputs.downloadingTier;
    // Either reason disables Cloud, and this holds whichever status line wins below.
    if (!inputs.cloudAllowed || !inputs.accountKeyStored)
        look.disabledTiers = {ProcessingTier::cloud};
    using Kind = ProcessingStatusLine::Kind;
    // Ranked first, so a failure still recorded from an earlier attempt stays hidden while a
    // download runs.
    if (inputs.downloadingTier) {
        const double progress = meanProgress(inputs.downloadingModelIDs, inputs.downloadState);
        look.status = {Kind::progress, progressText(progress), progress};
    } else if (inputs.failedTier) {
        look.status = {Kind::failure, failureText(), 0};
    } else if (inputs.customNote) {
        look.status = {Kind::customNote, *inputs.customNote, 0};
    } else if (!inputs.cloudAllowed) {
        look.status = {Kind::organization, organizationText(), 0};
    } else if (!inputs.accountKeyStored) {
        look.status = {Kind::account, accountText(), 0};
    }
    // The reason Cloud is greyed out is told beside the owner's note.
    if (look.status.kind == Kind::customNote && inputs.cloudAllowed && !inputs.accountKeyStored)
        look.status.text += QLatin1Char('\n') + accountText();
    return look;
}

double ProcessingSwitchLook::meanProgress(const QStringList& modelIDs, const QHash<QString, double>& downloadState)
{
    if (modelIDs.isEmpty())
        return 0;
    double sum = 0;
    for (const QString& id : modelIDs) {
        // A model without an entry adds 0 but still counts in the divisor: one model at 0.5 and
        // one not yet listed give 0.25, not 0.5.
        const double value = downloadState.value(id, 0);
        // A stray value (negative, past 1, not a number) counts as its bound.
        sum += std::isnan(value) ? 0 : std::clamp(value, 0.0, 1.0);
    }
    return sum / modelIDs.size();
}

QString ProcessingSwitchLook::progressText(double progress)
{
    // Rounding down keeps 100% for a finished download: 0.999 reads "Downloading 99%".
    const auto percent = static_cast<long long>(std::floor(std::clamp(progress, 0.0, 1.0) * 100));
    return QCoreApplication::translate("ProcessingSwitch", "Downloading %1%").arg(percent);
}

QString ProcessingSwitchLook::failureText()
{
    return QCoreApplication::translate("ProcessingSwitch", "Download failed. Select it again to retry.");
}

QString ProcessingSwitchLook::organizationText()
{
    return QCoreApplication::translate("ProcessingSwitch", "Cloud models are turned off for your organization");
}

QString ProcessingSwitchLook::accountText()
{
    return QCoreApplication::translate("ProcessingSwitch", "Cloud: Needs a Velmorandine account");
}

} // namespace velm

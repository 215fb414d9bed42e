#pragma once

#include "catalog/ProcessingTier.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace velm {

/// What the processing switch reads: the owner's tier, the selector's state,
/// the download progress and the organisation rule.
struct ProcessingSwitchInputs {
    std::optional<ProcessingTier> current;
    std::optional<ProcessingTier> downloadingTier;
    QStringList downloadingModelIDs;
    std::optional<ProcessingTier> failedTier;
    QHash<QString, double> downloadState;
    std::optional<QString> customNote;
    bool cloudAllowed = true;
    /// The Cloud tier is the product's own service, which answers only with
    /// an account key.
    bool accountKeyStored = true;
};

/// The line under the switch.
struct ProcessingStatusLine {
    enum class Kind { none, progress, failure, customNote, organization, account };
    Kind kind = Kind::none;
    QString text;
    double progress = 0; ///< 0 to 1, for the progress row.
    bool operator==(const ProcessingStatusLine&) const = default;
};

/// The switch's look for a set of inputs, without widgets.
struct ProcessingSwitchLook {
    std::optional<ProcessingTier> shownTier;
    QList<ProcessingTier> disabledTiers;
    bool controlEnabled = true;
    ProcessingStatusLine status;

    static ProcessingSwitchLook of(const ProcessingSwitchInputs& inputs);
    /// The mean progress of the models (0 for a model without an entry, each
    /// value held within 0 to 1); 0 for no models.
    static double meanProgress(const QStringList& modelIDs, const QHash<QString, double>& downloadState);
    /// "Downloading 75%": the whole percent, rounded down.
    static QString progressText(double progress);
    static QString failureText();
    static QString organizationText();
    /// Why the Cloud tier cannot be chosen without an account key.
    static QString accountText();
};

} // namespace velm

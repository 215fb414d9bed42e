/*
 * Turns a list of pending model updates into one confirmation dialog's configuration, in two
 * passes that keep first-seen order: one drops repeated updates, the other gathers distinct model
 * IDs for the logos.
 */
#include "ui/dialogs/ModelUpdateConfirmation.h"

#include <QSet>

namespace velm {

WarningConfig modelUpdateConfirmation(const QList<ModeUpdate>& updates)
{
    QList<ModeUpdate> unique;
    QSet<QString> seenIDs;
    for (const ModeUpdate& update : updates) {
        // The set only answers whether an id was seen; the list keeps the order. Ids a, b, a leave
        // a, b.
        if (!seenIDs.contains(update.id)) {
            seenIDs.insert(update.id);
            unique.append(update);
        }
    }
    QStringList modelIDs;
    for (const ModeUpdate& update : unique) {
        if (!modelIDs.contains(update.presentation.modelID))
            modelIDs.append(update.presentation.modelID);
    }
    QString title;
    QString message;
    QString primary;
    // Decided after removing repeats, so the same update twice still gets the single wording. An
    // empty list takes the other branch, with an empty message.
    if (unique.size() == 1) {
        title = unique.first().presentation.title;
        message = unique.first().presentation.description;
        primary = WarningConfig::tr("Update model");
    } else {
        title = WarningConfig::tr("Update your models");
        QStringList descriptions;
        for (const ModeUpdate& update : unique)
            descriptions.append(update.presentation.description);
        message = descriptions.join(QStringLiteral("\n\n"));
        primary = WarningConfig::tr("Update all");
    }
    return WarningConfig::make(title, message, IconSpec::modelLogos(modelIDs), primary, PrimaryButtonRole::normal,
                               "Not now", ButtonLayout::horizontal, ContentAlignment::center, 284);
}

} // namespace velm

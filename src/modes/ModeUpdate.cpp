/*
 * Builds offers that move modes to another model, and carries them out. Each factory fills in the
 * card texts, the criteria that select the modes concerned, and an operation. apply then acts on
 * the operation alone: it either rewrites one mode through the mode manager or hands the update to
 * the registry. It does not check the criteria itself; matches is there for that.
 */
#include "modes/ModeUpdate.h"

#include "modes/ModeManager.h"

#include <QCoreApplication>

namespace velm {

namespace {
QString tr(const char* text)
{
    return QCoreApplication::translate("ModeUpdate", text);
}
} // namespace

bool ModeUpdateCriteria::matches(const Mode& mode) const
{
    // The conditions are joined by "and", and a criterion left at its default accepts any value,
    // so a factory sets only those that narrow the choice.
    return modeKeys.accepts(mode.key) && voiceModelIDs.accepts(mode.voiceModelID) &&
           languageModelIDs.accepts(mode.languageModelID) && languages.accepts(mode.language) &&
           translateToEnglish.accepts(mode.translateToEnglish);
}

ModeUpdateMissingModeError::ModeUpdateMissingModeError(const QString& key)
    : DomainError(QStringLiteral("ModeUpdateError"), 0, QStringLiteral("The mode \"%1\" no longer exists.").arg(key)),
      modeKey(key)
{
}

ModeUpdate ModeUpdate::fromRegistryUpdate(const RegistryModelUpdate& update)
{
    ModeUpdate offer;
    // The revision is part of the ID, so a later revision of the same model makes a different
    // offer: model abc at revision 7 gives "registry-abc-r7".
    offer.id = QStringLiteral("registry-%1-r%2").arg(update.modelID).arg(update.availableRevision);
    offer.presentation.modelID = update.modelID;
    offer.presentation.title = tr("Update %1").arg(update.modelName);
    // The description itself serves as the translation key; without a translation it is shown as
    // it came.
    offer.presentation.description = update.modelDescription
                                         ? QCoreApplication::translate("Verbatim", update.modelDescription->toUtf8())
                                         : tr("A newer version of this model is available.");
    const auto onlyThis = ModeUpdateAcceptance<QString>::of({update.modelID});
    const auto any = ModeUpdateAcceptance<QString>::any();
    switch (update.modelType) {
    case ModelType::voice:
        offer.criteria.voiceModelIDs = onlyThis;
        offer.criteria.languageModelIDs = any;
        break;
    case ModelType::language:
        offer.criteria.voiceModelIDs = any;
        offer.criteria.languageModelIDs = onlyThis;
        break;
    // For other model types a mode must name this model as both its voice and its language model.
    default:
        offer.criteria.voiceModelIDs = onlyThis;
        offer.criteria.languageModelIDs = onlyThis;
        break;
    }
    offer.operation = update;
    offer.title = tr("Update available");
    offer.applyingTitle = tr("Downloading Update");
    return offer;
}

ModeUpdate ModeUpdate::legacyVoiceModelMigration(const QString& modeKey)
{
    ModeUpdate offer;
    offer.id = QStringLiteral("torvane-to-k4-") + modeKey;
    offer.presentation.modelID = QStringLiteral("kv-4");
    offer.presentation.title = tr("Update to %1").arg(QStringLiteral("Z4-Odiva"));
    offer.presentation.description =
        tr("Move this mode to Z4-Odiva. Your language, prompt, and other settings will stay the same.");
    // The offer fits this one mode, and only while it still uses the old voice model and does not
    // translate to English.
    offer.criteria.modeKeys = ModeUpdateAcceptance<QString>::of({modeKey});
    offer.criteria.voiceModelIDs = ModeUpdateAcceptance<QString>::of({QStringLiteral("vl-torvane-cloud-v1-east")});
    offer.criteria.translateToEnglish = ModeUpdateAcceptance<bool>::of({false});
    offer.operation = ReplaceVoiceModel{modeKey, QStringLiteral("kv-4")};
    offer.title = tr("Update available");
    offer.applyingTitle = tr("Updating");
    return offer;
}

QCoro::Task<> ModeUpdate::apply(ModeUpdateRegistry& registry, ModeManager& modeManager) const
{
    if (const auto* replace = std::get_if<ReplaceVoiceModel>(&operation)) {
        for (const Mode& mode : modeManager.modes()) {
            if (mode.key != replace->modeKey)
                continue;
            // The change goes on a copy, so the manager learns of it only through saveMode.
            Mode changed = mode;
            changed.voiceModelID = replace->modelID;
            if (!modeManager.saveMode(changed))
                throw DomainError(QStringLiteral("ModeUpdateError"), 1,
                                  QStringLiteral("The mode \"%1\" could not be saved.").arg(mode.key));
            co_return;
        }
        // Reached when no mode has the key, for instance after the mode was deleted while the
        // offer was on show.
        throw ModeUpdateMissingModeError(replace->modeKey);
    }
    co_await registry.installUpdate(std::get<RegistryModelUpdate>(operation));
}

} // namespace velm

/*
 * Turns a processing tier into concrete models, and a mode into a tier. Two functions pick pairs
 * of fixed ids and resolve them through the lookup, and the functions that compare or move a mode
 * build on those pairs. Modes are not changed in place: a changed copy is returned, and storing it
 * is left to the caller.
 */
#include "ui/modes/ProcessingTierModels.h"

#include "ui/modes/TierModelLookup.h"

namespace velm::ProcessingTierModels {

namespace {

// Exact codes only: "en-US" and "de" are not in the set and get no offline language model.
bool isEnglishSetCode(const QString& code)
{
    return code == QLatin1String("en") || code == QLatin1String("en-UK") || code == QLatin1String("auto");
}

// Tries the live list, then the built-in catalogue, and at last makes a model with only the id,
// also used as its name. Callers thus get a model for any id and need no empty case.
Model voiceOrBuiltIn(const QString& id, const TierModelLookup& lookup)
{
    if (auto model = lookup.voiceModel(id))
        return *model;
    if (auto model = lookup.builtInModel(id))
        return *model;
    Model placeholder;
    placeholder.id = id;
    placeholder.name = id;
    return placeholder;
}

Model languageOrBuiltIn(const QString& id, const TierModelLookup& lookup)
{
    if (auto model = lookup.languageModel(id))
        return *model;
    if (auto model = lookup.builtInModel(id))
        return *model;
    Model placeholder;
    placeholder.id = id;
    placeholder.name = id;
    return placeholder;
}

} // namespace

QList<Language> languages(ProcessingTier tier)
{
    if (tier == ProcessingTier::offline)
        return Language::cohereLanguages();
    // Built once, on first use. "auto" is put in front and skipped in the full list, so it is not
    // listed twice.
    static const QList<Language> cloud = [] {
        QList<Language> list{Language{QStringLiteral("auto"), QStringLiteral("Automatic"), QString()}};
        for (const Language& language : Language::all())
            if (language.id != QLatin1String("auto"))
                list.append(language);
        return list;
    }();
    return cloud;
}

bool supportsLanguage(ProcessingTier tier, const QString& code)
{
    const QList<Language> offered = languages(tier);
    return std::any_of(offered.cbegin(), offered.cend(), [&](const Language& language) { return language.id == code; });
}

TierModels dictationModels(ProcessingTier tier, const QString& code, const TierModelLookup& lookup)
{
    if (tier == ProcessingTier::cloud)
        return {voiceOrBuiltIn(QLatin1String(kCloudVoiceModelID), lookup),
                languageOrBuiltIn(QLatin1String(kCloudLanguageModelID), lookup)};
    TierModels models{voiceOrBuiltIn(QLatin1String(kOfflineVoiceModelID), lookup), std::nullopt};
    // For "de" the offline pair is the voice model alone, and language stays unset.
    if (isEnglishSetCode(code))
        models.language = languageOrBuiltIn(QLatin1String(kOfflineLanguageModelID), lookup);
    return models;
}

TierModels defaultModels(ProcessingTier tier, const TierModelLookup& lookup)
{
    if (tier == ProcessingTier::cloud)
        return {voiceOrBuiltIn(QLatin1String(kCloudVoiceModelID), lookup),
                languageOrBuiltIn(QLatin1String(kCloudLanguageModelID), lookup)};
    // Unlike the offline dictation pair, this one has a language model whatever the language.
    return {voiceOrBuiltIn(QLatin1String(kOfflineVoiceModelID), lookup),
            languageOrBuiltIn(QLatin1String(kOfflineMeetingLanguageModelID), lookup)};
}

bool matchesMode(ProcessingTier tier, const Mode& mode, const TierModelLookup& lookup)
{
    const TierModels models = dictationModels(tier, mode.language, lookup);
    // A missing language model is compared as an empty id, so an offline mode in "de" matches only
    // when its languageModelID is empty.
    const QString languageID = models.language ? models.language->id : QString();
    return mode.voiceModelID == models.voice.id && mode.languageModelID == languageID;
}

Mode applyToMode(ProcessingTier tier, const Mode& mode, const QString& code, const TierModelLookup& lookup)
{
    const TierModels models = dictationModels(tier, code, lookup);
    Mode moved = mode;
    moved.type = ModeType::message;
    moved.voiceModelID = models.voice.id;
    moved.language = code;
    moved.languageModelID = models.language ? models.language->id : QString();
    // This can only switch realtime output off: a mode that had it off keeps it off even if the
    // model streams.
    moved.realtimeOutput = mode.realtimeOutput && lookup.voiceModelSupportsRealtime(models.voice.id);
    return moved;
}

Mode applyMeetingPair(ProcessingTier tier, const Mode& mode, const TierModelLookup& lookup)
{
    const TierModels models = defaultModels(tier, lookup);
    Mode moved = mode;
    moved.voiceModelID = models.voice.id;
    moved.languageModelID = models.language ? models.language->id : QString();
    moved.realtimeOutput = mode.realtimeOutput && lookup.voiceModelSupportsRealtime(models.voice.id);
    // Comes last because the supported languages depend on the models just set.
    return lookup.withSupportedLanguage(moved);
}

ProcessingTier ofMode(const Mode& mode, const TierModelLookup& lookup)
{
    // Only the live lists are asked, so a model they lack does not count as cloud; if neither is
    // found, the tier is offline.
    const auto voice = lookup.voiceModel(mode.voiceModelID);
    const auto language = lookup.languageModel(mode.languageModelID);
    if ((voice && voice->isCloud()) || (language && language->isCloud()))
        return ProcessingTier::cloud;
    return ProcessingTier::offline;
}

std::optional<ProcessingTier> forVoiceModel(const Mode& mode)
{
    if (mode.voiceModelID == QLatin1String(kCloudVoiceModelID))
        return ProcessingTier::cloud;
    if (mode.voiceModelID == QLatin1String(kOfflineVoiceModelID))
        return ProcessingTier::offline;
    return std::nullopt;
}

QList<Model> modelsNeedingDownload(const QList<Model>& models, const TierModelLookup& lookup)
{
    QList<Model> expanded;
    for (const Model& model : models) {
        expanded.append(model);
        for (const Model& dependency : model.dependencies)
            expanded.append(dependency);
    }
    const QHash<QString, double> state = lookup.downloadState();
    QList<Model> missing;
    for (const Model& model : expanded) {
        if (model.isCloud())
            continue;
        const auto found = state.constFind(model.id);
        // An id without an entry counts as not downloaded, and so does 0.99. At 1.0 the archive
        // check below must still pass.
        const bool downloaded = found != state.cend() && *found == 1.0;
        if (!downloaded || !lookup.isArchiveInstallComplete(model))
            missing.append(model);
    }
    return missing;
}

bool runsHere(ProcessingTier tier, const TierModelLookup& lookup)
{
    // The code does not affect the answer: only the voice model is tested, and it is the same for
    // every language.
    const TierModels models = dictationModels(tier, QStringLiteral("en"), lookup);
    return lookup.engineRuns(models.voice);
}

QString systemLanguageCode(const QStringList& preferredLanguages)
{
    const QString first = preferredLanguages.isEmpty() ? QStringLiteral("en") : preferredLanguages.first();
    // Desktop locales may also name the region after an underscore (de_DE).
    const QStringList pieces =
        QString(first).replace(QLatin1Char('_'), QLatin1Char('-')).split(QLatin1Char('-'), Qt::SkipEmptyParts);
    // "de_DE" becomes "de-DE" and gives "de". A text that is empty or only separators leaves no
    // pieces and gives "en".
    return pieces.isEmpty() ? QStringLiteral("en") : pieces.first();
}

} // namespace velm::ProcessingTierModels

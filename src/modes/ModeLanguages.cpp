/*
 * Works out which languages a mode's two models allow, and adapts a mode when its models and its
 * language disagree. One adapter keeps the models and changes the language; the other starts from
 * a picked language and swaps the voice model. Both work on a copy, so keeping the result is up to
 * the caller.
 */
#include "modes/ModeLanguages.h"

#include "catalog/ModelManager.h"

#include <QLocale>

namespace velm::ModeLanguages {

namespace {
bool isNovaModel(const QString& id)
{
    return id == QLatin1String("vl-deepgram-nova-2") || id == QLatin1String("vl-deepgram-nova-2-medical") ||
           id == QLatin1String("vl-deepgram-nova-3");
}

bool offers(const QList<Language>& languages, const QString& id)
{
    for (const Language& language : languages) {
        if (language.id == id)
            return true;
    }
    return false;
}
} // namespace

// The first matching rule decides, so the order matters: an English language model narrows the
// list to English even when the voice model knows more. A voice model id that is not in the
// catalogue sets no limit.
QList<Language> supportedLanguages(const ModelManager& models, const Mode& mode)
{
    if (const auto languageModel = models.languageModel(mode.languageModelID);
        languageModel && languageModel->language == QLatin1String("en"))
        return {Language::find(QStringLiteral("en"))};
    const auto voiceModel = models.voiceModel(mode.voiceModelID);
    if (!voiceModel)
        return Language::all();
    if (voiceModel->language != QLatin1String("all"))
        return {Language::find(voiceModel->language)};
    if (isNovaModel(voiceModel->id))
        return Language::deepgramNovaLanguages();
    if (voiceModel->engine == EngineType::argmax)
        return Language::argmaxEngineLanguages();
    if (voiceModel->provider == IntelligenceProvider{QStringLiteral("cohere"), QStringLiteral("Cohere"), QString(),
                                                     IntelligenceProviderHostScheme::https})
        return Language::cohereLanguages();
    return Language::all();
}

Mode modeWithSupportedLanguage(const ModelManager& models, const Mode& mode, const QStringList& preferred)
{
    const QList<Language> offered = supportedLanguages(models, mode);
    // With nothing on offer there is nothing to match against, so the mode keeps its language.
    if (offered.isEmpty() || offers(offered, mode.language))
        return mode;
    Mode adjusted = mode;
    adjusted.language = Language::bestMatch(preferred, offered).id;
    return adjusted;
}

Mode modeAdjustedForLanguage(const ModelManager& models, const Mode& mode, const QString& code)
{
    const auto voiceModel = models.voiceModel(mode.voiceModelID);
    if (!voiceModel)
        return mode;
    Mode adjusted = mode;
    if (!voiceModel->translation)
        adjusted.translateToEnglish = false;
    // English needs no translation to English, so the flag goes off even for a model that can
    // translate.
    if (code == QLatin1String("en")) {
        adjusted.translateToEnglish = false;
        if ((voiceModel->id == QLatin1String("vl-deepgram-nova-2") ||
             voiceModel->id == QLatin1String("vl-deepgram-nova-3")) &&
            !offers(Language::deepgramNovaLanguages(), mode.language))
            adjusted.language = QStringLiteral("en");
        // A multilingual model gives way to its English variant, except "large", which stays
        // selected.
        if (voiceModel->language != QLatin1String("en") && voiceModel->id != QLatin1String("large"))
            adjusted.voiceModelID = models.englishOnlyVariant(*voiceModel).id;
    } else if (voiceModel->language == QLatin1String("en")) {
        // The reverse case: with "de" picked, an English model is replaced by its multilingual
        // variant.
        adjusted.voiceModelID = models.multilingualVariant(*voiceModel).id;
    }
    return adjusted;
}

QStringList systemPreferredLanguages()
{
    return QLocale::system().uiLanguages();
}

} // namespace velm::ModeLanguages

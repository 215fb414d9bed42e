/*
 * Turns a model's catalogue data and download figures into what its details show: capability
 * chips, a state, captions, button titles and the modes a bulk model change would touch. The
 * functions keep no state and change none of their arguments, so the same input gives the same
 * answer apart from the current translation and locale. compatibleModes picks the modes, and the
 * size of its result can be passed to useInAllModesMessage as the count for the confirmation text.
 */
#include "ui/models/ModelDetailsRules.h"

#include <QCoreApplication>
#include <QLocale>

namespace velm::ModelDetailsRules {

namespace {

// Free functions have no QObject::tr, so the context is named by hand. It has to match the context
// in the translation files, or the source text is shown.
QString tr(const char* text)
{
    return QCoreApplication::translate("ModelDetailsPanel", text);
}

// The comparison is strict: 8192 tokens leave the chip unlit, 8193 light it.
constexpr int kLongContextTokens = 8192;

} // namespace

QList<ModelSpecChip> specChips(const Model& model, ModelType modelType)
{
    // Speed and accuracy light their chips from 8 upwards. Multilingual lights for any language
    // value other than exactly "en", an empty one included.
    if (modelType != ModelType::voice) {
        return {
            {tr("Fast"), tr("Low latency responses."), QStringLiteral("bolt.fill"), model.speed >= 8,
             QStringLiteral("#FFD60A"), QStringLiteral("#F7D306")},
            {tr("Multilingual"), tr("Can output in multiple languages."), QStringLiteral("globe.americas.fill"),
             model.language != QLatin1String("en"), QStringLiteral("#93E921"), QStringLiteral("#83D416")},
            {tr("Long context"), tr("Handles long transcripts and prompts."), QStringLiteral("doc.text.fill"),
             model.maxTokens > kLongContextTokens, QStringLiteral("#0FB7FA"), QStringLiteral("#11B1F1")},
            {tr("Accurate"), tr("High fidelity to instructions and formatting."),
             QStringLiteral("character.book.closed.fill"), model.accuracy >= 8, QStringLiteral("#9D82FF"),
             QStringLiteral("#8D74EA")},
        };
    }
    return {
        {tr("Realtime"), tr("Streams results as you speak."), QStringLiteral("bolt.fill"), model.supportsRealtime,
         QStringLiteral("#FFD60A"), QStringLiteral("#F7D306")},
        {tr("Translation"), tr("Can translate audio to English."), QStringLiteral("translate"), model.translation,
         QStringLiteral("#0FB7FA"), QStringLiteral("#11B1F1")},
        {tr("Vocabulary"), tr("Large vocabulary for accurate transcription."),
         QStringLiteral("character.book.closed.fill"), model.accuracy >= 8, QStringLiteral("#9D82FF"),
         QStringLiteral("#6B4DCF")},
        {tr("Segment speakers"), tr("Identifies and labels different speakers."), QStringLiteral("person.2.fill"),
         model.supportsDiarization, QStringLiteral("#EA8074"), QStringLiteral("#EA8074")},
        {tr("Auto language"), tr("Detects the spoken language automatically."), QStringLiteral("globe.americas.fill"),
         model.supportsAutoLanguageDetection, QStringLiteral("#93E921"), QStringLiteral("#83D416")},
    };
}

ModelDetailsState state(const Model& model, double downloadFraction, bool isReady)
{
    // Cloud comes first, so the download fraction and readiness don't matter for such a model.
    if (model.isCloud())
        return ModelDetailsState::cloud;
    // Both ends are excluded: at 0 or 1 no download counts as running and isReady decides, so a
    // fraction of 1 with isReady false still gives notDownloaded.
    if (downloadFraction > 0 && downloadFraction < 1)
        return ModelDetailsState::downloading;
    return isReady ? ModelDetailsState::ready : ModelDetailsState::notDownloaded;
}

std::optional<QString> downloadProgressText(double fraction, std::optional<DownloadByteProgress> bytes)
{
    // Written as a negated range so that a NaN fraction is turned away too.
    if (!(fraction > 0 && fraction < 1) || !bytes || bytes->expected <= 0)
        return std::nullopt;
    const QLocale locale;
    return tr("%1 of %2")
        .arg(locale.formattedDataSize(bytes->written, 1, QLocale::DataSizeSIFormat),
             locale.formattedDataSize(bytes->expected, 1, QLocale::DataSizeSIFormat));
}

QString downloadTitle(const Model& model)
{
    return tr("Download \u00B7 %1").arg(model.size);
}

QString cancelTitle(double fraction)
{
    // The cast cuts off decimals, so 0.429 shows 42% and 0.999 shows 99%.
    return tr("Cancel \u00B7 %1%").arg(qint64(fraction * 100));
}

QList<Mode> compatibleModes(const QList<Mode>& modes, const Model& model, ModelType modelType,
                            const std::function<QStringList(const Mode&)>& supportedLanguageIDs)
{
    QList<Mode> compatible;
    for (const Mode& mode : modes) {
        if (modelType != ModelType::voice) {
            if (mode.type == ModeType::voice)
                continue;
            // This model takes only English message and email modes; other language models take
            // every mode that isn't a voice mode.
            const bool smallLocal = model.id == QLatin1String("k4-mini");
            if (smallLocal && !((mode.type == ModeType::message || mode.type == ModeType::email) &&
                                mode.language == QLatin1String("en")))
                continue;
            compatible.append(mode);
            continue;
        }
        if (mode.translateToEnglish && !model.translation)
            continue;
        // The languages are asked for a copy that already uses the new model, since the answer may
        // depend on it. The untouched mode is what gets returned, still with its old voiceModelID.
        // Without a callback no voice model matches any mode.
        Mode trial = mode;
        trial.voiceModelID = model.id;
        if (supportedLanguageIDs && supportedLanguageIDs(trial).contains(mode.language))
            compatible.append(mode);
    }
    return compatible;
}

QString useInAllModesMessage(qsizetype compatible, qsizetype total, bool voice)
{
    // Tested before the general "all" case, so 1 of 1 reads "your only mode", 3 of 3 "all 3 modes"
    // and 2 of 5 "2 of 5 modes".
    if (compatible == total && total == 1) {
        return voice ? tr("Replaces the voice model in your only mode. This can't be undone.")
                     : tr("Replaces the language model in your only mode. This can't be undone.");
    }
    if (compatible == total) {
        return (voice ? tr("Replaces the voice model in all %1 modes. This can't be undone.")
                      : tr("Replaces the language model in all %1 modes. This can't be undone."))
            .arg(total);
    }
    return (voice ? tr("Replaces the voice model in %1 of %2 modes. This can't be undone.")
                  : tr("Replaces the language model in %1 of %2 modes. This can't be undone."))
        .arg(compatible)
        .arg(total);
}

} // namespace velm::ModelDetailsRules

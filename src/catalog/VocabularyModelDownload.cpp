/*
 * Starts the download of the vocabulary model that goes with one particular voice model, if it is
 * still needed.
 */
#include "catalog/VocabularyModelDownload.h"

#include "catalog/ModelManager.h"

namespace velm {

void downloadVocabularyModelIfNeeded(ModelManager& models, const QString& voiceModelID, const QString& language)
{
    if (language != QLatin1String("auto") || voiceModelID != QLatin1String(kConformerVoiceModelID))
        return;
    // When the catalogue has no such model, nothing is started.
    if (const auto vocabulary = models.model(QString::fromLatin1(kConformerVocabularyModelID));
        vocabulary && !models.isModelReady(*vocabulary))
        models.startDownload(*vocabulary);
}

} // namespace velm

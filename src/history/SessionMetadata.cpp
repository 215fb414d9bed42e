#include "history/SessionMetadata.h"

#include "catalog/Model.h"
#include "catalog/ModelManager.h"
#include "modes/Mode.h"
#include "processing/PromptContext.h"

namespace velm {

RecordingMetadata makeMetadata(const Mode& mode, const ModelLookup& voiceModel, const ModelLookup& languageModel,
                               const QDateTime& now)
{
    RecordingMetadata metadata;
    metadata.datetime = formatRecordingDate(now);
    metadata.modelKey = mode.voiceModelID;
    if (const auto model = voiceModel(mode.voiceModelID))
        metadata.modelName = model->qualifiedName();
    if (mode.usesLanguageModel()) {
        metadata.languageModelKey = mode.languageModelID;
        if (const auto model = languageModel(mode.languageModelID))
            metadata.languageModelName = model->name;
    } else {
        // Written as empty texts: the recording was made without a model.
        metadata.languageModelKey = QString();
        metadata.languageModelName = QString();
    }
    metadata.languageSelected = mode.language;
    metadata.literalPunctuationEnabled = mode.literalPunctuation;
    metadata.translationEnabled = mode.translateToEnglish;
    metadata.realtimeEnabled = mode.realtimeOutput;
    metadata.separateSpeakersEnabled = mode.diarize;
    metadata.systemAudioEnabled = mode.useSystemAudio;
    metadata.applicationContextEnabled = mode.contextFromActiveApplication;
    metadata.modeName = mode.name;
    metadata.promptContext = PromptContext().toJson();
    return metadata;
}

RecordingMetadata makeMetadata(const Mode& mode, const ModelManager& models)
{
    return makeMetadata(
        mode, [&models](const QString& id) { return models.voiceModel(id); },
        [&models](const QString& id) { return models.languageModel(id); });
}

} // namespace velm

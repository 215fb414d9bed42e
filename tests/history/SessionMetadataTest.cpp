/*
 * Checks how a recording's metadata is filled from the mode it was made with. The mode holds only
 * model ids, so makeMetadata gets two lookup functions, one for voice and one for language models,
 * that turn an id into a Model or nothing. The first test follows a voice mode through to the
 * stored JSON; the second gives ids that the lookups do not find.
 */
#include "history/SessionMetadata.h"

#include "catalog/Model.h"
#include "catalog/ModelManager.h"
#include "modes/Mode.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace velm {
namespace {

// An unknown id gives nullopt rather than an error; the callers below rely on that to test models
// missing from the catalogue.
std::optional<Model> findIn(const QList<Model>& models, const QString& id)
{
    for (const auto& model : models)
        if (model.id == id)
            return model;
    return std::nullopt;
}

// The fixed time carries 700 ms to show that the fraction is cut off, not rounded: 14:05:09.700 is
// stored as 14:05:09.
RecordingMetadata metadataFor(const Mode& mode)
{
    return makeMetadata(
        mode, [](const QString& id) { return findIn(ModelManager::builtInVoiceModels(), id); },
        [](const QString& id) { return findIn(ModelManager::builtInLanguageModels(), id); },
        QDateTime(QDate(2025, 3, 1), QTime(14, 5, 9, 700), QTimeZone::utc()));
}

TEST(SessionMetadataTest, TheModeFillsModelsLanguageAndOptions)
{
    const Model voice = ModelManager::builtInLocalVoiceModels().first();
    Mode mode;
    mode.name = "Notes";
    mode.type = ModeType::voice;
    mode.voiceModelID = voice.id;
    mode.languageModelID = ModelManager::builtInLanguageModels().first().id; // ignored by a voice mode
    mode.language = "de";
    mode.literalPunctuation = true;
    mode.diarize = true;
    mode.contextFromActiveApplication = true;

    const RecordingMetadata metadata = metadataFor(mode);
    EXPECT_EQ(metadata.datetime, "2025-03-01T14:05:09");
    EXPECT_EQ(metadata.modelKey, voice.id);
    // A voice model is stored under its qualified name, a language model under its plain name, as
    // the next test shows.
    EXPECT_EQ(metadata.modelName, voice.qualifiedName());
    EXPECT_EQ(metadata.languageSelected, "de");
    EXPECT_EQ(metadata.modeName, "Notes");
    EXPECT_TRUE(metadata.literalPunctuationEnabled);
    EXPECT_TRUE(metadata.separateSpeakersEnabled);
    EXPECT_TRUE(metadata.applicationContextEnabled);
    EXPECT_FALSE(metadata.translationEnabled || metadata.realtimeEnabled || metadata.systemAudioEnabled);
    EXPECT_FALSE(metadata.kind);

    // Without a language model both model fields are stored as empty texts,
    // and the empty prompt context is stored too.
    const QJsonObject stored = QJsonDocument::fromJson(metadata.toJson()).object();
    // A missing key would read as an undefined value, which differs from "", so these comparisons
    // also prove that the keys are written.
    EXPECT_EQ(stored.value("languageModelKey"), QJsonValue(""));
    EXPECT_EQ(stored.value("languageModelName"), QJsonValue(""));
    ASSERT_TRUE(stored.value("promptContext").isObject());
    EXPECT_TRUE(stored.value("promptContext").toObject().contains("modeContext"));
}

TEST(SessionMetadataTest, ModelsTheCatalogueDoesNotKnow)
{
    Mode mode;
    mode.type = ModeType::email;
    mode.voiceModelID = "no-such-voice-model";
    const Model language = ModelManager::builtInLanguageModels().first();
    mode.languageModelID = language.id;
    // Guards the test itself: a mode that uses no language model would have its id ignored, and
    // the checks below would say nothing about the lookup.
    ASSERT_TRUE(mode.usesLanguageModel());

    RecordingMetadata metadata = metadataFor(mode);
    EXPECT_EQ(metadata.modelKey, "no-such-voice-model");
    // The id is kept even when the lookup fails, but the names differ: an unknown voice model gets
    // an empty name, an unknown language model leaves its name unset.
    EXPECT_EQ(metadata.modelName, "");
    EXPECT_EQ(metadata.languageModelKey, language.id);
    EXPECT_EQ(metadata.languageModelName, language.name);

    mode.languageModelID = "no-such-language-model";
    metadata = metadataFor(mode);
    EXPECT_EQ(metadata.languageModelKey, "no-such-language-model");
    EXPECT_FALSE(metadata.languageModelName);
}

} // namespace
} // namespace velm

/*
 * Checks the Model value type: its display names, its custom endpoint address, the cleaning of
 * generated text, and how it maps to files on disk. Models come from a small helper or from the
 * built-in and auxiliary lists by position. The file tests pass a support folder to the model,
 * which derives its paths from it; where real files matter, a temporary directory plays that
 * folder and the test creates files step by step to see when an install counts as complete or what
 * deletion removes.
 */
#include "catalog/Model.h"
#include "catalog/ModelManager.h"
#include "support/TempDir.h"

#include <QCryptographicHash>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace velm;

namespace {

// The fixed name "Name" makes the suffix the sole varying part of a qualified name. The type is
// left at its default, so a test that needs a language model sets it afterwards.
Model makeModel(const char* id, EngineType engine, const char* language = "all",
                IntelligenceProvider provider = IntelligenceProvider::velmorandine())
{
    Model model;
    model.id = QString::fromLatin1(id);
    model.name = QStringLiteral("Name");
    model.engine = engine;
    model.language = QString::fromLatin1(language);
    model.provider = std::move(provider);
    return model;
}

// Gives the SHA-256 digest as 64 lowercase hex characters, the form used for the expected asset
// digests below.
QString hex(const QByteArray& data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

} // namespace

TEST(Model, EditionsAndQualifiedNames)
{
    struct Case {
        Model model;
        const char* qualified;
    };
    // The rows show which label wins when several could apply. The first is English yet shows
    // "Lite", and the second is a cloud model yet shows "English". A local model for all languages
    // gets no suffix, and a cloud model shows its provider's kind before falling back to "Cloud".
    const Case cases[] = {
        {makeModel("distil-small.en", EngineType::ggml, "en"), "Name (Lite)"},
        {makeModel("vl-deepgram-nova-2-medical", EngineType::cloud, "en"), "Name (English)"},
        {makeModel("tiny", EngineType::ggml, "all"), "Name"},
        {makeModel("mine", EngineType::cloud, "all", IntelligenceProvider::custom()), "Name (Custom)"},
        {makeModel("llama", EngineType::cloud, "all", IntelligenceProvider::ollama()), "Name (Ollama)"},
        {makeModel("kl-4", EngineType::cloud), "Name (Cloud)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.model.qualifiedName(), c.qualified) << c.model.id.toStdString();

    // A provider that merely looks custom shows the cloud edition.
    IntelligenceProvider lookalike = IntelligenceProvider::custom();
    lookalike.host = QStringLiteral("example.com");
    EXPECT_EQ(makeModel("x", EngineType::cloud, "all", lookalike).qualifiedName(), "Name (Cloud)");
    EXPECT_EQ(Model::localizedQualifiedName(QStringLiteral("Whisper Tiny"), ModelEdition::english, QLocale(QLocale::English)),
              "Whisper Tiny (English)");
    // Without an edition the name is returned bare, with no empty parentheses.
    EXPECT_EQ(Model::localizedQualifiedName(QStringLiteral("A"), std::nullopt), "A");

    // Position 12 is the English Whisper Tiny, right after the multilingual one at 11 that other
    // tests here use. Inserting a built-in entry earlier in the list shifts both.
    const Model& tinyEnglish = ModelManager::builtInLocalVoiceModels().at(12);
    EXPECT_EQ(tinyEnglish.qualifiedName(), "Whisper Tiny (English)");
}

TEST(Model, LocalServerNeedsLoopbackHostAndPort)
{
    struct Case {
        std::optional<QString> host;
        std::optional<int> port;
        bool local;
    };
    // Both conditions are needed: a loopback host, compared without regard to case, and the
    // explicit port 11434. A missing port is not taken to be the default one.
    const Case cases[] = {
        {QStringLiteral("LocalHost"), 11434, true},
        {QStringLiteral("127.0.0.1"), 11434, true},
        {QStringLiteral("localhost"), std::nullopt, false},
        {QStringLiteral("localhost"), 8080, false},
        {QStringLiteral("example.com"), 11434, false},
        {std::nullopt, 11434, false},
    };
    for (const Case& c : cases) {
        Model model = makeModel("m", EngineType::cloud, "all", IntelligenceProvider::custom());
        model.hostURL = c.host;
        model.hostPort = c.port;
        EXPECT_EQ(model.isLocalServer(), c.local) << c.host.value_or("none").toStdString();
    }
    // The Ollama provider counts as local by itself, here with neither host nor port set.
    EXPECT_TRUE(makeModel("m", EngineType::cloud, "all", IntelligenceProvider::ollama()).isLocalServer());
}

TEST(Model, CustomEndpointAddress)
{
    Model model = makeModel("m", EngineType::cloud, "all", IntelligenceProvider::custom());
    EXPECT_EQ(model.customEndpointURLString(), std::nullopt); // no host
    model.hostURL = QStringLiteral("api.example.com");
    // With just a host, the scheme defaults to https, the path to the chat completions one, and no
    // port is written.
    EXPECT_EQ(model.customEndpointURLString(), "https://api.example.com/v1/chat/completions");
    model.hostScheme = QStringLiteral("http");
    model.hostPort = 8080;
    model.completionPath = QStringLiteral("/v2/complete");
    model.queryParams = QMap<QString, QString>{{QStringLiteral("api-version"), QStringLiteral("1")}};
    // Each part replaces its default: scheme http, port 8080, path /v2/complete, then the query
    // parameters after the question mark.
    EXPECT_EQ(model.customEndpointURLString(), "http://api.example.com:8080/v2/complete?api-version=1");
    // A path without a leading slash cannot follow the host, so the result is empty instead of a
    // malformed address.
    model.completionPath = QStringLiteral("relative");
    EXPECT_EQ(model.customEndpointURLString(), std::nullopt);

    Model cloud = model;
    cloud.provider = IntelligenceProvider::openai();
    EXPECT_EQ(cloud.customEndpointURLString(), std::nullopt);
}

TEST(Model, CleanedOutputDropsStopWords)
{
    Model model = makeModel("k4-mini", EngineType::ggml);
    model.stopWords = QStringList{QStringLiteral("<|im_end|>"), QStringLiteral("<|im_start|>")};
    // Output may stop in the middle of a stop word. "<|im" is the beginning of both stop words, so
    // this unfinished tail is cut off.
    EXPECT_EQ(model.cleanedOutput(QStringLiteral("Hello there<|im")), "Hello there");
    // A complete stop word is removed where it stands and the text after it is kept: " Hello world
    // \n" remains, and trimming gives "Hello world".
    EXPECT_EQ(model.cleanedOutput(QStringLiteral(" Hello<|im_end|> world \n")), "Hello world");
    // Even a single "<" at the end matches the start of a stop word; the space before it then goes
    // with the trimming.
    EXPECT_EQ(model.cleanedOutput(QStringLiteral("Hello <")), "Hello");

    Model plain = makeModel("x", EngineType::ggml);
    // Without stop words the text passes through untouched, outer spaces included. An empty list
    // below behaves like an unset one.
    EXPECT_EQ(plain.cleanedOutput(QStringLiteral("  kept as is  ")), "  kept as is  ");
    Model empty = plain;
    empty.stopWords = QStringList();
    EXPECT_EQ(empty.cleanedOutput(QStringLiteral("  kept as is  ")), "  kept as is  ");
}

TEST(Model, LogoAndLocalOpenAIFormat)
{
    EXPECT_FALSE(makeModel("kv-4", EngineType::cloud).showsProviderLogo());
    // This model and "tiny" on the next line share engine, name, language and provider, so the
    // differing answer comes from the id.
    EXPECT_FALSE(makeModel("k4-mini", EngineType::ggml).showsProviderLogo());
    EXPECT_TRUE(makeModel("tiny", EngineType::ggml).showsProviderLogo());
    EXPECT_TRUE(ModelManager::builtInLocalVoiceModels().at(11).isLocalOpenAIFormatModel());
    EXPECT_FALSE(ModelManager::builtInCloudLanguageModels().first().isLocalOpenAIFormatModel());
}

TEST(ModelFiles, LocationsByEngine)
{
    const QString support = QStringLiteral("/support");
    // When the repository name equals the model id, the folder is not nested a second time: "repo"
    // gives argmax/repo, while "model" in "repo" gives argmax/repo/model.
    Model argmaxSame = makeModel("repo", EngineType::argmax);
    argmaxSame.argmaxRepo = QStringLiteral("repo");
    Model argmaxOther = makeModel("model", EngineType::argmax);
    argmaxOther.argmaxRepo = QStringLiteral("repo");
    Model cohere = makeModel("cohere-transcribe-q4", EngineType::mlx);
    cohere.format = IntelligenceProvider::cohere();
    Model otherMLX = cohere;
    otherMLX.format = IntelligenceProvider::cohere();
    // Setting a host makes the format differ from the plain Cohere one, and the model loses its
    // install directory although its id and engine are unchanged.
    otherMLX.format.host = QStringLiteral("api.cohere.com");
    Model diarization = Model::auxiliaryModels().last();
    Model language = makeModel("llm", EngineType::ggml);
    language.type = ModelType::language;

    struct Case {
        Model model;
        // Empty for models that own no folder: cloud models, single-file models, and those whose
        // location cannot be derived.
        std::optional<QString> installDirectory;
        QString fileName;
    };
    // For the ggml engine the type picks the extension: .bin by default and .gguf for language
    // models. An argmax model with no repository set has a file name but no install directory.
    const Case cases[] = {
        {makeModel("kl-4", EngineType::cloud), std::nullopt, QString()},
        {makeModel("tiny", EngineType::ggml), std::nullopt, QStringLiteral("ggml-tiny.bin")},
        {language, std::nullopt, QStringLiteral("llm.gguf")},
        {argmaxSame, QStringLiteral("/support/models/argmax/repo"), QStringLiteral("repo")},
        {argmaxOther, QStringLiteral("/support/models/argmax/repo/model"), QStringLiteral("model")},
        {makeModel("bare", EngineType::argmax), std::nullopt, QStringLiteral("bare")},
        {cohere, QStringLiteral("/support/models/cohere-transcribe/cohere-transcribe-q4"), QStringLiteral("cohere-transcribe-q4")},
        {otherMLX, std::nullopt, QStringLiteral("cohere-transcribe-q4")},
        {makeModel("vocab", EngineType::velmovocab), QStringLiteral("/support/models/velmovocab/vocab"), QStringLiteral("vocab")},
        {makeModel("seg", EngineType::coreml), QStringLiteral("/support/seg.mlmodelc"), QStringLiteral("seg.mlmodelc")},
        {diarization, QStringLiteral("/support/models/velmodiarize/streaming-eend/nemotron3-fast32-fp16-v1"),
         QStringLiteral("nemotron3-fast32-fp16-v1.mlmodelc")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model.id.toStdString());
        EXPECT_EQ(c.model.installDirectory(support), c.installDirectory);
        EXPECT_EQ(c.model.localFileName(), c.fileName);
    }
    // The compiled model inside the install directory has the fixed name model.mlmodelc, unlike
    // localFileName(), which carries the id.
    EXPECT_EQ(diarization.coreMLModelURL(support),
              "/support/models/velmodiarize/streaming-eend/nemotron3-fast32-fp16-v1/model.mlmodelc");
}

TEST(ModelFiles, RelocatedLanguageModelMovesIntoModelsFolder)
{
    test::TempDir temp;
    const Model& qwen = ModelManager::builtInLocalLanguageModels().at(1);
    ASSERT_EQ(qwen.id, "qwen3.5-2b-q4_k_m");
    temp.write(QStringLiteral("qwen3.5-2b-q4_k_m.gguf"), "weights");
    // Asking for the path has a side effect: a file still lying directly in the support folder is
    // moved into models/ before the new path is returned.
    const QString moved = qwen.localFileURL(temp.path());
    EXPECT_EQ(moved, temp.filePath(QStringLiteral("models/qwen3.5-2b-q4_k_m.gguf")));
    EXPECT_EQ(temp.read(QStringLiteral("models/qwen3.5-2b-q4_k_m.gguf")), "weights");
    EXPECT_FALSE(QFileInfo::exists(temp.filePath(QStringLiteral("qwen3.5-2b-q4_k_m.gguf"))));

    // This entry keeps its place directly in the support folder. No such file exists here, and the
    // path is returned all the same.
    const Model& mistral = ModelManager::builtInLocalLanguageModels().at(5);
    EXPECT_EQ(mistral.localFileURL(temp.path()), temp.filePath(QStringLiteral("mistral-7b-instruct-v0.1.gguf")));
}

TEST(ModelFiles, InstallCompleteness)
{
    test::TempDir temp;
    const QString support = temp.path();
    EXPECT_FALSE(ModelManager::builtInCloudVoiceModels().first().isInstallComplete(support));
    temp.write(QStringLiteral("ggml-tiny.bin"), "x");
    EXPECT_TRUE(ModelManager::builtInLocalVoiceModels().at(11).isInstallComplete(support));
    EXPECT_FALSE(ModelManager::builtInLocalVoiceModels().at(9).isInstallComplete(support));

    Model archive = Model::auxiliaryModels().last();
    const QByteArray asset = "silence embedding";
    // Any 64 characters will do for this test, since no archive is present: the check compares
    // this value with the text recorded in archive.sha256.
    archive.archiveSHA256 = QString(64, QLatin1Char('a'));
    archive.archiveAssetSHA256 = QMap<QString, QString>{{QStringLiteral("learnable_sil_emb.bin"), hex(asset)}};
    const QString folder = QStringLiteral("models/velmodiarize/streaming-eend/nemotron3-fast32-fp16-v1/");
    temp.write(folder + QStringLiteral("archive.sha256"), archive.archiveSHA256->toUtf8() + "\n");
    temp.write(folder + QStringLiteral("learnable_sil_emb.bin"), asset);
    EXPECT_FALSE(archive.isInstallComplete(support)) << "digest followed by a newline";
    // Rewritten without the newline, because the recorded digest must match exactly.
    temp.write(folder + QStringLiteral("archive.sha256"), archive.archiveSHA256->toUtf8());
    EXPECT_FALSE(archive.isInstallComplete(support)) << "no coremldata.bin";
    // The last missing piece. Completeness needs the recorded archive digest, the assets with
    // matching digests, and this file inside the compiled model.
    temp.write(folder + QStringLiteral("model.mlmodelc/coremldata.bin"), "compiled");
    EXPECT_TRUE(archive.isInstallComplete(support));
    EXPECT_TRUE(archive.isPresentOnDisk(support));

    Model wrongAsset = archive;
    // The file on disk is unchanged, so a failure here shows that asset contents are hashed and
    // not merely looked up by name.
    wrongAsset.archiveAssetSHA256 = QMap<QString, QString>{{QStringLiteral("learnable_sil_emb.bin"), hex("other")}};
    EXPECT_FALSE(wrongAsset.isInstallComplete(support));
    // Asset names must be plain file names. Empty names, the dot directories and names with either
    // kind of separator are refused, even though the digest given is that of a real asset.
    for (const char* name : {"", ".", "..", "a/b", "a\\b"}) {
        Model unsafe = archive;
        unsafe.archiveAssetSHA256 = QMap<QString, QString>{{QString::fromLatin1(name), hex(asset)}};
        EXPECT_FALSE(unsafe.isInstallComplete(support)) << name;
    }
}

TEST(ModelFiles, DeletingFilesNeverTouchesTheSupportFolder)
{
    test::TempDir temp;
    temp.write(QStringLiteral("keep.txt"), "data");
    // A cloud model has no local file, so its deletion must do nothing; an empty path joined to
    // the support folder would otherwise point at the folder itself.
    deleteModelFiles(ModelManager::builtInCloudVoiceModels().first(), temp.path());
    EXPECT_TRUE(QFileInfo::exists(temp.filePath(QStringLiteral("keep.txt"))));

    temp.write(QStringLiteral("ggml-tiny.bin"), "x");
    deleteModelFiles(ModelManager::builtInLocalVoiceModels().at(11), temp.path());
    EXPECT_FALSE(QFileInfo::exists(temp.filePath(QStringLiteral("ggml-tiny.bin"))));

    temp.write(QStringLiteral("models/velmovocab/k4-vocab-v2-160MB/model.bin"), "x");
    // This model owns a folder, so the whole folder goes, including files the model does not name.
    deleteModelFiles(Model::auxiliaryModels().first(), temp.path());
    EXPECT_FALSE(QFileInfo::exists(temp.filePath(QStringLiteral("models/velmovocab/k4-vocab-v2-160MB"))));
    EXPECT_TRUE(QFileInfo::exists(temp.filePath(QStringLiteral("keep.txt"))));
}

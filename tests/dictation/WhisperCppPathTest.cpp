// Only the transcription's segment types in this file: the history's carry the same names.
#include "dictation/WhisperCppPath.h"

#include "support/LogCapture.h"
#include "support/TaskOutcome.h"
#include "transcription/TextVocabulary.h"
#include "transcription/VelmovocabCache.h"
#include "transcription/WhisperContext.h"
#include "transcription/whisper/WhisperEngine.h"

#include <gtest/gtest.h>

namespace velm {
namespace {

// What the engine was last asked to do. A count of -1 means that run() was never called.
struct RunLog {
    WhisperRunParams params;
    int count = -1;
};

// Returns one fixed segment whatever the audio holds. The log is shared with the loader because
// the engine itself is handed over as a unique_ptr, and the test still needs to read the
// parameters after the run.
class ScriptedEngine final : public WhisperEngine {
public:
    explicit ScriptedEngine(std::shared_ptr<RunLog> log) : m_log(std::move(log)) {}
    int run(const WhisperRunParams& params, const float*, int count) override
    {
        m_log->params = params;
        m_log->count = count;
        return 0;
    }
    int segmentCount() const override { return 1; }
    QByteArray segmentText(int) const override { return " hello velmo"; }
    qint64 segmentStart(int) const override { return 0; }
    // Given in hundredths of a second: 150 here becomes the end time of 1.5 that the path test
    // expects.
    qint64 segmentEnd(int) const override { return 150; }
    int tokenCount(int) const override { return 0; }
    WhisperToken token(int, int) const override { return {}; }
    int endOfTextToken() const override { return 50000; }

private:
    std::shared_ptr<RunLog> m_log;
};

// Ignores the path and builds a scripted engine, so the model file named by the tests need not
// exist. Engines from one loader write to the same log, where a later run replaces the earlier
// one.
class ScriptedLoader final : public WhisperLoader {
public:
    bool defaultFlashAttention() const override { return false; }
    void installAbortHandler(void (*)(const char*)) override {}
    std::unique_ptr<WhisperEngine> load(const QString&, bool) override { return std::make_unique<ScriptedEngine>(log); }
    std::shared_ptr<RunLog> log = std::make_shared<RunLog>();
};

/// Capitalises a term wherever it stands in any case.
class TermVocabulary final : public TextVocabulary {
public:
    explicit TermVocabulary(QStringList terms) : m_terms(std::move(terms)) {}
    Correction correctWithSwaps(const QString& text, std::optional<int>) const override
    {
        Correction correction{text, {}};
        // Terms are applied in list order, each on the result of the one before. With the term
        // "Velmo", " hello velmo" becomes " hello Velmo"; the list of swaps stays empty.
        for (const QString& term : m_terms)
            correction.text.replace(term, term, Qt::CaseInsensitive);
        return correction;
    }

private:
    QStringList m_terms;
};

TEST(WhisperCppPathTest, PromptAndLanguageCode)
{
    const QString english = whisperPrompt(QStringLiteral("en"), std::nullopt);
    EXPECT_FALSE(english.isEmpty());
    // An empty field text is not the same as an absent one: it still adds the separating space,
    // while nullopt leaves the language prompt as it is.
    EXPECT_EQ(whisperPrompt(QStringLiteral("en"), QString()), english + QLatin1Char(' '));
    EXPECT_EQ(whisperPrompt(QStringLiteral("en"), QStringLiteral("Dear Ana")), english + QStringLiteral(" Dear Ana"));
    // An unknown language falls back to the English prompt.
    EXPECT_EQ(whisperPrompt(QStringLiteral("xx-unknown"), std::nullopt), english);
    // The region after the hyphen is dropped, and "auto" passes through unchanged.
    EXPECT_EQ(whisperLanguageCode(QStringLiteral("zh-TW")), QStringLiteral("zh"));
    EXPECT_EQ(whisperLanguageCode(QStringLiteral("en-UK")), QStringLiteral("en"));
    EXPECT_EQ(whisperLanguageCode(QStringLiteral("auto")), QStringLiteral("auto"));
}

TEST(WhisperCppPathTest, RunsTheLoadedContextAndSwapsVocabulary)
{
    auto loader = std::make_shared<ScriptedLoader>();
    auto context = test::waitForValue(WhisperContext::createContext(QStringLiteral("/models/base.bin"), loader));
    VelmovocabCache cache([](const QStringList& terms) { return std::make_shared<TermVocabulary>(terms); });
    WhisperRunOptions options;
    options.language = QStringLiteral("zh-TW");
    options.fieldText = QStringLiteral("Hi");
    options.vocabulary = {QStringLiteral("Velmo")};
    const auto result = test::waitForValue(
        transcribeWithWhisperCpp([&] { return context.get(); }, cache, std::vector<float>(15999), options));
    // The engine receives more than the 15999 samples passed in: 501 are added before the run.
    EXPECT_EQ(loader->log->count, 16500);
    EXPECT_EQ(loader->log->params.language, "zh");
    EXPECT_TRUE(QString::fromStdString(loader->log->params.initialPrompt).endsWith(QStringLiteral(" Hi")));
    EXPECT_EQ(result.text.trimmed(), QStringLiteral("hello Velmo"));
    ASSERT_EQ(result.segments.size(), 1u);
    EXPECT_FLOAT_EQ(result.segments[0].end, 1.5f);
}

// The capture starts before the context is created, so lines written while loading are covered
// too.
TEST(WhisperCppPathTest, NeitherTheFieldTextNorTheTranscriptIsLogged)
{
    test::LogCapture log;
    auto loader = std::make_shared<ScriptedLoader>();
    auto context = test::waitForValue(WhisperContext::createContext(QStringLiteral("/models/base.bin"), loader));
    VelmovocabCache cache([](const QStringList& terms) { return std::make_shared<TermVocabulary>(terms); });
    WhisperRunOptions options;
    options.language = QStringLiteral("en");
    options.fieldText = QStringLiteral("my private draft");
    options.vocabulary = {QStringLiteral("Velmo")};
    const auto result = test::waitForValue(
        transcribeWithWhisperCpp([&] { return context.get(); }, cache, std::vector<float>(16000), options));
    ASSERT_EQ(result.text.trimmed(), QStringLiteral("hello Velmo")); // The vocabulary pass ran.
    // Guards the checks below, which would pass trivially if nothing had been captured.
    EXPECT_GE(log->size(), 2);
    // Fragments instead of full texts, so a partly logged draft is found as well; "hello" is left
    // alone by the vocabulary and matches the transcript before and after correction.
    for (const char* words : {"private draft", "hello"})
        EXPECT_TRUE(log.linesContaining(QString::fromLatin1(words)).isEmpty()) << words;
}

// A provider that returns null is a normal outcome: the task ends with an empty result and does
// not throw.
TEST(WhisperCppPathTest, NoContextGivesEmptyText)
{
    VelmovocabCache cache([](const QStringList& terms) { return std::make_shared<TermVocabulary>(terms); });
    const auto result = test::waitForValue(
        transcribeWithWhisperCpp([] { return nullptr; }, cache, std::vector<float>(16000), WhisperRunOptions{}));
    EXPECT_TRUE(result.text.isEmpty());
    EXPECT_TRUE(result.segments.empty());
}

} // namespace
} // namespace velm

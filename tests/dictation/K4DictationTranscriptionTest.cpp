// Only the transcription's segment types in this file: the history's carry the same names.
#include "dictation/K4DictationTranscription.h"

#include "support/TaskOutcome.h"
#include "transcription/K4Cloud.h"
#include "transcription/K4Errors.h"

#include <gtest/gtest.h>

namespace velm {
namespace {

TEST(K4DictationTranscriptionTest, CleansTheLanguageModelText)
{
    struct Case {
        QString in;
        QString out;
    };
    const Case cases[] = {
        {QStringLiteral("<think>plan the reply\nmore</think>\nHello there"), QStringLiteral("Hello there")},
        {QStringLiteral("Thought\nHello there"), QStringLiteral("Hello there")},
        {QStringLiteral("THINK\n\nthought\nHi"), QStringLiteral("Hi")},
        {QStringLiteral("I thought so"), QStringLiteral("I thought so")},
        // A model's answer may carry terminal sequences that would act in a
        // shell; a carriage return stays a line break.
        {QStringLiteral("ls\x1b[201~\nrm -rf x\x1b]0;t\x07\u009b2J\r end\tok"),
         QStringLiteral("ls[201~\nrm -rf x]0;t2J\n end\tok")},
        {QStringLiteral("a\u202Eb\u2066c"), QStringLiteral("abc")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cleanServerLanguageModelText(c.in, false), c.out) << c.in.toStdString();
}

// What the code under test handed to its dependencies. `request` stays empty until something is
// sent.
struct Sent {
    std::optional<K4TranscriptionRequest> request;
    int saves = 0;
    QString saved;
};

K4DictationDependencies dependencies(Sent& sent, K4TranscriptionResult result)
{
    K4DictationDependencies c;
    // `sent` is captured by reference and must outlive the dependencies, while `result` is copied.
    c.send = [&sent, result](K4TranscriptionRequest request) -> QCoro::Task<K4TranscriptionResult> {
        sent.request = std::move(request);
        co_return result;
    };
    c.applyReplacements = [](const QString& text) {
        QString out = text;
        return out.replace(QStringLiteral("teh"), QStringLiteral("the"));
    };
    c.saveLanguageModelResult = [&sent](const QString& text, const QString&, std::optional<qint64>) {
        ++sent.saves;
        sent.saved = text;
    };
    return c;
}

TEST(K4DictationTranscriptionTest, CarriedLanguageModelGoesToTheSessionNotTheRun)
{
    K4TranscriptionResult result;
    result.transcription = QStringLiteral("raw words");
    // The answer passes through cleaning, trimming and replacement before it is saved: the
    // reasoning block and outer spaces go, and "teh" becomes "the", leaving "the answer".
    result.text = QStringLiteral("<think>x</think> teh answer ");
    result.asrDuration = 0.2345f;
    result.llmDuration = 1.5f;
    Sent sent;
    K4ServerDurations durations;
    K4DictationRequest request;
    request.samples.assign(16000, 0.f);
    request.carried = true;
    request.prompt = QStringLiteral("Rewrite politely");
    request.onDeviceVADApplied = true;
    // The temporary dependencies live until the end of this full expression, and waitForValue
    // returns after the coroutine has finished, so the coroutine does not outlive them.
    const auto transcript = test::waitForValue(transcribeWithK4Cloud(request, dependencies(sent, result), durations));
    EXPECT_EQ(transcript.text, QStringLiteral("raw words"));
    EXPECT_EQ(sent.saved, QStringLiteral("the answer"));
    // Seconds become rounded milliseconds: 0.2345 s is 234.5 ms and gives 235, where cutting off
    // would give 234.
    EXPECT_EQ(durations.asrMs, 235);
    EXPECT_EQ(durations.llmMs, 1500);
    ASSERT_TRUE(sent.request);
    EXPECT_TRUE(sent.request->sendsPrompt);
    // Voice activity detection already ran on the device, so the request goes out with the silence
    // gate off. The next test applies none and expects it on.
    EXPECT_FALSE(sent.request->silenceGate);
}

TEST(K4DictationTranscriptionTest, WithoutCarriedModelTheAnswerIsTheTranscript)
{
    K4TranscriptionResult result;
    result.text = QStringLiteral("spoken words");
    Sent sent;
    K4ServerDurations durations;
    // A value from before, to show that a reply without durations leaves it alone instead of
    // writing zero.
    durations.asrMs = 99;
    K4DictationRequest request;
    request.samples.assign(16000, 0.f);
    const auto transcript = test::waitForValue(transcribeWithK4Cloud(request, dependencies(sent, result), durations));
    EXPECT_EQ(transcript.text, QStringLiteral("spoken words"));
    EXPECT_EQ(sent.saves, 0);
    EXPECT_EQ(durations.asrMs, 99);
    EXPECT_FALSE(sent.request->sendsPrompt);
    EXPECT_TRUE(sent.request->silenceGate);
}

} // namespace
} // namespace velm

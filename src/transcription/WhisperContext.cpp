/*
 * Runs a speech model without blocking the caller: loading, transcribing and reading results are
 * queued on one serial executor and awaited as coroutines. createContext loads the engine on that
 * executor and then hands both to the new context. A caller awaits fullTranscribe first and
 * getTranscription afterwards, because the engine itself holds the results between the two.
 * Progress takes another path, from the engine's callback straight to the notification centre.
 */
#include "transcription/WhisperContext.h"

#include "transcription/Utf8Repair.h"
#include "util/Logger.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"
#include "util/SerialExecutor.h"

#include <QThread>

#include <algorithm>
#include <mutex>

namespace velm {
namespace {

constexpr std::size_t kOneSecond = 16000;
constexpr std::size_t kPaddedLength = 16500;

// Strips plain spaces only; tabs, line breaks and other white space stay.
QString trimSpaces(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin) == u' ')
        ++begin;
    while (end > begin && text.at(end - 1) == u' ')
        --end;
    return text.mid(begin, end - begin);
}

void onGgmlAbort(const char* message)
{
    if (!message)
        return;
    // The library aborts right after this; the report is all that can be added.
    const QString text = QString::fromUtf8(message);
    logErrorMessage("GGML abort: " + text);
    logError(QStringLiteral("GGML abort"), DomainError(QStringLiteral("GGML"), 0, text));
}

struct PendingWord {
    QByteArray bytes;
    float start = 0;
    float end = 0;
};

// The word keeps its leading space, so appending words to the text one after another restores the
// spacing.
void finishWord(const PendingWord& word, WhisperTranscription& result)
{
    const QString text = decodeUtf8Repairing(word.bytes);
    result.text += text;
    RecordingSegment segment;
    segment.text = text;
    segment.start = word.start;
    segment.end = word.end;
    result.segments.append(segment);
}

} // namespace

WhisperContext::WhisperContext(std::shared_ptr<WhisperEngine> engine, std::unique_ptr<SerialExecutor> executor,
                               NotificationCenter* progressCenter)
    : m_engine(std::move(engine)), m_executor(std::move(executor)), m_progressCenter(progressCenter)
{
}

WhisperContext::~WhisperContext()
{
    // The executor goes first, while the engine and the notification centre its jobs point to are
    // still there.
    m_executor.reset();
}

QCoro::Task<std::unique_ptr<WhisperContext>>
WhisperContext::createContext(QString path, std::shared_ptr<WhisperLoader> loader, NotificationCenter* progressCenter)
{
    if (!loader)
        loader = defaultWhisperLoader();
    static std::once_flag abortHook;
    // The handler is installed once per process, through the loader of the first call; later
    // loaders are not asked.
    std::call_once(abortHook, [&loader] { loader->installAbortHandler(onGgmlAbort); });
    auto executor = std::make_unique<SerialExecutor>(QStringLiteral("WhisperContext"));
    // A named awaiter: this compiler mishandles temporary awaiters holding lambdas.
    auto loading = executor->run([loader, path] {
        const bool flashAttention = loader->defaultFlashAttention();
        std::shared_ptr<WhisperEngine> loaded = loader->load(path, flashAttention);
        // Retries only if the first attempt used flash attention; otherwise the second call would
        // repeat the first.
        if (!loaded && flashAttention) {
            logErrorMessage(QStringLiteral("Model initialization failed with flash attention; retrying without"));
            loaded = loader->load(path, false);
        }
        return loaded;
    });
    std::shared_ptr<WhisperEngine> engine = co_await loading;
    if (!engine) {
        logErrorMessage("Couldn't load model at " + path);
        throw WhisperContextError();
    }
    // The centre is kept as a plain pointer, so one passed in must outlive the context.
    if (!progressCenter)
        progressCenter = &NotificationCenter::defaultCenter();
    co_return std::unique_ptr<WhisperContext>(
        new WhisperContext(std::move(engine), std::move(executor), progressCenter));
}

// Gives 1 for 1 to 3 processors, 4 for 6, and 8 from 10 upwards.
int WhisperContext::threadCount(int logicalProcessors)
{
    return std::min(8, std::max(1, logicalProcessors - 2));
}

void WhisperContext::padShortRecording(std::vector<float>& samples)
{
    // An empty clip and one of 15999 samples both become 16500 long; one of 16000 is left as it
    // is.
    if (samples.size() < kOneSecond)
        samples.resize(kPaddedLength, 0.0f);
}

QCoro::Task<> WhisperContext::fullTranscribe(std::vector<float> samples, QString language, bool translate,
                                             QString prompt, bool tokenTimestamps, std::optional<int> audioContext)
{
    padShortRecording(samples);
    WhisperRunParams params;
    params.language = language.toStdString();
    params.initialPrompt = prompt.toStdString();
    params.translate = translate;
    params.threads = threadCount(QThread::idealThreadCount());
    params.tokenTimestamps = tokenTimestamps;
    if (audioContext) {
        logDebug("Audio Context Length (override): " + QString::number(*audioContext) + " for " +
                 QString::asprintf("%.1f", double(samples.size()) / 16000.0) + "s of audio");
        params.audioContext = audioContext;
    }
    // Called during the run, so the post comes from whichever thread the engine reports on, and
    // this object must outlive the run.
    params.progress = [this](int percent) { postTranscribeProgress(percent); };
    WhisperEngine* engine = m_engine.get();
    // The job borrows params and samples by reference. Both live in the coroutine's frame, which
    // must last until the await below has finished.
    auto running = m_executor->run([engine, &params, &samples] {
        if (engine->run(params, samples.data(), int(samples.size())) != 0)
            logErrorMessage(QStringLiteral("Failed to run the model"));
    });
    co_await running;
}

QCoro::Task<WhisperTranscription> WhisperContext::getTranscription(bool tokenLevel)
{
    const WhisperEngine* engine = m_engine.get();
    // Reading on the same executor keeps it from overlapping a run that is rewriting the segments.
    auto reading = m_executor->run([engine, tokenLevel] { return collect(*engine, tokenLevel); });
    co_return co_await reading;
}

void WhisperContext::postTranscribeProgress(int percent) const
{
    m_progressCenter->post(QString(notifications::activeTranscribeProgressUpdate),
                           QVariant::fromValue<qint32>(percent));
}

WhisperTranscription WhisperContext::collect(const WhisperEngine& engine, bool tokenLevel)
{
    WhisperTranscription result;
    const int segments = engine.segmentCount();
    if (!tokenLevel) {
        for (int i = 0; i < segments; ++i) {
            const QString text = decodeUtf8Repairing(engine.segmentText(i));
            RecordingSegment segment;
            segment.text = trimSpaces(text);
            // Hundredths of a second; the fraction is kept (2.59 s stays 2.59).
            segment.start = float(engine.segmentStart(i)) / 100.0f;
            segment.end = float(engine.segmentEnd(i)) / 100.0f;
            result.segments.append(segment);
            // The joined text takes the untrimmed form, so spaces at the segment edges keep the
            // segments apart.
            result.text += text;
        }
        return result;
    }

    // Words are built from token bytes so a character split over tokens
    // decodes whole; the pending word carries over between segments.
    const int endOfText = engine.endOfTextToken();
    std::optional<PendingWord> pending;
    for (int s = 0; s < segments; ++s) {
        const int tokens = engine.tokenCount(s);
        for (int t = 0; t < tokens; ++t) {
            const WhisperToken token = engine.token(s, t);
            // Whisper's special tokens, such as timestamps, have ids from end-of-text upwards and
            // are no part of the words.
            if (token.id >= endOfText || !token.text)
                continue;
            const QByteArray& bytes = *token.text;
            const float start = float(token.t0) / 100.0f;
            const float end = float(token.t1) / 100.0f;
            // A leading space opens a new word, and other tokens join the current one and move its
            // end. With " Hel" at 10 to 25, "lo" at 25 to 40 and " you" at 40 to 60, the first two
            // give " Hello" from 0.10 to 0.40 s, and " you" starts the next.
            if (!pending) {
                pending = PendingWord{bytes, start, end};
            } else if (!bytes.isEmpty() && bytes.front() == ' ') {
                finishWord(*pending, result);
                pending = PendingWord{bytes, start, end};
            } else {
                pending->bytes += bytes;
                pending->end = end;
            }
        }
    }
    // No further token closes the last word, so it is added here.
    if (pending)
        finishWord(*pending, result);
    return result;
}

} // namespace velm

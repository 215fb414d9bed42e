/*
 * Loads the vocabulary engine on demand and runs audio decoding and word alignment on it as
 * coroutines. A decode that finds no engine starts a load in the background and returns none; once
 * a load has stored the engine, later decodes use it, and their result can be passed on for
 * alignment. Engine creation, decoding and alignment all go through one serial strand, while the
 * engine pointer and the loading flag live in a state block shared with running loads. With the
 * default factory a load stops before the download, because that factory reports that it has no
 * engine.
 */
#include "transcription/VelmovocabAudioRunner.h"

#include "transcription/VelmovocabModelSource.h"
#include "util/Logger.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"
#include "util/SerialExecutor.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace velm {
namespace {

class UnavailableEngineFactory final : public VelmovocabAudioEngineFactory {
public:
    std::optional<DomainError> unavailableError() const override
    {
        return DomainError(QStringLiteral("VelmovocabAudioEngine"), 6,
                           QStringLiteral("The audio vocabulary engine is not available on this system"));
    }
    // Throws the same error that unavailableError() reports; that function returns a value on
    // every call, so the dereference holds.
    std::shared_ptr<VelmovocabAudioEngine> create(const Options&) override { throw *unavailableError(); }
};

// Every "k4-vocab…" entry of the folder but the kept one goes; other entries
// stay. A folder that cannot be listed gives no entries, and a removal that
// fails is left for the next load.
void removeOutdatedEntries(const QString& folder, const QString& keptFolder)
{
    // Only the last path component is compared. The kept path must not end in a slash: QFileInfo
    // then gives an empty name, and the kept bundle would be removed with the others.
    const QString kept = QFileInfo(keptFolder).fileName();
    const QDir models(folder);
    const QStringList entries = models.entryList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString& entry : entries) {
        if (!entry.startsWith(QStringLiteral("k4-vocab")) || entry == kept)
            continue;
        const QString path = models.filePath(entry);
        // QFile::remove does not delete folders, so a folder needs the recursive removal.
        const bool removed = QFileInfo(path).isDir() ? QDir(path).removeRecursively() : QFile::remove(path);
        if (removed)
            logDebug("[Velmovocab][Audio] removed outdated bundle " + entry);
    }
}

} // namespace

std::shared_ptr<VelmovocabAudioEngineFactory> defaultVelmovocabAudioEngineFactory()
{
    return std::make_shared<UnavailableEngineFactory>();
}

// Shared with the runner's tasks, so a load still running when the runner
// goes ends without touching it.
struct VelmovocabAudioRunner::State {
    // Not owned. A load can outlast the runner and still use this pointer, so the source must
    // outlive running loads too.
    VelmovocabModelSource* models = nullptr;
    std::shared_ptr<VelmovocabAudioEngineFactory> engines;
    QString supportFolder;
    // Null until a load succeeds; set in load() and kept from then on.
    std::shared_ptr<VelmovocabAudioEngine> engine;
    // True from the start of a load to each of its exits; a load that left it set would block all
    // later ones.
    bool isLoading = false;
    std::shared_ptr<SerialExecutor> strand =
        std::make_shared<SerialExecutor>(QStringLiteral("com.brasquelin.velmorandine.velmovocab-audio"));

    QString cacheFolder() const { return supportFolder + QStringLiteral("/models/velmovocab"); }
};

VelmovocabAudioRunner::VelmovocabAudioRunner(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_state(std::make_shared<State>())
{
    // The member is a reference, so this is the address of the caller's object, not of something
    // inside the local `dependencies`.
    m_state->models = &dependencies.models;
    m_state->engines = std::move(dependencies.engines);
    m_state->supportFolder = std::move(dependencies.supportFolder);
}

VelmovocabAudioRunner::~VelmovocabAudioRunner() = default;

bool VelmovocabAudioRunner::hasEngine() const
{
    return m_state->engine != nullptr;
}

bool VelmovocabAudioRunner::isLoading() const
{
    return m_state->isLoading;
}

QString VelmovocabAudioRunner::cacheFolder() const
{
    return m_state->cacheFolder();
}

QCoro::Task<std::shared_ptr<VelmovocabAudioEngine>> VelmovocabAudioRunner::loadEngineIfNeeded()
{
    return load(m_state);
}

// Static, with the state passed by value: the coroutine's frame then holds its own share and needs
// no `this` after a suspension.
QCoro::Task<std::shared_ptr<VelmovocabAudioEngine>> VelmovocabAudioRunner::load(std::shared_ptr<State> state)
{
    std::shared_ptr<VelmovocabAudioEngine> none;
    if (state->engine) {
        std::shared_ptr<VelmovocabAudioEngine> engine = state->engine;
        co_return engine;
    }
    // A second caller gets none instead of waiting, so one download and one creation run at a
    // time. The flag is set before the first co_await, which leaves no gap for another call on the
    // main thread to slip through.
    if (state->isLoading)
        co_return none;
    state->isLoading = true;
    // The build may have no engine at all; the model download would then
    // fetch files nothing can run.
    if (const auto unavailable = state->engines->unavailableError()) {
        logErrorMessage("[Velmovocab][Audio] load failed: " + unavailable->localizedDescription());
        state->isLoading = false;
        co_return none;
    }
    try {
        auto downloading = state->models->ensureDownloaded(kDownloadTimeoutSeconds);
        co_await downloading;
    } catch (const std::exception& error) {
        logErrorMessage("[Velmovocab][Audio] load failed: " + localizedDescriptionOf(error));
        state->isLoading = false;
        co_return none;
    }
    // A finished download may still give no install folder; the load then ends without an engine,
    // and a later call can try again.
    const std::optional<QString> installFolder = state->models->installFolder();
    if (!installFolder) {
        state->isLoading = false;
        co_return none;
    }
    const VelmovocabAudioEngineFactory::Options options{*installFolder, state->cacheFolder(), 3, true};
    std::shared_ptr<VelmovocabAudioEngineFactory> engines = state->engines;
    std::shared_ptr<VelmovocabAudioEngine> engine;
    try {
        // The job runs off the main thread, so it captures its own copies of the factory pointer
        // and the options and does not touch the state.
        auto creating = state->strand->run([engines, options] { return engines->create(options); });
        engine = co_await creating;
    } catch (const std::exception& error) {
        logErrorMessage("[Velmovocab][Audio] load failed: " + localizedDescriptionOf(error));
        state->isLoading = false;
        co_return none;
    }
    state->engine = engine;
    logDebug("[Velmovocab][Audio] engine loaded");
    // Runs only after the new engine has loaded, so a failed load leaves the older bundles in
    // place.
    removeOutdatedEntries(state->cacheFolder(), *installFolder);
    state->isLoading = false;
    co_return engine;
}

void VelmovocabAudioRunner::removeOutdatedBundles(const QString& keptFolder) const
{
    removeOutdatedEntries(m_state->cacheFolder(), keptFolder);
}

QCoro::Task<std::optional<DecodedAudio>> VelmovocabAudioRunner::decode(std::vector<float> samples)
{
    std::shared_ptr<State> state = m_state;
    std::shared_ptr<VelmovocabAudioEngine> engine = state->engine;
    if (!engine) {
        // Started, not awaited: the first dictations after launch go without
        // the audio pass instead of waiting for a download.
        auto loadInBackground = [](std::shared_ptr<State> state) -> QCoro::Task<void> {
            auto loading = load(std::move(state));
            co_await loading;
        };
        // The lambda captures nothing and takes the state as a parameter: the closure is gone once
        // decode() returns, but parameters live on in the coroutine's frame. If a load is already
        // running, this call ends at once in load().
        loadInBackground(state);
        logDebug("[Velmovocab][Audio] engine not ready — skipping audio pass");
        co_return std::nullopt;
    }
    // Warm-up and decode form one job, because an engine that is not warm decodes to nothing. The
    // captured pointer keeps the engine alive until the job is done.
    auto decoding = state->strand->run([engine, samples = std::move(samples)] {
        engine->warmUp();
        return engine->decode(samples);
    });
    DecodedAudio decoded = co_await decoding;
    std::optional<DecodedAudio> result;
    if (!decoded.isEmpty())
        result = std::move(decoded);
    co_return result;
}

QString VelmovocabAudioRunner::languageKey(const QString& code)
{
    // Examples: "en-GB" gives "en", "pt_BR" gives "pt", and "-" has no pieces and comes back as it
    // is.
    const QString lowered = code.toLower();
    if (lowered.startsWith(QStringLiteral("en")))
        return QStringLiteral("en");
    static const QRegularExpression separators(QStringLiteral("[-_]"));
    const QStringList pieces = lowered.split(separators, Qt::SkipEmptyParts);
    return pieces.isEmpty() ? lowered : pieces.first();
}

QCoro::Task<std::optional<QList<RecordingSegment>>> VelmovocabAudioRunner::alignWords(DecodedAudio decoded,
                                                                                      QString text, QString language)
{
    std::shared_ptr<VelmovocabAudioEngine> engine = m_state->engine;
    std::optional<QList<RecordingSegment>> none;
    if (!engine)
        co_return none;
    const QString key = languageKey(language);
    auto aligning = m_state->strand->run(
        [engine, decoded = std::move(decoded), text, key] { return engine->align(decoded, text, key); });
    const QList<VelmovocabAudioEngine::AlignedWord> words = co_await aligning;
    // No words becomes none rather than an empty list, so a caller has one case to check.
    if (words.isEmpty())
        co_return none;
    QList<RecordingSegment> segments;
    for (const auto& word : words) {
        RecordingSegment segment;
        segment.text = word.text;
        segment.start = float(word.start);
        segment.end = float(word.end);
        // The timing reuses the segment's values, already narrowed to float, so both hold exactly
        // the same times.
        segment.words = std::vector<RecordingWordTiming>{{word.text, segment.start, segment.end}};
        segments.append(segment);
    }
    co_return segments;
}

void VelmovocabAudioRunner::observeSettings(NotificationCenter& notifications)
{
    // The notification's content is ignored; the handler runs the same way for every settings
    // change.
    notifications.addObserver(notifications::settingsUpdated, this,
                              [this](const Notification&) { primeAfterSettingsChange(); });
}

void VelmovocabAudioRunner::primeAfterSettingsChange()
{
    logDebug("[Velmovocab][G2P] settings changed — priming");
}

} // namespace velm

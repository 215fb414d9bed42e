/*
 * Plays a scripted sample meeting into a MeetingViewModel, so that each tour step shows a
 * believable recording, review or summary. apply() hands the step to applyStep(), which compares
 * it with the last step and the model's phase and then lets the scene go on, finishes the
 * recording or rebuilds the scene. Two independent timer chains, one for the transcript and one
 * for the typed notes, advance through sleepThen() and write into the same session. cancelTasks()
 * ends both, and suspend(), stop() and the end of a recording go through it. The static functions
 * build the sample data from the tour's texts.
 */
#include "ui/tour/flow/MeetingsOnboardingPlayback.h"

#include "history/RecordingMetadata.h"
#include "ui/kit/DelayScheduler.h"
#include "ui/meeting/MeetingTiming.h"
#include "ui/meeting/MeetingViewModel.h"
#include "ui/meeting/MeetingWaveformState.h"

#include <QDir>
#include <QPointer>
#include <QSet>

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>

namespace velm {

// One chain of delayed calls, of which at most one is waiting at a time. `pending` is set only
// while a call waits, which is what hasRunningTasks() goes by; `cancelled` stops a call that still
// arrives after its handle was cancelled.
struct MeetingsOnboardingPlayback::Task {
    bool cancelled = false;
    std::shared_ptr<DelayScheduler::Handle> pending;

    void cancel()
    {
        cancelled = true;
        if (pending)
            pending->cancel();
        pending.reset();
    }
};

namespace {

// One start per transcript line, in line order and rising. A line added to the texts without a
// start here would silently get 0.
constexpr double kLineStarts[MeetingsTourTexts::kLineCount] = {0,  7,  12,  18,  27,  33,  41,  47,  56,  63,  71, 79,
                                                               85, 93, 100, 106, 112, 120, 127, 134, 139, 145, 149};

// The ideographic full stop and the full-width and ASCII exclamation and question marks. The ASCII
// full stop is left out, so it does not end a chunk by itself.
bool isSentenceMark(QChar c)
{
    return c == QChar(0x3002) || c == QChar(0xFF01) || c == QChar(0xFF1F) || c == QLatin1Char('!') ||
           c == QLatin1Char('?');
}

bool isCommaMark(QChar c)
{
    // The ideographic comma.
    return c == QChar(0x3001);
}

bool isMark(QChar c)
{
    return isSentenceMark(c) || isCommaMark(c);
}

/// Where the words of `text` end (UTF-16 offsets), punctuation and blanks left out.
QSet<int> wordEnds(const QString& text)
{
    QSet<int> ends;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> words(icu::BreakIterator::createWordInstance(icu::Locale("ja"), status));
    // An empty set also stands for "no word data"; japaneseRevealChunks() then accepts a cut at
    // any position.
    if (U_FAILURE(status) || !words)
        return ends;
    const icu::UnicodeString source(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
    words->setText(source);
    words->first();
    for (int32_t end = words->next(); end != icu::BreakIterator::DONE; end = words->next())
        if (words->getRuleStatus() != UBRK_WORD_NONE)
            ends.insert(end);
    return ends;
}

} // namespace

MeetingsOnboardingPlayback::MeetingsOnboardingPlayback(Environment environment, QObject* parent)
    : ProductSurfacePlayback(parent), m_env(std::move(environment)), m_texts(m_env.language)
{
    // The clock is copied out so that the model's timing callback holds its own copy and not a
    // pointer to this object.
    auto now = m_env.now;
    m_vm = new MeetingViewModel(
        true, true, MeetingTiming{m_env.delays, [now] { return double(now().toMSecsSinceEpoch()) / 1000.0; }}, {},
        this);
    // Also captured by value; the model asks for a summary by template key, and no key gives the
    // default one.
    const MeetingsTourTexts texts = m_texts;
    m_vm->presentationSummary = [texts](const std::optional<QString>& key) { return sampleSummary(texts, key); };
}

MeetingsOnboardingPlayback::~MeetingsOnboardingPlayback()
{
    cancelTasks();
}

bool MeetingsOnboardingPlayback::hasRunningTasks() const
{
    // A chain that has run to its end keeps its Task object but has no pending call, so it does
    // not count as running.
    return (m_transcriptTask && m_transcriptTask->pending) || (m_notesTask && m_notesTask->pending);
}

bool MeetingsOnboardingPlayback::animates(bool animatesTranscript, bool reduceMotion) const
{
    return animatesTranscript && !reduceMotion;
}

void MeetingsOnboardingPlayback::cancelTasks()
{
    for (auto* task : {&m_transcriptTask, &m_notesTask}) {
        if (*task)
            (*task)->cancel();
        // The chains hold their Task only weakly, so dropping it here makes later steps of the
        // chain give up.
        task->reset();
    }
}

void MeetingsOnboardingPlayback::setSpeaking(bool speaking)
{
    if (m_isSpeaking == speaking)
        return;
    m_isSpeaking = speaking;
    emit isSpeakingChanged(speaking);
}

double MeetingsOnboardingPlayback::modelSeconds() const
{
    return double(m_env.now().toMSecsSinceEpoch()) / 1000.0;
}

// Runs `work` after `seconds` unless the playback is gone or the task was cancelled or replaced
// meanwhile. The callback holds the task weakly, so a waiting call does not keep a dropped chain
// alive.
void MeetingsOnboardingPlayback::sleepThen(const std::shared_ptr<Task>& task, double seconds,
                                           std::function<void()> work)
{
    QPointer<MeetingsOnboardingPlayback> self(this);
    std::weak_ptr<Task> weak = task;
    task->pending = m_env.delays.schedule(seconds, [self, weak, work = std::move(work)] {
        const auto running = weak.lock();
        if (!self || !running || running->cancelled)
            return;
        // Cleared before `work`, since `work` may schedule the chain's next call; clearing
        // afterwards would wipe the new handle.
        running->pending.reset();
        work();
    });
}

void MeetingsOnboardingPlayback::apply(MeetingsOnboardingStep step, bool animatesTranscript, bool reduceMotion)
{
    // The wish to resume lasts for one apply() only, whichever step that brings, and takes effect
    // only if the model is still in review afterwards.
    const bool resumesPlayback = std::exchange(m_resumesPlayback, false);
    applyStep(step, animatesTranscript, reduceMotion);
    if (resumesPlayback && m_vm->phase() == MeetingPhase::review)
        m_vm->playback().startPlayback();
}

void MeetingsOnboardingPlayback::suspend()
{
    // A cut-off animation cannot be picked up in the middle. Forgetting the step makes the next
    // apply() build it anew instead of treating it as a repeat; a scene that had already played
    // out keeps its step and stays as it is.
    if (hasRunningTasks())
        m_step.reset();
    cancelTasks();
    setSpeaking(false);
    if (m_vm->isPlaying()) {
        m_vm->playback().syncPlayhead(false, modelSeconds());
        m_vm->playback().pausePlayback();
        // Set only when something was playing and not cleared here, so a second suspend() before
        // the next apply() does not lose it.
        m_resumesPlayback = true;
    }
}

// The order of the cases matters: a repeat first, then a conversation that goes on, then templates
// and summary, and last a rebuild of the recording. The early returns leave the running chains
// alone, except for the notes.
void MeetingsOnboardingPlayback::applyStep(MeetingsOnboardingStep step, bool animatesTranscript, bool reduceMotion)
{
    using S = MeetingsOnboardingStep;
    const bool animate = animates(animatesTranscript, reduceMotion);
    const auto previous = m_step;
    m_vm->setWindowTransitioning(!animate);

    // Applying the same step again must not restart its animation. The one exception is the notes
    // step without animation, for instance when reduced motion was switched on while typing: the
    // typing stops and the full notes appear at once.
    if (previous == step) {
        if (step == S::notes && !animate) {
            if (m_notesTask)
                m_notesTask->cancel();
            m_notesTask.reset();
            auto session = m_vm->session();
            session.privateNotes = m_texts.privateNotes();
            m_vm->setSession(std::move(session));
        }
        return;
    }
    // Covers record to notes, record to end and notes to end. The transcript chain is not touched;
    // only the typing is stopped, and for the notes step started afresh. Going from notes back to
    // record is not in this case and rebuilds the meeting from its first line.
    if (previous && (*previous == S::record || *previous == S::notes) && (step == S::notes || step == S::end) &&
        m_vm->phase() == MeetingPhase::recording) {
        // The conversation goes on under the new caption.
        m_step = step;
        if (m_notesTask)
            m_notesTask->cancel();
        m_notesTask.reset();
        if (step == S::notes)
            startNotes(animate);
        return;
    }
    m_step = step;

    const bool reviewReady = m_vm->phase() == MeetingPhase::review && m_vm->summaryStatus() == SummaryStatus::ready;
    if (step == S::templates) {
        // A review that is already complete is reused; only the picker opens over it.
        cancelTasks();
        if (!reviewReady)
            showReview();
        m_vm->setPresentationTemplatePickerOpen(true);
        return;
    }
    m_vm->setPresentationTemplatePickerOpen(false);

    if (step == S::summary) {
        // Coming back from the templates only closes the picker, so a template chosen there stays
        // displayed.
        if (previous == S::templates && reviewReady) {
            cancelTasks();
            return;
        }
        cancelTasks();
        m_vm->setDisplayedTemplateKey(std::nullopt);
        // Without animation the finished review is put up directly, skipping the processing state.
        if (!animate) {
            showReview();
            return;
        }
        m_summaryCompletionRequested = false;
        // The animated summary starts from a recording that ends. When none is running, one is set
        // up with every line shown and the sample's full length already on the timer, so that
        // finishRecordingIfNeeded() has something to finish.
        if (m_vm->phase() != MeetingPhase::recording) {
            m_vm->freezePresentation(false);
            m_vm->setReviewRecording(std::nullopt);
            m_vm->resetForLiveMeeting();
            m_vm->setSession(sessionWithoutSummary());
            m_vm->setRecordingStartedAt(m_env.now().addSecs(-qint64(kSampleDuration)));
            m_vm->setRevealedSegments(MeetingsTourTexts::kLineCount);
        }
        finishRecordingIfNeeded();
        return;
    }

    // On the first step, or after suspend() has cut off an animation, there is no previous step
    // and nothing to stop.
    if (previous)
        stop(false);
    switch (step) {
    case S::end: prepareRecording(step); break;
    case S::record:
    case S::notes:
        prepareRecording(step);
        // The record step reveals the conversation from its first line; the notes step starts with
        // three lines already standing. The end step above has no reveal and keeps the full
        // transcript from prepareRecording().
        if (animate)
            startTranscriptReveal(step == S::record ? 0 : 3);
        else
            m_vm->setRevealedSegments(MeetingsTourTexts::kLineCount);
        if (step == S::notes)
            startNotes(animate);
        break;
    default: break;
    }
}

void MeetingsOnboardingPlayback::apply(TourStep step, bool animatesTranscript, bool reduceMotion)
{
    // Both enumerations list the steps in the tour's order.
    apply(static_cast<MeetingsOnboardingStep>(static_cast<int>(step)), animatesTranscript, reduceMotion);
}

// Ends both chains and pauses audio playback; `freeze` is passed on to the model. m_step is kept,
// so applying the same step afterwards counts as a repeat and starts nothing.
void MeetingsOnboardingPlayback::stop(bool freeze)
{
    cancelTasks();
    setSpeaking(false);
    if (m_vm->isPlaying())
        m_vm->playback().syncPlayhead(false, modelSeconds());
    m_vm->playback().pausePlayback();
    m_vm->freezePresentation(freeze);
}

MeetingSession MeetingsOnboardingPlayback::sessionWithoutSummary() const
{
    auto session = sampleSession(m_texts);
    session.summaryBody.clear();
    return session;
}

// Puts the model into a fresh recording without a summary. The record step begins with empty notes
// and a timer at zero; the others get the full notes and a start time set back by the sample's
// length.
void MeetingsOnboardingPlayback::prepareRecording(MeetingsOnboardingStep step)
{
    m_summaryCompletionRequested = false;
    m_vm->setReviewRecording(std::nullopt);
    m_vm->setDisplayedTemplateKey(std::nullopt);
    m_vm->resetForLiveMeeting();
    auto session = sessionWithoutSummary();
    if (step == MeetingsOnboardingStep::record) {
        session.privateNotes.clear();
        m_vm->setSession(std::move(session));
        m_vm->setRecordingStartedAt(m_env.now());
    } else {
        m_vm->setSession(std::move(session));
        // The meeting timer reads 2:36.
        m_vm->setRecordingStartedAt(m_env.now().addSecs(-qint64(kSampleDuration)));
    }
    // Shows every line for now; an animated reveal cuts the transcript back right afterwards.
    m_vm->setRevealedSegments(int(m_vm->session().segments.size()));
}

void MeetingsOnboardingPlayback::showReview()
{
    m_vm->freezePresentation(false);
    // An idle model has no meeting to review and gets the sample; otherwise the session on screen
    // is kept and only its summary filled in, since recordings are set up without one.
    auto session = m_vm->phase() == MeetingPhase::idle ? sampleSession(m_texts) : m_vm->session();
    session.summaryBody = m_texts.defaultSummary();
    // Counted before the session is moved away.
    const int lines = int(session.segments.size());
    m_vm->setSession(std::move(session));
    m_vm->setReviewRecording(sampleRecording(m_texts));
    m_vm->setPhase(MeetingPhase::review);
    m_vm->setContentMode(MeetingContentMode::summary);
    m_vm->setShowSpeakers(false);
    m_vm->setShowPrivateNotes(false);
    m_vm->setSummaryStatus(SummaryStatus::ready);
    m_vm->setLocked(false);
    m_vm->setRevealedSegments(lines);
}

void MeetingsOnboardingPlayback::finishRecordingIfNeeded()
{
    if (m_vm->phase() != MeetingPhase::recording)
        return;
    // Both chains end before the phase changes, so neither writes another line or character into
    // the finished meeting.
    cancelTasks();
    setSpeaking(false);
    m_vm->finishRecording(m_env.now());
    completeSummaryIfNeeded();
}

void MeetingsOnboardingPlayback::completeSummaryIfNeeded()
{
    // Completes at most once per run, and only while the model reports processing. The flag is set
    // before the model is touched, so a nested call returns here; applyStep() and
    // prepareRecording() clear it for the next run.
    if (m_summaryCompletionRequested || m_vm->summaryStatus() != SummaryStatus::processing)
        return;
    m_summaryCompletionRequested = true;
    auto session = m_vm->session();
    session.summaryBody = m_texts.defaultSummary();
    m_vm->setSession(std::move(session));
    m_vm->setReviewRecording(sampleRecording(m_texts));
    m_vm->summary().completeSummary();
}

void MeetingsOnboardingPlayback::applyFrame(const MeetingTranscriptSegment& frame)
{
    auto session = m_vm->session();
    if (!session.segments.empty() && session.segments.back().id == frame.id)
        session.segments.back() = frame;
    else
        session.segments.push_back(frame);
    const int lines = int(session.segments.size());
    m_vm->setSession(std::move(session));
    m_vm->setRevealedSegments(lines);
    m_vm->setCurrentWords(0);
    m_vm->waveform().setSpeechBump(0.75);
    // In the same seconds as the clock given to the model's timing, so that the two can be
    // compared.
    m_vm->waveform().lastWordTime = modelSeconds();
}

// Growing prefixes of one line, the last being the whole text. With four characters per frame,
// nine characters give prefixes of 4, 8 and 9, and eight give 4 and 8 without a repeat. An empty
// line gives no frames and so does not appear.
std::vector<MeetingTranscriptSegment> MeetingsOnboardingPlayback::frames(const MeetingTranscriptSegment& line)
{
    std::vector<MeetingTranscriptSegment> out;
    const qsizetype length = line.text.size();
    for (qsizetype end = kFrameCharacters; end < length + kFrameCharacters; end += kFrameCharacters) {
        MeetingTranscriptSegment frame = line;
        frame.text = line.text.left(std::min(end, length));
        frame.timedWords.clear();
        out.push_back(std::move(frame));
    }
    return out;
}

// Reveals the lines from `from` on at an even pace of one frame per kFrameDelay; the lines before
// it stand from the start. `from` must not exceed the number of sample lines. Japanese has its own
// rhythm and goes another way.
void MeetingsOnboardingPlayback::startTranscriptReveal(int from)
{
    if (m_env.language.startsWith(QLatin1String("ja"))) {
        startJapaneseReveal(from);
        return;
    }
    const auto sample = sampleSession(m_texts);
    auto session = m_vm->session();
    session.segments.assign(sample.segments.begin(), sample.segments.begin() + from);
    m_vm->setSession(std::move(session));
    m_vm->setRevealedSegments(from);

    auto all = std::make_shared<std::vector<MeetingTranscriptSegment>>();
    for (size_t i = size_t(from); i < sample.segments.size(); ++i)
        for (auto& frame : frames(sample.segments[i]))
            all->push_back(std::move(frame));
    setSpeaking(true);
    size_t first = 0;
    // From the first line, one frame shows at once so that the transcript does not open empty.
    if (from == 0 && !all->empty()) {
        applyFrame(all->front());
        first = 1;
    }
    auto task = std::make_shared<Task>();
    m_transcriptTask = task;
    std::weak_ptr<Task> weak = task;
    // The function refers to itself weakly, as a strong reference would form a cycle and leak.
    // Between steps the waiting callback holds the strong one, so the function is freed when the
    // chain ends.
    auto next = std::make_shared<std::function<void(size_t)>>();
    std::weak_ptr<std::function<void(size_t)>> weakNext = next;
    *next = [this, all, weak, weakNext](size_t index) {
        const auto running = weak.lock();
        const auto next = weakNext.lock();
        if (!running || !next)
            return;
        if (index >= all->size()) {
            sleepThen(running, kSpeakingTail, [this] { setSpeaking(false); });
            return;
        }
        sleepThen(running, kFrameDelay, [this, all, index, next] {
            // The recording may have ended while this call waited; the chain then simply stops.
            if (m_vm->phase() != MeetingPhase::recording)
                return;
            applyFrame((*all)[index]);
            (*next)(index + 1);
        });
    };
    (*next)(first);
}

// Like the reveal above, but each chunk carries its own wait, which follows the chunk instead of
// preceding it.
void MeetingsOnboardingPlayback::startJapaneseReveal(int from)
{
    const auto sample = sampleSession(m_texts);
    auto session = m_vm->session();
    session.segments.assign(sample.segments.begin(), sample.segments.begin() + from);
    m_vm->setSession(std::move(session));
    m_vm->setRevealedSegments(from);
    setSpeaking(true);

    // Every chunk of every line, with the wait after it.
    struct Chunk {
        MeetingTranscriptSegment frame;
        double delay;
    };
    auto chunks = std::make_shared<std::vector<Chunk>>();
    const auto& durations = japaneseLineDurations();
    // Reads the duration by line index without a check, so japaneseLineDurations() needs an entry
    // for each sample line.
    for (size_t i = size_t(from); i < sample.segments.size(); ++i) {
        for (auto& [text, delay] : japaneseRevealChunks(sample.segments[i].text, durations[i])) {
            MeetingTranscriptSegment frame = sample.segments[i];
            frame.text = text;
            frame.timedWords.clear();
            chunks->push_back({std::move(frame), delay});
        }
    }
    auto task = std::make_shared<Task>();
    m_transcriptTask = task;
    std::weak_ptr<Task> weak = task;
    auto next = std::make_shared<std::function<void(size_t)>>();
    std::weak_ptr<std::function<void(size_t)>> weakNext = next;
    *next = [this, chunks, weak, weakNext](size_t index) {
        const auto running = weak.lock();
        const auto next = weakNext.lock();
        if (!running || running->cancelled || !next)
            return;
        if (index >= chunks->size()) {
            sleepThen(running, kSpeakingTail, [this] { setSpeaking(false); });
            return;
        }
        if (m_vm->phase() != MeetingPhase::recording)
            return;
        applyFrame((*chunks)[index].frame);
        sleepThen(running, (*chunks)[index].delay, [next, index] { (*next)(index + 1); });
    };
    // With lines already standing, the reveal waits as long as startNotes() does, so the talk and
    // the typing set in together.
    if (from >= 1)
        sleepThen(task, kNotesLead, [next] { (*next)(0); });
    else
        (*next)(0);
}

// Types the private notes one character at a time, or sets them whole when not animated. Notes
// already in the session are replaced in both cases.
void MeetingsOnboardingPlayback::startNotes(bool animated)
{
    auto session = m_vm->session();
    session.privateNotes = animated ? QString() : m_texts.privateNotes();
    m_vm->setSession(std::move(session));
    if (!animated)
        return;
    const QString notes = m_texts.privateNotes();
    auto task = std::make_shared<Task>();
    m_notesTask = task;
    std::weak_ptr<Task> weak = task;
    auto next = std::make_shared<std::function<void(qsizetype)>>();
    std::weak_ptr<std::function<void(qsizetype)>> weakNext = next;
    *next = [this, notes, weak, weakNext](qsizetype index) {
        const auto running = weak.lock();
        const auto next = weakNext.lock();
        if (!running || running->cancelled || !next || index >= notes.size() ||
            m_vm->phase() != MeetingPhase::recording)
            return;
        const QChar c = notes.at(index);
        // The session is read afresh for each character because the transcript chain writes to it
        // in between; a copy kept from the start would wipe the lines added since.
        auto typed = m_vm->session();
        typed.privateNotes.append(c);
        m_vm->setSession(std::move(typed));
        // The pause follows the character just typed. "Hi. " takes 0.055 + 0.055 + 0.18 + 0.03 =
        // 0.32 seconds.
        double pause = 0.055;
        if (c == QLatin1Char('\n'))
            pause = 0.23;
        else if (c == QLatin1Char('.') || c == QChar(0x3002))
            pause = 0.18;
        else if (c == QLatin1Char(' '))
            pause = 0.03;
        sleepThen(running, pause, [next, index] { (*next)(index + 1); });
    };
    sleepThen(task, kNotesLead, [next] { (*next)(0); });
}

MeetingSession MeetingsOnboardingPlayback::sampleSession(const MeetingsTourTexts& texts)
{
    MeetingSession session;
    session.name = texts.title();
    session.startLabel = sampleStartLabel(QLocale());
    session.endLabel = QLocale().toString(sampleDate().addSecs(qint64(kSampleDuration)).time(), QLocale::ShortFormat);
    const Speaker host{0, texts.hostName(), std::nullopt, std::nullopt};
    const Speaker guest{1, texts.guestName(), std::nullopt, std::nullopt};
    for (int i = 0; i < MeetingsTourTexts::kLineCount; ++i)
        session.segments.push_back({i, i % 2 == 0 ? host : guest, kLineStarts[i], texts.line(i), {}});
    session.privateNotes = texts.privateNotes();
    session.summaryBody = texts.defaultSummary();
    session.actionItems = {{0, texts.actionItem(0), guest, false},
                           {1, texts.actionItem(1), guest, false},
                           {2, texts.actionItem(2), host, false}};
    session.duration = kSampleDuration;
    // A fixed wave without randomness, the same on each run. The values stay between 0 and 0.75;
    // the first is 0.25.
    for (int j = 0; j < 80; ++j)
        session.waveform.push_back(std::abs(std::sin(0.37 * j) * 0.5 + 0.25));
    return session;
}

QStringList MeetingsOnboardingPlayback::sampleSpeakerNames(const MeetingsTourTexts& texts)
{
    return {texts.hostName(), texts.guestName()};
}

QString MeetingsOnboardingPlayback::sampleSummary(const MeetingsTourTexts& texts,
                                                  const std::optional<QString>& templateKey)
{
    // A missing key equals neither text, so it falls through to the default summary, as does an
    // unknown key.
    if (templateKey == QStringLiteral("starter.email-follow-up"))
        return texts.emailSummary();
    if (templateKey == QStringLiteral("starter.action-items"))
        return texts.actionItemsSummary();
    return texts.defaultSummary();
}

Recording MeetingsOnboardingPlayback::sampleRecording(const MeetingsTourTexts& texts)
{
    // Only in memory: the folder is never created.
    Recording recording;
    recording.folderPath = QDir(QDir::tempPath()).filePath(QStringLiteral("meetings-onboarding-fixture"));
    recording.metaPath = QDir(recording.folderPath).filePath(QStringLiteral("meta.json"));
    // A new id on each call, so two sample recordings do not count as the same one.
    recording.id = QUuid::createUuid();
    auto metadata = std::make_shared<RecordingMetadata>();
    metadata->kind = RecordingKind::meeting;
    metadata->title = texts.title();
    metadata->privateNotes = texts.privateNotes();
    metadata->llmResult = texts.defaultSummary();
    // Milliseconds here, whereas the session's duration is in seconds.
    metadata->duration = qint64(kSampleDuration * 1000);
    // The same moment as sampleDate(), written out as text; change both together.
    metadata->datetime = QStringLiteral("2026-10-12T10:24:00");
    recording.metadata = std::move(metadata);
    recording.fullMetadataLoaded = true;
    return recording;
}

QDateTime MeetingsOnboardingPlayback::sampleDate()
{
    return QDateTime(QDate(2026, 10, 12), QTime(10, 24, 0));
}

QString MeetingsOnboardingPlayback::sampleStartLabel(const QLocale& locale)
{
    const QDateTime date = sampleDate();
    // The three parts go in with a single arg() call, so a percent sign in a localised part is not
    // taken for a placeholder.
    return QStringLiteral("%1 %2 %3")
        .arg(locale.toString(date.date(), QStringLiteral("ddd")), locale.toString(date.date(), QStringLiteral("MMM d")),
             locale.toString(date.time(), QLocale::ShortFormat));
}

// Splits a line into growing prefixes, each with the wait after it. Take 14 characters with a
// comma mark as the fifth, a full stop at the end and 3.33 seconds: the cuts are 5 and 14 and the
// pauses 0.08 and 0.45. The remaining 2.8 seconds are shared by length as 1.0 and 1.8, giving
// waits of 1.08 and 2.25, together 3.33 again.
std::vector<std::pair<QString, double>> MeetingsOnboardingPlayback::japaneseRevealChunks(const QString& text,
                                                                                         double duration)
{
    std::vector<std::pair<QString, double>> out;
    if (text.isEmpty())
        return out;
    const QSet<int> ends = wordEnds(text);
    const int length = int(text.size());
    std::vector<int> cuts;
    int start = 0;
    for (int i = 0; i < length; ++i) {
        const QChar c = text.at(i);
        const int n = i + 1;
        bool markAhead = false;
        // Looks up to four characters ahead; a mark that close will make the cut itself, which
        // avoids a tiny chunk just before it.
        for (int k = n; k < std::min(length, n + 4); ++k)
            markAhead = markAhead || isMark(text.at(k));
        const bool atWordEnd = ends.isEmpty() || ends.contains(n);
        // The end of the text and each mark always cut. Otherwise a chunk needs at least ten
        // characters and must stop at the end of a word.
        if (n == length || isMark(c) || (n - start >= 10 && atWordEnd && !markAhead)) {
            cuts.push_back(n);
            start = n;
        }
    }
    std::vector<double> pauses;
    double paused = 0;
    for (size_t k = 0; k < cuts.size(); ++k) {
        const QChar last = text.at(cuts[k] - 1);
        double pause = 0;
        // The last chunk takes the longer pause between lines, whatever mark it ends with.
        if (k + 1 == cuts.size())
            pause = 0.45;
        else if (isSentenceMark(last))
            pause = 0.2;
        else if (isCommaMark(last))
            pause = 0.08;
        pauses.push_back(pause);
        paused += pause;
    }
    // If the pauses alone exceed the duration, the text gets no time of its own and the line runs
    // longer than asked.
    const double remaining = std::max(0.0, duration - paused);
    int previous = 0;
    for (size_t k = 0; k < cuts.size(); ++k) {
        const int chunkLength = cuts[k] - previous;
        out.emplace_back(text.left(cuts[k]), pauses[k] + remaining * chunkLength / length);
        previous = cuts[k];
    }
    return out;
}

const std::vector<double>& MeetingsOnboardingPlayback::japaneseLineDurations()
{
    // Seconds per line, pauses included, in the order of the sample lines.
    static const std::vector<double> durations{4.6, 3.0, 2.5, 4.5, 3.6, 4.4, 3.2, 4.3, 4.5, 3.6, 5.2, 3.8,
                                               5.0, 3.5, 3.1, 3.0, 4.5, 3.5, 4.8, 2.9, 2.8, 2.4, 2.4};
    return durations;
}

} // namespace velm

/*
 * Opens a saved meeting in its own window, loads it in stages and takes everything down when the
 * window closes. Opening starts a coroutine that reads the metadata, fills the view model, shows
 * the window and then prepares the audio, from which two engines are made. Each opening or closing
 * raises a generation number, and the load compares its own number after its waits, so a late
 * result cannot reach another meeting. The view model is kept from one meeting to the next, while
 * the window is made anew after each close. Playback reaches the engines through hooks set on the
 * view model.
 */
#include "ui/meeting/window/MeetingReviewWindowController.h"

#include "meeting/session/MeetingPlaybackEngine.h"
#include "meeting/session/MeetingSession.h"
#include "ui/kit/SpeakerColorPalette.h"
#include "ui/meeting/MeetingMentionColors.h"
#include "ui/meeting/MeetingViewModel.h"
#include "ui/meeting/window/MeetingRecordingDeletion.h"
#include "ui/meeting/window/MeetingWindowSurface.h"
#include "ui/windows/WindowActivationGuard.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"

#include <QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QFuture>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

namespace velm {

namespace {

/// A saved meeting converted off the GUI thread for its window.
struct ConvertedReview {
    MeetingSession session;
    MeetingPreparedMentions mentions;
};

// Deletes the prepared audio's file when no engine will take it over; does nothing when preparing
// gave no result.
void removePrepared(const std::optional<MeetingPreparedAudio>& prepared)
{
    if (prepared)
        MeetingPreparedAudio::removeFile(prepared->path);
}

} // namespace

MeetingReviewWindowController::MeetingReviewWindowController(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_deps(std::move(dependencies))
{
    m_deps.bus.addObserver(QString(notifications::recordingDeleted), this,
                           [this](const Notification& note) { recordingDeleted(note.object); });
}

MeetingReviewWindowController::~MeetingReviewWindowController()
{
    // Cancelling comes first so that a running load is told to stop. The windows were made with
    // references to the view model and this controller, so they go while both still exist.
    cancelLoad();
    m_window.reset();
    m_closedWindow.reset();
}

void MeetingReviewWindowController::cancelLoad()
{
    // Loads compare against this number: one started as 3 finds 4 after its next wait and ends
    // without touching the model. The stop request just shortens audio preparation; the number is
    // what rejects the result.
    ++m_generation;
    if (m_loadStop)
        m_loadStop->request_stop();
    m_loadStop.reset();
    m_loading = false;
}

void MeetingReviewWindowController::showReview(const Recording& recording, const QString& search)
{
    // The meeting already on show is not loaded again, so its playback and place are kept.
    if (m_currentRecordingID == recording.id && m_window) {
        // Shown now, and again should the meeting's own load still reset it.
        m_pendingSearch = search;
        showSearch(search);
        m_window->activate();
        m_window->clearFocus();
        return;
    }
    m_pendingSearch = search;
    // Must come before load() is called below, which is given the number raised here. Players go
    // next, so the previous meeting falls silent before the new one is read.
    cancelLoad();
    detachPlayers();
    m_warnings.dismiss();
    m_currentRecordingID = recording.id;
    m_currentFolderPath = recording.folderPath;
    if (!m_deps.makeViewModel || !m_deps.makeWindow)
        return;
    // Made once and reused, so state tied to one meeting has to be reset here or on closing.
    if (!m_viewModel) {
        m_viewModel = m_deps.makeViewModel();
        m_viewModel->setShowSpeakers(false);
    }
    if (!m_window)
        m_window = m_deps.makeWindow(*m_viewModel, *this);
    m_viewModel->resetTranscriptTools();
    m_viewModel->playback().beginPreparingPlayback();
    if (m_window)
        m_window->clearFocus();
    // Set before the call because the task runs at once up to its first real wait, and its end
    // clears the flag.
    m_loading = true;
    auto loading = load(recording, m_generation);
    QCoro::connect(std::move(loading), this, [] {});
}

void MeetingReviewWindowController::showSearch(const QString& search)
{
    // A blank search leaves the transcript's search as it is instead of opening it empty.
    if (!m_viewModel || search.trimmed().isEmpty())
        return;
    // Opened from a search: the transcript and the notes show what it found.
    m_viewModel->setTranscriptSearchOpen(true);
    m_viewModel->setTranscriptSearchText(search.trimmed());
    m_viewModel->setFoundWords(search.trimmed());
}

// The number alone catches a newer opening or a close; the model is compared as well because the
// load holds a plain pointer to it across its waits.
bool MeetingReviewWindowController::isCurrent(int generation, const MeetingViewModel* model) const
{
    return generation == m_generation && m_viewModel.get() == model;
}

// The recording is taken by value, since the caller's reference may be gone once the task has
// waited. After a wait, check self first and then isCurrent before using any member or the model.
QCoro::Task<void> MeetingReviewWindowController::load(Recording recording, int generation)
{
    QPointer self(this);
    MeetingViewModel* model = m_viewModel.get();
    if (!recording.fullMetadataLoaded && m_deps.loadMetadata) {
        auto reading = m_deps.loadMetadata(recording);
        recording = co_await reading;
        if (!self || !self->isCurrent(generation, model))
            co_return;
    }
    // A transcript of hundreds of thousands of rows, or as many names, takes a
    // while to convert: on a worker, so the window goes on answering.
    constexpr qsizetype kConvertedHere = 5000;
    // Points into the recording held by this task, so it must be read after the metadata has been
    // loaded. Each count is tested alone: 5000 rows are converted here, 5001 go to the worker.
    const RecordingMetadata* metadata = recording.metadata.get();
    if (metadata && (qsizetype(metadata->segments.size()) > kConvertedHere ||
                     qsizetype(metadata->speakers.size()) > kConvertedHere ||
                     (metadata->attendees && metadata->attendees->size() > kConvertedHere))) {
        // The known names (sorted, without duplicates) come after the
        // window shows the meeting. The notes' mention colours are made
        // there too: a meeting file may have as many speakers as rows. The
        // session is handed over, not copied out of the future. The
        // speakers' palette reads the desktop's scheme here, on this thread.
        SpeakerColorPalette::hueTable();
        // The worker gets its own copy of the recording and touches neither the controller nor the
        // view model.
        QFuture<std::shared_ptr<ConvertedReview>> converting = QtConcurrent::run([recording] {
            auto made = std::make_shared<ConvertedReview>();
            made->session = MeetingSession::fromRecording(recording, MeetingSession::KnownNames::left);
            made->mentions = MeetingPreparedMentions::of(made->session.segments);
            return made;
        });
        auto converted = qCoro(converting).waitForFinished();
        const std::shared_ptr<ConvertedReview> made = co_await converted;
        if (!self || !self->isCurrent(generation, model))
            co_return;
        model->loadReviewRecording(recording, std::move(made->session), true, std::move(made->mentions));
        // Runs beside the rest of the load, so the window and the audio do not wait for the names.
        auto naming = nameSpeakers(model);
        QCoro::connect(std::move(naming), this, [] {});
    } else {
        model->loadReviewRecording(recording);
    }
    const QString audioPath = QDir(recording.folderPath).filePath(QStringLiteral("output.ogg"));
    tellDamage(recording, QFileInfo(audioPath).isFile());
    // Taken out as it is used. It is applied after the model was filled, since filling may reset a
    // search shown earlier.
    showSearch(std::exchange(m_pendingSearch, QString()));
    // The load took a while: a dictation may have started meanwhile.
    if (m_window) {
        const WindowActivationGuard& guard = WindowActivationGuard::orUnheld(m_deps.activation);
        if (guard.mayActivate())
            m_window->activate();
        else if (QWidget* widget = m_window->widget())
            guard.bringForward(*widget);
    }

    // A waveform from an earlier opening is drawn right away with the session's duration; the
    // prepared audio replaces both once it is ready.
    if (const auto cached = MeetingPreparedAudio::cachedWaveform(audioPath))
        model->playback().applyPreparedAudio(model->session().duration, *cached);

    std::optional<MeetingPreparedAudio> prepared;
    if (m_deps.prepareAudio && QFileInfo(audioPath).isFile()) {
        // Kept as a member so that cancelLoad can stop the preparation while this task waits.
        m_loadStop = std::make_shared<std::stop_source>();
        auto preparing = m_deps.prepareAudio(audioPath, m_loadStop->get_token());
        prepared = co_await preparing;
    }
    if (!self || !self->isCurrent(generation, model)) {
        // Another meeting was opened or the window closed meanwhile.
        removePrepared(prepared);
        co_return;
    }
    m_loadStop.reset();
    // Without an audio file, or when preparing gave nothing, no players are set, but the preparing
    // state still ends and loadFinished is still sent.
    if (prepared)
        installPlayers(*prepared);
    model->playback().finishPreparingPlayback();
    m_loading = false;
    emit loadFinished();
}

// Finds the known speaker names after the meeting is on show. After the wait it uses the guarded
// model and the shared metadata and no member of the controller, which may be gone by then.
QCoro::Task<void> MeetingReviewWindowController::nameSpeakers(MeetingViewModel* model)
{
    const QPointer<MeetingViewModel> guarded(model);
    const std::shared_ptr<const RecordingMetadata> source = model->speakers().knownSpeakerNameSource();
    if (!source)
        co_return;
    QStringList names;
    // The supplied maker takes precedence; otherwise the names are computed on a worker, which
    // keeps the metadata alive through its own shared pointer.
    if (m_deps.knownSpeakerNames) {
        auto making = m_deps.knownSpeakerNames(source);
        names = co_await making;
    } else {
        QFuture<QStringList> making = QtConcurrent::run([source] { return MeetingSession::knownNamesOf(*source); });
        auto made = qCoro(making).waitForFinished();
        names = co_await made;
    }
    // The model drops names of a meeting it no longer shows.
    if (guarded)
        guarded->speakers().adoptKnownSpeakerNames(source, std::move(names));
}

// With a file to offer, the first button is "Show Audio File" and the second "OK"; otherwise "OK"
// stands alone. Audio can exist without being offered, and the text then still says where it is.
WarningConfig MeetingReviewWindowController::damageWarning(const QString& reason, bool hasAudio, bool offersFile)
{
    const QString message = tr("Damaged: %1. What the meetings list kept of it is shown here.").arg(reason) +
                            QLatin1Char(' ') +
                            (hasAudio ? tr("Its audio is kept: it plays here, and is the file output.ogg in the "
                                           "meeting's folder.")
                                      : tr("No audio of it was found."));
    return WarningConfig::make(tr("This meeting could not be read"), message,
                               IconSpec::sfSymbol(QStringLiteral("exclamationmark.triangle.fill"),
                                                  WarningColor::fixed(QColor(0xFF, 0x95, 0x00))),
                               offersFile ? tr("Show Audio File") : tr("OK"), PrimaryButtonRole::normal,
                               offersFile ? "OK" : nullptr, ButtonLayout::horizontal, ContentAlignment::leading);
}

void MeetingReviewWindowController::tellDamage(const Recording& recording, bool hasAudio)
{
    // Dismissing here clears a damage warning left from the meeting shown before.
    if (!recording.metadata || !recording.metadata->damagedReason) {
        m_warnings.dismiss();
        return;
    }
    const bool offersFile = hasAudio && m_deps.showAudioFile;
    const WarningConfig config = damageWarning(*recording.metadata->damagedReason, hasAudio, offersFile);
    // Stays empty when no file is offered, so "OK" then has no action. The function and the path
    // are copied into it, so it does not depend on this controller.
    WarningState::Action showFile;
    if (offersFile)
        showFile = [show = m_deps.showAudioFile,
                    path = QDir(recording.folderPath).filePath(QStringLiteral("output.ogg"))] { show(path); };
    m_warnings.present(config, false, std::move(showFile), {});
}

// Makes the main engine and a second one for speaker samples from the same prepared audio, and
// connects the view model to them.
void MeetingReviewWindowController::installPlayers(const MeetingPreparedAudio& prepared)
{
    m_playback = m_deps.makeEngine ? m_deps.makeEngine(prepared, true) : nullptr;
    if (!m_playback) {
        // Without an engine nothing will use the file, so it is deleted and the model keeps
        // whatever waveform it had.
        MeetingPreparedAudio::removeFile(prepared.path);
        return;
    }
    MeetingViewModel& model = *m_viewModel;
    model.playback().applyPreparedAudio(prepared.duration, prepared.waveform);
    QPointer self(this);
    // The hooks look the engine up at each call instead of holding it. They may outlive it:
    // detachPlayers leaves these five set, and they then do nothing.
    model.playback().livePlay = [self](double seconds) {
        if (self && self->m_playback)
            self->m_playback->play(seconds);
    };
    // Seeking uses the same call as playing from a given second.
    model.playback().liveSeek = model.playback().livePlay;
    model.playback().livePause = [self] {
        if (self && self->m_playback)
            self->m_playback->pause();
    };
    model.playback().liveSetRate = [self](float rate) {
        if (self && self->m_playback)
            self->m_playback->setRate(rate);
    };
    model.playback().livePlaybackState = [self]() -> MeetingViewModel::PlayerState {
        if (!self || !self->m_playback)
            return {};
        const auto state = self->m_playback->playbackState();
        return {state.position, state.playing};
    };
    // The engine is new, so it has to be given the speed the model holds now.
    m_playback->setRate(float(playbackRate(model.speed())));
    m_samplePlayback = m_deps.makeEngine(prepared, false);
    // The meeting still plays without a sample engine; the sample hooks then stay null, as
    // detachPlayers left them.
    if (!m_samplePlayback)
        return;
    model.playback().samplePlay = [self](double seconds) {
        if (self && self->m_samplePlayback)
            self->m_samplePlayback->play(seconds);
    };
    model.playback().samplePause = [self] {
        if (self && self->m_samplePlayback)
            self->m_samplePlayback->pause();
    };
    model.playback().samplePlaybackState = [self]() -> MeetingViewModel::PlayerState {
        if (!self || !self->m_samplePlayback)
            return {};
        const auto state = self->m_samplePlayback->playbackState();
        return {state.position, state.playing};
    };
}

void MeetingReviewWindowController::detachPlayers()
{
    if (m_viewModel) {
        // The sample is stopped while its hooks are still set, as clearing them first would cut
        // the model off from the engine.
        m_viewModel->playback().stopSpeakerSample();
        m_viewModel->playback().samplePlay = nullptr;
        m_viewModel->playback().samplePause = nullptr;
        m_viewModel->playback().samplePlaybackState = nullptr;
    }
    m_samplePlayback.reset();
    if (m_playback)
        m_playback->pause();
    m_playback.reset();
}

// Returning false keeps the window open while the question is up; an answer closes it later
// through closeDirectly. After Cancel no callback runs and the window stays.
bool MeetingReviewWindowController::windowShouldClose()
{
    if (!m_viewModel || !m_viewModel->holdsRefusedTyping() || !m_window)
        return true;
    m_refusedTyping.ask(m_window->widget(), [this, model = QPointer(m_viewModel.get())](auto answer) {
        // The answer comes later, when the window may have closed or the model changed; it then
        // applies to nothing and is dropped.
        if (!model || model != m_viewModel.get() || !m_window)
            return;
        model->settleRefusedTyping(answer == MeetingRefusedTypingQuestion::Answer::keepMine);
        m_window->closeDirectly();
    });
    return false;
}

void MeetingReviewWindowController::windowWillClose()
{
    if (m_viewModel) {
        // Started before anything is torn down, so pending summary edits are handed on while the
        // model still shows this meeting. Closing does not wait for the writes.
        auto flushing = m_viewModel->flushSummaryWrites();
        QCoro::connect(std::move(flushing), this, [] {});
    }
    cancelLoad();
    detachPlayers();
    if (m_viewModel) {
        if (m_viewModel->isPlaying())
            m_viewModel->playback().syncPlayhead(false, m_viewModel->timing().now());
        m_viewModel->playback().pausePlayback();
        m_viewModel->resetTranscriptTools();
        m_viewModel->playback().livePlay = nullptr;
        m_viewModel->playback().livePause = nullptr;
        m_viewModel->playback().liveSeek = nullptr;
        m_viewModel->playback().liveSetRate = nullptr;
        m_viewModel->playback().livePlaybackState = nullptr;
    }
    // With no current meeting, a later deletion notice is ignored, and opening the same meeting
    // again goes through the full load.
    m_currentRecordingID.reset();
    m_currentFolderPath.reset();
    m_warnings.dismiss();
    // The window goes with what it drew and laid out of the meeting; the
    // next meeting opened makes its own. Deleted after the close event that
    // got here.
    if (m_window) {
        // Moving it out empties m_window at once, so an opening that comes before the timer makes
        // a new window instead of reusing the closing one.
        m_closedWindow = std::move(m_window);
        QTimer::singleShot(0, this, [this] { m_closedWindow.reset(); });
    }
}

void MeetingReviewWindowController::recordingDeleted(const QVariant& object)
{
    if (!m_currentRecordingID)
        return;
    bool affected = false;
    // When the notice names recordings, that list decides alone, even if it is empty. Otherwise
    // the meeting counts as deleted when its folder is no longer on disk; an empty folder path
    // never counts.
    if (const auto ids = deletedRecordingIDs(object))
        affected = ids->contains(*m_currentRecordingID);
    else
        affected = m_currentFolderPath && !m_currentFolderPath->isEmpty() && !QFileInfo::exists(*m_currentFolderPath);
    if (affected && m_window)
        m_window->closeDirectly();
}

} // namespace velm

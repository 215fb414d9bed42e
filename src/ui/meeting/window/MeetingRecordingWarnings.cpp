/*
 * Turns the failures a live meeting reports into one warning at a time and takes it away when its
 * cause is over. Signals of the live source drive it: a failure fills the warning state, a
 * resolved one may dismiss it, and a state change resets the record of held writes or rewords the
 * warning at the end. The kind on show is tracked beside the warning state and is forgotten
 * whenever that state has no config left, so both must change together.
 */
#include "ui/meeting/window/MeetingRecordingWarnings.h"

#include "ui/meeting/MeetingLiveSource.h"

namespace velm {

MeetingRecordingWarnings::MeetingRecordingWarnings(MeetingLiveSource& source, QObject* parent) : QObject(parent)
{
    using Kind = MeetingRecordingFailure::Kind;
    connect(&source, &MeetingLiveSource::recordingFailed, this, [this](const MeetingRecordingFailure& failure) {
        // These two kinds stand for writes that wait in memory, so they are remembered even after
        // the user has pressed "OK". Other kinds are shown without entering the set.
        if (failure.kind == Kind::audioHeld || failure.kind == Kind::notesNotSaved) {
            m_held.insert(failure.kind);
            // A failure that names no copy leaves the last known path in place, so the warning at
            // the end can still name it.
            if (failure.copiedTo)
                m_copiedTo = failure.copiedTo;
        }
        m_shownKind = failure.kind;
        m_state.present(configFor(failure), false, {}, {});
    });
    // A warning of writes that have landed since would say what is no longer true.
    connect(&source, &MeetingLiveSource::recordingFailureResolved, this, [this](Kind kind) {
        // Forgotten first, because the test for the end warning below asks what is left in the
        // set.
        m_held.erase(kind);
        if (!m_shownKind)
            return;
        // After the end, the one warning stands for every write still held.
        if (*m_shownKind == Kind::heldAtEnd ? !m_held.empty() : *m_shownKind != kind)
            return;
        m_state.dismiss();
    });
    // Taken away ("OK", or landed): nothing is shown of that failure any more.
    connect(&m_state, &WarningState::configChanged, this, [this] {
        // A change that leaves a config in place, such as a reworded warning, keeps the kind.
        if (!m_state.config())
            m_shownKind.reset();
    });
    // A meeting that ended with writes held no longer "goes on recording".
    connect(&source, &MeetingLiveSource::stateChanged, this, [this, &source] {
        // Held kinds and the copy's path belong to one meeting; carried into the next, they could
        // raise an end warning for writes that are not its own.
        if (source.state() == MeetingLiveSource::State::recording) {
            m_held.clear();
            m_copiedTo.reset();
            return;
        }
        // The end warning replaces a held-write warning still on show. If the user has dismissed
        // that one, or another kind has taken its place, nothing new appears here.
        if (m_held.empty() || !m_shownKind || (*m_shownKind != Kind::audioHeld && *m_shownKind != Kind::notesNotSaved))
            return;
        // Set together with the text, as the resolved handler compares this kind to decide when
        // the warning may go.
        m_shownKind = Kind::heldAtEnd;
        // At once, so that a write landing right after takes it away.
        m_state.setConfig(configFor({Kind::heldAtEnd, {}, m_copiedTo}));
    });
}

// Dismisses the warning and presents the same config again. The config is copied first, since
// dismissing empties the state.
void MeetingRecordingWarnings::retell()
{
    const std::optional<WarningConfig> held = m_state.config();
    if (!held)
        return;
    // Dismissing runs the configChanged handler, which resets the shown kind. Without this copy
    // the warning would come back with no kind, and a write landing later could no longer take it
    // away.
    const std::optional<MeetingRecordingFailure::Kind> kind = m_shownKind;
    m_state.dismiss();
    m_shownKind = kind;
    m_state.present(*held, false, {}, {});
}

WarningConfig MeetingRecordingWarnings::configFor(const MeetingRecordingFailure& failure)
{
    using Kind = MeetingRecordingFailure::Kind;
    // Adds the failure's detail as its own paragraph. An empty detail leaves the message as it is,
    // without trailing blank lines; the end warning made in the constructor passes an empty one.
    const auto withReason = [&failure](const QString& message) {
        return failure.detail.isEmpty() ? message : message + QStringLiteral("\n\n") + failure.detail;
    };
    QString title;
    QString message;
    // There is no default case, so a kind added to the enum needs its own case here, or its
    // warning would have an empty title and message.
    switch (failure.kind) {
    case Kind::microphoneLost:
        title = tr("No sound from the microphone");
        message = tr("The microphone has stopped sending audio. Check that it is connected and chosen in the sound "
                     "settings; the meeting keeps recording.");
        break;
    // This text leaves out the failure's detail, unlike the held-write and transcription cases,
    // which append it through withReason.
    case Kind::audioNotSaved:
        title = tr("The recording was stopped");
        message = tr("The meeting's audio could not be saved, so the recording was stopped. The disk may be full; "
                     "what was recorded before is kept.");
        break;
    case Kind::chunkNotTranscribed:
        title = tr("Part of the meeting is not transcribed yet");
        message = withReason(tr("A stretch of the meeting could not be transcribed. It is tried again, and the audio "
                                "is kept."));
        break;
    case Kind::notesNotSaved:
        title = tr("The meeting could not be saved");
        // The path is read just in the branch where it is set; without a copy the text promises
        // nothing beyond memory.
        message = withReason(
            failure.copiedTo
                ? tr("Its title, notes and transcript could not be written to disk. They are kept in memory, with a "
                     "copy in %1, and written again as soon as the disk takes them: free some space or check the "
                     "recordings folder.")
                      .arg(*failure.copiedTo)
                : tr("Its title, notes and transcript could not be written to disk. They are kept in memory and "
                     "written again as soon as the disk takes them: free some space or check the recordings "
                     "folder."));
        break;
    case Kind::heldAtEnd:
        title = tr("The meeting is not saved yet");
        message = withReason(
            failure.copiedTo
                ? tr("The disk is full. What it refused of the meeting (audio, transcript, notes) is kept in memory, "
                     "with a copy in %1, and written as soon as there is room: free some space. Should Velmorandine "
                     "quit before, the copy is put back when it starts.")
                      .arg(*failure.copiedTo)
                : tr("The disk is full. What it refused of the meeting (audio, transcript, notes) is kept in memory "
                     "only and written as soon as there is room: free some space and keep Velmorandine open until "
                     "then. A logout or restart loses it."));
        break;
    case Kind::audioHeld:
        title = tr("The disk is full");
        message = withReason(
            failure.copiedTo
                ? tr("The meeting goes on recording. Its audio is kept in memory, with a copy in %1, and written as "
                     "soon as there is room: free some space on the disk. What is still held when the meeting ends "
                     "is kept until it is written.")
                      .arg(*failure.copiedTo)
                : tr("The meeting goes on recording. Its audio is kept in memory and written as soon as there is "
                     "room: free some space on the disk. What is still held when the meeting ends is kept until it "
                     "is written, while Velmorandine runs."));
        break;
    case Kind::folderRestored:
        title = tr("The meeting's folder was removed");
        message = tr("It was made again with the audio recorded so far, and the meeting goes on recording.");
        break;
    case Kind::folderLost:
        title = tr("The meeting's folder was removed");
        message = tr("It could not be made again yet. The meeting goes on recording and is written as soon as the "
                     "recordings folder can be used again.");
        break;
    case Kind::microphoneWithDictation:
        title = tr("The microphone is with a dictation");
        message = tr("While the dictation records, the meeting does not record your voice; the other side is still "
                     "recorded. The meeting hears you again as soon as the dictation ends.");
        break;
    case Kind::sleepNotHeldOff:
        title = tr("Your computer may sleep during this meeting");
        message = tr("The system did not let the meeting keep the computer awake. If it goes to sleep, the recording "
                     "stops: keep it busy or change its power settings.");
        break;
    }
    // Every kind shares one icon and a single "OK" button. The null argument is the second
    // button's label, so there is no other choice to offer.
    return WarningConfig::make(title, message,
                               IconSpec::sfSymbol(QStringLiteral("exclamationmark.triangle.fill"),
                                                  WarningColor::fixed(QColor(0xFF, 0x95, 0x00))),
                               tr("OK"), PrimaryButtonRole::normal, nullptr, ButtonLayout::vertical,
                               ContentAlignment::center);
}

} // namespace velm

#pragma once

#include "history/Recording.h"
#include "history/RecordingMetadataParts.h"
#include "ui/kit/DelayScheduler.h"
#include "ui/meeting/MeetingTiming.h"

#include <QHash>
#include <QMap>
#include <QMultiHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace QCoro {
template <typename T> class Task;
}

namespace velm {

class HistoryManager;

/// The name and private notes of a meeting as its window shows them.
struct MeetingNotesDraft {
    QString name;
    QString privateNotes;
    QString privateNotesTitle;
    bool operator==(const MeetingNotesDraft&) const = default;
};

/// Stores a recording meeting's name and private notes through the
/// recording's own serial writer (the one its transcript checkpoints use);
/// calls `done` on the main thread with whether meta.json was written.
using MeetingLiveNotesSink = std::function<void(const MeetingNotesDraft&, std::function<void(bool stored)> done)>;

/// The user's edits of one window's meeting on their way to its meta.json.
/// It holds at most one recording's edits at a time, as one state: the
/// latest name and private notes (so the text typed last always wins,
/// whatever template was shown when it was typed) and the edited notes of
/// each template. The state is written 0.8 s after the last edit, in one
/// change of the file, through the recording session's writer while the
/// meeting records and through the history manager's metadata queue once it
/// is saved; edits of another recording first send the waiting ones on
/// their way. A notes regeneration holds back the edited notes it will
/// replace, never the name or private notes. Main thread only.
class MeetingEditsWriter : public QObject {
    Q_OBJECT
public:
    static constexpr double kDebounce = 0.8;
    /// How long a flush waits for the stored files before it gives up.
    static constexpr int kFlushLimitMs = 10000;

    MeetingEditsWriter(MeetingTiming timing, HistoryManager* history, QObject* parent = nullptr);
    ~MeetingEditsWriter() override;

    /// The name and private notes of a saved meeting changed.
    void editSaved(const Recording& recording, const MeetingNotesDraft& notes);
    /// Its notes changed too: `templateSummary` is the edited summary of a
    /// template (none: `body` is the default notes' text).
    void editSavedSummary(const Recording& recording, const MeetingNotesDraft& notes,
                          std::optional<MeetingTemplateSummary> templateSummary, const QString& body);
    /// The name and private notes of the meeting recording now changed.
    /// `identity` tells one recording's sink from the next one's.
    void editLive(const QString& identity, MeetingLiveNotesSink sink, const MeetingNotesDraft& notes);

    /// A regeneration will replace the notes of `templateKey` (none: the
    /// default notes): their edits wait until `release`.
    void hold(const QString& folderPath, const std::optional<QString>& templateKey);
    /// The regeneration ended; with `replaced` its new notes stand in for
    /// the held edits, which are dropped. What still waits is written now.
    void release(bool replaced);

    /// Everything waiting is written at once; completes when every write of
    /// this writer has finished (or after `kFlushLimitMs`, logged). Listeners
    /// of `aboutToFlush` may still add edits: they are in the flushed write.
    QCoro::Task<void> flush();
    /// Drops the waiting edits of a recording whose folder is going away.
    void forget(const QString& folderName);
    /// The name and private notes the window's copy of the recording at
    /// `folderPath` started from (as read, or as this window wrote them):
    /// a write then stores only what the window changed since, and never
    /// over what another view of the meeting stored meanwhile.
    void setStoredNotes(const QString& folderPath, const MeetingNotesDraft& stored);
    /// What `setStoredNotes` (or this window's last stored write) says the
    /// recording at `folderPath` holds; none for another recording.
    std::optional<MeetingNotesDraft> storedNotes(const QString& folderPath) const;
    /// The notes text of `templateKey` (the empty key: the default notes) the
    /// window last showed or took of the recording at `folderPath`: a write
    /// of that text is checked against it as the name and private notes are.
    void setStoredNotesText(const QString& folderPath, const QString& templateKey, const QString& text);
    std::optional<QString> storedNotesText(const QString& folderPath, const QString& templateKey) const;
    /// The record a failed write was meant for was written since (its own
    /// writer kept the edits and tried again): a failure told is over.
    void refusedEditsStored();

    /// A write of the name, private notes or notes text was refused because
    /// another view stored that field since this window showed it: the
    /// window still shows the typing that is not stored.
    bool holdsRefusedTyping() const { return m_refusedTyping.has_value(); }
    /// The user chose the refused typing: the next write of the window's
    /// name, private notes and notes text starts from what the other
    /// stored, so it replaces the fields both changed.
    void takeRefusedTypingOverStored();
    /// The user let the refused typing go: it is no longer told.
    void dropRefusedTyping();

    /// The window took fields another view stored: name and private notes
    /// still waiting to be written are these now, so the waiting write does
    /// not carry the window's older copy of what it took.
    void retakePendingNotes(const QString& folderPath, const MeetingNotesDraft& notes);
    /// As retakePendingNotes(), for the notes text of `templateKey`.
    void retakePendingNotesText(const QString& folderPath, const QString& templateKey, const QString& text);

    bool hasPendingEdits() const { return m_pending.has_value(); }
    int writesInFlight() const { return m_writesInFlight; }
    /// Counts a write started elsewhere for the same model, so that a flush
    /// also waits for it.
    void track(QCoro::Task<bool> write);
    /// As track(), for an edit of the recording at `folderPath` made
    /// elsewhere: its failure is told as this writer's own are.
    void trackEdit(const QString& folderPath, QCoro::Task<bool> write);

signals:
    /// Before a flush writes: an editor still composing text commits it now.
    void aboutToFlush();
    /// Every write started has finished.
    void writesSettled();
    /// A write could not be stored; the edits stay on screen.
    void writeFailed(const QString& message);
    /// A write was stored.
    void writeSucceeded();

private:
    struct Pending {
        QString identity; ///< The folder path, or the live sink's identity.
        std::optional<Recording> recording;
        MeetingLiveNotesSink sink;
        std::optional<MeetingNotesDraft> notes;
        /// Edited notes by template key; the empty key is the default notes.
        struct Summary {
            std::optional<MeetingTemplateSummary> templateSummary;
            QString body;
        };
        QMap<QString, Summary> summaries;
    };

    /// What the window's copy of a recording started from.
    struct StoredFields {
        MeetingNotesDraft notes;
        /// Notes texts by template key; the empty key is the default notes.
        QHash<QString, QString> texts;
    };

    Pending& pendingFor(const QString& identity);
    void restartDebounce();
    void writeNow(bool includingHeld);
    /// `refused` names what the write carried (a recording's notes, its
    /// speakers, the live notes): the failure told stays until each such
    /// write refused has been stored since.
    void finishWrite(bool stored, const QString& refused, const QString& failure);
    /// A write through the history of `kind` ("notes:", "speakers:").
    void finishHistoryWrite(bool stored, const QString& kind, const QString& folderPath, const QString& failure);
    /// The folder's meta.json was written by whichever writer.
    void recordSaved(const QString& folderPath);

    MeetingTiming m_timing;
    HistoryManager* m_history;
    std::optional<Pending> m_pending;
    std::shared_ptr<DelayScheduler::Handle> m_debounce;
    /// The folder path and the fields its window's copy started from.
    std::optional<std::pair<QString, StoredFields>> m_storedNotes;
    /// The folder path and what the file held when this window's typing
    /// was refused over another view's.
    std::optional<std::pair<QString, StoredFields>> m_refusedTyping;
    /// The recording folder and template key whose notes a regeneration replaces.
    std::optional<std::pair<QString, QString>> m_held;
    int m_writesInFlight = 0;
    /// The history's reason for the last failed write, by folder path.
    QHash<QString, QString> m_failures;
    /// What was refused and not stored since.
    QSet<QString> m_refused;
    /// Of those, what the folder's owner kept to write itself, by folder path.
    QMultiHash<QString, QString> m_keptByOwner;
};

} // namespace velm

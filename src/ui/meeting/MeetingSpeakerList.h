#pragma once

#include "history/Recording.h"
#include "meeting/session/MeetingSession.h"
#include "ui/kit/DelayScheduler.h"
#include "ui/meeting/MeetingSpeakers.h"
#include "ui/meeting/TranscriptBlockReassignment.h"

#include <QMap>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace QCoro {
template <typename T> class Task;
}

namespace velm {

class MeetingEditsWriter;
class MeetingViewModel;
struct MeetingViewModelServices;

/// Speaker index to the name the user gave in this window.
using MeetingSpeakerNames = QMap<qint64, QString>;

/// A rename waiting for the user to confirm that two speakers become one.
struct PendingSpeakerMerge {
    Speaker speaker;      ///< As it was when the rename was asked for.
    QString newName;      ///< Trimmed; applied on confirmation.
    QString currentName;  ///< The speaker's shown name before the change.
    QString existingName; ///< The shown name of the speaker that has the name.
    bool operator==(const PendingSpeakerMerge&) const = default;
};

/// The speakers one window's model shows: their names, renames (at once in
/// the window, then into the saved meeting, where equal names merge, or to
/// the controller during a live meeting) and moves of words between them.
/// The names and a waiting merge are the model's announced state. Main
/// thread only.
class MeetingSpeakerList {
public:
    /// What the speakers change in their model beyond its public face: the
    /// meeting's texts and transcript, the names it knows, the saved
    /// meeting's speakers, and the writes into its folder.
    class Port {
    public:
        virtual const MeetingViewModelServices& services() const = 0;
        virtual std::shared_ptr<DelayScheduler::Handle> schedule(double seconds, std::function<void()> work) = 0;
        virtual void updateSession(const std::function<void(MeetingSession&)>& change) = 0;
        /// Kept with the meeting, without telling its views.
        virtual void keepKnownSpeakerNames(QStringList names) = 0;
        /// The saved meeting shown, for its speakers to be changed in place.
        virtual std::optional<Recording>& shownRecording() = 0;
        virtual MeetingEditsWriter& edits() = 0;

    protected:
        ~Port() = default;
    };

    MeetingSpeakerList(MeetingViewModel& model, Port& port);
    MeetingSpeakerList(const MeetingSpeakerList&) = delete;
    MeetingSpeakerList& operator=(const MeetingSpeakerList&) = delete;

    QString displayName(const Speaker& speaker) const;
    /// The speaker is taken by value: callers often pass one from the
    /// model's session, which the rename replaces.
    void renameSpeaker(Speaker speaker, const QString& name);
    void applySpeakerRename(Speaker speaker, const QString& name);
    /// Moves the words of `segment` that `location`/`length` (UTF-16 code
    /// units of its text) touch to another speaker, in a saved meeting only.
    /// The window shows the change once the recording has been rewritten.
    void reassignTranscript(const MeetingTranscriptSegment& segment, qsizetype location, qsizetype length,
                            const TranscriptBlockReassignment& to);
    /// How often a request was refused with the system beep.
    int systemBeepCount() const { return m_systemBeeps; }
    /// Counts the speaker edits sent to the stored record (renames, moves
    /// of words): a read of the record asked before the last one may miss it.
    int speakerEdits() const { return m_speakerEdits; }

    /// What the known names of the shown meeting are made of
    /// (`MeetingSession::knownNamesOf`), as it was opened; none once they
    /// have come. Any thread may read the value.
    std::shared_ptr<const RecordingMetadata> knownSpeakerNameSource() const { return m_knownNameSource; }
    /// The known names made from `source`; dropped unless it is the
    /// current `knownSpeakerNameSource`. Renames asked for meanwhile rewrite
    /// the notes' mentions now, as they would have with the names at hand.
    void adoptKnownSpeakerNames(const std::shared_ptr<const RecordingMetadata>& source, QStringList names);
    /// The renames waiting for the known names get them now, made here.
    void settleMentionRenames();
    /// Another meeting is shown: renames and reloads of the last one are
    /// dropped; `knownNameSource` is what its known names will be made of.
    void restart(std::shared_ptr<const RecordingMetadata> knownNameSource);

private:
    /// A rename's rewrite of the notes' mentions, with what it saw when asked for.
    struct MentionRename {
        QString oldRaw;
        QString oldLabel;
        QString newName;
        QStringList speakerLabels;
    };
    QString rawSpeakerName(const Speaker& speaker) const;
    QStringList speakerLabels() const;
    /// Rewrites the mentions in the notes; whether the summary body changed.
    bool rewriteSpeakerMentions(const MentionRename& rename);
    void renameSpeakerInSession(Speaker speaker, const QString& name);
    /// Stores the renames (and the edit of one segment already made to the
    /// review's copy) into the saved meeting's record.
    void saveSpeakerNames(const MeetingSpeakerNames& renames, std::function<bool(RecordingMetadata&)> storedEdit = {});
    void reloadSpeakers(const Recording& updated);
    /// Once `storing` has made a reassignment to the stored record, the
    /// window's copy takes that record's transcript and speakers.
    QCoro::Task<bool> adoptStoredSpeakers(QCoro::Task<bool> storing, QString folderPath,
                                          std::shared_ptr<const MeetingSpeakers::Stored> made);
    QCoro::Task<void> reloadSpeakersAside(Recording updated, int reload);
    void adoptReloadedSpeakers(std::vector<MeetingTranscriptSegment> rows);

    MeetingViewModel& m_model;
    Port& m_port;
    int m_systemBeeps = 0;
    int m_speakerEdits = 0;
    std::shared_ptr<const RecordingMetadata> m_knownNameSource;
    std::vector<MentionRename> m_renamesAwaitingNames;
    /// Bumped by every reload of the speakers and every load; an older reload does nothing.
    int m_speakerReloads = 0;
};

} // namespace velm

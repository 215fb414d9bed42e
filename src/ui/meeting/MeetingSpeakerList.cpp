/*
 * Renames speakers and moves words between them, keeping the window's session, the stored record
 * and a live meeting's controls in step. A rename passes from renameSpeaker, which may stop at a
 * pending merge, to applySpeakerRename, which changes the window first and then sends the name on.
 * A move takes the opposite order: record first, window after. Both end in reloadSpeakers, which
 * replaces the session's segments with blocks cut from the updated recording. While
 * m_knownNameSource is set, renames queue their rewriting of the notes, and m_speakerReloads lets
 * only the newest reload take effect.
 */
#include "ui/meeting/MeetingSpeakerList.h"

#include "history/HistoryManager.h"
#include "history/RecordingMetadata.h"
#include "history/SpeakerLabel.h"
#include "meeting/session/CarryingSegmentIds.h"
#include "ui/meeting/MeetingLiveControls.h"
#include "ui/meeting/MeetingViewModel.h"

#include <QApplication>
#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QPointer>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

namespace velm {

namespace {

QString trimmedSpeakerName(const QString& text)
{
    return text.trimmed();
}

} // namespace

MeetingSpeakerList::MeetingSpeakerList(MeetingViewModel& model, Port& port) : m_model(model), m_port(port) {}

QString MeetingSpeakerList::rawSpeakerName(const Speaker& speaker) const
{
    // A name given in this window wins over the one the segment carries. With index 2 mapped to
    // "Ann", the rows of speaker 2 read "Ann" at once, before their segments are rebuilt.
    return m_model.speakerNames().value(speaker.index, speaker.name);
}

QString MeetingSpeakerList::displayName(const Speaker& speaker) const
{
    return localizedSpeakerLabel(rawSpeakerName(speaker));
}

void MeetingSpeakerList::renameSpeaker(Speaker speaker, const QString& name)
{
    const QString requested = trimmedSpeakerName(name);
    if (requested.isEmpty() || speaker.index < 0)
        return;
    const QString current = displayName(speaker);
    // A change of case or outer spaces only, such as "anna" to "Anna", skips the search for
    // another speaker and so never asks for a merge.
    if (requested.compare(trimmedSpeakerName(current), Qt::CaseInsensitive) == 0) {
        applySpeakerRename(speaker, requested);
        return;
    }
    for (const auto& segment : m_model.session().segments) {
        // Rows without a speaker (negative index) and the speaker's own rows cannot be the other
        // half of a merge.
        if (segment.speaker.index < 0 || segment.speaker.index == speaker.index)
            continue;
        const QString label = trimmedSpeakerName(displayName(segment.speaker));
        if (label.compare(requested, Qt::CaseInsensitive) == 0) {
            // Nothing is renamed yet. If "Anna" is to become "ben" while another speaker is shown
            // as "Ben", the request holds newName "ben", currentName "Anna" and existingName
            // "Ben".
            m_model.setPendingSpeakerMerge(
                PendingSpeakerMerge{speaker, requested, current, displayName(segment.speaker)});
            return;
        }
    }
    applySpeakerRename(speaker, requested);
}

void MeetingSpeakerList::applySpeakerRename(Speaker speaker, const QString& name)
{
    // With no saved meeting behind the window there is no record to write, so the controls get the
    // name, addressed by the speaker's mint. A speaker without one cannot be addressed and is left
    // unchanged in the window too.
    if (m_model.isLive() && !m_port.shownRecording()) {
        if (!speaker.mint)
            return;
        renameSpeakerInSession(speaker, name);
        if (m_port.services().controls)
            m_port.services().controls->renameLiveSpeaker(*speaker.mint, name);
        return;
    }
    renameSpeakerInSession(speaker, name);
    saveSpeakerNames({{speaker.index, name}});
}

QStringList MeetingSpeakerList::speakerLabels() const
{
    // The list keeps the order of first appearance; the set beside it makes the duplicate check
    // cheap on long transcripts.
    QStringList known;
    QSet<QString> labels;
    for (const auto& segment : m_model.session().segments) {
        if (segment.speaker.index >= 0) {
            const QString label = localizedSpeakerLabel(rawSpeakerName(segment.speaker)).trimmed();
            if (!label.isEmpty() && !labels.contains(label)) {
                labels.insert(label);
                known << label;
            }
        }
    }
    return known;
}

bool MeetingSpeakerList::rewriteSpeakerMentions(const MentionRename& rename)
{
    const QStringList known = rename.speakerLabels + m_model.session().knownSpeakerNames + QStringList{rename.oldRaw};
    auto rewrite = [&](const QString& text) {
        QString result = renamingSpeakerMentions(text, rename.oldRaw, rename.newName, known);
        // Notes may mention the speaker by the raw name or by its localized label, so both are
        // replaced. When the two are equal, the first pass has already done the work.
        if (rename.oldLabel != rename.oldRaw)
            result = renamingSpeakerMentions(result, rename.oldLabel, rename.newName, known);
        return result;
    };
    // A session is copied and every view told only for a text that changed:
    // the transcript may hold a hundred thousand rows.
    const QString notes = rewrite(m_model.session().privateNotes);
    if (notes != m_model.session().privateNotes)
        m_port.updateSession([&](MeetingSession& s) { s.privateNotes = notes; });
    const QString before = m_model.session().summaryBody;
    const QString body = rewrite(before);
    if (body != before)
        m_port.updateSession([&](MeetingSession& s) { s.summaryBody = body; });
    // Only the summary body counts for the result: a change to the private notes alone still gives
    // false.
    return body != before;
}

void MeetingSpeakerList::renameSpeakerInSession(Speaker speaker, const QString& name)
{
    // The old name and the labels are read before the names change. Afterwards rawSpeakerName
    // would give the new name, and the old mentions could no longer be found.
    const QString oldRaw = rawSpeakerName(speaker);
    MentionRename rename{oldRaw, localizedSpeakerLabel(oldRaw), name, speakerLabels()};
    // In a live meeting without a saved recording the window's names stay untouched, as
    // applySpeakerRename sends the name through the controls.
    const auto renameInNames = [&] {
        if (m_model.isLive() && !m_port.shownRecording())
            return;
        auto names = m_model.speakerNames();
        names.insert(speaker.index, name);
        m_model.setSpeakerNames(std::move(names));
    };
    if (m_knownNameSource) {
        // The known names decide which mentions are of this speaker: the
        // notes wait for them, the name changes now.
        m_renamesAwaitingNames.push_back(std::move(rename));
        renameInNames();
        return;
    }
    const bool bodyChanged = rewriteSpeakerMentions(rename);
    renameInNames();
    m_model.scheduleSummaryPersist(bodyChanged);
}

void MeetingSpeakerList::adoptKnownSpeakerNames(const std::shared_ptr<const RecordingMetadata>& source,
                                                QStringList names)
{
    // Compares pointers, not contents: names made for a meeting shown earlier, or delivered a
    // second time, no longer match the current source.
    if (!source || source != m_knownNameSource)
        return;
    m_knownNameSource.reset();
    // Only renames read them: no view is told.
    m_port.keepKnownSpeakerNames(std::move(names));
    // The queue is emptied before the loop, so whatever the rewriting sets off cannot alter the
    // vector being walked. Order matters: "Ann" to "Bea" and then "Bea" to "Cleo" turns a mention
    // of "Ann" into "Cleo" only when replayed as asked.
    const std::vector<MentionRename> waiting = std::exchange(m_renamesAwaitingNames, {});
    for (const MentionRename& rename : waiting)
        m_model.scheduleSummaryPersist(rewriteSpeakerMentions(rename));
}

void MeetingSpeakerList::settleMentionRenames()
{
    if (!m_knownNameSource)
        return;
    // A copy of the pointer, because adoptKnownSpeakerNames takes it by reference and resets the
    // member while running.
    const std::shared_ptr<const RecordingMetadata> source = m_knownNameSource;
    // With no rename waiting, the names are not worked out here. Clearing the source also means
    // that names arriving later are dropped and that later renames rewrite the notes at once.
    if (m_renamesAwaitingNames.empty()) {
        m_knownNameSource.reset();
        return;
    }
    adoptKnownSpeakerNames(source, MeetingSession::knownNamesOf(*source));
}

void MeetingSpeakerList::restart(std::shared_ptr<const RecordingMetadata> knownNameSource)
{
    m_renamesAwaitingNames.clear();
    m_knownNameSource = std::move(knownNameSource);
    // Outdates a reload still on its worker: one started as number 7 finds 8 here and drops its
    // rows.
    ++m_speakerReloads;
}

void MeetingSpeakerList::saveSpeakerNames(const MeetingSpeakerNames& renames,
                                          std::function<bool(RecordingMetadata&)> storedEdit)
{
    // Without a stored record or a history to write it, a rename stays in the window only.
    if (!m_port.shownRecording() || !m_port.shownRecording()->metadata || !m_port.services().history)
        return;
    ++m_speakerEdits;
    // The callback may run after the model is gone, so it holds a guarded pointer to the model and
    // reaches this list through it instead of capturing `this`.
    QPointer<MeetingViewModel> self(&m_model);
    const QString folderPath = m_port.shownRecording()->folderPath;
    auto updating = m_port.services().history->updateSpeakerNames(
        *m_port.shownRecording(), renames,
        [self](const Recording& updated) {
            if (self)
                self->speakers().reloadSpeakers(updated);
        },
        std::move(storedEdit));
    m_port.edits().trackEdit(folderPath, std::move(updating));
}

void MeetingSpeakerList::reassignTranscript(const MeetingTranscriptSegment& segment, qsizetype location,
                                            qsizetype length, const TranscriptBlockReassignment& to)
{
    if (m_model.isLive() || !m_port.shownRecording() || !m_port.shownRecording()->metadata)
        return;
    // Moving words to the speaker who already has them is no change, and no reason to beep either.
    if (to.speaker && *to.speaker == segment.speaker.index)
        return;
    MeetingSpeakers::Edit edit = MeetingSpeakers::reassignment(segment, location, length, to);
    // The edit is first tried on the window's copy, so a selection it cannot move is refused at
    // once, before anything is counted or written.
    if (!MeetingSpeakers::applies(edit, *m_port.shownRecording()->metadata)) {
        ++m_systemBeeps;
        QApplication::beep();
        return;
    }
    if (!m_port.services().history)
        return;
    // Made to the stored record only, which numbers a new speaker: the
    // window then shows the record's speakers, so one number is one person
    // in both.
    ++m_speakerEdits;
    // Shared between the edit, which fills it when it runs on the record, and adoptStoredSpeakers,
    // which reads it after the write. It stays empty if the edit fails.
    auto made = std::make_shared<MeetingSpeakers::Stored>();
    const QString folderPath = m_port.shownRecording()->folderPath;
    // No names and no callback are passed: adoptStoredSpeakers refreshes the window instead.
    auto storing = m_port.services().history->updateSpeakerNames(*m_port.shownRecording(), {}, {},
                                                                 MeetingSpeakers::keeping(std::move(edit), made));
    m_port.edits().trackEdit(folderPath, adoptStoredSpeakers(std::move(storing), folderPath, std::move(made)));
}

QCoro::Task<bool> MeetingSpeakerList::adoptStoredSpeakers(QCoro::Task<bool> storing, QString folderPath,
                                                          std::shared_ptr<const MeetingSpeakers::Stored> made)
{
    // The model can go away during the wait, so `self` is tested ahead of each use of a member
    // after it.
    const QPointer<MeetingViewModel> self(&m_model);
    const bool stored = co_await storing;
    // A record its session holds keeps a change the disk refused.
    const bool kept =
        stored || (self && m_port.services().history && m_port.services().history->keepsRefusedChanges(folderPath));
    // Empty segments mean the edit was not made. Another folder path means the user has moved on
    // to a different meeting, whose speakers must not be overwritten. The result still tells the
    // caller whether the write succeeded.
    if (!self || !kept || made->segments.empty() || !m_port.shownRecording() ||
        m_port.shownRecording()->folderPath != folderPath || !m_port.shownRecording()->metadata)
        co_return stored;
    m_port.shownRecording()->metadata->segments = made->segments;
    m_port.shownRecording()->metadata->speakers = made->speakers;
    reloadSpeakers(*m_port.shownRecording());
    co_return stored;
}

void MeetingSpeakerList::reloadSpeakers(const Recording& updated)
{
    if (!m_port.shownRecording() || m_port.shownRecording()->folderPath != updated.folderPath)
        return;
    // Numbered on both paths, so a short reload done here also outdates a longer one still on its
    // worker.
    const int reload = ++m_speakerReloads;
    // Only the blocks are taken: the known names stay those of the opening.
    constexpr std::size_t kReloadedHere = 5000;
    // Up to 5000 segments are cut into blocks on this thread; 5001 go to the worker.
    if (!updated.metadata || updated.metadata->segments.size() <= kReloadedHere) {
        adoptReloadedSpeakers(MeetingSession::fromRecording(updated, MeetingSession::KnownNames::left).segments);
        return;
    }
    auto reloading = reloadSpeakersAside(updated, reload);
    QCoro::connect(std::move(reloading), &m_model, [] {});
}

QCoro::Task<void> MeetingSpeakerList::reloadSpeakersAside(Recording updated, int reload)
{
    // A transcript of many thousand rows takes a while to cut into blocks:
    // on a worker, from a copy, as the history goes on changing the shared one.
    auto source = std::make_shared<RecordingMetadata>();
    source->segments = updated.metadata->segments;
    source->speakers = updated.metadata->speakers;
    QFuture<std::vector<MeetingTranscriptSegment>> making = QtConcurrent::run(
        [source] { return MeetingSession::fromMetadata(*source, MeetingSession::KnownNames::left).segments; });
    const QPointer<MeetingViewModel> self(&m_model);
    auto made = qCoro(making).waitForFinished();
    std::vector<MeetingTranscriptSegment> rows = co_await made;
    // A later rename, or another meeting, has its own reload.
    if (!self || reload != m_speakerReloads || !m_port.shownRecording() ||
        m_port.shownRecording()->folderPath != updated.folderPath)
        co_return;
    adoptReloadedSpeakers(std::move(rows));
}

void MeetingSpeakerList::adoptReloadedSpeakers(std::vector<MeetingTranscriptSegment> rows)
{
    qint64 nextID = 0;
    // The session's present rows are needed for carrying ids over, so this comes before
    // updateSession replaces them.
    rows = carryingSegmentIDs(m_model.session().segments, std::move(rows), nextID);
    // Copied, not moved: the rows are still read below.
    m_port.updateSession([&](MeetingSession& s) { s.segments = rows; });
    MeetingSpeakerNames kept;
    for (auto it = m_model.speakerNames().cbegin(); it != m_model.speakerNames().cend(); ++it) {
        // A name whose speaker owns no row is dropped. After speaker 3 merges into 1, {1: "Ben",
        // 3: "Ben"} becomes {1: "Ben"}; a kept entry would override the name of a later speaker
        // numbered 3.
        const bool owns = std::any_of(rows.begin(), rows.end(), [&](const MeetingTranscriptSegment& row) {
            return row.speaker.index == it.key();
        });
        if (owns)
            kept.insert(it.key(), it.value());
    }
    m_model.setSpeakerNames(std::move(kept));
    m_model.setRevealedSegments(int(rows.size()));
}

} // namespace velm

/*
 * Gathers a window's edits in one pending state and turns them into asynchronous writes whose
 * answers come back to this object. An edit goes through pendingFor and restarts the delay;
 * writeNow then empties the pending state and sends it to the live sink or, as a change function,
 * to the history manager. That function compares fields with the baseline in m_storedNotes to see
 * whether another view changed them meanwhile. The answers end in finishWrite, which keeps the set
 * of refused writes and counts m_writesInFlight down; its return to 0 ends a flush's wait.
 */
#include "ui/meeting/MeetingEditsWriter.h"

#include "history/HistoryManager.h"
#include "history/RecordingMetadata.h"
#include "util/Logger.h"

#include <QCoroSignal>
#include <QCoroTask>
#include <QDateTime>
#include <QFileInfo>
#include <QPointer>

namespace velm {

namespace {

std::optional<QString> storedTextOf(const QString& text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

/// UTC, to the second, without a zone designator: 2025-03-04T15:06:07.
QString editedAtNow()
{
    return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
}

} // namespace

MeetingEditsWriter::MeetingEditsWriter(MeetingTiming timing, HistoryManager* history, QObject* parent)
    : QObject(parent), m_timing(std::move(timing)), m_history(history)
{
    // Why a write failed (a full disk, a record too large to be read back),
    // told before the write's own answer, for the message that follows it.
    if (m_history) {
        connect(m_history, &HistoryManager::metadataUpdateFailed, this,
                [this](const QString& folderPath, const QString& message) { m_failures[folderPath] = message; });
        connect(m_history, &HistoryManager::metadataSaved, this, &MeetingEditsWriter::recordSaved);
    }
}

MeetingEditsWriter::~MeetingEditsWriter()
{
    // Stops the timer only: edits still pending are not written here, so they need a flush first.
    if (m_debounce)
        m_debounce->cancel();
}

MeetingEditsWriter::Pending& MeetingEditsWriter::pendingFor(const QString& identity)
{
    // Another recording's edits go on their way before this one's start.
    if (m_pending && m_pending->identity != identity)
        writeNow(true);
    // Writing with held edits included leaves nothing pending, so the state made here is fresh and
    // does not mix two recordings.
    if (!m_pending) {
        m_pending.emplace();
        m_pending->identity = identity;
    }
    return *m_pending;
}

void MeetingEditsWriter::editSaved(const Recording& recording, const MeetingNotesDraft& notes)
{
    Pending& pending = pendingFor(recording.folderPath);
    // Summaries already pending stay, so a name typed after a notes edit goes out in the same
    // write.
    pending.recording = recording;
    pending.notes = notes;
    restartDebounce();
}

void MeetingEditsWriter::editSavedSummary(const Recording& recording, const MeetingNotesDraft& notes,
                                          std::optional<MeetingTemplateSummary> templateSummary, const QString& body)
{
    Pending& pending = pendingFor(recording.folderPath);
    pending.recording = recording;
    pending.notes = notes;
    // Read before the summary is moved into the map. A second edit of the same template replaces
    // the first.
    const QString key = templateSummary ? templateSummary->templateKey : QString();
    pending.summaries.insert(key, Pending::Summary{std::move(templateSummary), body});
    restartDebounce();
}

void MeetingEditsWriter::editLive(const QString& identity, MeetingLiveNotesSink sink, const MeetingNotesDraft& notes)
{
    // The prefix keeps a live identity apart from the plain folder paths that saved recordings and
    // hold use.
    Pending& pending = pendingFor(QStringLiteral("live:") + identity);
    pending.sink = std::move(sink);
    pending.notes = notes;
    restartDebounce();
}

void MeetingEditsWriter::hold(const QString& folderPath, const std::optional<QString>& templateKey)
{
    m_held = std::pair(folderPath, templateKey.value_or(QString()));
}

void MeetingEditsWriter::release(bool replaced)
{
    const auto held = std::exchange(m_held, std::nullopt);
    if (!held || !m_pending || m_pending->identity != held->first)
        return;
    if (replaced) {
        m_pending->summaries.remove(held->second);
        if (!m_pending->notes && m_pending->summaries.isEmpty()) {
            m_pending.reset();
            return;
        }
    }
    writeNow(true);
}

void MeetingEditsWriter::forget(const QString& folderName)
{
    // The identity is a full folder path while the caller gives a bare name, so the last path part
    // is compared. A write already handed over is not called back.
    if (m_pending && m_pending->recording && QFileInfo(m_pending->identity).fileName() == folderName) {
        m_pending.reset();
        if (m_debounce)
            std::exchange(m_debounce, nullptr)->cancel();
    }
}

// Drops the known notes texts when the folder changes and keeps them when it does not. It has to
// run before setStoredNotesText, which ignores a folder that is not the current one.
void MeetingEditsWriter::setStoredNotes(const QString& folderPath, const MeetingNotesDraft& stored)
{
    // Another recording's notes texts are no start of this one's.
    if (!m_storedNotes || m_storedNotes->first != folderPath)
        m_storedNotes = std::pair(folderPath, StoredFields{});
    m_storedNotes->second.notes = stored;
}

std::optional<MeetingNotesDraft> MeetingEditsWriter::storedNotes(const QString& folderPath) const
{
    if (m_storedNotes && m_storedNotes->first == folderPath)
        return m_storedNotes->second.notes;
    return std::nullopt;
}

void MeetingEditsWriter::setStoredNotesText(const QString& folderPath, const QString& templateKey, const QString& text)
{
    if (m_storedNotes && m_storedNotes->first == folderPath)
        m_storedNotes->second.texts.insert(templateKey, text);
}

std::optional<QString> MeetingEditsWriter::storedNotesText(const QString& folderPath, const QString& templateKey) const
{
    if (m_storedNotes && m_storedNotes->first == folderPath) {
        const auto found = m_storedNotes->second.texts.constFind(templateKey);
        if (found != m_storedNotes->second.texts.cend())
            return *found;
    }
    return std::nullopt;
}

void MeetingEditsWriter::retakePendingNotes(const QString& folderPath, const MeetingNotesDraft& notes)
{
    if (m_pending && m_pending->recording && m_pending->identity == folderPath && m_pending->notes)
        m_pending->notes = notes;
}

void MeetingEditsWriter::retakePendingNotesText(const QString& folderPath, const QString& templateKey,
                                                const QString& text)
{
    if (!m_pending || !m_pending->recording || m_pending->identity != folderPath)
        return;
    const auto found = m_pending->summaries.find(templateKey);
    if (found == m_pending->summaries.end())
        return;
    // A template's text sits in two places, and writeNow reads the one inside templateSummary, so
    // both are changed.
    found->body = text;
    if (found->templateSummary)
        found->templateSummary->body = text;
}

void MeetingEditsWriter::takeRefusedTypingOverStored()
{
    // The baseline becomes what the file held at the refusal. With typing B refused over a stored
    // C, the next write starts from C and stores B, provided the file still holds C.
    if (const auto refused = std::exchange(m_refusedTyping, std::nullopt))
        m_storedNotes = refused;
}

void MeetingEditsWriter::dropRefusedTyping()
{
    const auto refused = std::exchange(m_refusedTyping, std::nullopt);
    if (!refused)
        return;
    m_storedNotes = refused;
    if (m_refused.remove(QStringLiteral("notes:") + refused->first) && m_refused.isEmpty())
        emit writeSucceeded();
}

void MeetingEditsWriter::refusedEditsStored()
{
    m_refused.clear();
    emit writeSucceeded();
}

void MeetingEditsWriter::restartDebounce()
{
    // Each edit pushes the write back: edits at 0 and 0.5 s are written at 1.3 s.
    if (m_debounce)
        m_debounce->cancel();
    m_debounce = m_timing.scheduler.schedule(kDebounce, [self = QPointer(this)] {
        if (!self)
            return;
        // This handle has just fired, so it is dropped before writeNow would cancel it.
        self->m_debounce.reset();
        self->writeNow(false);
    });
}

void MeetingEditsWriter::writeNow(bool includingHeld)
{
    if (m_debounce)
        std::exchange(m_debounce, nullptr)->cancel();
    if (!m_pending)
        return;
    // Taken out before anything is sent, so edits arriving during the write gather in a new state.
    Pending pending = std::move(*m_pending);
    m_pending.reset();

    // Notes that a regeneration is about to replace wait for its end.
    if (!includingHeld && m_held && m_held->first == pending.identity && pending.summaries.contains(m_held->second)) {
        // Only the held summary stays behind, without a timer. It waits for release, a flush or an
        // edit of another recording, which write with held edits included.
        Pending kept;
        kept.identity = pending.identity;
        kept.recording = pending.recording;
        kept.summaries.insert(m_held->second, pending.summaries.take(m_held->second));
        m_pending = std::move(kept);
    }
    if (!pending.notes && pending.summaries.isEmpty())
        return;

    if (pending.sink) {
        if (!pending.notes)
            return;
        // Counted before the call, so a sink that answers at once does not take the counter below
        // zero.
        ++m_writesInFlight;
        pending.sink(*pending.notes, [self = QPointer(this)](bool stored) {
            if (self)
                self->finishWrite(stored, QStringLiteral("live"),
                                  tr("Your notes could not be saved with the recording."));
        });
        return;
    }
    if (!pending.recording || !m_history)
        return;
    const QString folderPath = pending.recording->folderPath;
    // A copy, since the change runs on the worker while m_storedNotes may move on here.
    std::optional<StoredFields> base;
    if (m_storedNotes && m_storedNotes->first == folderPath)
        base = m_storedNotes->second;
    // Set on the history's worker, read once the write has finished.
    auto overlapped = std::make_shared<bool>(false);
    // Starts from the baseline, so parts this write does not carry keep their known values if this
    // becomes the next baseline.
    auto storedThen = std::make_shared<StoredFields>(base.value_or(StoredFields{}));
    auto change = [notes = pending.notes, summaries = pending.summaries, edited = editedAtNow(), base, overlapped,
                   storedThen](RecordingMetadata& metadata) {
        // Against what the window started from: a field it left alone keeps
        // what another view stored, and a field both changed keeps the
        // other's text (the window still shows its own).
        const auto writes = [&](const QString& stored, const QString& shown, const QString* before) {
            if (!before)
                return true;
            // Take a start of A. With B in the window, a stored A is replaced by B, a stored C
            // stays and marks the overlap, and a stored B counts as agreement. With A still in the
            // window, a stored C stays without a mark.
            if (shown == *before)
                return false;
            if (stored != *before && stored != shown) {
                *overlapped = true;
                return false;
            }
            return true;
        };
        if (notes) {
            // Noted before the puts below change these fields, so it is the file's state from
            // before this write.
            storedThen->notes = {metadata.title.value_or(QString()), metadata.privateNotes.value_or(QString()),
                                 metadata.privateNotesTitle.value_or(QString())};
            const auto put = [&](std::optional<QString>& field, const QString& shown, const QString* before) {
                if (writes(field.value_or(QString()), shown, before))
                    field = storedTextOf(shown);
            };
            put(metadata.title, notes->name, base ? &base->notes.name : nullptr);
            put(metadata.privateNotes, notes->privateNotes, base ? &base->notes.privateNotes : nullptr);
            put(metadata.privateNotesTitle, notes->privateNotesTitle, base ? &base->notes.privateNotesTitle : nullptr);
        }
        for (auto it = summaries.cbegin(); it != summaries.cend(); ++it) {
            const auto known = base ? base->texts.constFind(it.key()) : QHash<QString, QString>::const_iterator();
            const QString* before = base && known != base->texts.cend() ? &*known : nullptr;
            if (!it->templateSummary) {
                const QString stored = metadata.llmResult.value_or(QString());
                storedThen->texts.insert(it.key(), stored);
                if (writes(stored, it->body, before))
                    metadata.llmResult = it->body;
                continue;
            }
            // What the file holds of that summary besides its text (its
            // share link) stays as stored.
            const std::optional<MeetingTemplateSummary> current = metadata.templateSummary(it.key());
            const QString stored = current ? current->body : QString();
            storedThen->texts.insert(it.key(), stored);
            if (!writes(stored, it->templateSummary->body, before))
                continue;
            // Without a stored summary the edited one is the starting point; with one, only its
            // title, text and time are replaced.
            MeetingTemplateSummary summary = current.value_or(*it->templateSummary);
            // The name typed along with the notes wins; a summary kept back by a hold is written
            // without a draft and uses its own title.
            summary.title = notes ? notes->name : it->templateSummary->title;
            summary.body = it->templateSummary->body;
            summary.updatedAt = edited;
            metadata.upsertTemplateSummary(std::move(summary));
        }
    };
    ++m_writesInFlight;
    auto writing = m_history->updateMeetingMetadata(*pending.recording, std::move(change));
    QCoro::connect(
        std::move(writing), this,
        [this, folderPath, notes = pending.notes, summaries = pending.summaries, overlapped, storedThen](bool stored) {
            // The file was written but at least one field was refused, so this is told as a
            // failure. The baseline stays as it was; a field that did get through equals the
            // stored text next time and raises no new overlap.
            if (stored && *overlapped) {
                m_refusedTyping = std::pair(folderPath, *storedThen);
                // Nothing of it waits with the folder's owner: told until a write of this window's notes is stored.
                finishWrite(false, QStringLiteral("notes:") + folderPath,
                            tr("The meeting's name, private notes or notes were changed in another window since this "
                               "one showed them: what you typed here is not saved over them."));
                return;
            }
            if (stored && m_storedNotes && m_storedNotes->first == folderPath) {
                // The baseline follows what the window shows, not what the file holds. Start A,
                // window A and stored C leave A here, so a later edit to B still meets C and is
                // refused.
                if (notes)
                    m_storedNotes->second.notes = *notes;
                for (auto it = summaries.cbegin(); it != summaries.cend(); ++it)
                    m_storedNotes->second.texts.insert(it.key(),
                                                       it->templateSummary ? it->templateSummary->body : it->body);
            }
            if (stored && (notes || !summaries.isEmpty()) && m_refusedTyping && m_refusedTyping->first == folderPath)
                m_refusedTyping.reset();
            // Taken rather than read, so an old reason is not told with a later failure.
            const QString why = m_failures.take(folderPath);
            const QString failure = tr("Your edits of this meeting could not be saved.");
            finishHistoryWrite(stored, QStringLiteral("notes:"), folderPath,
                               why.isEmpty() ? failure : failure + QLatin1Char(' ') + why);
        });
}

void MeetingEditsWriter::track(QCoro::Task<bool> write)
{
    ++m_writesInFlight;
    // Only the counter is kept: the result is neither told nor added to the refused writes.
    QCoro::connect(std::move(write), this, [this](bool) {
        if (--m_writesInFlight == 0)
            emit writesSettled();
    });
}

void MeetingEditsWriter::trackEdit(const QString& folderPath, QCoro::Task<bool> write)
{
    ++m_writesInFlight;
    QCoro::connect(std::move(write), this, [this, folderPath](bool stored) {
        const QString why = m_failures.take(folderPath);
        const QString failure = tr("Your edits of this meeting could not be saved.");
        // A kind of its own, so storing the notes does not end a failure of this edit, nor the
        // other way round.
        finishHistoryWrite(stored, QStringLiteral("speakers:"), folderPath,
                           why.isEmpty() ? failure : failure + QLatin1Char(' ') + why);
    });
}

void MeetingEditsWriter::finishHistoryWrite(bool stored, const QString& kind, const QString& folderPath,
                                            const QString& failure)
{
    // The meeting's session keeps what the disk refused and writes it itself.
    if (!stored && m_history->keepsRefusedChanges(folderPath))
        m_keptByOwner.insert(folderPath, kind + folderPath);
    finishWrite(stored, kind + folderPath, failure);
}

void MeetingEditsWriter::recordSaved(const QString& folderPath)
{
    // Written whole by its owner: what it kept of this writer's is on disk.
    bool stored = false;
    // The removal stands before the ||, so it runs for each key even after an earlier one was
    // found.
    for (const QString& refused : m_keptByOwner.values(folderPath))
        stored = m_refused.remove(refused) || stored;
    m_keptByOwner.remove(folderPath);
    if (stored && m_refused.isEmpty())
        emit writeSucceeded();
}

void MeetingEditsWriter::finishWrite(bool stored, const QString& refused, const QString& failure)
{
    if (!stored) {
        m_refused.insert(refused);
        emit writeFailed(failure);
    } else {
        // A write of one kind stores nothing another refused held: the
        // failure is told until each refused kind has been stored again.
        m_refused.remove(refused);
        // With notes and speakers of one folder both refused, storing the notes leaves one entry
        // and emits nothing; storing the speakers then empties the set and emits the success.
        if (m_refused.isEmpty())
            emit writeSucceeded();
    }
    // Comes last, so listeners of writesSettled have already been told this write's result.
    if (--m_writesInFlight == 0)
        emit writesSettled();
}

QCoro::Task<void> MeetingEditsWriter::flush()
{
    emit aboutToFlush();
    writeNow(true);
    if (m_writesInFlight == 0)
        co_return;
    // The writer may be destroyed during the wait, so it is checked again before anything is
    // logged.
    QPointer<MeetingEditsWriter> self(this);
    auto settled = qCoro(this, &MeetingEditsWriter::writesSettled, std::chrono::milliseconds(kFlushLimitMs));
    // An empty result means the limit passed; writes still running are not cancelled and answer
    // later.
    const auto done = co_await settled;
    if (!done && self)
        logErrorMessage(QStringLiteral("Meeting notes edits were still being stored when the wait ended after"),
                        kFlushLimitMs, QStringLiteral("ms"));
}

} // namespace velm

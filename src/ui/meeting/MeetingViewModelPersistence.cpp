// The user's edits of a meeting (name, private notes, notes) reach its
// meta.json through the window's one writer, 0.8 s after the last edit:
// through the recording's own writer while it records, through the history
// manager once it is saved; closing the window or quitting writes them at once.
#include "ui/meeting/MeetingViewModel.h"

#include "history/HistoryManager.h"
#include "history/RecordingMetadata.h"
#include "util/Identifiers.h"
#include "util/Logger.h"

#include <QCoroSignal>
#include <QCoroTask>
#include <QDir>
#include <QTimeZone>

namespace velm {

namespace {

/// UTC, to the second, without a zone designator: 2025-03-04T15:06:07.
QString persistTimestamp()
{
    return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
}

std::optional<QString> persistedText(const QString& text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

} // namespace

QString MeetingViewModel::persistKey(const QUuid& recordingID, const std::optional<QString>& templateKey)
{
    return uuidText(recordingID, UuidCase::upper) + u':' + templateKey.value_or(QString());
}

void MeetingViewModel::setMeetingName(const QString& name)
{
    if (name == m_session.name)
        return;
    updateSessionNotes([&](MeetingSession& s) { s.name = name; });
    scheduleSummaryPersist(true);
}

void MeetingViewModel::setPrivateNotes(const QString& notes)
{
    if (notes == m_session.privateNotes)
        return;
    updateSessionNotes([&](MeetingSession& s) { s.privateNotes = notes; });
    privateNotesEditedAt = m_timing.now();
    scheduleSummaryPersist(false);
}

void MeetingViewModel::amendPrivateNotes(const QString& notes)
{
    if (notes == m_session.privateNotes)
        return;
    updateSessionNotes([&](MeetingSession& s) { s.privateNotes = notes; });
    scheduleSummaryPersist(false);
}

void MeetingViewModel::setSummaryBody(const QString& body)
{
    if (body == m_session.summaryBody)
        return;
    updateSessionNotes([&](MeetingSession& s) { s.summaryBody = body; });
    scheduleSummaryPersist(true);
}

MeetingNotesDraft MeetingViewModel::notesDraft() const
{
    return {m_session.name, m_session.privateNotes, m_session.privateNotesTitle};
}

void MeetingViewModel::setLiveNotesSink(const QString& identity, MeetingLiveNotesSink sink)
{
    m_liveNotesIdentity = identity;
    m_liveNotesSink = std::move(sink);
}

void MeetingViewModel::setEditsSaveError(std::optional<QString> value)
{
    if (m_editsSaveError == value)
        return;
    m_editsSaveError = std::move(value);
    emit editsSaveErrorChanged();
}

void MeetingViewModel::scheduleSummaryPersist(bool notesChanged)
{
    if (m_isPresentationOnly)
        return;
    if (!m_reviewRecording) {
        // A meeting that records: its name and private notes go through the
        // recording's own writer, beside its transcript checkpoints.
        if (m_isLive && m_liveNotesSink)
            m_edits->editLive(m_liveNotesIdentity, m_liveNotesSink, notesDraft());
        return;
    }
    if (!m_reviewRecording->metadata || !m_services.history)
        return;
    const Recording recording = *m_reviewRecording;
    const std::optional<QString> templateKey = m_displayedTemplateKey;
    RecordingMetadata& metadata = *recording.metadata;
    metadata.title = persistedText(m_session.name);
    metadata.privateNotes = persistedText(m_session.privateNotes);
    metadata.privateNotesTitle = persistedText(m_session.privateNotesTitle);

    // While the notes are being produced their text is not the user's; the
    // name and private notes always are. A template whose notes are not
    // stored (a meta.json naming a missing template) still gets those. An
    // edit of the private notes alone leaves the notes as the file has them.
    if (m_summaryStatus != SummaryStatus::ready || !notesChanged) {
        m_edits->editSaved(recording, notesDraft());
        return;
    }
    if (templateKey && !templateKey->isEmpty()) {
        std::optional<MeetingTemplateSummary> summary = metadata.templateSummary(templateKey);
        if (!summary) {
            m_edits->editSaved(recording, notesDraft());
        } else {
            summary->title = m_session.name;
            summary->body = m_session.summaryBody;
            summary->updatedAt = persistTimestamp();
            metadata.upsertTemplateSummary(*summary);
            m_edits->editSavedSummary(recording, notesDraft(), std::move(summary), QString());
        }
    } else {
        metadata.llmResult = m_session.summaryBody;
        m_edits->editSavedSummary(recording, notesDraft(), std::nullopt, m_session.summaryBody);
    }
    m_share->scheduleShareUpdate(recording, templateKey, std::nullopt, true);
}

void MeetingViewModel::runWrite(std::function<QCoro::Task<bool>()> write)
{
    m_edits->track(write());
}

QCoro::Task<void> MeetingViewModel::flushSummaryWrites()
{
    // A rename still waiting for the known names is an edit like any other.
    m_speakers->settleMentionRenames();
    auto flushing = m_edits->flush();
    co_await std::move(flushing);
}

void MeetingViewModel::settlePendingWriteForRegeneration(const std::optional<QString>& templateKey)
{
    if (!m_reviewRecording)
        return;
    m_edits->hold(m_reviewRecording->folderPath, templateKey);
    m_edits->release(true);
}

void MeetingViewModel::adoptReviewRecording(const Recording& recording)
{
    setReviewRecording(recording);
}

void MeetingViewModel::settleRefusedTyping(bool keep)
{
    if (!m_edits->holdsRefusedTyping())
        return;
    if (!keep) {
        m_edits->dropRefusedTyping();
        return;
    }
    m_edits->takeRefusedTypingOverStored();
    // The notes text too, where the window shows notes of the user's.
    if (m_reviewRecording && m_reviewRecording->metadata && m_services.history)
        scheduleSummaryPersist(true);
}

void MeetingViewModel::takeStoredEdits(const QString& folderPath,
                                       const std::shared_ptr<const RecordingMetadata>& stored)
{
    if (!stored || m_isPresentationOnly || !m_reviewRecording ||
        QDir::cleanPath(m_reviewRecording->folderPath) != QDir::cleanPath(folderPath))
        return;
    const QString path = m_reviewRecording->folderPath;
    const MeetingNotesDraft shown = notesDraft();
    const MeetingNotesDraft now{stored->title.value_or(QString()), stored->privateNotes.value_or(QString()),
                                stored->privateNotesTitle.value_or(QString())};
    // A window with no starting point of its own (none was read) takes the
    // record as its start: what it shows is what it changed.
    const MeetingNotesDraft before = m_edits->storedNotes(path).value_or(shown);
    MeetingNotesDraft next = shown;
    MeetingNotesDraft base = before;
    const auto follow = [](QString& field, QString& start, const QString& showing, const QString& was,
                           const QString& isNow) {
        if (showing == was) {
            field = isNow; // left alone here: the stored text is the one to show
            start = isNow;
        } else if (showing == isNow) {
            start = isNow; // stored as shown (this window's own write)
        }
        // Otherwise both changed it: this window keeps its text and its
        // start, so that its write is refused and told, not lost.
    };
    follow(next.name, base.name, shown.name, before.name, now.name);
    follow(next.privateNotes, base.privateNotes, shown.privateNotes, before.privateNotes, now.privateNotes);
    follow(next.privateNotesTitle, base.privateNotesTitle, shown.privateNotesTitle, before.privateNotesTitle,
           now.privateNotesTitle);
    m_edits->setStoredNotes(path, base);

    // The notes shown, as the fields above, while they are the user's. With
    // no start known for them, taken while nothing of this window waits.
    std::optional<QString> body;
    if (m_summaryStatus == SummaryStatus::ready && !m_regenerationID) {
        const auto [storedBody, storedKey] = stored->currentSummary();
        const QString key = storedKey.value_or(QString());
        const std::optional<QString> was = m_edits->storedNotesText(path, key);
        if (storedKey == m_displayedTemplateKey && (was || !m_edits->hasPendingEdits())) {
            QString nextBody = m_session.summaryBody;
            QString baseBody = was.value_or(nextBody);
            follow(nextBody, baseBody, m_session.summaryBody, was.value_or(nextBody), storedBody);
            m_edits->setStoredNotesText(path, key, baseBody);
            if (nextBody != m_session.summaryBody)
                body = nextBody;
        }
    }
    if (next == shown && !body)
        return;
    if (RecordingMetadata* copy = m_reviewRecording->metadata.get()) {
        // The window's copy of the record says what the file says of them.
        copy->title = persistedText(next.name);
        copy->privateNotes = persistedText(next.privateNotes);
        copy->privateNotesTitle = persistedText(next.privateNotesTitle);
        if (body) {
            copy->llmResult = stored->llmResult;
            copy->templateSummaries = stored->templateSummaries;
        }
    }
    updateSessionNotes([&](MeetingSession& session) {
        session.name = next.name;
        session.privateNotes = next.privateNotes;
        session.privateNotesTitle = next.privateNotesTitle;
        if (body)
            session.summaryBody = *body;
    });
    m_edits->retakePendingNotes(path, next);
    if (body)
        m_edits->retakePendingNotesText(path, m_displayedTemplateKey.value_or(QString()), *body);
}

void MeetingViewModel::storeTemplateSummary(Recording recording, const MeetingSummaryOutput& output,
                                            const QString& templateKey, const QString& templateName)
{
    MeetingTemplateSummary summary;
    summary.templateKey = templateKey;
    summary.templateName = templateName;
    summary.title = output.title;
    summary.body = output.summaryBody;
    summary.prompt = output.prompt;
    if (output.languageModel)
        summary.languageModelName = output.languageModel->name;
    summary.languageModelProcessingTime = output.processingTime;
    summary.createdAt = persistTimestamp();
    setDisplayedTemplateKey(templateKey);
    if (recording.metadata) {
        recording.metadata->upsertTemplateSummary(summary);
        recording.metadata->templateKey = templateKey;
        recording.metadata->templateName = templateName;
    }
    adoptReviewRecording(recording);
    if (!m_services.history)
        return;
    // The meeting keeps the name it has; the generated title only fills an
    // empty one, as the window shows it.
    const QString name = m_session.name.isEmpty() ? output.title : m_session.name;
    HistoryManager* history = m_services.history;
    runWrite([history, recording, name, summary] {
        return history->saveTemplateSummary(recording, name, summary, std::nullopt, std::nullopt, true);
    });
}

void MeetingViewModel::storeDefaultSummary(Recording recording, const MeetingSummaryOutput& output)
{
    setDisplayedTemplateKey(std::nullopt);
    if (recording.metadata) {
        auto& metadata = *recording.metadata;
        metadata.llmResult = output.summaryBody;
        if (!metadata.title || metadata.title->isEmpty())
            metadata.title = output.title;
        metadata.applySummaryOutput(output);
    }
    adoptReviewRecording(recording);
    if (!m_services.history)
        return;
    const QString name = m_session.name.isEmpty() ? output.title : m_session.name;
    HistoryManager* history = m_services.history;
    runWrite([history, recording, name, output] {
        return history->updateMeetingSummary(recording, name, output.summaryBody, std::nullopt, std::nullopt, output);
    });
}

} // namespace velm

// The user's edits of a saved meeting (name, private notes, notes) reach its
// meta.json through the history manager, 0.8 s after the last edit per
// recording and template; closing the window or quitting writes them at once.
#include "ui/meeting/MeetingViewModel.h"

#include "history/HistoryManager.h"
#include "history/RecordingMetadata.h"
#include "util/Identifiers.h"
#include "util/Logger.h"

#include <QCoroSignal>
#include <QCoroTask>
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

/// The name and private notes of a meeting, without touching its notes.
HistoryManager::MetadataChange nameAndNotesChange(const MeetingSession& session)
{
    return [name = session.name, notes = session.privateNotes,
            title = session.privateNotesTitle](RecordingMetadata& metadata) {
        metadata.title = persistedText(name);
        applyPrivateNotes(notes, title, metadata);
    };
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
    updateSession([&](MeetingSession& s) { s.name = name; });
    scheduleSummaryPersist(true);
}

void MeetingViewModel::setPrivateNotes(const QString& notes)
{
    if (notes == m_session.privateNotes)
        return;
    updateSession([&](MeetingSession& s) { s.privateNotes = notes; });
    privateNotesEditedAt = m_timing.now();
    scheduleSummaryPersist(false);
}

void MeetingViewModel::setSummaryBody(const QString& body)
{
    if (body == m_session.summaryBody)
        return;
    updateSession([&](MeetingSession& s) { s.summaryBody = body; });
    scheduleSummaryPersist(true);
}

void MeetingViewModel::scheduleSummaryPersist(bool updatingShare)
{
    if (m_isPresentationOnly || !m_reviewRecording || !m_reviewRecording->metadata ||
        m_summaryStatus != SummaryStatus::ready || !m_services.history)
        return;
    const Recording recording = *m_reviewRecording;
    const MeetingSession session = m_session;
    const std::optional<QString> templateKey = m_displayedTemplateKey;
    const QString key = persistKey(recording.id, templateKey);
    RecordingMetadata& metadata = *recording.metadata;

    // A template whose notes are not stored (a meta.json naming a missing
    // template) still gets the name and private notes; only the notes part
    // has nowhere to go.
    std::optional<MeetingTemplateSummary> summary;
    bool storesSummary = true;
    if (templateKey && !templateKey->isEmpty()) {
        summary = metadata.templateSummary(templateKey);
        if (summary) {
            summary->title = session.name;
            summary->body = session.summaryBody;
            summary->updatedAt = persistTimestamp();
            metadata.upsertTemplateSummary(*summary);
        } else {
            storesSummary = false;
        }
    } else {
        metadata.llmResult = session.summaryBody;
    }
    metadata.title = session.name;
    metadata.privateNotes = persistedText(session.privateNotes);
    metadata.privateNotesTitle = persistedText(session.privateNotesTitle);

    HistoryManager* history = m_services.history;
    PendingWrite write;
    write.folderPath = recording.folderPath;
    write.runNotesOnly = [history, recording, session] {
        return history->updateMeetingMetadata(recording, nameAndNotesChange(session));
    };
    if (!storesSummary) {
        write.run = write.runNotesOnly;
    } else if (summary) {
        write.run = [history, recording, session, summary = *summary] {
            return history->saveTemplateSummary(recording, session.name, summary, session.privateNotes,
                                                session.privateNotesTitle, false);
        };
    } else {
        write.run = [history, recording, session] {
            return history->updateMeetingSummary(recording, session.name, session.summaryBody, session.privateNotes,
                                                 session.privateNotesTitle);
        };
    }
    m_pendingWrites.insert(key, std::move(write));
    if (auto existing = m_persistTasks.take(key))
        existing->cancel();
    m_persistTasks.insert(key, schedule(kSaveDebounce, [this, key] {
                              m_persistTasks.remove(key);
                              // Notes being written again would land after these edits and
                              // could be overwritten by them: the regeneration settles them.
                              if (m_regenerationID && key == m_regenerationPersistKey)
                                  return;
                              runPendingWrite(key);
                          }));
    if (updatingShare)
        scheduleShareUpdate(recording, templateKey, std::nullopt, true);
}

void MeetingViewModel::runWrite(std::function<QCoro::Task<bool>()> write)
{
    ++m_writesInFlight;
    auto writing = write();
    QCoro::connect(std::move(writing), this, [this](bool) {
        if (--m_writesInFlight == 0)
            emit writesSettled();
    });
}

QCoro::Task<void> MeetingViewModel::flushSummaryWrites()
{
    for (auto& task : m_persistTasks)
        cancel(task);
    m_persistTasks.clear();
    auto pending = std::exchange(m_pendingWrites, {});
    for (auto& write : pending)
        runWrite(std::move(write.run));
    if (m_writesInFlight == 0)
        co_return;
    QPointer<MeetingViewModel> self(this);
    auto settled = qCoro(this, &MeetingViewModel::writesSettled, std::chrono::milliseconds(kFlushLimitMs));
    const auto done = co_await settled;
    if (!done && self)
        logErrorMessage(QStringLiteral("Meeting notes edits were still being stored when the wait ended after"),
                        kFlushLimitMs, QStringLiteral("ms"));
}

void MeetingViewModel::dropWritesFor(const QString& folderPath)
{
    for (auto it = m_pendingWrites.begin(); it != m_pendingWrites.end();) {
        if (it->folderPath == folderPath) {
            if (auto task = m_persistTasks.take(it.key()))
                task->cancel();
            it = m_pendingWrites.erase(it);
        } else {
            ++it;
        }
    }
}

void MeetingViewModel::runPendingWrite(const QString& key)
{
    if (auto it = m_pendingWrites.find(key); it != m_pendingWrites.end()) {
        auto run = std::move(it->run);
        m_pendingWrites.erase(it);
        runWrite(std::move(run));
    }
}

void MeetingViewModel::settlePendingWriteForRegeneration(const std::optional<QString>& templateKey)
{
    if (!m_reviewRecording)
        return;
    const QString key = persistKey(m_reviewRecording->id, templateKey);
    if (auto task = m_persistTasks.take(key))
        task->cancel();
    auto it = m_pendingWrites.find(key);
    if (it == m_pendingWrites.end())
        return;
    // The new notes replace the edited ones, but the name and private notes
    // typed in the last moments still belong on disk.
    auto notesOnly = std::move(it->runNotesOnly);
    m_pendingWrites.erase(it);
    runWrite(std::move(notesOnly));
}

void MeetingViewModel::adoptReviewRecording(const Recording& recording)
{
    setReviewRecording(recording);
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

// Later changes of a saved meeting: notes, templates, share links, speakers.
#include "history/HistoryManager.h"

#include "history/RecordingMetadataWriter.h"
#include "util/Error.h"
#include "util/FileUtilities.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"
#include "util/SerialExecutor.h"

#include <QCoreApplication>
#include <QDir>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <variant>
#include <vector>

namespace velm {
namespace {

// An empty title is stored as no title, so nothing written from here leaves an empty string in the
// field.
void applyTitle(const QString& title, RecordingMetadata& metadata)
{
    metadata.title = title.isEmpty() ? std::nullopt : std::optional<QString>(title);
}

/// The share link stored for a template key (the built-in notes without one).
std::optional<MeetingShareLink> currentShare(const RecordingMetadata& metadata, const std::optional<QString>& key)
{
    // A missing key and an empty key both mean the built-in notes. A key without a stored summary
    // yields no link; it does not fall back to the link of the built-in notes.
    if (key && !key->isEmpty()) {
        const auto summary = metadata.templateSummary(key);
        return summary ? summary->share : std::nullopt;
    }
    return metadata.summaryShare;
}

/// Aborts a share update without writing: the stored link has changed.
struct ShareChanged {};

} // namespace

// The recording is a reference, so it is read only before the first suspension. Just its folder
// path is used: the change is applied to the stored record, and the caller's own metadata is not
// written.
QCoro::Task<bool> HistoryManager::updateMeetingMetadata(const Recording& recording, MetadataChange change)
{
    auto updating = updateMetadata(recording.folderPath, std::move(change));
    co_return co_await updating;
}

QCoro::Task<bool> HistoryManager::updateMeetingSummary(const Recording& recording, QString title,
                                                       std::optional<QString> languageModelText,
                                                       std::optional<QString> privateNotes,
                                                       std::optional<QString> privateNotesTitle,
                                                       std::optional<MeetingSummaryOutput> summaryOutput)
{
    // Captured by copy, because the change runs later and must not refer to the arguments of this
    // call.
    auto updating = updateMeetingMetadata(recording, [=](RecordingMetadata& metadata) {
        applyTitle(title, metadata);
        // Assigned even when nothing was passed, so a caller without a text erases the stored one.
        // A missing summaryOutput, in contrast, leaves the stored output alone. It is applied
        // second, so whatever it sets wins over this line.
        metadata.llmResult = languageModelText;
        if (summaryOutput)
            metadata.applySummaryOutput(*summaryOutput);
        applyPrivateNotes(privateNotes, privateNotesTitle, metadata);
    });
    co_return co_await updating;
}

QCoro::Task<bool> HistoryManager::saveTemplateSummary(const Recording& recording, QString title,
                                                      MeetingTemplateSummary summary,
                                                      std::optional<QString> privateNotes,
                                                      std::optional<QString> privateNotesTitle, bool makeCurrent)
{
    auto updating = updateMeetingMetadata(recording, [=](RecordingMetadata& metadata) {
        applyTitle(title, metadata);
        metadata.upsertTemplateSummary(summary);
        // Without makeCurrent the summary is still stored, but the meeting keeps the template it
        // had selected.
        if (makeCurrent) {
            metadata.templateKey = summary.templateKey;
            metadata.templateName = summary.templateName;
        }
        applyPrivateNotes(privateNotes, privateNotesTitle, metadata);
    });
    co_return co_await updating;
}

// Writes nothing itself: it returns a change for the caller to pass on, for example to
// updateMeetingMetadata. Key and name are set as a pair, so a missing name clears the old one
// instead of leaving it beside a new key.
HistoryManager::MetadataChange HistoryManager::setCurrentTemplate(std::optional<QString> key,
                                                                  std::optional<QString> name)
{
    return [key, name](RecordingMetadata& metadata) {
        metadata.templateKey = key;
        metadata.templateName = name;
    };
}

// Compare and replace for a share link. With replacing set, the link is stored only while the file
// still holds that id; otherwise the result is false. If two updates both replace link A, the
// first stores B, and the second finds B and returns false. Without replacing, the comparison is
// skipped. Other failures reach the caller as exceptions.
QCoro::Task<bool> HistoryManager::updateMeetingShare(Recording recording, std::optional<QString> templateKey,
                                                     std::optional<MeetingShareLink> share,
                                                     std::optional<QUuid> replacing)
{
    const RecordingMetadataWriter* writer = &m_writer;
    const QString folderPath = recording.folderPath;
    // The compare runs on the file's content under the writer's lock, so two
    // updates of one link cannot both replace it.
    std::optional<FileWork> work(std::in_place, *this, folderPath);
    const QPointer<HistoryManager> self(this);
    // Exceptions cross back from the executor as a value and are rethrown after the await, which
    // keeps the expected false apart from a real failure.
    auto updating = m_metadataExecutor->run([=]() -> std::variant<bool, std::exception_ptr> {
        try {
            writer->update(folderPath, [&](RecordingMetadata& metadata) {
                if (replacing) {
                    const auto current = currentShare(metadata, templateKey);
                    // A link that has been removed counts as changed too.
                    if (!current || current->id != *replacing)
                        throw ShareChanged{};
                }
                // A refused update is turned into a write error for the metadata file, so the
                // caller does not take it for a stored link.
                if (!metadata.updateShare(share, templateKey))
                    throw fileWriteError(QDir(folderPath).filePath(QLatin1String(RecordingMetadataWriter::kFileName)),
                                         0);
            });
            return true;
        } catch (const ShareChanged&) {
            return false;
        } catch (...) {
            return std::current_exception();
        }
    });
    const auto result = co_await updating;
    // Ended here and not at the end of the coroutine, so the file work is over before an error is
    // rethrown or the notification goes out.
    work.reset();
    if (const auto* error = std::get_if<std::exception_ptr>(&result))
        std::rethrow_exception(*error);
    if (!std::get<bool>(result))
        co_return false;
    // The recording must carry metadata. The object is shared with other copies of the recording,
    // so they see the new link as well.
    RecordingMetadata& inMemory = *recording.metadata;
    // Compared again, because the copy in memory may hold another link than the file did. If it
    // does, it is left as it is, although the file was updated.
    const auto current = currentShare(inMemory, templateKey);
    if (!replacing || (current && current->id == *replacing))
        inMemory.updateShare(share, templateKey);
    // The file holds the link even when the manager is gone (its owner quit).
    if (self)
        m_notifications.postOnMain(notifications::recordingSaved, recording.folderPath);
    co_return true;
}

QCoro::Task<bool> HistoryManager::updateSpeakerNames(Recording recording, QMap<qint64, QString> renames,
                                                     std::function<void(const Recording&)> updated,
                                                     std::function<bool(RecordingMetadata&)> storedEdit)
{
    // Every copy shares the metadata object: the list, the detail pane and
    // the meeting window see the new names before the file is written.
    applySpeakerRenames(renames, *recording.metadata);
    // Called before the first suspension, so the caller can refresh its view without waiting for
    // the disk.
    if (updated)
        updated(recording);
    for (auto& entry : m_recordings) {
        if (entry.folderPath == recording.folderPath) {
            entry = recording;
            break;
        }
    }
    if (m_selectedRecording && m_selectedRecording->folderPath == recording.folderPath)
        m_selectedRecording = recording;
    emit recordingsChanged();
    // Only the change travels: the stored record (its session's while the
    // meeting's writes go on) may hold a later transcript than this copy.
    auto updating = updateMeetingMetadata(recording, [renames, storedEdit](RecordingMetadata& stored) {
        // The edit comes before the renames because it must see the speaker numbers as stored;
        // applySpeakerRenames may renumber the segments. When it returns false, the exception
        // abandons the update.
        if (storedEdit && !storedEdit(stored))
            throw DomainError(QStringLiteral("HistoryManager"), 0,
                              QCoreApplication::translate("HistoryManager",
                                                          "The transcript changed before the edit could be stored."));
        applySpeakerRenames(renames, stored);
    });
    co_return co_await updating;
}

// Collects one name per speaker number, lays the renames over them, merges numbers that now share
// a name, and then rewrites segments and speaker list to match.
void HistoryManager::applySpeakerRenames(const QMap<qint64, QString>& renames, RecordingMetadata& metadata)
{
    // The first name of each number, built in key order: a meeting may name
    // a hundred thousand speakers, and the window's copy is renamed on the
    // GUI thread.
    std::vector<const RecordingSpeaker*> byNumber;
    byNumber.reserve(metadata.speakers.size());
    for (const auto& speaker : metadata.speakers)
        byNumber.push_back(&speaker);
    // Stable, so among entries with the same number the one listed first stays first and its name
    // is kept. From 2 Ben, 1 Ann, 2 Bo the order becomes 1 Ann, 2 Ben, 2 Bo, and the map holds Ann
    // and Ben.
    std::stable_sort(byNumber.begin(), byNumber.end(),
                     [](const RecordingSpeaker* a, const RecordingSpeaker* b) { return a->number < b->number; });
    QMap<qint64, QString> names;
    // With sorted input, comparing with the last key is enough to find a repeat, and the end hint
    // spares a search for each insertion.
    for (const RecordingSpeaker* speaker : byNumber)
        if (names.isEmpty() || names.lastKey() != speaker->number)
            names.insert(names.cend(), speaker->number, speaker->name);
    // A rename replaces the collected name, and a number that no speaker had yet is added.
    for (auto it = renames.cbegin(); it != renames.cend(); ++it)
        names.insert(it.key(), it.value());
    const SpeakerNameMerge merge = mergeDuplicateSpeakerNames(names);
    // If the merge maps 2 to 1, each segment of speaker 2 becomes one of speaker 1. Segments
    // without a speaker stay without one.
    if (!merge.renumber.isEmpty()) {
        for (auto& segment : metadata.segments)
            if (segment.speaker && merge.renumber.contains(*segment.speaker))
                segment.speaker = merge.renumber.value(*segment.speaker);
    }
    // Replaced last, since byNumber points into the old list.
    metadata.speakers = makeRecordingSpeakers(merge.kept);
}

} // namespace velm

/*
 * Builds the recordings shown in lists from a folder, from metadata in hand or from a database
 * row, and groups them by day. Each builder sets the paths and the id, attaches metadata, and
 * derives the label strings from it through one helper. Audio paths are resolved on demand and
 * remembered in a cache shared by all threads, guarded by its own lock.
 */
#include "history/Recording.h"

#include "audio/RecordingAudioFormat.h"
#include "catalog/ModelManager.h"
#include "database/RecordingTable.h"
#include "history/RecordingMetadataWriter.h"
#include "util/Formatting.h"
#include "util/Logger.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QMutex>
#include <QThreadPool>

#include <algorithm>
#include <atomic>

namespace velm {

namespace {

// Keeps just the language part of the first interface language, so "en-US" gives "en"; none when
// the locale lists no languages.
std::optional<QString> preferredLanguage()
{
    const QStringList languages = QLocale().uiLanguages();
    if (languages.isEmpty())
        return std::nullopt;
    return languages.first().section(QLatin1Char('-'), 0, 0);
}

/// The label formatters read the stored form without zone designator.
QString storedForm(const QString& datetime)
{
    // Text that does not parse as a date is passed on unchanged.
    const auto date = parseRecordingDate(datetime);
    return date ? formatRecordingDate(*date) : datetime;
}

// Reads the date from the recording's metadata, so that must be attached before the call. Without
// a model time the model's label keeps its default, which tells "no time known" apart from a time
// of zero.
void fillLabels(Recording& recording, qint64 duration, qint64 processingTime, std::optional<qint64> modelTime)
{
    const auto language = preferredLanguage();
    recording.durationString = formatDuration(duration, language);
    recording.processingTimeString = formatDuration(processingTime, language);
    if (modelTime)
        recording.languageModelProcessingTimeString = formatDuration(*modelTime, language);
    const QString datetime = storedForm(recording.metadata->datetime);
    recording.datetimeISOString = formatDateTime(datetime);
    recording.dateString = formatDayMonth(datetime);
    recording.timeRangeString = reformatDateString(datetime);
}

} // namespace

// Warms up the label formatting on a pool thread. The flag lets the first call through and turns
// later ones into no-ops, so it may be called repeatedly; the formatted results are discarded.
void prepareRecordingLabelFormats()
{
    static std::atomic_flag started = ATOMIC_FLAG_INIT;
    if (started.test_and_set())
        return;
    QThreadPool::globalInstance()->start([] {
        // The formatters are per thread; what this leaves loaded is the
        // data they are made from, which the GUI thread's then share.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const auto language = preferredLanguage();
        formatDuration(1500, language);
        formatDuration(61000, language);
        const QString stored = formatRecordingDate(now);
        formatDateTime(stored);
        formatDayMonth(stored);
        reformatDateString(stored);
        relativeDayLabel(now, now);
    });
}

namespace {

// Fills the id and the paths and leaves the metadata unset; the caller attaches it before asking
// for labels. The id is the row's own, so it stays the same each time the row is loaded.
Recording rowEntry(const RecordingTable& row, const QString& recordingsFolder)
{
    Recording recording;
    recording.id = row.id;
    recording.folderPath = QDir(recordingsFolder).filePath(row.folderName);
    recording.metaPath = QDir(recording.folderPath).filePath(QLatin1String(RecordingMetadataWriter::kFileName));
    return recording;
}

/// Audio files already resolved, by recording id; shared by every thread.
struct AudioFileCache {
    QMutex lock;
    QHash<QUuid, QString> paths;
};

AudioFileCache& audioFileCache()
{
    static AudioFileCache cache;
    return cache;
}

} // namespace

// Prefers the playable file, then the stored ogg, then the wav path. The last is returned even
// when no such file exists, so a caller must be ready for a path with nothing behind it.
QString Recording::audioFileURL() const
{
    AudioFileCache& cache = audioFileCache();
    {
        // The lock covers just the lookup and is released before the slower resolving. The slash
        // added to the folder keeps /r/a from matching a path remembered under /r/ab.
        const QMutexLocker locker(&cache.lock);
        // A path remembered before the folder moved is looked up again.
        if (const auto found = cache.paths.constFind(id);
            found != cache.paths.cend() && found->startsWith(QDir(folderPath).path() + QLatin1Char('/')))
            return *found;
    }
    // Resolved outside the lock (it may decode); two threads resolving the
    // same id both store the same answer.
    QString path;
    if (const auto playable = recordingPlaybackURL(folderPath))
        path = *playable;
    else if (const auto stored = recordingOggFileURL(folderPath))
        path = *stored;
    else
        path = QDir(folderPath).filePath(kRecordingWavFileName);
    // A folder whose audio is not there yet must not stay without audio for
    // the rest of the session, so only files that exist are remembered.
    if (QFileInfo::exists(path)) {
        const QMutexLocker locker(&cache.lock);
        cache.paths.insert(id, path);
    }
    return path;
}

// Gives a new random id on each call, so two loads of one folder are not equal by id. A failed
// read does not throw: it is logged and placeholder metadata is attached.
Recording Recording::fromFolder(const QString& folderPath)
{
    Recording recording;
    recording.folderPath = folderPath;
    recording.metaPath = QDir(folderPath).filePath(QLatin1String(RecordingMetadataWriter::kFileName));
    recording.id = QUuid::createUuid();
    try {
        recording.metadata = std::make_shared<RecordingMetadata>(RecordingMetadataWriter::read(folderPath));
        fillLabels(recording, recording.metadata->duration, recording.metadata->processingTime,
                   recording.metadata->languageModelProcessingTime);
    } catch (const std::exception& error) {
        logErrorMessage("Error parsing recording metadata:", localizedDescriptionOf(error));
        // The placeholder carries the current time, so the entry sorts among the newest. Its model
        // name is set only if the catalog still lists the "small" model.
        auto placeholder = std::make_shared<RecordingMetadata>();
        placeholder->datetime = formatRecordingDate(QDateTime::currentDateTimeUtc());
        placeholder->modelKey = QStringLiteral("small");
        for (const auto& model : ModelManager::builtInLocalVoiceModels())
            if (model.id == QLatin1String("small"))
                placeholder->modelName = model.qualifiedName();
        placeholder->languageSelected = QStringLiteral("en");
        recording.metadata = std::move(placeholder);
    }
    return recording;
}

Recording Recording::fromMetadata(const QString& folderPath, RecordingMetadata metadata)
{
    Recording recording;
    recording.folderPath = folderPath;
    recording.metaPath = QDir(folderPath).filePath(QLatin1String(RecordingMetadataWriter::kFileName));
    recording.id = QUuid::createUuid();
    recording.metadata = std::make_shared<RecordingMetadata>(std::move(metadata));
    fillLabels(recording, recording.metadata->duration, recording.metadata->processingTime,
               recording.metadata->languageModelProcessingTime);
    return recording;
}

Recording Recording::fromRow(const RecordingTable& row, const QString& recordingsFolder)
{
    Recording recording = rowEntry(row, recordingsFolder);
    auto metadata = std::make_shared<RecordingMetadata>();
    // This form ends in Z, as in 2024-05-01T10:00:00Z; the label helper converts it to the stored
    // form before formatting.
    metadata->datetime = row.datetime.toUTC().toString(Qt::ISODate);
    metadata->duration = row.duration;
    metadata->processingTime = row.processingTime;
    metadata->languageModelProcessingTime = row.languageModelProcessingTime;
    metadata->rawResult = row.rawResult;
    // An empty result falls back to the raw one, so a row without processed text still has
    // something to show.
    metadata->result = row.result.isEmpty() ? row.rawResult : row.result;
    if (!row.llmResult.isEmpty())
        metadata->llmResult = row.llmResult;
    metadata->modeName = row.modeName;
    metadata->modelName = row.modelName;
    metadata->languageModelName = row.languageModelName;
    metadata->prompt = row.prompt;
    metadata->promptContext = row.promptContext;
    metadata->kind = recordingKindFromText(row.kind);
    if (row.endedUnexpectedly)
        metadata->endedUnexpectedly = true;
    if (!row.damagedReason.isEmpty())
        metadata->damagedReason = row.damagedReason;
    // The row holds empty strings where the metadata holds no value, so empty text is turned into
    // none.
    auto present = [](const QString& text) { return text.isEmpty() ? std::nullopt : std::optional(text); };
    metadata->title = present(row.title);
    // Read with the row anyway (shared, not copied): a search that found a
    // meeting by its private notes shows the line it found.
    metadata->privateNotes = present(row.privateNotes);
    metadata->templateKey = present(row.templateKey);
    metadata->templateName = present(row.templateName);
    recording.metadata = std::move(metadata);
    // A model time of zero or less in the row counts as none here, so no label is made for it.
    fillLabels(recording, row.duration, row.processingTime,
               row.languageModelProcessingTime > 0 ? std::optional(row.languageModelProcessingTime) : std::nullopt);
    return recording;
}

// Takes all metadata from the row's full conversion, and the labels from that metadata rather than
// from the row's columns.
Recording Recording::fromFullRow(const RecordingTable& row, const QString& recordingsFolder)
{
    Recording recording = rowEntry(row, recordingsFolder);
    recording.metadata = std::make_shared<RecordingMetadata>(makeMetadata(row));
    fillLabels(recording, recording.metadata->duration, recording.metadata->processingTime,
               recording.metadata->languageModelProcessingTime);
    return recording;
}

// Each argument has three states: none leaves the field as it is, an empty string clears it, and
// other text replaces it. A caller can thus change the notes without touching their title.
void applyPrivateNotes(const std::optional<QString>& notes, const std::optional<QString>& title,
                       RecordingMetadata& metadata)
{
    if (notes)
        metadata.privateNotes = notes->isEmpty() ? std::nullopt : notes;
    if (title)
        metadata.privateNotesTitle = title->isEmpty() ? std::nullopt : title;
}

// The id is the first moment of the day in the zone, in seconds with ".0" added: 2 January 1970 in
// UTC gives "86400.0". The same day gives another id in another zone, so use the zone the groups
// were made with.
QString RecordingDateGroup::id(const QTimeZone& zone) const
{
    return QString::number(date.startOfDay(zone).toSecsSinceEpoch()) + QStringLiteral(".0");
}

QList<RecordingDateGroup> makeRecordingDateGroups(const QList<Recording>& recordings, const QTimeZone& zone)
{
    struct Dated {
        QDateTime date;
        const Recording* recording;
    };
    // Holds pointers into the caller's list, which stays unchanged during the call, so sorting
    // moves no whole recordings.
    std::vector<Dated> dated;
    for (const auto& recording : recordings) {
        const auto date = parseRecordingDate(recording.metadata ? recording.metadata->datetime : QString());
        // A date that does not parse becomes the first day of year 1, which puts the recording at
        // the end instead of dropping it.
        dated.push_back({date.value_or(QDateTime(QDate(1, 1, 1), QTime(0, 0), QTimeZone::utc())), &recording});
    }
    // Newest first; equal moments are ordered by the date's text and then by id. std::sort is not
    // stable, so without these tie-breaks such recordings could change places between calls.
    std::sort(dated.begin(), dated.end(), [](const Dated& a, const Dated& b) {
        if (a.date != b.date)
            return a.date > b.date;
        const QString& left = a.recording->metadata->datetime;
        const QString& right = b.recording->metadata->datetime;
        if (left != right)
            return left > right;
        return a.recording->id.toString().toUpper() > b.recording->id.toString().toUpper();
    });
    QList<RecordingDateGroup> groups;
    for (const auto& entry : dated) {
        // The day is taken in the given zone: 23:30 UTC on 1 May falls on 2 May at two hours
        // ahead. As the entries are sorted by moment, comparing with the last group is enough to
        // keep a day together.
        const QDate day = entry.date.toTimeZone(zone).date();
        if (groups.isEmpty() || groups.last().date != day)
            groups.append({day, {}});
        groups.last().recordings.append(*entry.recording);
    }
    return groups;
}

} // namespace velm

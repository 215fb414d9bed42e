#pragma once

#include "history/RecordingMetadata.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QTimeZone>
#include <QUuid>

#include <memory>
#include <optional>

namespace velm {

struct RecordingTable;

/// One entry of the recording history. Copies share one metadata object;
/// the labels are formatted once, when the entry is built.
struct Recording {
    QString folderPath;
    QString metaPath;
    QUuid id;
    std::shared_ptr<RecordingMetadata> metadata;
    bool fullMetadataLoaded = false;
    QString durationString;
    QString processingTimeString;
    std::optional<QString> languageModelProcessingTimeString;
    QString datetimeISOString;
    QString dateString;
    QString timeRangeString;

    /// From a folder's meta.json (a new id each time); a file that cannot be
    /// read gives placeholder metadata, empty labels and a log line.
    static Recording fromFolder(const QString& folderPath);
    /// From a record held in memory (a recording session's), a new id.
    static Recording fromMetadata(const QString& folderPath, RecordingMetadata metadata);
    /// From a database row, with the summary of the metadata the row holds.
    static Recording fromRow(const RecordingTable& row, const QString& recordingsFolder);
    /// From a database row, with the metadata converted in full.
    static Recording fromFullRow(const RecordingTable& row, const QString& recordingsFolder);

    /// The audio file to play: a WAV of the folder (output.ogg is converted
    /// once when there is no output.wav), else output.ogg or output.wav, else
    /// the folder's output.wav even though it does not exist. Remembered per
    /// `id` for the life of the process, except a path with no file behind
    /// it, which is looked up again next time. May decode: not on the main
    /// thread.
    QString audioFileURL() const;
};

/// Loads, once per launch and on a pool thread, the locale data that a
/// history row's labels and its day heading are formatted with: the first
/// row made otherwise loads it where the row is made, on the GUI thread at a
/// meeting's end, and it stays loaded from then on. Any thread; non-blocking.
void prepareRecordingLabelFormats();

/// Sets the private notes and their title: an absent argument leaves its
/// field, an empty text removes it (blanks are not empty).
void applyPrivateNotes(const std::optional<QString>& notes, const std::optional<QString>& title,
                       RecordingMetadata& metadata);

/// Recordings of one day.
struct RecordingDateGroup {
    QDate date;
    QList<Recording> recordings;

    /// Stable identity for list views: the start of the day in `zone` as
    /// seconds since 1970, written with a decimal point ("1714604400.0").
    QString id(const QTimeZone& zone = QTimeZone::systemTimeZone()) const;
};

/// Groups by the day of each recording's datetime in `zone` (unreadable
/// dates count as the distant past): newest day first; inside a day newer
/// first, then greater datetime text, then greater id text.
QList<RecordingDateGroup> makeRecordingDateGroups(const QList<Recording>& recordings,
                                                  const QTimeZone& zone = QTimeZone::systemTimeZone());

} // namespace velm

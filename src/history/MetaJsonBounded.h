#pragma once

#include "history/MetaJsonLayout.h"
#include "history/RecordingMetadata.h"
#include "util/ContentBudget.h"
#include "util/FileUtilities.h"

#include <QByteArray>
#include <QJsonArray>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QFile;
class QIODevice;

namespace velm {

/// How much of one meta.json is read. A file within every budget is read
/// whole, as it always was; past one (a meeting synced from elsewhere with a
/// million segments) only the first elements of each list past its budget
/// are read, the rest counted.
struct MetaJsonBudget {
    /// The largest file read whole; past it the lists are read bounded.
    qint64 wholeReadBytes = FileSizeLimit::recordingMetadata;
    /// What is read of a larger file besides its bounded lists.
    qint64 memberBytes = FileSizeLimit::recordingMetadata;
    /// The largest file read at all.
    qint64 fileBytes = FileSizeLimit::wholeFile;
    /// Elements read of each list: a day of talk at a segment every four
    /// seconds, so any meeting held is read whole, and one synced from
    /// elsewhere opens at once; the views show their own budget of them,
    /// and say the rest.
    qint64 segments = qint64(ContentBudget::kListItems) * 10;
    qint64 speakers = qint64(ContentBudget::kListItems) * 10;
    /// Names only, which the views read whole to copy them.
    qint64 attendees = qint64(ContentBudget::kListItems) * 500;
};

/// What a bounded read keeps of its file to write changes back in place:
/// which lists were bounded, and what was read of them.
struct MetaJsonBoundedOrigin {
    QSet<QString> boundedLists;
    std::vector<RecordingSegment> segments;
    QJsonArray unreadableSegments;
    std::vector<RecordingSpeaker> speakers;
    QJsonArray unreadableSpeakers;
    std::optional<QStringList> attendees;
    /// A file naming one key twice cannot be changed in place.
    bool patchable = true;
};

/// Reads a meta.json within its budget and puts a bounded record's changes
/// back into the file. Any thread.
class MetaJsonBounded {
public:
    /// The record of `bytes`: whole when within the budget, else bounded.
    /// Throws as RecordingMetadata::fromJson, or when the members besides
    /// the bounded lists are past the budget. Gives the layout the
    /// record was found by to `layout` (none when the reader alone read it).
    static RecordingMetadata read(const QByteArray& bytes, const MetaJsonBudget& budget,
                                  MetaJsonLayout* layout = nullptr);
    /// The record of a file past the size read whole, read a piece at a
    /// time: always bounded, in memory of its budget whatever its size.
    static RecordingMetadata read(QIODevice& device, const MetaJsonBudget& budget, MetaJsonLayout* layout = nullptr);
    /// Opens a regular file to read (a link to one is followed); a FIFO,
    /// device or folder is refused without blocking. Throws a file read error.
    static void openRegularFile(const QString& path, QFile& file);
    /// `current` with the members of `metadata` that differ from it put in
    /// place, every other byte as it is. Throws, leaving the file to stand,
    /// when a bounded list was changed (what was left out of it would be lost).
    static QByteArray patched(const QByteArray& current, const RecordingMetadata& metadata);

    /// A member's text from its key to the end of its value, or of the last
    /// element kept of a bounded list; none when past what is held.
    using MemberText = std::function<std::optional<QByteArray>(const MetaJsonLayout::Member&)>;
    /// The bounded record of a file of `layout`, read through `textOf`.
    static RecordingMetadata boundedRecord(const MetaJsonLayout& layout, const MetaJsonBudget& budget,
                                           const MemberText& textOf);

    /// One range of a file replaced by a text.
    struct Edit {
        qint64 begin;
        qint64 end;
        QByteArray text;
    };
    /// The edits, in order and apart, that put the members of the bounded
    /// `metadata` that differ from the file of `layout` in place. Every
    /// member but the bounded lists holds its `valueText`; `byteAt` reads
    /// the file. Throws as patched().
    static std::vector<Edit> edits(const MetaJsonLayout& layout, const RecordingMetadata& metadata,
                                   const std::function<char(qint64)>& byteAt);

    /// Whether a member the file lacks is added when the record holds it as
    /// a missing member reads (a whole write adds it).
    enum class MissingMembers { leftOutWhenDefault, added };
    /// The edits that make the file of `layout` hold `metadata`, the lists
    /// named in `keptLists` left as they stand in the file (the caller knows
    /// them unchanged). Every other member holds its `valueText`.
    static std::vector<Edit> editsKeeping(const MetaJsonLayout& layout, const RecordingMetadata& metadata,
                                          const QSet<QString>& keptLists, MissingMembers missing,
                                          const std::function<char(qint64)>& byteAt);
};

} // namespace velm

#include "history/MetaJsonBoundedFile.h"

#include "history/MetaJsonLayoutCache.h"
#include "util/FileSplice.h"
#include "util/FileUtilities.h"
#include "util/FreedMemory.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include <unistd.h>

namespace velm {

namespace {

MetaJsonLayoutCache::Keep keepOf(const MetaJsonBudget& budget)
{
    return {budget.segments, budget.speakers, budget.attendees, budget.memberBytes};
}

/// A record read whole is kept from files of this size on: smaller ones
/// are read again in less time than a look-up saves.
constexpr qint64 kWholeRecordKept = qint64(4) << 20;

/// Whether the file's times are older than the clock's steps: a change to
/// it from now on changes its identity. A file changed in the step it was
/// looked at might change again within that step unseen, so the record read
/// from it is not kept (its layout is, the bytes checked before each use).
bool settled(const FileIdentity& identity)
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const qint64 nowNs = qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
    return nowNs - std::max(identity.modifiedNs, identity.changedNs) > 100'000'000;
}

/// `length` bytes of `fd` from `offset`; fewer at its end.
QByteArray bytesAt(int fd, qint64 offset, qint64 length)
{
    QByteArray bytes(qsizetype(length), Qt::Uninitialized);
    qint64 done = 0;
    while (done < length) {
        const ssize_t count = ::pread(fd, bytes.data() + done, size_t(length - done), offset + done);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        done += count;
    }
    bytes.truncate(qsizetype(done));
    return bytes;
}

/// Whether the file still holds the keys and the list brackets where the
/// layout found them: a cheap guard besides the file's identity.
bool stillMatches(int fd, const MetaJsonLayout& layout)
{
    for (const auto& member : layout.members) {
        if (member.keyText.isEmpty() || bytesAt(fd, member.keyStart, member.keyText.size()) != member.keyText)
            return false;
        if (member.elementCount >= 0 &&
            (bytesAt(fd, member.valueStart, 1) != "[" || bytesAt(fd, member.valueEnd - 1, 1) != "]"))
            return false;
    }
    return bytesAt(fd, layout.closingBrace, 1) == "}";
}

/// Whether `text` begins and ends as one JSON value does.
bool wholeValue(const QByteArray& text)
{
    if (text.isEmpty())
        return false;
    const char first = text.front();
    const char last = text.back();
    const auto plain = [](char c) { return QChar::isLetterOrNumber(uchar(c)) || c == '-' || c == '+' || c == '.'; };
    if (first == '"')
        return text.size() >= 2 && last == '"';
    if (first == '{' || first == '[')
        return last == (first == '{' ? '}' : ']');
    return plain(first) && plain(last);
}

/// Each member's text as MetaJsonBounded reads it, from the file.
MetaJsonBounded::MemberText textsOf(int fd)
{
    return [fd](const MetaJsonLayout::Member& member) -> std::optional<QByteArray> {
        const bool cut = member.keptCount < member.elementCount;
        const qint64 end = cut ? member.keptEnd : member.valueEnd;
        QByteArray text = bytesAt(fd, member.keyStart, end - member.keyStart);
        if (text.size() != end - member.keyStart)
            return std::nullopt;
        if (cut)
            text.append(']');
        return text;
    };
}

/// The layout of the file the edits made, or none when they add, remove or
/// replace more than plain members' values.
std::optional<MetaJsonLayout> layoutAfter(MetaJsonLayout layout, const std::vector<MetaJsonBounded::Edit>& edits)
{
    qint64 shift = 0;
    std::size_t next = 0;
    for (auto& member : layout.members) {
        if (next < edits.size() && edits[next].begin < member.valueStart)
            return std::nullopt;
        member.keyStart += shift;
        const qint64 oldStart = member.valueStart;
        member.valueStart += shift;
        if (member.elementCount >= 0)
            member.keptEnd += shift;
        if (next < edits.size() && edits[next].begin == oldStart) {
            const auto& edit = edits[next++];
            if (edit.end != member.valueEnd || member.elementCount >= 0)
                return std::nullopt;
            shift += edit.text.size() - (edit.end - edit.begin);
            member.valueEnd = member.valueStart + edit.text.size();
        } else {
            member.valueEnd += shift;
        }
    }
    if (next != edits.size())
        return std::nullopt;
    layout.closingBrace += shift;
    return layout;
}

/// The file of `size` bytes with `edits` made: the ranges between them copied.
std::vector<FilePiece> piecesOf(const std::vector<MetaJsonBounded::Edit>& edits, qint64 size)
{
    std::vector<FilePiece> pieces;
    qint64 copied = 0;
    for (const auto& edit : edits) {
        if (edit.begin > copied)
            pieces.push_back({copied, edit.begin - copied, {}});
        if (!edit.text.isEmpty())
            pieces.push_back({-1, 0, edit.text});
        copied = edit.end;
    }
    if (size > copied)
        pieces.push_back({copied, size - copied, {}});
    return pieces;
}

char byteOf(int fd, qint64 at)
{
    const QByteArray one = bytesAt(fd, at, 1);
    return one.isEmpty() ? '\0' : one.front();
}

bool sameSpeakerList(const std::vector<RecordingSpeaker>& a, const std::vector<RecordingSpeaker>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const auto& x, const auto& y) { return x.name == y.name && x.number == y.number; });
}

/// The lists of `metadata` that are as in `read`, the record of the file.
QSet<QString> unchangedLists(const RecordingMetadata& metadata, const RecordingMetadata& read)
{
    QSet<QString> lists;
    if (metadata.segments == read.segments && metadata.unreadableSegments == read.unreadableSegments)
        lists.insert(QStringLiteral("segments"));
    if (sameSpeakerList(metadata.speakers, read.speakers) && metadata.unreadableSpeakers == read.unreadableSpeakers)
        lists.insert(QStringLiteral("speakers"));
    if (metadata.attendees && metadata.attendees == read.attendees)
        lists.insert(QStringLiteral("attendees"));
    return lists;
}

} // namespace

RecordingMetadata MetaJsonBoundedFile::read(const QString& path, const MetaJsonBudget& budget)
{
    if (!QFileInfo(path).isFile())
        return MetaJsonBounded::read(readFileContents(path, budget.wholeReadBytes), budget);
    QFile file;
    MetaJsonBounded::openRegularFile(path, file);
    const std::optional<FileIdentity> identity = fileIdentityOf(file.handle());
    auto& cache = MetaJsonLayoutCache::shared();
    if (identity) {
        auto found = cache.find(path, *identity, keepOf(budget));
        if (found && found->record && !found->record->isReadBounded())
            return *found->record;
        if (found && !found->readWhole && !found->layout.members.empty() &&
            stillMatches(file.handle(), found->layout)) {
            if (found->record)
                return *found->record;
            auto record = std::make_shared<const RecordingMetadata>(
                MetaJsonBounded::boundedRecord(found->layout, budget, textsOf(file.handle())));
            if (fileIdentityOf(file.handle()) == identity && settled(*identity))
                cache.store(path, *identity, found->keep, std::move(found->layout), record);
            return *record;
        }
    }
    MetaJsonLayout layout;
    RecordingMetadata metadata =
        !identity || identity->size <= budget.wholeReadBytes
            ? MetaJsonBounded::read(readFileContents(path, budget.wholeReadBytes), budget, &layout)
            : MetaJsonBounded::read(file, budget, &layout);
    // Kept only when the file stood still while it was read.
    if (!identity || fileIdentityOf(path) != identity || fileIdentityOf(file.handle()) != identity)
        return metadata;
    if (metadata.isReadBounded() || (settled(*identity) && identity->size >= kWholeRecordKept)) {
        auto record = settled(*identity) ? std::make_shared<const RecordingMetadata>(std::move(metadata))
                                         : std::shared_ptr<const RecordingMetadata>();
        RecordingMetadata read = record ? *record : std::move(metadata);
        const bool readWhole = !read.isReadBounded();
        cache.store(path, *identity, keepOf(budget), std::move(layout), std::move(record), readWhole);
        return read;
    }
    return metadata;
}

void MetaJsonBoundedFile::write(const QString& path, const RecordingMetadata& metadata, const MetaJsonBudget& budget)
{
    QFile file;
    MetaJsonBounded::openRegularFile(path, file);
    const int fd = file.handle();
    const std::optional<FileIdentity> identity = fileIdentityOf(fd);
    if (!identity)
        throw fileReadError(path, errno);
    auto& cache = MetaJsonLayoutCache::shared();
    std::optional<MetaJsonLayoutCache::Found> found = cache.find(path, *identity);
    if (found && !found->readWhole && !found->layout.members.empty() && stillMatches(fd, found->layout)) {
        const QSet<QString>& bounded = metadata.boundedOrigin ? metadata.boundedOrigin->boundedLists : QSet<QString>();
        for (auto& member : found->layout.members) {
            if (bounded.contains(member.key))
                continue;
            member.valueText = bytesAt(fd, member.valueStart, member.valueEnd - member.valueStart);
            if (!wholeValue(*member.valueText)) {
                found.reset();
                break;
            }
        }
    } else {
        found.reset();
    }
    if (!found) {
        // Unknown or changed since it was read: scanned again, its members
        // besides the lists held to compare them with the record.
        const auto budgetOf = [&budget](const QString& key) {
            return key == QLatin1String("segments")    ? budget.segments
                   : key == QLatin1String("speakers")  ? budget.speakers
                   : key == QLatin1String("attendees") ? budget.attendees
                                                       : qint64(-1);
        };
        found = MetaJsonLayoutCache::Found{
            MetaJsonLayout::scan(file, budgetOf, budget.memberBytes / 4, budget.memberBytes), keepOf(budget)};
    }
    const std::vector<MetaJsonBounded::Edit> edits =
        MetaJsonBounded::edits(found->layout, metadata, [fd](qint64 at) { return byteOf(fd, at); });
    if (edits.empty()) {
        cache.store(path, *identity, found->keep, std::move(found->layout));
        return;
    }
    const FileIdentity written = writePrivateFileFromPieces(path, fd, piecesOf(edits, identity->size));
    if (auto after = layoutAfter(std::move(found->layout), edits); after && written.inode != 0)
        cache.store(path, written, found->keep, std::move(*after));
    else
        cache.forget(path);
}

bool MetaJsonBoundedFile::writeChanges(const QString& path, const RecordingMetadata& metadata, qint64 largestFile)
{
    if (metadata.isReadBounded() || !QFileInfo(path).isFile())
        return false;
    QFile file;
    try {
        MetaJsonBounded::openRegularFile(path, file);
    } catch (const std::exception&) {
        return false;
    }
    const int fd = file.handle();
    const std::optional<FileIdentity> identity = fileIdentityOf(fd);
    if (!identity || identity->size < kWholeRecordKept)
        return false;
    auto& cache = MetaJsonLayoutCache::shared();
    std::optional<MetaJsonLayoutCache::Found> found = cache.find(path, *identity);
    if (!found || !found->readWhole || !found->record || found->layout.members.empty() ||
        !stillMatches(fd, found->layout))
        return false;
    // The file's lists that the record holds as they were read stand as they are.
    QSet<QString> keys;
    for (const auto& member : found->layout.members)
        keys.insert(member.key);
    if (keys.size() != qsizetype(found->layout.members.size()))
        return false;
    // A list the file lacks is added as a whole write adds it.
    const QSet<QString> kept = unchangedLists(metadata, *found->record) & keys;
    for (auto& member : found->layout.members) {
        if (kept.contains(member.key))
            continue;
        member.valueText = bytesAt(fd, member.valueStart, member.valueEnd - member.valueStart);
        if (!wholeValue(*member.valueText))
            return false;
    }
    const std::vector<MetaJsonBounded::Edit> edits =
        MetaJsonBounded::editsKeeping(found->layout, metadata, kept, MetaJsonBounded::MissingMembers::added,
                                      [fd](qint64 at) { return byteOf(fd, at); });
    qint64 size = identity->size;
    for (const auto& edit : edits)
        size += edit.text.size() - (edit.end - edit.begin);
    if (size > largestFile)
        return false;
    auto written = std::make_shared<const RecordingMetadata>(metadata);
    if (edits.empty()) {
        cache.store(path, *identity, found->keep, std::move(found->layout), std::move(written), true);
        return true;
    }
    // The changed members' texts took blocks of several times their size to build.
    FreedMemory::returnToSystemHere();
    const FileIdentity identityWritten = writePrivateFileFromPieces(path, fd, piecesOf(edits, identity->size));
    if (auto after = layoutAfter(std::move(found->layout), edits); after && identityWritten.inode != 0)
        cache.store(path, identityWritten, found->keep, std::move(*after), std::move(written), true);
    else
        cache.forget(path);
    return true;
}

} // namespace velm

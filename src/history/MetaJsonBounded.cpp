/*
 * Reads a recording's JSON metadata either whole or with its segments, speakers and attendees cut
 * to a budget, and turns later changes into edits of the file's own bytes. Both read overloads
 * scan the member positions first; a bounded read then joins the kept member texts into a smaller
 * object and parses that. The bounded record carries an origin that says which lists were cut and
 * what was read of them. A write checks that origin before anything is compared, then yields
 * sorted byte ranges with their new texts, which patched applies to bytes in memory.
 */
#include "history/MetaJsonBounded.h"

#include "history/JsonStringText.h"
#include "history/RecordingMetadataWriter.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velm {

namespace {

constexpr const char* kBoundedLists[] = {"segments", "speakers", "attendees"};

// A result of -1 means the member is no bounded list. Lists are counted from 0, so a negative
// element count marks every other member, and no negative count exceeds -1 in the over-budget
// check.
qint64 listBudget(const QString& key, const MetaJsonBudget& budget)
{
    if (key == QLatin1String("segments"))
        return budget.segments;
    if (key == QLatin1String("speakers"))
        return budget.speakers;
    if (key == QLatin1String("attendees"))
        return budget.attendees;
    return -1;
}

bool sameSpeakers(const std::vector<RecordingSpeaker>& a, const std::vector<RecordingSpeaker>& b)
{
    // Passing both ends of both lists makes lists of different lengths unequal instead of reading
    // past the shorter one.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const auto& x, const auto& y) { return x.name == y.name && x.number == y.number; });
}

/// Whether the record still holds the bounded list as it was read.
bool keepsShownList(const QString& key, const RecordingMetadata& metadata, const MetaJsonBoundedOrigin& origin)
{
    if (key == QLatin1String("segments"))
        return metadata.segments == origin.segments && metadata.unreadableSegments == origin.unreadableSegments;
    if (key == QLatin1String("speakers"))
        return sameSpeakers(metadata.speakers, origin.speakers) &&
               metadata.unreadableSpeakers == origin.unreadableSpeakers;
    // An unset list and an empty one compare as different here, so turning one into the other
    // counts as a change.
    return metadata.attendees == origin.attendees;
}

// Any key besides the first two falls through to the attendees, so callers pass only the three
// list names.
void clearList(const QString& key, RecordingMetadata& metadata)
{
    if (key == QLatin1String("segments")) {
        metadata.segments.clear();
        metadata.unreadableSegments = {};
    } else if (key == QLatin1String("speakers")) {
        metadata.speakers.clear();
        metadata.unreadableSpeakers = {};
    } else {
        metadata.attendees.reset();
    }
}

/// A JSON value's text on its own (a scalar included).
QByteArray valueText(const QJsonValue& value)
{
    // A JSON document holds only an array or object at its top, so the value is wrapped in an
    // array and the two brackets are cut off again: 5 becomes [5], then 5. The compact form adds
    // no blanks or line break that would shift the cut.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

std::optional<QJsonValue> parsedValue(const QByteArray& bytes, qint64 start, qint64 end)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson('[' + bytes.mid(start, end - start) + ']', &error);
    // The size check refuses text that is valid only inside the brackets: an empty range gives no
    // element, and "1,2" gives two.
    if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1)
        return std::nullopt;
    return document.array().at(0);
}

// The shift by 20 turns bytes into whole megabytes, rounded down: 5,000,000 bytes are shown as 4.
DomainError tooLarge(const MetaJsonBudget& budget)
{
    return DomainError(QLatin1String(RecordingMetadataWriter::kErrorDomain), EFBIG,
                       QCoreApplication::translate("RecordingMetadataWriter",
                                                   "its details besides the transcript's lists are larger than %1 MB")
                           .arg(budget.memberBytes >> 20));
}

DomainError notChangeable()
{
    return DomainError(QLatin1String(RecordingMetadataWriter::kErrorDomain), EROFS,
                       QCoreApplication::translate(
                           "RecordingMetadataWriter",
                           "This meeting is too large for its transcript, speakers or attendees to be changed here; "
                           "they are kept as they are. Its name and notes can still be changed."));
}

} // namespace

RecordingMetadata MetaJsonBounded::read(const QByteArray& bytes, const MetaJsonBudget& budget, MetaJsonLayout* found)
{
    MetaJsonLayout layout;
    try {
        // A bounded list holds at most a quarter of what is read besides.
        layout = MetaJsonLayout::scan(
            bytes, [&budget](const QString& key) { return listBudget(key, budget); }, budget.memberBytes / 4);
    } catch (const std::exception&) {
        // The reader's own verdict on what it reads whole.
        if (bytes.size() <= budget.wholeReadBytes)
            return RecordingMetadata::fromJson(bytes);
        // Past that size the bytes are not handed to the reader whole, so the scan's failure
        // stands as the answer.
        throw;
    }
    // Either limit is enough: a small file with one list past its element budget is read bounded
    // too.
    bool overBudget = bytes.size() > budget.wholeReadBytes;
    for (const auto& member : layout.members)
        overBudget = overBudget || member.elementCount > listBudget(member.key, budget);
    // This moves the layout away, so it runs only after the last use of it. The key text reaches
    // up to the value's first byte, taking in the colon and any blanks, and lets a later look at
    // the file confirm the position.
    const auto giveLayout = [&] {
        if (!found)
            return;
        for (auto& member : layout.members)
            member.keyText = bytes.mid(member.keyStart, member.valueStart - member.keyStart);
        *found = std::move(layout);
    };
    if (!overBudget) {
        RecordingMetadata metadata = RecordingMetadata::fromJson(bytes);
        giveLayout();
        return metadata;
    }

    RecordingMetadata metadata = boundedRecord(layout, budget, [&bytes](const MetaJsonLayout::Member& member) {
        // The kept range stops before the list's own bracket, so one is added: a list [a,b,c] with
        // two elements kept is passed on as [a,b].
        if (member.keptCount < member.elementCount)
            return std::optional(bytes.mid(member.keyStart, member.keptEnd - member.keyStart) + ']');
        return std::optional(bytes.mid(member.keyStart, member.valueEnd - member.keyStart));
    });
    giveLayout();
    return metadata;
}

void MetaJsonBounded::openRegularFile(const QString& path, QFile& file)
{
    // Non-blocking, so that a FIFO without a writer answers at once.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        throw fileReadError(path, errno);
    struct stat status {};
    // The check is made on the open descriptor, not the path, so it speaks of the very file that
    // will be read.
    const bool regular = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    if (!regular || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw fileReadError(path, regular ? EIO : EINVAL);
    }
}

RecordingMetadata MetaJsonBounded::read(QIODevice& device, const MetaJsonBudget& budget, MetaJsonLayout* found)
{
    // There is no fallback to a whole read here: a scan that fails ends the read with its
    // exception.
    MetaJsonLayout layout = MetaJsonLayout::scan(
        device, [&budget](const QString& key) { return listBudget(key, budget); }, budget.memberBytes / 4,
        budget.memberBytes);
    RecordingMetadata metadata =
        boundedRecord(layout, budget, [](const MetaJsonLayout::Member& member) -> std::optional<QByteArray> {
            // A list asked for is held to the end of its last element kept.
            const bool list = member.elementCount >= 0;
            const std::optional<QByteArray>& text = list ? member.keptText : member.valueText;
            // No text means the member was larger than what is held; boundedRecord answers that
            // with the too-large error.
            if (!text)
                return std::nullopt;
            // Unlike the overload for bytes, every list gets its bracket here, even one with
            // nothing left out, because its held text always ends at the last kept element.
            return member.keyText + ':' + *text + (list ? "]" : "");
        });
    if (found)
        *found = std::move(layout);
    return metadata;
}

RecordingMetadata MetaJsonBounded::boundedRecord(const MetaJsonLayout& layout, const MetaJsonBudget& budget,
                                                 const MemberText& textOf)
{
    // The same reader reads what is kept: each member as it stands, each
    // bounded list cut after its budget.
    QByteArray kept;
    kept.append('{');
    QSet<QString> keys;
    bool repeated = false;
    QHash<QString, qint64> omitted;
    for (const auto& member : layout.members) {
        repeated = repeated || keys.contains(member.key);
        keys.insert(member.key);
        // A size of 1 is the opening brace alone, so the first member gets no comma before it.
        if (kept.size() > 1)
            kept.append(',');
        // With 12 elements in the file and 10 kept, 2 are recorded. A list kept in full gets no
        // entry, which later means it may still be changed.
        if (member.keptCount < member.elementCount)
            omitted.insert(member.key, member.elementCount - member.keptCount);
        const std::optional<QByteArray> text = textOf(member);
        if (!text)
            throw tooLarge(budget);
        kept.append(*text);
        // Checked after each member, so an oversized file stops the loop early. The sum includes
        // the kept list elements and the commas.
        if (kept.size() > budget.memberBytes + 2)
            throw tooLarge(budget);
    }
    kept.append('}');
    RecordingMetadata metadata = RecordingMetadata::fromJson(kept);
    // Releases the joined text before the origin's lists are copied, so the two are not held at
    // once.
    kept = {};
    metadata.omittedSegmentCount = omitted.value(QStringLiteral("segments"));
    metadata.omittedSpeakerCount = omitted.value(QStringLiteral("speakers"));
    metadata.omittedAttendeeCount = omitted.value(QStringLiteral("attendees"));
    // What was read of each bounded list, shared with the record (its
    // texts are not copied), to tell a change of it at the next write.
    auto origin = std::make_shared<MetaJsonBoundedOrigin>();
    // Edits find members by key, so a key that occurs twice leaves no single place to write to.
    origin->patchable = !repeated;
    for (auto it = omitted.constBegin(); it != omitted.constEnd(); ++it)
        origin->boundedLists.insert(it.key());
    origin->segments = metadata.segments;
    origin->unreadableSegments = metadata.unreadableSegments;
    origin->speakers = metadata.speakers;
    origin->unreadableSpeakers = metadata.unreadableSpeakers;
    origin->attendees = metadata.attendees;
    // Set even when no list was cut, so a later write of this record goes through the edits and
    // not a whole rewrite.
    metadata.boundedOrigin = std::move(origin);
    return metadata;
}

std::vector<MetaJsonBounded::Edit> MetaJsonBounded::edits(const MetaJsonLayout& layout,
                                                          const RecordingMetadata& metadata,
                                                          const std::function<char(qint64)>& byteAt)
{
    if (!metadata.boundedOrigin)
        throw notChangeable();
    const MetaJsonBoundedOrigin& origin = *metadata.boundedOrigin;
    if (!origin.patchable)
        throw notChangeable();
    // The record has no copy of the elements left out, so a changed list could be written only by
    // losing them. Lists that were read in full are not checked and can be edited.
    for (const QString& key : origin.boundedLists) {
        if (!keepsShownList(key, metadata, origin))
            throw notChangeable();
    }
    return editsKeeping(layout, metadata, origin.boundedLists, MissingMembers::leftOutWhenDefault, byteAt);
}

std::vector<MetaJsonBounded::Edit> MetaJsonBounded::editsKeeping(const MetaJsonLayout& layout,
                                                                 const RecordingMetadata& metadata,
                                                                 const QSet<QString>& keptLists, MissingMembers missing,
                                                                 const std::function<char(qint64)>& byteAt)
{
    // Works on a copy, so that emptying the kept lists spares building their JSON without touching
    // the caller's record.
    RecordingMetadata unlisted = metadata;
    for (const QString& key : keptLists)
        clearList(key, unlisted);
    QJsonObject next = unlisted.toJsonObject();
    // An emptied list may still have a key in the object; left there, it would be compared with
    // the file and overwrite the list meant to stay.
    for (const QString& key : keptLists)
        next.remove(key);
    // A time that is no number is refused as a whole write refuses it.
    if (!keptLists.contains(QStringLiteral("segments")))
        metadata.checkTimesFinite();

    const auto& members = layout.members;
    std::vector<bool> kept(members.size(), true);
    std::vector<Edit> edits;
    // Here `next` serves as the list of work left: a matched key is taken out, and what remains at
    // the end is new to the file. The keys in the layout must therefore be distinct, as a second
    // member of one name would be taken for a removed one.
    for (std::size_t i = 0; i < members.size(); ++i) {
        const auto& member = members[i];
        if (keptLists.contains(member.key))
            continue;
        if (!next.contains(member.key)) {
            kept[i] = false;
            continue;
        }
        // A list bounded when read is bounded still: the file's other
        // members are held, or it is not the file that was read.
        if (!member.valueText)
            throw notChangeable();
        const QJsonValue wanted = next.value(member.key);
        if (wanted.isString()) {
            // A text of megabytes (the notes) is compared and written without
            // the JSON document's copies of it.
            const QString text = wanted.toString();
            std::optional<bool> same = JsonStringText::reads(*member.valueText, text);
            // No answer from the direct comparison means the stored text has to be parsed after
            // all; text that does not parse counts as different and is replaced.
            if (!same) {
                const std::optional<QJsonValue> stored = parsedValue(*member.valueText, 0, member.valueText->size());
                same = stored && *stored == wanted;
            }
            if (!*same)
                edits.push_back({member.valueStart, member.valueEnd, JsonStringText::of(text)});
            next.remove(member.key);
            continue;
        }
        const std::optional<QJsonValue> stored = parsedValue(*member.valueText, 0, member.valueText->size());
        // Values are compared, not bytes, so a member that differs only in its blanks keeps its
        // text as it stands.
        if (!stored || *stored != wanted)
            edits.push_back({member.valueStart, member.valueEnd, valueText(wanted)});
        next.remove(member.key);
    }
    // A member gone from the record goes with the comma after it, or the
    // last ones with the comma before them.
    qsizetype remaining = std::count(kept.begin(), kept.end(), true);
    // One past the index of the last member that stays, or 0 when none does: with the first and
    // third of four kept, it is 3.
    const std::size_t lastKept =
        std::size_t(std::distance(kept.begin(), std::find(kept.rbegin(), kept.rend(), true).base()));
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (kept[i])
            continue;
        // Of members a, b, c and d with b and d gone, b's range runs from its key to c's key, and
        // d's from the end of c's value to the end of its own. A member that stays follows here,
        // so the next index exists.
        if (i < lastKept)
            edits.push_back({members[i].keyStart, members[i + 1].keyStart, {}});
        else if (lastKept > 0)
            edits.push_back({members[lastKept - 1].valueEnd, members.back().valueEnd, {}});
        else
            edits.push_back({members.front().keyStart, members.back().valueEnd, {}});
        // The range just added already covers every removed member up to the end; another one
        // would overlap it.
        if (i >= lastKept)
            break;
    }
    const auto blankAt = [&byteAt](qint64 at) {
        const char c = byteAt(at);
        return c == ' ' || c == '\n' || c == '\r' || c == '\t';
    };
    // What a member left out of the file reads as needs no member.
    static const QJsonObject absent = RecordingMetadata::fromJson("{}").toJsonObject();
    // With `added` the loop does not run, and members equal to their defaults are written as well.
    for (auto it = next.begin(); missing == MissingMembers::leftOutWhenDefault && it != next.end();)
        it = absent.contains(it.key()) && absent.value(it.key()) == it.value() ? next.erase(it) : std::next(it);
    if (!next.isEmpty()) {
        // Steps back over the blanks before the closing brace, so a comma lands right after the
        // last value and the brace keeps its own line.
        qint64 at = layout.closingBrace;
        while (at > 0 && blankAt(at - 1))
            --at;
        QByteArray added;
        for (auto it = next.constBegin(); it != next.constEnd(); ++it) {
            // Only the first member of an otherwise empty object goes without a comma. The count
            // rises with each one added, so the second gets its comma.
            added += (remaining++ == 0 ? "\n    " : ",\n    ") + valueText(it.key()) + ": " + valueText(it.value());
        }
        edits.push_back({at, at, added});
    }
    // Value changes, removals and the addition were collected in separate passes, while whoever
    // applies them walks the file once from front to back.
    std::stable_sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) {
        return a.begin != b.begin ? a.begin < b.begin : a.end < b.end;
    });
    return edits;
}

QByteArray MetaJsonBounded::patched(const QByteArray& current, const RecordingMetadata& metadata)
{
    // A record without an origin is written out in full, and `current` is not looked at.
    if (!metadata.boundedOrigin)
        return metadata.toJson();
    MetaJsonLayout layout = MetaJsonLayout::scan(current);
    for (auto& member : layout.members) {
        // The cut lists get no value text: they are skipped in the comparison, and copying them
        // could cost most of the file's size.
        if (!metadata.boundedOrigin->boundedLists.contains(member.key))
            member.valueText = current.mid(member.valueStart, member.valueEnd - member.valueStart);
    }
    const std::vector<Edit> edits =
        MetaJsonBounded::edits(layout, metadata, [&current](qint64 at) { return current.at(at); });
    QByteArray out;
    qint64 copied = 0;
    qint64 size = current.size();
    // Gives the exact final size: replacing 5 bytes with 8 adds 3, and a removal subtracts its
    // whole range.
    for (const Edit& edit : edits)
        size += edit.text.size() - (edit.end - edit.begin);
    out.reserve(qsizetype(size));
    for (const Edit& edit : edits) {
        // Copies the untouched bytes between the previous edit and this one; the length stays at
        // or above zero only because the edits are sorted and do not overlap.
        out.append(current.constData() + copied, edit.begin - copied);
        out.append(edit.text);
        copied = edit.end;
    }
    // Copies what follows the last edit; without edits this is the whole of `current`.
    out.append(current.constData() + copied, current.size() - copied);
    return out;
}

} // namespace velm

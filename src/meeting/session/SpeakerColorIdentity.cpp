#include "meeting/session/SpeakerColorIdentity.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <optional>
#include <set>
#include <unordered_map>

namespace velm {

std::vector<MeetingTranscriptSegment> SpeakerColorIdentity::assign(std::vector<MeetingTranscriptSegment> segments)
{
    // Two names on one slot: the one sorting first keeps it. Only names
    // already given a slot can share one.
    std::set<QString, decltype(&unicodeScalarLess)> keys(&unicodeScalarLess);
    if (!names.empty()) {
        for (const MeetingTranscriptSegment& segment : segments)
            if (segment.speaker.index >= 0)
                keys.insert(keyOf(segment.speaker.name));
    }
    std::map<int, QString> claimed;
    for (const QString& key : keys) {
        const auto found = names.find(key);
        if (found == names.end())
            continue;
        if (claimed.count(found->second)) {
            found->second = nextColor;
            claimed[nextColor] = key;
            ++nextColor;
        } else {
            claimed[found->second] = key;
        }
    }

    // Which slot holds which name matters only to a voice seen before.
    const bool minted = std::any_of(segments.begin(), segments.end(), [](const MeetingTranscriptSegment& segment) {
        return segment.speaker.index >= 0 && segment.speaker.mint;
    });
    for (MeetingTranscriptSegment& segment : segments) {
        Speaker& speaker = segment.speaker;
        if (speaker.index < 0)
            continue;
        const QString key = keyOf(speaker.name);
        std::optional<int> mintSlot;
        if (speaker.mint) {
            const auto found = mints.find(*speaker.mint);
            if (found != mints.end())
                mintSlot = found->second;
        }
        int slot = 0;
        const auto place = key.isEmpty() ? names.end() : names.lower_bound(key);
        const bool named = place != names.end() && place->first == key;
        if (named) {
            slot = place->second;
        } else if (mintSlot) {
            const auto owner = claimed.find(*mintSlot);
            slot = owner != claimed.end() && owner->second != key ? nextColor++ : *mintSlot;
        } else {
            slot = nextColor++;
        }
        if (minted)
            claimed[slot] = key;
        if (named)
            place->second = slot;
        else if (!key.isEmpty())
            names.emplace_hint(place, key, slot);
        if (speaker.mint)
            mints[*speaker.mint] = slot;
        speaker.colorIndex = slot;
    }
    return segments;
}

namespace {

char16_t asciiLower(char16_t unit)
{
    return unit >= u'A' && unit <= u'Z' ? char16_t(unit + (u'a' - u'A')) : unit;
}

/// A colour key looked at where it stands: the trimmed units of a name of
/// ASCII only, or the key made for any other name, hashed and compared as
/// lower-cased ASCII. A made key holds no upper-case ASCII, and an ASCII
/// name's key is its trimmed units lower-cased, so two views are equal
/// exactly when their keys are.
struct KeyView {
    QStringView units;

    bool operator==(const KeyView& other) const
    {
        if (units.size() != other.units.size())
            return false;
        for (qsizetype i = 0; i < units.size(); ++i)
            if (asciiLower(units[i].unicode()) != asciiLower(other.units[i].unicode()))
                return false;
        return true;
    }
};

size_t qHash(const KeyView& key, size_t seed)
{
    // FNV-1a over the lower-cased units, then mixed with the table's seed.
    quint64 hash = 14695981039346656037ULL;
    for (const QChar unit : key.units) {
        hash ^= asciiLower(unit.unicode());
        hash *= 1099511628211ULL;
    }
    return size_t(hash ^ (hash >> 29)) ^ seed;
}

bool isAscii(const QString& text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
}

} // namespace

std::vector<MeetingTranscriptSegment> SpeakerColorIdentity::assignedOnce(std::vector<MeetingTranscriptSegment> segments)
{
    // A voice seen before decides by the slots' owners: the full rule.
    if (std::any_of(segments.begin(), segments.end(), [](const MeetingTranscriptSegment& segment) {
            return segment.speaker.index >= 0 && segment.speaker.mint;
        })) {
        SpeakerColorIdentity fresh;
        return fresh.assign(std::move(segments));
    }
    // Without voices, a new identity gives each name the next slot when it
    // first comes, and every nameless speaker a slot of its own. A saved
    // meeting may hold a hundred thousand speakers: a name of ASCII only is
    // keyed where it stands, with no copy made of it.
    std::deque<QString> madeKeys;
    QHash<KeyView, int> slotOfKey;
    slotOfKey.reserve(qsizetype(segments.size()));
    int nextColor = 0;
    for (MeetingTranscriptSegment& segment : segments) {
        Speaker& speaker = segment.speaker;
        if (speaker.index < 0)
            continue;
        KeyView key;
        if (isAscii(speaker.name)) {
            key.units = QStringView(speaker.name).trimmed();
        } else {
            madeKeys.push_back(keyOf(speaker.name));
            key.units = madeKeys.back();
        }
        if (key.units.isEmpty()) {
            speaker.colorIndex = nextColor++;
            continue;
        }
        const auto slot = slotOfKey.constFind(key);
        if (slot != slotOfKey.cend()) {
            speaker.colorIndex = *slot;
        } else {
            speaker.colorIndex = nextColor;
            slotOfKey.insert(key, nextColor++);
        }
    }
    return segments;
}

namespace {

/// The start in whole milliseconds, halves away from zero; none for a start
/// that has no such number.
std::optional<qint64> millisecondKey(double start)
{
    const double scaled = start * 1000.0;
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.0e18)
        return std::nullopt;
    return qint64(std::llround(scaled));
}

bool speakerFits(const Speaker& previous, const Speaker& current)
{
    if (previous.index < 0)
        return true;
    if (!previous.mint || !current.mint)
        return previous.index == current.index;
    return *previous.mint == *current.mint;
}

} // namespace

std::vector<MeetingTranscriptSegment>
TranscriptRowIdentity::assignIDs(const std::vector<MeetingTranscriptSegment>& previous,
                                 std::vector<MeetingTranscriptSegment> current)
{
    qint64 largest = -1;
    for (const MeetingTranscriptSegment& segment : previous)
        largest = std::max(largest, segment.id);
    if (largest < std::numeric_limits<qint64>::max())
        nextID = std::max(nextID, largest + 1);

    std::unordered_map<qint64, std::vector<std::size_t>> byStart;
    for (std::size_t i = 0; i < previous.size(); ++i)
        if (const auto key = millisecondKey(previous[i].start))
            byStart[*key].push_back(i);

    std::vector<bool> taken(previous.size(), false);
    std::vector<std::optional<std::size_t>> match(current.size());

    for (std::size_t c = 0; c < current.size(); ++c) {
        const auto key = millisecondKey(current[c].start);
        if (!key)
            continue;
        const auto found = byStart.find(*key);
        if (found == byStart.end())
            continue;
        for (const std::size_t p : found->second) {
            if (!taken[p]) {
                taken[p] = true;
                match[c] = p;
                break;
            }
        }
    }

    // The fallbacks: the nearest untaken previous segment within `window`
    // seconds that `fits`; a non-finite start is near nothing.
    auto nearest = [&](std::size_t c, double window, auto fits) {
        std::optional<std::size_t> best;
        double bestDistance = 0;
        const double start = current[c].start;
        if (!std::isfinite(start))
            return best;
        for (std::size_t p = 0; p < previous.size(); ++p) {
            if (taken[p])
                continue;
            const double distance = std::fabs(previous[p].start - start);
            if (!(distance <= window) || !fits(previous[p], current[c]))
                continue;
            if (!best || distance < bestDistance) {
                best = p;
                bestDistance = distance;
            }
        }
        return best;
    };
    auto continues = [](const MeetingTranscriptSegment& p, const MeetingTranscriptSegment& c) {
        return !p.text.isEmpty() && !c.text.isEmpty() && (c.text.startsWith(p.text) || p.text.startsWith(c.text));
    };
    auto sameSpeaker = [](const MeetingTranscriptSegment& p, const MeetingTranscriptSegment& c) {
        return speakerFits(p.speaker, c.speaker);
    };
    for (std::size_t c = 0; c < current.size(); ++c) {
        if (match[c])
            continue;
        if (const auto p = nearest(c, 0.25, continues)) {
            taken[*p] = true;
            match[c] = p;
        }
    }
    for (std::size_t c = 0; c < current.size(); ++c) {
        if (match[c])
            continue;
        if (const auto p = nearest(c, 3.0, sameSpeaker)) {
            taken[*p] = true;
            match[c] = p;
        }
    }

    for (std::size_t c = 0; c < current.size(); ++c)
        current[c].id = match[c] ? previous[*match[c]].id : nextID++;
    return current;
}

} // namespace velm

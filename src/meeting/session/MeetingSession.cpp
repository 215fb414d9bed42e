/*
 * Turns a saved meeting's metadata into the plain value its window shows, and derives texts and
 * comparisons from it. A recording passes from fromRecording to fromMetadata, which cuts the
 * stored segments into speaker blocks, makes one row per block, settles the shown names, has
 * colour slots assigned and then copies notes, duration and languages. The transcript texts are
 * built from those rows on demand, so they follow later edits of the rows. The free functions
 * stand apart from a session: one renames @mentions in a text, the others compare two states of
 * the rows or order names.
 */
#include "meeting/session/MeetingSession.h"

#include "history/HistorySegment.h"
#include "history/Recording.h"
#include "history/SpeakerLabel.h"
#include "meeting/notes/MeetingSummaryLanguages.h"
#include "meeting/session/SpeakerColorIdentity.h"
#include "transcription/MeetingTranscriptBlockPolicy.h"
#include "transcription/SegmentText.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace velm {

namespace {

/// Each speaker number's stored name, trimmed; the first entry of a number
/// decides (a meta.json may list a hundred thousand speakers).
QHash<qint64, QString> storedSpeakerNames(const RecordingMetadata& metadata)
{
    QHash<qint64, QString> names;
    names.reserve(qsizetype(metadata.speakers.size()));
    for (const RecordingSpeaker& speaker : metadata.speakers) {
        // Without this test insert would overwrite, and the last entry would win. An empty first
        // name counts as well: a later entry of the same number does not fill it, and the speaker
        // gets a numbered label.
        if (!names.contains(speaker.number))
            names.insert(speaker.number, speaker.name.trimmed());
    }
    return names;
}

// The stored name if there is one, else a numbered label. The offset touches the label only:
// number 0 with offset 1 reads "Speaker 1", while a stored name is returned as it is.
QString speakerName(const QHash<qint64, QString>& stored, qint64 number, qint64 offset)
{
    if (const auto found = stored.constFind(number); found != stored.cend() && !found->isEmpty())
        return *found;
    // Saturate, so a stored number at the top of the range cannot overflow.
    const qint64 shown = number > std::numeric_limits<qint64>::max() - offset ? number : number + offset;
    return QStringLiteral("Speaker %1").arg(shown);
}

} // namespace

QStringList MeetingSession::knownNamesOf(const RecordingMetadata& metadata)
{
    QStringList names;
    for (const RecordingSpeaker& speaker : metadata.speakers) {
        // Trimming serves the test alone; the name is added as stored, blanks included. Attendees
        // are added below without this test.
        const QString trimmed = speaker.name.trimmed();
        if (!trimmed.isEmpty() && !isDefaultSpeakerLabel(trimmed))
            names.append(speaker.name);
    }
    if (metadata.attendees)
        names.append(*metadata.attendees);
    QStringList unique;
    // Canonical forms, hashed: a meta.json may name a hundred thousand people.
    QSet<QString> seen;
    seen.reserve(names.size());
    for (const QString& name : names) {
        // Two spellings of one name, such as an accented letter as one code point or as a letter
        // plus a combining accent, share this form and count as duplicates. The first one met is
        // kept in its own spelling, so a speaker's spelling wins over an attendee's.
        const QString canonical = name.normalized(QString::NormalizationForm_C);
        if (seen.contains(canonical))
            continue;
        seen.insert(canonical);
        unique.append(name);
    }
    std::sort(unique.begin(), unique.end(), unicodeScalarLess);
    return unique;
}

namespace {

// Counts the steps from white space (or the start) into a word, so runs of white space add
// nothing: "  a   b " gives 2.
int countWords(const QString& text)
{
    int count = 0;
    bool inWord = false;
    for (const QChar c : text) {
        const bool space = c.isSpace();
        if (!space && !inWord)
            ++count;
        inWord = !space;
    }
    return count;
}

// True when exactly one of the rows has a name. A change from one name to another does not count.
bool namesDifferInPresence(const MeetingTranscriptSegment& a, const MeetingTranscriptSegment& b)
{
    return a.speaker.name.isEmpty() != b.speaker.name.isEmpty();
}

// Walks the rows of the previous state against the same positions in the current one. From "a",
// "b" to "a", "bc" is growth at the end and gives false; "a", "x" gives true, unless live, where
// the open last row may be rewritten.
bool nonAppendChange(const std::vector<MeetingTranscriptSegment>& previous,
                     const std::vector<MeetingTranscriptSegment>& current, bool live)
{
    if (previous.empty())
        return false;
    // This also keeps current[i] in range in the loop below.
    if (current.size() < previous.size())
        return true;
    // Live, the last row is free only while it stays last. Once a row follows it, its new text
    // must begin with the old one: "b" to "x" plus a third row is a non-append change.
    const bool checkPrefix = !live || current.size() > previous.size();
    for (std::size_t i = 0; i < previous.size(); ++i) {
        const MeetingTranscriptSegment& p = previous[i];
        const MeetingTranscriptSegment& c = current[i];
        if (p.id != c.id)
            return true;
        if (checkPrefix && !c.text.startsWith(p.text))
            return true;
        // Rows before the last are closed: not even growth at their end is allowed.
        if (i + 1 < previous.size() && p.text != c.text)
            return true;
        if (namesDifferInPresence(p, c))
            return true;
    }
    return false;
}

QString escapedForPattern(const QString& literal)
{
    // Every ASCII punctuation mark may carry a meaning in a pattern; a
    // backslash before one is always a literal. Letters and digits are left
    // alone, as a backslash would make them an escape.
    QString escaped;
    // Room for the worst case, a backslash before every character.
    escaped.reserve(literal.size() * 2);
    for (const QChar c : literal) {
        const char16_t u = c.unicode();
        if (u < 0x80 && u > 0x20 && !c.isLetterOrNumber())
            escaped.append(u'\\');
        escaped.append(c);
    }
    return escaped;
}

// Both sides hold UTF-16, so positions ICU reports can be used as QString indices unchanged;
// renamingSpeakerMentions relies on this.
icu::UnicodeString toIcu(const QString& text)
{
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
}

QString transcriptLines(const std::vector<MeetingTranscriptSegment>& segments, bool labelled)
{
    QStringList lines;
    lines.reserve(qsizetype(segments.size()));
    for (const MeetingTranscriptSegment& segment : segments) {
        // Both conditions matter: an unattributed row carries the name "Speaker" but a negative
        // index, and is written as bare text.
        if (segment.speaker.index >= 0 && !segment.speaker.name.isEmpty()) {
            const QString name = labelled ? localizedSpeakerLabel(segment.speaker.name) : segment.speaker.name;
            lines.append(name + QStringLiteral(": ") + segment.text);
        } else {
            lines.append(segment.text);
        }
    }
    return lines.join(u'\n');
}

} // namespace

bool unicodeScalarLess(const QString& a, const QString& b)
{
    // The first differing unit decides; a list of many names is sorted by it.
    const char16_t* x = QStringView(a).utf16();
    const char16_t* y = QStringView(b).utf16();
    const qsizetype n = std::min(a.size(), b.size());
    // Equal strings reach at == n and then compare as not less, as std::sort requires.
    const qsizetype at = std::mismatch(x, x + n, y).first - x;
    if (at == n)
        return a.size() < b.size();
    // Surrogates encode scalars above every BMP character.
    const bool xs = QChar::isSurrogate(x[at]);
    const bool ys = QChar::isSurrogate(y[at]);
    // U+1F600 starts with unit D83D, which is below FF5E, yet its scalar is above U+FF5E. With
    // just one surrogate at this place, the side holding it is therefore the greater.
    if (xs != ys)
        return ys;
    return x[at] < y[at];
}

double playbackRate(PlaybackSpeed speed)
{
    switch (speed) {
    case PlaybackSpeed::x1: return 1.0;
    case PlaybackSpeed::x1_5: return 1.5;
    case PlaybackSpeed::x2: return 2.0;
    }
    // Reached only by a value outside the enumerators; it plays at normal speed.
    return 1.0;
}

QStringList MeetingTranscriptSegment::words() const
{
    QStringList list;
    if (!timedWords.empty()) {
        list.reserve(qsizetype(timedWords.size()));
        for (const MeetingWordTiming& word : timedWords)
            list.append(word.text);
        return list;
    }
    // Narrower than countWords, which splits at any white space: "a", a tab and "b" are one word
    // here and two there.
    return text.split(u' ', Qt::SkipEmptyParts);
}

MeetingSession MeetingSession::fromRecording(const Recording& recording, KnownNames known)
{
    if (!recording.metadata)
        return empty();
    return fromMetadata(*recording.metadata, known);
}

// Start and end labels, action items and the waveform keep their defaults here; they are not taken
// from the metadata.
MeetingSession MeetingSession::fromMetadata(const RecordingMetadata& metadata, KnownNames known)
{
    MeetingSession session;
    // If any segment uses speaker 0, the labels shift by one, so speakers 0 and 1 read "Speaker 1"
    // and "Speaker 2", just as speakers 1 and 2 do without a shift. A segment without a speaker
    // does not compare equal to 0.
    const bool zeroBased = std::any_of(metadata.segments.begin(), metadata.segments.end(),
                                       [](const RecordingSegment& s) { return s.speaker == 0; });
    const qint64 offset = zeroBased ? 1 : 0;

    const std::vector<MeetingTranscriptBlockPolicy::Block> blocks =
        MeetingTranscriptBlockPolicy::split(metadata.segments, kMeetingBlockConfiguration);
    // Each speaker's shown name, the stored one or its label once made.
    QHash<qint64, QString> shownNames = storedSpeakerNames(metadata);
    session.segments.reserve(blocks.size());
    qint64 position = 0;
    QStringList texts;
    for (const MeetingTranscriptBlockPolicy::Block& block : blocks) {
        // The first piece gives the whole row its speaker and start, so each block must hold at
        // least one piece.
        const RecordingSegment& first = block.front().segment;
        MeetingTranscriptSegment segment;
        segment.id = position++;
        if (first.speaker) {
            // The index keeps the stored number; only the label is shifted.
            segment.speaker.index = *first.speaker;
            // The map doubles as a cache: a missing or empty entry is replaced by its label once,
            // and later blocks of that speaker reuse it.
            auto shown = shownNames.find(*first.speaker);
            if (shown == shownNames.end())
                shown = shownNames.insert(*first.speaker, speakerName(shownNames, *first.speaker, offset));
            else if (shown->isEmpty())
                *shown = speakerName(shownNames, *first.speaker, offset);
            segment.speaker.name = *shown;
        } else {
            // As the live window labelled it.
            segment.speaker.name = kUnattributedSpeakerLabel;
        }
        segment.start = double(first.start);
        // The list is shared by all blocks; without emptying it a row would repeat the text of the
        // rows before it.
        texts.clear();
        for (const MeetingTranscriptBlockPolicy::Piece& piece : block)
            texts << piece.segment.text;
        segment.text = joinedSegmentText(texts);
        for (const MeetingTranscriptBlockPolicy::Piece& piece : block) {
            if (!piece.segment.words)
                continue;
            for (const RecordingWordTiming& word : *piece.segment.words) {
                const double start = word.start;
                // A word that ends at or before its start gets length zero instead of a negative
                // one: start 4.0 and end 3.5 become 4.0 and 4.0.
                const double end = word.start >= word.end ? start : double(word.end);
                segment.timedWords.push_back({word.text, start, end});
            }
        }
        session.segments.push_back(std::move(segment));
    }
    session.segments = SpeakerColorIdentity::assignedOnce(std::move(session.segments));

    if (known == KnownNames::included)
        session.knownSpeakerNames = knownNamesOf(metadata);
    // A missing field and a stored empty one look the same from here on: both are empty strings.
    session.name = metadata.title.value_or(QString());
    session.privateNotes = metadata.privateNotes.value_or(QString());
    session.privateNotesTitle = metadata.privateNotesTitle.value_or(QString());
    session.summaryBody = metadata.llmResult.value_or(QString());
    // Stored 90500 becomes 90.5. A stored 0 stays 0, which lets adoptPreparedDuration fill it
    // later.
    session.duration = double(metadata.duration) / 1000.0;
    const QList<LanguageSpan> spans = MeetingSummaryLanguages::languageSpans(metadata.segments);
    session.spokenLanguages.assign(spans.begin(), spans.end());
    session.omittedSegmentCount = metadata.omittedSegmentCount;
    return session;
}

/// A transcript of a meeting read bounded says what it leaves out.
static QString withOmittedLine(const QString& transcript, qint64 omittedSegmentCount)
{
    const QString omitted = omittedSegmentsLine(omittedSegmentCount);
    // An empty transcript stays empty even if segments were left out, so callers can still test it
    // for emptiness.
    if (omitted.isEmpty() || transcript.isEmpty())
        return transcript;
    return transcript + QStringLiteral("\n\n") + omitted;
}

QString MeetingSession::plainTranscript() const
{
    return withOmittedLine(transcriptLines(segments, false), omittedSegmentCount);
}

QString MeetingSession::labelledTranscript() const
{
    return withOmittedLine(transcriptLines(segments, true), omittedSegmentCount);
}

QString MeetingSession::summaryText() const
{
    const QString title = name.trimmed();
    const QString body = summaryBody.trimmed();
    // The body decides: a title alone yields an empty text.
    if (body.isEmpty())
        return {};
    if (title.isEmpty())
        return body;
    return title + QStringLiteral("\n\n") + body;
}

void MeetingSession::adoptPreparedDuration(double seconds)
{
    // Written as a negation so that a NaN duration is replaced too. A positive duration stays, so
    // a second call changes nothing once a length was adopted.
    if (!(duration > 0) && std::isfinite(seconds) && seconds > 0)
        duration = seconds;
}

// One pattern matches the aliases together with the known names that compete with them, and only
// matches that are aliases get replaced. Renaming "Ann" to "Bea" with "Ann Lee" known turns "@Ann
// Lee and @Ann" into "@Ann Lee and @Bea". If the pattern fails at any step, the text comes back
// unchanged.
QString renamingSpeakerMentions(const QString& text, const QString& oldName, const QString& newName,
                                const QStringList& knownNames)
{
    // Every mention starts with an at sign: a text without one has none,
    // and a million known names need not be looked at.
    if (oldName.isEmpty() || newName.isEmpty() || oldName == newName || !text.contains(u'@'))
        return text;
    QStringList aliases{oldName};
    static const QRegularExpression defaultLabel(QStringLiteral("^Speaker\\s*\\d+$"),
                                                 QRegularExpression::CaseInsensitiveOption);
    // "Speaker 2" also gets the alias "Speaker2", so both ways of writing the mention are renamed.
    if (defaultLabel.match(oldName).hasMatch()) {
        QString joined = oldName;
        joined.remove(u' ');
        aliases.append(joined);
    }
    // Only a known name that can stand where an alias does decides a match:
    // one that begins like it, one holding a mention of it, or any that case
    // folding might stretch. The rest of a meeting's million
    // attendees stay out of the pattern.
    const auto ascii = [](const QString& name) {
        return std::all_of(name.cbegin(), name.cend(), [](QChar c) { return c.unicode() < 0x80; });
    };
    const bool asciiAliases = std::all_of(aliases.cbegin(), aliases.cend(), ascii);
    // One look at each name's units: a million of them are tested, each
    // mention inside a name only where an at sign is.
    const auto mayCompete = [&](const QString& name) {
        if (!asciiAliases)
            return true;
        for (const QChar c : name) {
            if (c.unicode() >= 0x80)
                return true;
        }
        const QStringView units(name);
        for (const QString& alias : aliases) {
            if (units.startsWith(alias, Qt::CaseInsensitive))
                return true;
            // A known name "Team @Ann" must be in the pattern: it takes "@Team @Ann" as a whole,
            // where otherwise the inner "@Ann" would match on its own and be renamed.
            for (qsizetype at = units.indexOf(u'@'); at >= 0; at = units.indexOf(u'@', at + 1)) {
                if (units.sliced(at + 1).startsWith(alias, Qt::CaseInsensitive))
                    return true;
            }
        }
        return false;
    };
    QStringList alternatives;
    QSet<QString> taken;
    // The aliases pass mayCompete themselves, as each begins with itself, so the pattern has at
    // least one alternative.
    for (const QStringList* names : std::initializer_list<const QStringList*>{&knownNames, &aliases}) {
        for (const QString& name : *names) {
            if (name.isEmpty() || !mayCompete(name) || taken.contains(name))
                continue;
            taken.insert(name);
            alternatives.append(name);
        }
    }
    // Alternation takes the first alternative that fits, not the longest. With "Ann" ahead of "Ann
    // Lee", the mention "@Ann Lee" would be cut to "@Ann" and renamed.
    std::stable_sort(alternatives.begin(), alternatives.end(),
                     [](const QString& a, const QString& b) { return a.size() > b.size(); });
    for (QString& alternative : alternatives)
        alternative = escapedForPattern(alternative);

    // The look-behind keeps "bob@Ann" from being a mention, the look-ahead keeps "@Anna" from
    // matching "Ann"; "@Ann," does match. Group 1 is the name without its at sign.
    const QString pattern =
        QStringLiteral("(?<![\\p{L}\\p{N}_/@])@(") + alternatives.join(u'|') + QStringLiteral(")(?![\\p{L}\\p{N}_])");
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError{};
    std::unique_ptr<icu::RegexPattern> compiled(
        icu::RegexPattern::compile(toIcu(pattern), uint32_t(UREGEX_CASE_INSENSITIVE), parseError, status));
    if (U_FAILURE(status) || !compiled)
        return text;
    // The matcher refers to this string and to the compiled pattern without copying them, so both
    // are named variables declared before it and outlive it.
    const icu::UnicodeString subject = toIcu(text);
    std::unique_ptr<icu::RegexMatcher> matcher(compiled->matcher(subject, status));
    if (U_FAILURE(status) || !matcher)
        return text;

    struct Match {
        int start;
        int end;
        QString name;
    };
    std::vector<Match> matches;
    while (matcher->find(status) && U_SUCCESS(status)) {
        const int start = matcher->start(status);
        const int end = matcher->end(status);
        const int nameStart = matcher->start(1, status);
        const int nameEnd = matcher->end(1, status);
        // Nothing has been replaced yet at this point, so a failure midway cannot leave a
        // half-renamed text.
        if (U_FAILURE(status))
            return text;
        matches.push_back({start, end, text.mid(nameStart, nameEnd - nameStart)});
    }
    if (U_FAILURE(status))
        return text;
    QString result = text;
    const QString replacement = QStringLiteral("@") + newName;
    // Back to front, because a replacement changes the length. In "@Ann @Ann" the matches start at
    // 0 and 5; replacing the first by "@Beatrice" would move the second to 10.
    for (auto it = matches.rbegin(); it != matches.rend(); ++it) {
        // Ignores case as the pattern does: "@ANN" is renamed too, and takes the new name exactly
        // as given.
        const bool isAlias = std::any_of(aliases.begin(), aliases.end(), [&](const QString& alias) {
            return alias.compare(it->name, Qt::CaseInsensitive) == 0;
        });
        if (isAlias)
            result.replace(it->start, it->end - it->start, replacement);
    }
    return result;
}

bool hasNonAppendChange(const std::vector<MeetingTranscriptSegment>& previous,
                        const std::vector<MeetingTranscriptSegment>& current)
{
    return nonAppendChange(previous, current, false);
}

bool hasNonAppendLiveChange(const std::vector<MeetingTranscriptSegment>& previous,
                            const std::vector<MeetingTranscriptSegment>& current)
{
    return nonAppendChange(previous, current, true);
}

bool gainedWords(const std::vector<MeetingTranscriptSegment>& previous,
                 const std::vector<MeetingTranscriptSegment>& current)
{
    std::size_t common = 0;
    // Rows compare with all their fields, so a new speaker or colour also ends the common prefix.
    // That row is then counted on both sides and adds no difference by itself.
    while (common < previous.size() && common < current.size() && previous[common] == current[common])
        ++common;
    // Joining with blanks and splitting at white space counts the words of
    // each text: count them without building the joined text.
    auto wordsFrom = [common](const std::vector<MeetingTranscriptSegment>& rows) {
        qint64 count = 0;
        for (std::size_t i = common; i < rows.size(); ++i)
            count += countWords(rows[i].text);
        return count;
    };
    // Only a larger total counts: "a b" split into rows "a" and "b" is 2 against 2 and gives
    // false, while "a b" grown to "a b c" gives true.
    return wordsFrom(current) > wordsFrom(previous);
}

} // namespace velm

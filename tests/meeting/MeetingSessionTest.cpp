// The meeting session value: sessions built from meta.json, labels, meeting
// times, word lists, the text forms, mention renaming and the three
// transcript comparisons.
#include "meeting/session/MeetingSession.h"
#include "meeting/session/CarryingSegmentIds.h"
#include "meeting/session/MeetingLiveTranscriptRows.h"

#include "history/Recording.h"
#include "history/RecordingMetadata.h"
#include "history/SpeakerLabel.h"
#include "util/Formatting.h"

#include <gtest/gtest.h>

#include <limits>

namespace velm {
namespace {

// Runs the JSON parser and then fromMetadata, so a test built on this covers both steps. Text that
// one of them drops or changes shows up in the session.
MeetingSession sessionFrom(const char* json)
{
    return MeetingSession::fromMetadata(RecordingMetadata::fromJson(QByteArray(json)));
}

// One entry per segment in row order, not one per distinct speaker, so a speaker with two rows
// appears twice in the list.
QStringList speakerNames(const MeetingSession& session)
{
    QStringList names;
    for (const MeetingTranscriptSegment& segment : session.segments)
        names.append(segment.speaker.name);
    return names;
}

TEST(MeetingSessionTest, DefaultLabelsCountFromOneWhateverTheStoredNumbering)
{
    struct Case {
        const char* json;
        QStringList names;
    };
    // The stored numbers may begin at 0 or at 1. Stored 0 and 1 give "Speaker 1" and "Speaker 2",
    // and so do stored 1 and 2, so the label can't be made by always adding one.
    const Case cases[] = {
        {R"({"segments":[{"text":"Hi.","start":0,"end":1,"speaker":0},{"text":"Yes.","start":5,"end":6,"speaker":1}]})",
         {"Speaker 1", "Speaker 2"}},
        {R"({"segments":[{"text":"Hi.","start":0,"end":1,"speaker":1},{"text":"Yes.","start":5,"end":6,"speaker":2}]})",
         {"Speaker 1", "Speaker 2"}},
        // A stored name is trimmed; a blank one falls back to the default label.
        {R"({"segments":[{"text":"Hi.","start":0,"end":1,"speaker":1},{"text":"Yes.","start":5,"end":6,"speaker":2}],
             "speakers":[{"name":"  Ana \n","number":1},{"name":"   ","number":2}]})",
         {"Ana", "Speaker 2"}},
        // No speaker number: the unassigned speaker, labelled as the live window labelled it.
        {R"({"segments":[{"text":"Hi.","start":0,"end":1}]})", {"Speaker"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(speakerNames(sessionFrom(c.json)), c.names) << c.json;

    // A number at the top of the range cannot overflow when counted from one.
    RecordingMetadata metadata;
    // The 0 makes this a numbering from zero, so the second label would be the largest qint64 plus
    // one, which the type can't hold. The expected label stops at that largest value,
    // 9223372036854775807.
    metadata.segments = {RecordingSegment{"Hi.", 0, 1, {}, 0, {}, {}},
                         RecordingSegment{"Yes.", 5, 6, {}, std::numeric_limits<qint64>::max(), {}, {}}};
    EXPECT_EQ(speakerNames(MeetingSession::fromMetadata(metadata)),
              (QStringList{"Speaker 1", "Speaker 9223372036854775807"}));
}

TEST(MeetingSessionTest, BuildsRowsNotesAndKnownNamesFromMetadata)
{
    const MeetingSession session = sessionFrom(R"({
        "title": "Weekly", "privateNotes": "mine", "privateNotesTitle": "Notes", "llmResult": "## Body",
        "duration": 65432,
        "attendees": ["Bo", "Ana", "Ana"],
        "speakers": [{"name": " Ana ", "number": 1}, {"name": "Speaker 2", "number": 2}, {"name": "Speaker3", "number": 3}],
        "segments": [
            {"text": "Hello there.", "start": 1.5, "end": 2.5, "speaker": 1,
             "words": [{"text": "Hello", "start": 1.5, "end": 1.9}, {"text": "there.", "start": 2.4, "end": 2.0}]},
            {"text": "Yes.", "start": 8, "end": 9, "speaker": 2},
            {"text": "Right.", "start": 12, "end": 13, "speaker": 1}
        ]})");
    EXPECT_EQ(session.name, "Weekly");
    EXPECT_EQ(session.privateNotes, "mine");
    EXPECT_EQ(session.privateNotesTitle, "Notes");
    EXPECT_EQ(session.summaryBody, "## Body");
    // The stored duration is in milliseconds and the session's is in seconds: 65432 becomes
    // 65.432. The segment and word times in the same JSON are already seconds and are not divided.
    EXPECT_DOUBLE_EQ(session.duration, 65.432);
    EXPECT_TRUE(session.startLabel.isEmpty());
    // Stored untrimmed; a default label is no name, the same without its blank is.
    EXPECT_EQ(session.knownSpeakerNames, (QStringList{" Ana ", "Ana", "Bo", "Speaker3"}));
    // An ASSERT, because the lines below index into the vector and would read past its end if rows
    // were absent.
    ASSERT_EQ(session.segments.size(), 3u);
    // Ids come from a segment's position in the stored list, counted from 0, and not from its
    // speaker or its start.
    EXPECT_EQ(session.segments[0].id, 0);
    EXPECT_EQ(session.segments[2].id, 2);
    EXPECT_EQ(session.segments[0].speaker.name, "Ana");
    EXPECT_DOUBLE_EQ(session.segments[0].start, 1.5);
    ASSERT_EQ(session.segments[0].timedWords.size(), 2u);
    // A word stored as ending before it starts ends where it starts.
    EXPECT_FLOAT_EQ(float(session.segments[0].timedWords[1].end), 2.4f);
    // Colour slots follow the names: Ana twice the same slot.
    EXPECT_EQ(session.segments[0].speaker.colorIndex, session.segments[2].speaker.colorIndex);
    EXPECT_NE(session.segments[0].speaker.colorIndex, session.segments[1].speaker.colorIndex);
}

// A block no speaker was found for (no speaker separation ran) keeps the
// label the live window gave it.
TEST(MeetingSessionTest, ABlockWithoutASpeakerIsLabelledAsInTheLiveWindow)
{
    const MeetingSession session = sessionFrom(R"({"segments": [
        {"text": "Hello there.", "start": 1.5, "end": 2.5},
        {"text": "Right.", "start": 12, "end": 13, "speaker": 1}]})");
    ASSERT_EQ(session.segments.size(), 2u);
    EXPECT_EQ(session.segments[0].speaker.index, -1);
    // Checked against the live helper and, on the next line, against the literal. The first fails
    // if the two places drift apart, the second if both change together.
    EXPECT_EQ(session.segments[0].speaker.name, MeetingLiveTranscriptRows::anonymousSpeaker().name);
    EXPECT_EQ(session.segments[0].speaker.name, QStringLiteral("Speaker"));
    // The row without a speaker does not count as number 0. If it did, the numbering would look
    // zero-based and this label would become "Speaker 2".
    EXPECT_EQ(session.segments[1].speaker.name, QStringLiteral("Speaker 1"));
}

TEST(MeetingSessionTest, KnownNamesDropCanonicalDuplicatesAndSortByScalars)
{
    const MeetingSession session =
        sessionFrom(R"({"speakers":[{"name":"Ana","number":1},{"name":"Speaker 2","number":2}],
        "attendees":["Bo","Ana","bo","Jos\u00e9","Jose\u0301"]})");
    EXPECT_EQ(session.knownSpeakerNames, (QStringList{"Ana", "Bo", QString::fromUtf8("Jos\xc3\xa9"), "bo"}));
}

TEST(MeetingSessionTest, AHundredThousandAttendeesNamedTwiceGiveEachNameOnce)
{
    RecordingMetadata metadata;
    QStringList attendees;
    // The numbers are padded to six digits so that text order equals number order. Unpadded,
    // "Person 10" would sort before "Person 9" and the check of the last name would not hold.
    for (int i = 0; i < 100'000; ++i)
        attendees << QStringLiteral("Person %1").arg(i, 6, 10, QLatin1Char('0'));
    // The list is doubled to 200,000 entries. The test sets no time limit, so a search through all
    // earlier names for each entry would show only as a very slow run.
    metadata.attendees = attendees + attendees;
    const MeetingSession session = MeetingSession::fromMetadata(metadata);
    ASSERT_EQ(session.knownSpeakerNames.size(), 100'000);
    EXPECT_EQ(session.knownSpeakerNames.front(), QStringLiteral("Person 000000"));
    EXPECT_EQ(session.knownSpeakerNames.back(), QStringLiteral("Person 099999"));
}

TEST(MeetingSessionTest, OddStoredValuesStillGiveASession)
{
    // Values a stored file may hold although they make no sense: ends before starts, negative
    // times, two names for one number, a speaker number of 1e30 that fits no 64-bit integer, and a
    // negative duration.
    const char* fixtures[] = {
        R"({})",
        R"({"segments":[{"text":"","start":-5,"end":-9,"speaker":1,"words":[{"text":"a","start":3,"end":1}]}]})",
        R"({"segments":[{"text":"a b","start":0,"end":1,"speaker":1,"words":[]},{"text":"c","start":0.5,"end":0.2}],
            "speakers":[{"name":"","number":1},{"name":"X","number":1}]})",
        R"({"duration":-5000,"attendees":[]})",
        R"({"segments":[{"text":"x","start":1,"end":2,"speaker":-4},{"text":"y","start":3,"end":4,"speaker":1e30}]})",
    };
    for (const char* json : fixtures) {
        const MeetingSession session = sessionFrom(json);
        // Only an upper bound, so the test leaves open whether odd segments are kept or dropped.
        // No fixture holds more than two, so going past the bound means rows were made up.
        EXPECT_LE(session.segments.size(), 3u) << json;
        EXPECT_FALSE(formatMeetingDuration(session.duration).isEmpty());
    }
    EXPECT_TRUE(MeetingSession::fromRecording(Recording{}).segments.empty());
}

TEST(MeetingSessionTest, MeetingTimes)
{
    // Seconds are cut, not rounded: 3599.99 stays "59:59" and does not become an hour. Minutes get
    // a leading zero only after an hour part, so 36061 = 10 * 3600 + 61 gives "10:01:01" while 61
    // gives "1:01". Negative and non-finite values give "0:00", and so does 1e300, which is finite
    // but fits no integer type; converting such a double to an integer is undefined in C++, so the
    // range has to be checked first.
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {0, "0:00"},
        {59.9, "0:59"},
        {61, "1:01"},
        {3599.99, "59:59"},
        {3600, "1:00:00"},
        {36061, "10:01:01"},
        {-3, "0:00"},
        {-0.0, "0:00"},
        {std::numeric_limits<double>::quiet_NaN(), "0:00"},
        {std::numeric_limits<double>::infinity(), "0:00"},
        {-std::numeric_limits<double>::infinity(), "0:00"},
        {1e300, "0:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatMeetingDuration(c.seconds), QString::fromLatin1(c.text)) << c.seconds;
}

TEST(MeetingSessionTest, SpeakerLabels)
{
    // Only recognised labels are tidied; " Ana " keeps its blanks while "  You " loses them. With
    // a number the letter case doesn't matter and leading zeros go, so "Speaker 03" becomes
    // "Speaker 3". The bare word is stricter: "SPEAKER" stays as it is. The twenty-digit number is
    // too large for a 64-bit integer and must come back with its digits unchanged.
    const struct {
        QString name;
        QString label;
    } cases[] = {
        {"  You ", "You"},
        {"Speaker", "Speaker"},
        {"speaker 3", "Speaker 3"},
        {"Speaker 03", "Speaker 3"},
        {"Speaker3", "Speaker3"},
        {"Speaker 12345678901234567890", "Speaker 12345678901234567890"},
        {" Ana ", " Ana "},
        {"", ""},
        // Blanks of any kind between, any letter case; nothing after the number.
        {"SPEAKER\t 7", "Speaker 7"},
        {"Speaker\n2", "Speaker 2"},
        {"Speaker 3 4", "Speaker 3 4"},
        {"Speaker 3.", "Speaker 3."},
        {"Speaker name 5", "Speaker name 5"},
        {"Speakers 5", "Speakers 5"},
        {"SPEAKER", "SPEAKER"},
        {"Speaker ", "Speaker"},
        // Letters and digits beyond ASCII: the Kelvin sign folds to k; a
        // digit of another script makes no default label.
        {QString::fromUtf8("Spea\u212Aer 4"), "Speaker 4"},
        {QString::fromUtf8("Speaker \uFF14"), QString::fromUtf8("Speaker \uFF14")},
        {QString::fromUtf8("Speaker 4\u00E9"), QString::fromUtf8("Speaker 4\u00E9")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(localizedSpeakerLabel(c.name), c.label) << c.name.toStdString();
    // Stricter than the labels above: a default label needs the word, at least one blank and an
    // ASCII number with nothing after it. The bare "Speaker" is therefore not one, although
    // localizedSpeakerLabel knows it.
    const struct {
        const char* label;
        bool isDefault;
    } defaults[] = {
        {"Speaker 1", true},
        {"speaker\t\t22", true},
        {"Speaker", false},
        {"Speaker1", false},
        {"Speaker 1 2", false},
        {"Speaker x", false},
        {"Ana", false},
        {"", false},
        {"Spea\u212Aer 4", true},
        {"Speaker \u0664", false},
        {"Speaker 4\u00E9", false},
    };
    for (const auto& c : defaults)
        EXPECT_EQ(isDefaultSpeakerLabel(QString::fromUtf8(c.label)), c.isDefault) << c.label;
}

TEST(MeetingSessionTest, WordsOfARow)
{
    MeetingTranscriptSegment segment;
    segment.text = QStringLiteral("one  two");
    EXPECT_EQ(segment.words(), (QStringList{"one", "two"}));
    // Only the space character separates words here, and a run of spaces gives no empty word
    // between. Tabs and line breaks stay inside the word, so this text counts as a single one.
    segment.text = QStringLiteral("one\ttwo\nthree");
    EXPECT_EQ(segment.words(), (QStringList{"one\ttwo\nthree"}));
    // Once timed words exist they win over the text, which still holds the three-line string from
    // above.
    segment.timedWords = {{"Hi,", 0, 1}, {"you", 1, 2}};
    EXPECT_EQ(segment.words(), (QStringList{"Hi,", "you"}));
}

TEST(MeetingSessionTest, TextForms)
{
    MeetingSession session;
    // A row gets a "name: " prefix only with both an assigned speaker and a name. The second row
    // has a name but index -1, the third has index 2 but no name, and both print their text alone.
    session.segments = {{0, Speaker{0, "Speaker 1", {}, {}}, 0, "Hello.", {}},
                        {1, Speaker{-1, "Speaker", {}, {}}, 2, "Unassigned.", {}},
                        {2, Speaker{2, "", {}, {}}, 3, "Nameless.", {}},
                        {3, Speaker{3, "Ana", {}, {}}, 4, "Bye.", {}}};
    EXPECT_EQ(session.plainTranscript(), "Speaker 1: Hello.\nUnassigned.\nNameless.\nAna: Bye.");
    EXPECT_EQ(session.labelledTranscript(), "Speaker 1: Hello.\nUnassigned.\nNameless.\nAna: Bye.");
    // Separates the two forms: the plain transcript prints the stored name as it is, the labelled
    // one tidies it the way localizedSpeakerLabel does.
    session.segments[0].speaker.name = "speaker 01";
    EXPECT_TRUE(session.labelledTranscript().startsWith("Speaker 1: Hello."));
    EXPECT_TRUE(session.plainTranscript().startsWith("speaker 01: Hello."));

    // A meeting read bounded: its texts say how many segments they leave out.
    MeetingSession bounded = sessionFrom(R"({"kind": "meeting", "segments": [{"text": "Hi.", "start": 0, "end": 1}]})");
    EXPECT_EQ(bounded.plainTranscript(), "Hi.");
    RecordingMetadata omitted =
        RecordingMetadata::fromJson(R"({"kind": "meeting", "segments": [{"text": "Hi.", "start": 0, "end": 1}]})");
    // Set by hand, since the JSON holds just one segment. The note about the left-out segments
    // must follow the rows after a blank line, in both text forms.
    omitted.omittedSegmentCount = 980000;
    bounded = MeetingSession::fromMetadata(omitted);
    for (const QString& text : {bounded.plainTranscript(), bounded.labelledTranscript()}) {
        EXPECT_TRUE(text.startsWith("Hi.\n\n")) << text.toStdString();
        EXPECT_TRUE(text.endsWith(omittedSegmentsLine(980000))) << text.toStdString();
    }
    EXPECT_TRUE(omittedSegmentsLine(980000).contains("980000"));
    EXPECT_TRUE(omittedSegmentsLine(0).isEmpty());

    const struct {
        QString title;
        QString body;
        QString text;
    } summaries[] = {
        {"  ", "Body", "Body"},
        {"Title", " \n ", ""},
        {" Title ", "\nBody\n", "Title\n\nBody"},
    };
    // Title and body are trimmed before they are joined by a blank line. A blank title leaves the
    // body alone, but a blank body gives an empty text even when there is a title.
    for (const auto& c : summaries) {
        session.name = c.title;
        session.summaryBody = c.body;
        EXPECT_EQ(session.summaryText(), c.text);
    }
}

TEST(MeetingSessionTest, PreparedDurationStandsInOnlyForAMissingOne)
{
    MeetingSession session;
    // A new session has duration 0, which counts as missing. NaN must not fill it: every ordered
    // comparison with NaN is false, so a test such as "value <= 0" alone would let it through.
    session.adoptPreparedDuration(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(session.duration, 0);
    session.adoptPreparedDuration(42.5);
    EXPECT_EQ(session.duration, 42.5);
    // A duration that is already there stays, even against another valid value.
    session.adoptPreparedDuration(10);
    EXPECT_EQ(session.duration, 42.5);
}

TEST(MeetingSessionTest, MentionRenaming)
{
    const QStringList known{"Speaker 2", "Speaker 20"};
    // A meeting synced from elsewhere may invite a few hundred thousand people.
    QStringList crowd;
    // Many of these names begin alike: "Attendee 7" also starts "Attendee 70" and "Attendee 700".
    // Comparing every name at each mention would cost 300,000 comparisons per "@".
    for (int i = 0; i < 300'000; ++i)
        crowd << QStringLiteral("Attendee %1 <person%1@example.org>").arg(i);
    // Letter case is ignored, and the blank inside a name may be absent, so "@speaker2" matches
    // "Speaker 2". A mention does not count when a letter, a slash or another "@" stands right
    // before it, or when a letter or digit follows the name; a comma or full stop may follow. The
    // name holding "\E" would end a \Q...\E quotation inside a pattern. The emoji takes two UTF-16
    // units, so positions have to be counted in the same unit throughout.
    const struct {
        QString text;
        QString oldName;
        QString newName;
        // Names that can claim a mention before the old name does. The longer match wins: "@Ann
        // Lee" stays when "Ann Lee" is known, although it begins with the old name "Ann".
        QStringList known;
        QString result;
    } cases[] = {
        {"ask @speaker2 now", "Speaker 2", "Dana", known, "ask @Dana now"},
        {"ask @Speaker 2 now", "Speaker 2", "Dana", known, "ask @Dana now"},
        {"ask @Speaker 20 now", "Speaker 2", "Dana", known, "ask @Speaker 20 now"},
        {"mail x@Speaker 2 now", "Speaker 2", "Dana", known, "mail x@Speaker 2 now"},
        {"a/@Speaker 2 @@Speaker 2 @Speaker 2x", "Speaker 2", "Dana", known, "a/@Speaker 2 @@Speaker 2 @Speaker 2x"},
        {"@Speaker 2, @Speaker 2.", "Speaker 2", "Dana", known, "@Dana, @Dana."},
        // A longer known name whose first word is the old one stays.
        {"@Ann Lee and @Ann", "Ann", "Bo", {"Ann Lee"}, "@Ann Lee and @Bo"},
        // Names are literal: pattern characters match only themselves.
        {"@a.b* and @axb", "a.b*", "C", {}, "@C and @axb"},
        {"@(x|y) and @x", "(x|y)", "Z", {}, "@Z and @x"},
        {"@back\\slash \\E here", "back\\slash \\E", "Q", {}, "@Q here"},
        {"@Ana", "Ana", "Ana", {}, "@Ana"},
        {"@Ana", "", "Bo", {}, "@Ana"},
        {"@Ana", "Ana", "", {}, "@Ana"},
        {"\U0001F600 @Ana \U0001F600 @ana", "Ana", "Bo", {}, "\U0001F600 @Bo \U0001F600 @Bo"},
        // A known name holding a mention of its own swallows it.
        {"@Bo @Ann x and @Ann", "Ann", "Cy", {"Bo @Ann"}, "@Bo @Ann x and @Cy"},
        {"@ann lee, @Ann Müller and @Ann", "Ann", "Bo", crowd + QStringList{"Ann Lee", "Ann Müller"},
         "@ann lee, @Ann Müller and @Bo"},
        {"@Attendee 7 <person7@example.org> and @Attendee 7", "Attendee 7", "Bo", crowd,
         "@Attendee 7 <person7@example.org> and @Bo"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(renamingSpeakerMentions(c.text, c.oldName, c.newName, c.known), c.result) << c.text.toStdString();
}

// An empty name makes the row unassigned with index -1. Every other name gets index 0, so rows "A"
// and "B" differ by name and not by index. The start is simply the id in seconds.
MeetingTranscriptSegment row(qint64 id, const QString& name, const QString& text)
{
    return {id, Speaker{name.isEmpty() ? -1 : 0, name, {}, {}}, double(id), text, {}};
}

TEST(MeetingSessionTest, TranscriptComparisons)
{
    using Rows = std::vector<MeetingTranscriptSegment>;
    const Rows hi{row(0, "A", "Hi")};
    const struct {
        const char* what;
        Rows previous;
        Rows current;
        // False only when each earlier row is unchanged and the last one at most had text added at
        // its end, with new rows after it. "Hi" to "Hi there" passes, "Hi" to "Hey" does not.
        bool nonAppend;
        // More lenient in one case: the last row may be rewritten as long as no row follows it.
        // "Hey" for "Hi" is accepted alone, but not once "Yes" comes after it.
        bool nonAppendLive;
        // Words count over the whole transcript, not per row. "one two" and "three" becoming "one"
        // and "two three" is three words before and after, so nothing is gained.
        bool gained;
    } cases[] = {
        {"appended", hi, {row(0, "A", "Hi there"), row(1, "B", "Yes")}, false, false, true},
        {"last text rewritten", hi, {row(0, "A", "Hey")}, true, false, false},
        {"rewritten with a new row", hi, {row(0, "A", "Hey"), row(1, "B", "Yes")}, true, true, true},
        {"fewer rows", {row(0, "A", "Hi"), row(1, "B", "Yes")}, hi, true, true, false},
        {"empty previous", {}, hi, false, false, true},
        {"id changed", hi, {row(5, "A", "Hi")}, true, true, false},
        {"name appeared", {row(0, "", "Hi")}, {row(0, "A", "Hi")}, true, true, false},
        {"earlier row grew",
         {row(0, "A", "Hi"), row(1, "B", "Yes")},
         {row(0, "A", "Hi you"), row(1, "B", "Yes")},
         true,
         true,
         true},
        {"same", hi, hi, false, false, false},
        {"words moved between rows",
         {row(0, "A", "one two"), row(1, "B", "three")},
         {row(0, "A", "one"), row(1, "B", "two three")},
         true,
         true,
         false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hasNonAppendChange(c.previous, c.current), c.nonAppend) << c.what;
        EXPECT_EQ(hasNonAppendLiveChange(c.previous, c.current), c.nonAppendLive) << c.what;
        EXPECT_EQ(gainedWords(c.previous, c.current), c.gained) << c.what;
    }
}

TEST(MeetingSessionTest, PlaybackRates)
{
    // Exact comparison is fine here, since 1.0, 1.5 and 2.0 have exact binary forms.
    EXPECT_EQ(playbackRate(PlaybackSpeed::x1), 1.0);
    EXPECT_EQ(playbackRate(PlaybackSpeed::x1_5), 1.5);
    EXPECT_EQ(playbackRate(PlaybackSpeed::x2), 2.0);
}

} // namespace
} // namespace velm

namespace {

// A speaker of -1 means no speaker was found. Name and timed words stay at their defaults, as the
// id matching modelled below looks at start, text and speaker index only.
velm::MeetingTranscriptSegment carriedRow(qint64 id, qint64 speaker, double start, const char* text)
{
    velm::MeetingTranscriptSegment row;
    row.id = id;
    row.speaker.index = speaker;
    row.start = start;
    row.text = QString::fromLatin1(text);
    return row;
}

} // namespace

TEST(CarryingSegmentIdsTest, RowsKeepTheIdsOfTheRowsTheyReplace)
{
    using velm::carryingSegmentIDs;
    // The ids are out of order on purpose: the highest, 9, is in the middle, so a fresh id taken
    // from the last row or from the row count would be wrong.
    const std::vector<velm::MeetingTranscriptSegment> old = {
        carriedRow(4, 0, 0.0, "Hello there"), carriedRow(9, 1, 5.0, "We start"), carriedRow(2, -1, 20.0, "noise")};
    qint64 next = 0;
    const auto rows = carryingSegmentIDs(old,
                                         {carriedRow(0, 0, 0.0, "Hello there, all"),   // same millisecond
                                          carriedRow(0, 1, 5.2, "We start now"),       // prefix within 0.25 s
                                          carriedRow(0, 0, 22.5, "a new speaker row"), // no speaker within 3 s
                                          carriedRow(0, 1, 40.0, "far away")},         // nothing near: fresh
                                         next);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].id, 4);
    EXPECT_EQ(rows[1].id, 9);
    EXPECT_EQ(rows[2].id, 2);
    EXPECT_EQ(rows[3].id, 10) << "one more than the highest old id";
    // The counter came in as 0, was raised to 10 because of the old id 9, and moved on by one when
    // the last row took 10.
    EXPECT_EQ(next, 11);

    // Another speaker within 3 s does not take the row's id.
    qint64 counter = 50;
    // The gap of 1 s is beyond the 0.25 s allowed for similar texts, and speakers 1 and 2 differ,
    // so no rule matches. The counter is already above the old id 7 and is used as it stands.
    const auto other = carryingSegmentIDs({carriedRow(7, 1, 10.0, "mine")}, {carriedRow(0, 2, 11.0, "yours")}, counter);
    EXPECT_EQ(other.front().id, 50);
}

namespace {

/// Each new row against every old one, in order: what the ids must be.
std::vector<velm::MeetingTranscriptSegment> carriedOneByOne(const std::vector<velm::MeetingTranscriptSegment>& old,
                                                            std::vector<velm::MeetingTranscriptSegment> fresh,
                                                            qint64& nextID)
{
    // Done before any row is matched, so a fresh id can't equal an old one, not even that of an
    // old row which finds no successor. The counter is only ever raised.
    for (const auto& row : old)
        nextID = std::max(nextID, row.id + 1);
    // Each old row gives its id away once at most; otherwise two new rows could end up with the
    // same id.
    std::vector<bool> used(old.size(), false);
    const auto closest = [&](const velm::MeetingTranscriptSegment& row, double limit, auto&& accepts) {
        std::optional<std::size_t> best;
        for (std::size_t i = 0; i < old.size(); ++i) {
            // Written as "not within the limit" instead of "beyond the limit" so that NaN is
            // skipped too. A NaN distance, which also comes from infinity minus infinity, makes
            // every comparison false, and "> limit" would let it pass.
            if (used[i] || !(std::abs(old[i].start - row.start) <= limit) || !accepts(old[i]))
                continue;
            // The strict comparison keeps the earlier old row on a tie: with old starts 9 and 11
            // and a new start of 10, the row listed first wins.
            if (!best || std::abs(old[i].start - row.start) < std::abs(old[*best].start - row.start))
                best = i;
        }
        return best;
    };
    // Rows choose in order, and each tries its three rules before the next row gets a turn. An
    // early row may thus take an old row that would have suited a later one better, so running one
    // rule over all rows first would give other ids.
    for (auto& row : fresh) {
        std::optional<std::size_t> match;
        // The first unused old row that rounds to the same millisecond wins, whatever its text or
        // speaker. 0.0004 s rounds to 0 and equals 0.0, while 0.001 s is already a different
        // millisecond.
        for (std::size_t i = 0; i < old.size() && !match; ++i)
            if (!used[i] && std::llround(old[i].start * 1000) == std::llround(row.start * 1000))
                match = i;
        if (!match)
            match = closest(row, 0.25, [&](const velm::MeetingTranscriptSegment& c) {
                // Empty texts are ruled out because every string starts with the empty one, which
                // would match any row nearby. The prefix may run either way, as a text can grow or
                // shrink.
                return !c.text.isEmpty() && !row.text.isEmpty() &&
                       (row.text.startsWith(c.text) || c.text.startsWith(row.text));
            });
        if (!match)
            match = closest(row, 3, [&](const velm::MeetingTranscriptSegment& c) {
                // Not symmetrical: an old row without a speaker goes to any new row, but a new row
                // without one matches only an old row that has none either.
                return c.speaker.index < 0 || c.speaker.index == row.speaker.index;
            });
        if (match) {
            used[*match] = true;
            row.id = old[*match].id;
        } else {
            row.id = nextID++;
        }
    }
    return fresh;
}

} // namespace

// Rebuilt transcripts of every shape (the same starts many times, starts a
// hair apart, texts that grow, rows without a speaker, starts that are no
// number) keep the ids that matching each row against every old one gives.
TEST(CarryingSegmentIdsTest, LongTranscriptsKeepTheIdsOfMatchingRowByRow)
{
    // Several texts begin with one another, such as "Yes", "Yes." and "Yes. And", so the prefix
    // rule often has more than one candidate.
    const char* texts[] = {"", "Yes", "Yes.", "Yes. And", "No", "We start", "We"};
    // The values lie on and around the limits: 0.0004 shares a millisecond with 0, 0.25 and 3.0
    // are exactly at a limit from 0, and 0.26 and 3.01 are just past it. The doubled 10 makes
    // equal starts more frequent.
    const double starts[] = {0.0,
                             0.0004,
                             0.001,
                             0.2,
                             0.25,
                             0.26,
                             1.0,
                             2.9,
                             3.0,
                             3.01,
                             5.5,
                             10,
                             10,
                             12,
                             40,
                             std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity()};
    unsigned seed = 7;
    const auto next = [&seed](unsigned below) {
        // The fixed seed and the well-defined wrap-around of unsigned arithmetic repeat the same
        // draws on every run, so a reported round and row can be reproduced.
        seed = seed * 1103515245u + 12345u;
        // Uses the upper bits, because the low bits of such a generator repeat after very few
        // steps. The result lies between 0 and below - 1.
        return (seed >> 16) % below;
    };
    const auto rows = [&](int count) {
        std::vector<velm::MeetingTranscriptSegment> made;
        // Ids are drawn freely and may repeat within one list; speakers range from -1 to 2. C++
        // leaves open which argument is evaluated first, but both functions get the same finished
        // rows, so the comparison does not depend on it.
        for (int i = 0; i < count; ++i)
            made.push_back(carriedRow(qint64(next(1000)), qint64(next(4)) - 1,
                                      starts[next(std::size(starts))] + double(next(3)) * 0.1, texts[next(7)]));
        return made;
    };
    for (int round = 0; round < 200; ++round) {
        // A count of 0 is possible, so empty transcripts can occur on either side.
        const auto old = rows(int(next(40)));
        const auto fresh = rows(int(next(40)));
        qint64 expectedNext = qint64(next(5));
        // Both sides need their own copy of the same starting value, because each function
        // advances the counter passed to it.
        qint64 carriedNext = expectedNext;
        const auto expected = carriedOneByOne(old, fresh, expectedNext);
        const auto carried = velm::carryingSegmentIDs(old, fresh, carriedNext);
        ASSERT_EQ(carried.size(), expected.size());
        for (std::size_t i = 0; i < carried.size(); ++i)
            ASSERT_EQ(carried[i].id, expected[i].id) << "round " << round << ", row " << i;
        // Equal ids are not enough: a counter left too low would hand out an id again at the next
        // rebuild.
        EXPECT_EQ(carriedNext, expectedNext);
    }
}

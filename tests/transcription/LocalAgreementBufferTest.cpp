/*
 * Tests the text side of streaming recognition with hand-written words and times.
 * LocalAgreementBuffer takes overlapping decoder passes through ingest, and confirmAgreedWords
 * releases the leading words on which the latest two agree; commit and recordCommitted move words
 * on without such agreement. Committed words then affect later passes, because ingest filters new
 * words by the last committed time and the recent keys. Separate tests cover the word key used for
 * comparison, timedWords, which gives times to words that lack them, and StreamingLanguageSwitch,
 * whose result depends on the order of its observations.
 */
#include "transcription/LocalAgreementBuffer.h"
#include "transcription/StreamingLanguageSwitch.h"

#include <gtest/gtest.h>

namespace velm {
namespace {

// One word per second starting at `start`, as a decoder pass would give.
QList<TimedWord> words(const QString& text, float start = 0, float score = 0.9f)
{
    // "the cat sat" from 0 gives words at 0, 1 and 2 s, each half a second long, so the last one
    // ends at 2.5. The gaps between words let a test tell a start time from an end time.
    QList<TimedWord> result;
    float time = start;
    for (const QString& piece : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        result.append({piece, time, time + 0.5f, score});
        time += 1.0f;
    }
    return result;
}

QStringList texts(const QList<TimedWord>& list)
{
    // Keeps the text and drops times and scores, so a failed comparison prints plain words.
    QStringList result;
    for (const TimedWord& word : list)
        result.append(word.text);
    return result;
}

TEST(NormalizedWordKey, DropsPunctuationMarksAndCase)
{
    // The key decides whether two words count as the same. A dash alone gives an empty key, and
    // "$" stays because it is a currency symbol, not punctuation. "ß" stays as well: the key is
    // lower-cased, not case-folded to "ss".
    const struct {
        QString word;
        QString key;
    } cases[] = {
        {QStringLiteral("Hello,"), QStringLiteral("hello")},
        {QStringLiteral("*hello*"), QStringLiteral("hello")},
        {QStringLiteral("—"), QString()},
        {QStringLiteral("don't"), QStringLiteral("dont")},
        {QStringLiteral("$5"), QStringLiteral("$5")},
        {QStringLiteral("ﬁne"), QStringLiteral("fine")},        // compatibility ligature
        {QStringLiteral("Cafe\u0301"), QStringLiteral("café")}, // composed, then lower-cased
        {QStringLiteral("«Straße»"), QStringLiteral("straße")},
    };
    for (const auto& [word, key] : cases)
        EXPECT_EQ(normalizedWordKey(word), key) << word.toStdString();
}

TEST(LocalAgreementBuffer, ConfirmsWhatTheLatestPassesAgreeOn)
{
    // Agreement is a common prefix of keys. In the last case "sat" matches in both passes but
    // comes after "cat" against "hat", so it stays pending with "hat".
    const struct {
        const char* name;
        QString first;
        QString second;
        QStringList confirmed;
        QStringList pending;
    } cases[] = {
        {"same words, other punctuation",
         QStringLiteral("hello world"),
         QStringLiteral("Hello, world."),
         {QStringLiteral("Hello,"), QStringLiteral("world.")},
         {}},
        {"growing tail stays pending",
         QStringLiteral("the cat sat"),
         QStringLiteral("the cat sat on"),
         {QStringLiteral("the"), QStringLiteral("cat"), QStringLiteral("sat")},
         {QStringLiteral("on")}},
        {"stops at the first difference",
         QStringLiteral("the cat sat"),
         QStringLiteral("the hat sat"),
         {QStringLiteral("the")},
         {QStringLiteral("hat"), QStringLiteral("sat")}},
    };
    for (const auto& c : cases) {
        LocalAgreementBuffer buffer;
        // The two passes get different scores, 0.5 and 0.9, so the last check can tell which pass
        // a confirmed word was taken from.
        buffer.ingest(words(c.first, 0, 0.5f), 0);
        // One pass has nothing to agree with, so the first call confirms nothing.
        EXPECT_TRUE(buffer.confirmAgreedWords().isEmpty()) << c.name;
        buffer.ingest(words(c.second, 0, 0.9f), 0);
        const QList<TimedWord> confirmed = buffer.confirmAgreedWords();
        // "hello" and "Hello," share a key, yet the confirmed text is "Hello,": keys are used for
        // matching, and the newest pass supplies the spelling.
        EXPECT_EQ(texts(confirmed), c.confirmed) << c.name;
        EXPECT_EQ(texts(buffer.pendingWords()), c.pending) << c.name;
        ASSERT_FALSE(confirmed.isEmpty());
        EXPECT_FLOAT_EQ(confirmed.first().score, 0.9f) << c.name << ": words come from the newest pass";
    }
}

TEST(LocalAgreementBuffer, HistoryAfterAgreementHoldsTheUncommittedTails)
{
    LocalAgreementBuffer buffer;
    buffer.ingest(words(QStringLiteral("the cat sat")), 0);
    buffer.confirmAgreedWords();
    buffer.ingest(words(QStringLiteral("the cat sat on")), 0);
    buffer.confirmAgreedWords();
    // Both passes stay in the history with the committed words removed. The first has nothing left
    // and the second keeps "on", which the next pass must repeat for it to be confirmed.
    ASSERT_EQ(buffer.history().size(), 2);
    EXPECT_TRUE(buffer.history()[0].isEmpty());
    EXPECT_EQ(texts(buffer.history()[1]), QStringList{QStringLiteral("on")});
    // The end of "sat", which starts at 2 s and lasts 0.5 s. The pending "on" does not move this
    // time.
    EXPECT_FLOAT_EQ(buffer.lastCommittedTime(), 2.5f);
}

TEST(LocalAgreementBuffer, IngestFiltersByTimePunctuationAndRestatements)
{
    LocalAgreementBuffer buffer;
    // Sets up a committed tail "going to the" that ends at 10.0 s; the cases below are measured
    // from that moment.
    buffer.recordCommitted(
        {{QStringLiteral("going"), 8, 9, 1}, {QStringLiteral("to"), 9, 9.5f, 1}, {QStringLiteral("the"), 9.5f, 10, 1}});
    ASSERT_FLOAT_EQ(buffer.lastCommittedTime(), 10.0f);

    const struct {
        const char* name;
        QList<TimedWord> pass;
        QStringList pending;
    } cases[] = {
        {"restatement close to the last commit is dropped",
         {{QStringLiteral("to"), 10.4f, 10.6f, 1},
          {QStringLiteral("the"), 10.6f, 10.8f, 1},
          {QStringLiteral("store"), 10.8f, 11.2f, 1}},
         {QStringLiteral("store")}},
        {"restatement a second later stays",
         {{QStringLiteral("to"), 11.0f, 11.2f, 1},
          {QStringLiteral("the"), 11.2f, 11.4f, 1},
          {QStringLiteral("store"), 11.4f, 11.8f, 1}},
         {QStringLiteral("to"), QStringLiteral("the"), QStringLiteral("store")}},
        {"start exactly at the tolerance is dropped, just after is kept",
         {{QStringLiteral("early"), 9.9f, 10.1f, 1}, {QStringLiteral("late"), 9.9001f, 10.2f, 1}},
         {QStringLiteral("late")}},
        {"punctuation-only words never become pending",
         {{QStringLiteral("-"), 12, 12.1f, 1}, {QStringLiteral("next"), 12.1f, 12.5f, 1}},
         {QStringLiteral("next")}},
    };
    for (const auto& c : cases) {
        // Each case works on its own copy, so words pending from one pass cannot agree or clash
        // with the next.
        LocalAgreementBuffer copy = buffer;
        copy.ingest(c.pass, 0);
        EXPECT_EQ(texts(copy.pendingWords()), c.pending) << c.name;
    }
}

TEST(LocalAgreementBuffer, OffsetShiftsWordsOntoTheStreamClock)
{
    LocalAgreementBuffer buffer;
    // A pass times its words from the start of its own audio; the second argument is where that
    // audio begins in the stream, here 30 s. Start and end must move together: 0.25 becomes 30.25
    // and 0.5 becomes 30.5.
    buffer.ingest({{QStringLiteral("a"), 0.25f, 0.5f, 1}}, 30.0f);
    ASSERT_EQ(buffer.pendingWords().size(), 1);
    EXPECT_FLOAT_EQ(buffer.pendingWords()[0].start, 30.25f);
    EXPECT_FLOAT_EQ(buffer.pendingWords()[0].end, 30.5f);
}

TEST(LocalAgreementBuffer, KeepsTheThirtyTwoMostRecentKeys)
{
    LocalAgreementBuffer buffer;
    QList<TimedWord> forty;
    // Forty keys against a limit of 32 push out the oldest eight, w0 to w7, so w8 comes first and
    // w39 last.
    for (int i = 0; i < 40; ++i)
        forty.append({QStringLiteral("w%1").arg(i), float(i), float(i) + 0.5f, 1});
    buffer.recordCommitted(forty);
    ASSERT_EQ(buffer.recentConfirmedKeys().size(), 32);
    EXPECT_EQ(buffer.recentConfirmedKeys().first(), QStringLiteral("w8"));
    EXPECT_EQ(buffer.recentConfirmedKeys().last(), QStringLiteral("w39"));
}

TEST(LocalAgreementBuffer, ForcedCommitTakesLeadingWordsEndingInTime)
{
    LocalAgreementBuffer buffer;
    // The word starts before the 5.0 s limit but ends after it, at 5.2. The end time decides, so
    // nothing is committed.
    buffer.ingest({{QStringLiteral("a"), 4.5f, 5.2f, 1}}, 0);
    const LocalAgreementBuffer before = buffer;
    EXPECT_TRUE(buffer.commit(5.0f).isEmpty());
    // A commit that takes nothing must leave the whole buffer unchanged, including its history and
    // last committed time.
    EXPECT_EQ(buffer, before);

    LocalAgreementBuffer second;
    second.ingest({{QStringLiteral("a"), 3, 4, 1}, {QStringLiteral("b"), 4, 5, 1}, {QStringLiteral("c"), 5, 6, 1}}, 0);
    // With a single pass this confirms nothing, so the words are still pending for the forced
    // commit, which does not wait for a second pass.
    second.confirmAgreedWords();
    // The limit is inclusive: "b" ends at exactly 5.0 and is taken, while "c" ends at 6 and stays
    // in the history.
    EXPECT_EQ(texts(second.commit(5.0f)), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    ASSERT_EQ(second.history().size(), 1);
    EXPECT_EQ(texts(second.history()[0]), QStringList{QStringLiteral("c")});
    EXPECT_FLOAT_EQ(second.lastCommittedTime(), 5.0f);
}

TEST(TimedWords, SpreadsUntimedWordsBetweenTheirNeighbours)
{
    // Words come from the text; timings are matched to them in order and supply just times and
    // scores. A word without a timing gets score 0 and a share of the free span around it: "b"
    // fills the gap from 0.2 to 0.8, and "x y" over 2 s get one second each. With blank text the
    // leftover timing is dropped.
    const struct {
        const char* name;
        QString text;
        QList<TimedWord> timings;
        float duration;
        QList<TimedWord> expected;
    } cases[] = {
        {"gap between timed words",
         QStringLiteral("a b c"),
         {{QStringLiteral("a"), 0, 0.2f, 0.9f}, {QStringLiteral("c"), 0.8f, 1.0f, 0.7f}},
         1.0f,
         {{QStringLiteral("a"), 0, 0.2f, 0.9f},
          {QStringLiteral("b"), 0.2f, 0.8f, 0},
          {QStringLiteral("c"), 0.8f, 1.0f, 0.7f}}},
        {"trailing words run to the duration",
         QStringLiteral("a b"),
         {{QStringLiteral("a"), 0, 0.2f, 1}},
         1.0f,
         {{QStringLiteral("a"), 0, 0.2f, 1}, {QStringLiteral("b"), 0.2f, 1.0f, 0}}},
        {"end before start is raised to the start",
         QStringLiteral("a"),
         {{QStringLiteral("a"), 0.5f, 0.3f, 1}},
         1.0f,
         {{QStringLiteral("a"), 0.5f, 0.5f, 1}}},
        {"repeated words take timings in order",
         QStringLiteral("go go"),
         {{QStringLiteral("go"), 0, 0.3f, 1}, {QStringLiteral("go"), 0.4f, 0.6f, 1}},
         1.0f,
         {{QStringLiteral("go"), 0, 0.3f, 1}, {QStringLiteral("go"), 0.4f, 0.6f, 1}}},
        {"punctuation in the text still matches",
         QStringLiteral("Hi, there."),
         {{QStringLiteral("hi"), 0, 0.3f, 1}, {QStringLiteral("there"), 0.3f, 0.6f, 1}},
         1.0f,
         {{QStringLiteral("Hi,"), 0, 0.3f, 1}, {QStringLiteral("there."), 0.3f, 0.6f, 1}}},
        {"no timing at all spreads over the duration",
         QStringLiteral("x y"),
         {},
         2.0f,
         {{QStringLiteral("x"), 0, 1, 0}, {QStringLiteral("y"), 1, 2, 0}}},
        {"empty text", QStringLiteral("  "), {{QStringLiteral("a"), 0, 1, 1}}, 1.0f, {}},
    };
    for (const auto& c : cases) {
        const QList<TimedWord> result = timedWords(c.text, c.timings, c.duration);
        ASSERT_EQ(result.size(), c.expected.size()) << c.name;
        for (qsizetype i = 0; i < result.size(); ++i) {
            EXPECT_EQ(result[i].text, c.expected[i].text) << c.name;
            // Times may be computed by dividing a span, so they are compared with a small
            // tolerance.
            EXPECT_NEAR(result[i].start, c.expected[i].start, 1e-6) << c.name;
            EXPECT_NEAR(result[i].end, c.expected[i].end, 1e-6) << c.name;
            EXPECT_FLOAT_EQ(result[i].score, c.expected[i].score) << c.name;
        }
    }
}

TEST(StreamingLanguageSwitch, FollowsTheHysteresisRules)
{
    using Decision = StreamingLanguageSwitch::Decision;
    const QString de = QStringLiteral("de"), fr = QStringLiteral("fr"), it = QStringLiteral("it");
    // The rows are one sequence fed to one object, so moving or removing a row changes the results
    // after it. The first language needs a single observation of at least 0.6. Later a different
    // language has to be seen twice in a row: at least 0.8 if it is new, 0.6 if it was heard
    // before. A weak value for the current language, such as 0.3 for "de", changes nothing.
    const struct {
        QString language;
        float probability;
        Decision expected;
    } steps[] = {
        {de, 0.59f, Decision::undecided()}, {de, 0.6f, Decision::switched(std::nullopt, de)},
        {fr, 0.9f, Decision::keep(de)},     {fr, 0.85f, Decision::switched(de, fr)},
        {de, 0.65f, Decision::keep(fr)},    {de, 0.65f, Decision::switched(fr, de)}, // heard before: 0.6 suffices
        {it, 0.9f, Decision::keep(de)},     {fr, 0.9f, Decision::keep(de)},          // it replaced the candidate
        {it, 0.9f, Decision::keep(de)},     {it, 0.79f, Decision::keep(de)},         // new language needs 0.8 twice
        {de, 0.3f, Decision::keep(de)},
    };
    StreamingLanguageSwitch languageSwitch;
    int index = 0;
    for (const auto& step : steps) {
        // The rows have no names, so the index in the message is what identifies a failing step.
        EXPECT_EQ(languageSwitch.observe(step.language, step.probability), step.expected) << "step " << index;
        ++index;
    }
    // French was left for German in the sixth step and must still count as heard, which is what
    // gives a returning language its lower threshold.
    EXPECT_TRUE(languageSwitch.heard().contains(fr));
}

} // namespace
} // namespace velm

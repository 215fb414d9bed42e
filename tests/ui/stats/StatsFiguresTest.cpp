/*
 * Pins down the texts and numbers of the statistics page, the scoring of the typing test, the
 * share card with its seeded bars, and the addresses used for posting. The functions are called
 * directly with plain values, so no fakes or event loop are needed. Tables set inputs beside
 * expected results, with limits tested on both sides. Negative, infinite and NaN figures come up
 * repeatedly, because they must still end in a text or a number that can be shown.
 */
#include "ui/stats/StatsFigures.h"

#include <gtest/gtest.h>

#include <QUrlQuery>

#include <cmath>
#include <limits>

using namespace velm;
using namespace velm::stats;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

} // namespace

TEST(StatsFigures, AverageSpeedTruncatesAndFallsBackToZero)
{
    // Fractions are cut off and not rounded, so 152.9 stays at 152. Negative and non-finite speeds
    // read as 0.
    const struct {
        double wpm;
        const char* text;
    } cases[] = {{152.9, "152 WPM"}, {99.99, "99 WPM"}, {0, "0 WPM"}, {-3, "0 WPM"}, {kNaN, "0 WPM"}, {kInf, "0 WPM"}};
    for (const auto& c : cases)
        EXPECT_EQ(averageSpeedText(c.wpm), QString::fromUtf8(c.text)) << c.wpm;
}

TEST(StatsFigures, WordsAreGroupedAndAppsAreNot)
{
    // The locale is named here, so the separator does not depend on the machine's settings.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    EXPECT_EQ(wordCountText(12345, english), QStringLiteral("12,345"));
    EXPECT_EQ(wordCountText(-5, english), QStringLiteral("0"));
    EXPECT_EQ(appCountText(12345), QStringLiteral("12345"));
}

TEST(StatsFigures, TimeSavedChoosesUnitByRoundedHours)
{
    // The hours are rounded first and then choose the unit. 1799 seconds are just under half an
    // hour, round to 0 hours and are shown as 30 minutes, while 1800 round up to 1 hour. 84600
    // seconds are 23.5 hours, which round to 24 and so make a day. Days are cut off: 47 hours are
    // still 1 day. A finite value too large for a 64-bit number is capped at its maximum.
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {0, "0 minutes"},
        {29, "0 minutes"},
        {30, "1 minutes"},
        {59, "1 minutes"},
        {1799, "30 minutes"},
        {1800, "1 hours"},
        {84600, "1 days"},
        {47 * 3600, "1 days"},
        {172800, "2 days"},
        {-100, "0 minutes"},
        {kNaN, "0 minutes"},
        {kInf, "0 minutes"},
        {1e300, "9223372036854775807 days"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(timeSavedText(c.seconds), QString::fromUtf8(c.text)) << c.seconds;
}

TEST(StatsFigures, ShareButtonFromSixtySecondsOfFiniteSavings)
{
    const struct {
        std::optional<double> saved;
        bool shown;
    } cases[] = {{std::nullopt, false}, {59, false}, {60, true}, {1e9, true}, {kInf, false}, {kNaN, false}};
    for (const auto& c : cases) {
        // Stays empty for the case without a saving, which tests missing statistics and not a
        // saving of 0.
        std::optional<RecordingStats> stats;
        if (c.saved) {
            stats = RecordingStats{};
            stats->timeSaved = *c.saved;
        }
        EXPECT_EQ(showsShareButton(stats), c.shown) << c.saved.value_or(-1);
    }
}

TEST(StatsFigures, StoredTypingSpeedIsReadThroughTheFloor)
{
    // A value that is missing, is no number or is NaN gives the default of 40. A readable number
    // below 10 is raised to 10, so a stored 0 gives 10 and not the default. Text that holds a
    // number is accepted.
    const struct {
        QVariant stored;
        double speed;
    } cases[] = {{QVariant(), 40},
                 {QVariant(72.5), 72.5},
                 {QVariant(5.0), 10},
                 {QVariant(0), 10},
                 {QVariant(-8), 10},
                 {QVariant(QStringLiteral("fast")), 40},
                 {QVariant(QStringLiteral("55")), 55},
                 {QVariant(kNaN), 40}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(typingSpeedForQueries(c.stored), c.speed) << c.stored.toString().toStdString();
}

TEST(StatsFigures, WeekStartsOnTheLocalesFirstDay)
{
    // This date is a Sunday. The German week began on Monday the 7th, while in the United States
    // the week begins on this very day, so only the time is set back to midnight.
    const QDateTime sunday(QDate(2026, 12, 13), QTime(15, 30));
    EXPECT_EQ(weekStart(sunday, QLocale(QLocale::German, QLocale::Germany)),
              QDateTime(QDate(2026, 12, 7), QTime(0, 0)));
    EXPECT_EQ(weekStart(sunday, QLocale(QLocale::English, QLocale::UnitedStates)),
              QDateTime(QDate(2026, 12, 13), QTime(0, 0)));
}

// ---- Typing test ----------------------------------------------------------

namespace {

QString looks(const QVector<TypingRun>& runs)
{
    // One letter per character: p primary, . pending, x error, c cursor.
    QString out;
    for (const TypingRun& run : runs) {
        const QChar mark = run.look == TypingLook::Primary   ? u'p'
                           : run.look == TypingLook::Pending ? u'.'
                           : run.look == TypingLook::Error   ? u'x'
                                                             : u'c';
        // Counts graphemes and not code units, so an accented letter or an emoji gives one mark.
        out += QString(graphemeCount(run.text), mark);
    }
    return out;
}

// The expected marks below rely on this sample beginning with "The quick", so another text in its
// place changes them.
const QString kFox = typingSamples().at(1);

} // namespace

TEST(TypingScoring, SamplesHaveTheirWordAndCharacterCounts)
{
    // Both arrays follow the order of the samples. Changing a sample's text means changing both of
    // its numbers.
    const int words[] = {26, 27, 27, 33, 31, 22, 29, 27, 28};
    const int characters[] = {138, 157, 141, 157, 168, 160, 162, 168, 164};
    ASSERT_EQ(typingSamples().size(), 9);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(typedWords(typingSamples()[i]).size(), words[i]) << i;
        EXPECT_EQ(graphemeCount(typingSamples()[i]), characters[i]) << i;
    }
}

TEST(TypingScoring, ColouredRunsFollowWhatWasTyped)
{
    const QString rest = QString(kFox.size() - 3, u'.');
    // Words are compared letter by letter and case counts. The cursor stands on the next letter to
    // type and is missing once the typed word is as long as the expected one. An extra letter is
    // added as an error, so "Thee" gives one mark more than the sample has characters. Two spaces
    // in a row count as one.
    const struct {
        const char* typed;
        QString expected;
    } cases[] = {
        {"", QStringLiteral("c") + QString(kFox.size() - 1, u'.')},
        {"Th", QStringLiteral("ppc") + rest},
        {"The", QStringLiteral("ppp") + rest},
        {"Tha", QStringLiteral("ppx") + rest},
        {"the", QStringLiteral("xpp") + rest},
        {"Thee", QStringLiteral("pppx") + rest},
        {"The  quick", QStringLiteral("ppppppppp") + QString(kFox.size() - 9, u'.')},
        // A trailing space completes the word: the space is typed, the cursor moves on.
        {"The ", QStringLiteral("ppppc") + QString(kFox.size() - 5, u'.')},
    };
    for (const auto& c : cases)
        EXPECT_EQ(looks(styledSample(kFox, QString::fromUtf8(c.typed))), c.expected) << c.typed;

    const QVector<TypingRun> wrong = styledSample(kFox, QStringLiteral("Tha"));
    ASSERT_GE(wrong.size(), 2);
    // An error run shows the letter that was typed, here "a", and not the "e" that was expected.
    EXPECT_EQ(wrong[1], (TypingRun{QStringLiteral("a"), TypingLook::Error}));
}

TEST(TypingScoring, LeadingSpaceShiftsDisplayNotCounts)
{
    // The count goes by the typed words alone. For the display, the empty piece before the space
    // takes the place of the first word, so its three letters stay pending and the space follows
    // as typed.
    EXPECT_EQ(correctWordCount(kFox, QStringLiteral(" The")), 1);
    const QString display = looks(styledSample(kFox, QStringLiteral(" The")));
    EXPECT_TRUE(display.startsWith(QStringLiteral("...p"))) << display.toStdString();
}

TEST(TypingScoring, GraphemesCountAsOneCharacter)
{
    const QString sample = QStringLiteral("caf\u00e9 ok");
    // Written as e plus a combining accent, while the sample has the single character. Both count
    // as one grapheme, but they are compared as written, so the fourth letter is an error.
    const QString decomposed = QStringLiteral("cafe\u0301");
    EXPECT_EQ(graphemeCount(decomposed), 4);
    EXPECT_EQ(looks(styledSample(sample, decomposed)), QStringLiteral("pppx..."));
    // A thumb with a skin tone and a family joined from three people are one grapheme each.
    EXPECT_EQ(graphemeCount(QStringLiteral("👍🏽👨‍👩‍👧")), 2);
    EXPECT_FALSE(styledSample(QStringLiteral("日本語 です"), QStringLiteral("日本")).isEmpty());
}

TEST(TypingScoring, CompletionRuleComparesWordCountAndLastLength)
{
    // The test is done once there are at least as many typed words as in the sample and the last
    // typed word is at least as long as the sample's last. Spelling does not matter, so "xxxxx"
    // will do for "three". With a fourth word, "four" is one letter too short and "fours" is long
    // enough.
    const QString sample = QStringLiteral("one two three");
    const struct {
        const char* typed;
        bool done;
    } cases[] = {{"one two", false},      {"one two thr", false},        {"one two three", true},
                 {"one two xxxxx", true}, {"one  two   three  ", true},  {"", false},
                 {"   ", false},          {"one two three four", false}, {"one two three fours", true}};
    for (const auto& c : cases)
        EXPECT_EQ(completesTest(sample, QString::fromUtf8(c.typed)), c.done) << c.typed;
}

TEST(TypingScoring, SpeedAccuracyAndTime)
{
    // 27 words in 45 seconds make 27 × 60 / 45 = 36 a minute. No elapsed time gives 0 instead of a
    // division by zero.
    EXPECT_DOUBLE_EQ(wordsPerMinute(27, 45), 36.0);
    EXPECT_DOUBLE_EQ(wordsPerMinute(27, 0), 0);
    EXPECT_DOUBLE_EQ(wordsPerMinute(0, 45), 0);
    const QString sample = QStringLiteral("a b c d e f g h i j k l m n o p q r s t u v w x y");
    QString typed = sample;
    // Five of the 25 one-letter words are now wrong, which leaves 20 of 25, or 80 percent. With
    // nothing typed the accuracy is 100.
    typed.replace(QStringLiteral("a b c d e"), QStringLiteral("z z z z z"));
    EXPECT_DOUBLE_EQ(accuracyPercent(sample, typed), 80.0);
    EXPECT_DOUBLE_EQ(accuracyPercent(sample, QString()), 100.0);
    // Whole hours are left out: 3725 seconds are one hour and 125 seconds, shown as 2:05.
    EXPECT_EQ(elapsedText(3725), QStringLiteral("2:05"));
    EXPECT_EQ(elapsedText(59), QStringLiteral("0:59"));
}

// ---- Card and fingerprint ---------------------------------------------------

TEST(ShareCard, PercentFasterAndValues)
{
    // The comparison is with 40 words a minute and is cut off: 55.9 is 39.75 percent faster and
    // gives 39. At 40 itself there is no value, while just above it the value is 0, so callers
    // must tell the two apart.
    EXPECT_EQ(percentFaster(55.9), 39);
    EXPECT_EQ(percentFaster(55.0), 37);
    EXPECT_EQ(percentFaster(40.0), std::nullopt);
    EXPECT_EQ(percentFaster(40.2), 0);
    EXPECT_EQ(percentFaster(kNaN), std::nullopt);
    EXPECT_EQ(cardSpeedText(55.9), QStringLiteral("55"));
    EXPECT_EQ(cardSpeedText(0.5), QStringLiteral("0"));
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // Unlike the speed, minutes are rounded: 89 seconds give 1 and 90 give 2.
    EXPECT_EQ(cardMinutesText(89, english), QStringLiteral("1"));
    EXPECT_EQ(cardMinutesText(90, english), QStringLiteral("2"));
    EXPECT_EQ(cardMinutesText(100000, english), QStringLiteral("1,667"));
    EXPECT_EQ(cardMinutesText(kInf, english), QStringLiteral("0"));
}

TEST(ShareCard, ModeFontSizeByDisplayNameLength)
{
    // Each pair of neighbouring lengths lies on the two sides of a limit: 14 is the longest name
    // at size 32, and 22 the longest at 28.
    const struct {
        int length;
        int size;
    } cases[] = {{1, 32}, {14, 32}, {15, 28}, {22, 28}, {23, 24}, {60, 24}};
    for (const auto& c : cases)
        EXPECT_EQ(modeFontSize(QString(c.length, u'm')), c.size) << c.length;
}

TEST(Fingerprint, WorkedExample)
{
    RecordingStats stats;
    stats.mostUsedMode = QStringLiteral("abc");
    stats.averageWordsPerMinute = 55.0;
    stats.timeSaved = 600;
    const quint64 seed = fingerprintSeed(stats);
    // The exact seed is fixed, because any change in how it is formed would give the same
    // statistics a different picture.
    EXPECT_EQ(seed, 0x1B39766BF9FFA6DAULL);
    SeededGenerator generator(seed);
    EXPECT_NEAR(generator.nextUniform(), 0.694845, 5e-7);
    EXPECT_NEAR(generator.nextUniform(), 0.759374, 5e-7);
    const WaveParameters wave = WaveParameters::fromSeed(seed);
    EXPECT_NEAR(wave.f1, 1.225361, 5e-7);
    // This is the second draw spread over a full circle: 0.759374 × 2π is about 4.7713.
    EXPECT_NEAR(wave.p1, 4.771289, 5e-7);
    const QVector<QRectF> bars = fingerprintBars(wave, QSizeF(257, 83), 56, 1);
    // The first 56 rectangles are the main bars, which span the whole width. The 55 after them
    // form a lower second group, one for each gap between main bars.
    ASSERT_EQ(bars.size(), 56 + 55);
    EXPECT_NEAR(bars.first().height(), 5.33, 0.005);
    EXPECT_NEAR(bars[55].height(), 34.96, 0.005);
    EXPECT_DOUBLE_EQ(bars.first().left(), 0);
    EXPECT_DOUBLE_EQ(bars[55].right(), 257);
    for (int i = 0; i < bars.size(); ++i) {
        // The limits are shares of the height of 83: 4.98 is 6 percent, 73.04 is 88 percent and
        // 28.22 is 34 percent. The second group gets a tiny allowance for rounding at its lower
        // limit.
        EXPECT_GE(bars[i].height(), i < 56 ? 4.98 : 4.98 - 1e-9);
        EXPECT_LE(bars[i].height(), i < 56 ? 73.04 : 28.22);
        // Each bar is centred on half the height, 83 / 2 = 41.5.
        EXPECT_NEAR(bars[i].center().y(), 41.5, 1e-9);
    }
}

TEST(Fingerprint, SeedReadsOnlySpeedSavingsAndMode)
{
    RecordingStats a;
    a.averageWordsPerMinute = 55;
    a.timeSaved = 600;
    a.mostUsedMode = QStringLiteral("Email");
    RecordingStats b = a;
    // Counts that do not enter the seed may change without altering the picture.
    b.recordingCount = 99;
    b.totalWordsTranscribed = 5;
    EXPECT_EQ(fingerprintSeed(a), fingerprintSeed(b));
    b.averageWordsPerMinute = 56;
    EXPECT_NE(fingerprintSeed(a), fingerprintSeed(b));
    RecordingStats odd;
    // NaN and infinity are treated as 0, so they give the same seed as empty statistics, and that
    // seed is itself not 0.
    odd.averageWordsPerMinute = kNaN;
    odd.timeSaved = -kInf;
    RecordingStats zero;
    EXPECT_EQ(fingerprintSeed(odd), fingerprintSeed(zero));
    EXPECT_NE(fingerprintSeed(zero), 0u);
}

// ---- Post ---------------------------------------------------------------------

TEST(SocialPost, IntentAddressCarriesEncodedText)
{
    const SocialPostEndpoints endpoints;
    for (const bool allTime : {false, true}) {
        const QUrl url = shareIntentUrl(allTime, endpoints);
        ASSERT_TRUE(url.isValid());
        EXPECT_EQ(url.host(), endpoints.intentHost);
        EXPECT_EQ(url.path(), QStringLiteral("/intent/tweet"));
        // The fully encoded form is checked because the text holds an @ sign and ends in a
        // character outside ASCII, whose three UTF-8 bytes must each be escaped.
        const QString encoded = url.toString(QUrl::FullyEncoded);
        EXPECT_TRUE(encoded.contains(QStringLiteral("%40velmorandine"))) << encoded.toStdString();
        EXPECT_TRUE(encoded.endsWith(QStringLiteral("%E2%9C%A8"))) << encoded.toStdString();
        // Decoding has to give back exactly the text that went in, so nothing may be lost or
        // escaped twice.
        EXPECT_EQ(QUrlQuery(url).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded),
                  postText(allTime, endpoints));
    }
    EXPECT_TRUE(postText(true, endpoints).contains(QStringLiteral("My all-time @velmorandine stats")));
    EXPECT_TRUE(postText(false, endpoints).contains(QStringLiteral("My weekly @velmorandine stats")));
}

TEST(SocialPost, ComposerIsMatchedByHostAndPath)
{
    const SocialPostEndpoints endpoints;
    const struct {
        const char* address;
        bool composer;
    } cases[] = {
        {"https://x.com/intent/post", true},
        {"https://x.com/intent/post?text=hello", true},
        {"https://www.x.com/intent/post/", true},
        {"https://X.COM/intent/post", true},
        {"https://example.org/search?q=x.com/intent/post", false},
        {"https://example.org/#x.com/intent/post", false},
        {"https://x.com.evil.example/intent/post", false},
        {"https://x.com/intent/postman", false},
        {"https://x.com/home", false},
        {"file:///x.com/intent/post", false},
        {"not an address", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isComposerAddress(QString::fromUtf8(c.address), endpoints), c.composer) << c.address;
}

/*
 * Turns raw recording figures and typed text into what the statistics panel, typing test, share
 * card and post show. The functions keep no changing state between calls, so equal input gives
 * equal output. The typing test rests on two ways of splitting text, into words at spaces and into
 * graphemes, and the card's wave picture runs from a seed through a generator to wave parameters
 * and then to bars. Numbers that are not finite are caught before they are converted to integers
 * for display.
 */
#include "ui/stats/StatsFigures.h"

#include "modes/Mode.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <QTimeZone>
#include <QUrlQuery>

#include <cmath>
#include <limits>
#include <numbers>

namespace velm::stats {

namespace {

QString statsText(const char* key)
{
    return QCoreApplication::translate("WeeklyStatsView", key);
}

/// Rounds halves away from zero and keeps the result within qint64.
qint64 roundedClamped(double value)
{
    const double rounded = std::round(value);
    // Infinity gives the largest qint64; NaN, zero and negative values give 0.
    if (!std::isfinite(rounded) || rounded <= 0)
        return rounded > 0 ? std::numeric_limits<qint64>::max() : 0;
    // The limit lies just under 2^63, beyond which converting a double to qint64 is undefined.
    if (rounded >= 9.2e18)
        return std::numeric_limits<qint64>::max();
    return qint64(rounded);
}

/// Truncates toward zero; not finite or not positive gives 0.
qint64 truncatedPositive(double value)
{
    if (!std::isfinite(value) || value <= 0)
        return 0;
    if (value >= 9.2e18)
        return std::numeric_limits<qint64>::max();
    return qint64(value);
}

} // namespace

// ---- Statistics panel -------------------------------------------------------

double typingSpeedForQueries(const QVariant& stored)
{
    double speed = kDefaultTypingWordsPerMinute;
    if (stored.isValid()) {
        bool ok = false;
        const double value = stored.toDouble(&ok);
        // Text that is not a number, or a value that is not finite, reads as the default.
        speed = ok && std::isfinite(value) ? value : kDefaultTypingWordsPerMinute;
    }
    // A stored number that is zero, negative or merely too low is raised to the lowest speed, so
    // the result is never below it.
    return std::max(speed, kLowestTypingWordsPerMinute);
}

QDateTime weekStart(const QDateTime& now, const QLocale& locale)
{
    const QDate today = now.date();
    const int firstDay = int(locale.firstDayOfWeek());
    // Qt counts Monday as 1 and Sunday as 7. Adding 7 keeps the remainder from going negative: on
    // a Wednesday in a Sunday-first locale, (3 - 7 + 7) % 7 goes back 3 days.
    const int back = (today.dayOfWeek() - firstDay + 7) % 7;
    return QDateTime(today.addDays(-back), QTime(0, 0), now.timeZone());
}

QString averageSpeedText(double wordsPerMinute)
{
    // Truncated, not rounded: 61.9 reads as 61.
    return statsText("%1 WPM").arg(truncatedPositive(wordsPerMinute));
}

QString wordCountText(qint64 words, const QLocale& locale)
{
    return locale.toString(std::max<qint64>(words, 0));
}

QString appCountText(qint64 apps)
{
    return QString::number(std::max<qint64>(apps, 0));
}

QString timeSavedText(double seconds)
{
    if (!std::isfinite(seconds) || seconds < 0)
        return statsText("%1 minutes").arg(0);
    // The unit is chosen from the rounded hours, so 1800 seconds already reads as 1 hours while
    // 1799 reads as 30 minutes. Days are then truncated: 47 hours gives 1 days.
    const double hours = std::round(seconds / 3600);
    if (hours >= 24)
        return statsText("%1 days").arg(truncatedPositive(hours / 24));
    if (hours >= 1)
        return statsText("%1 hours").arg(qint64(hours));
    return statsText("%1 minutes").arg(roundedClamped(seconds / 60));
}

bool showsShareButton(const std::optional<RecordingStats>& current)
{
    // A missing record or a time that is not finite hides the button.
    return current && std::isfinite(current->timeSaved) && current->timeSaved >= kShareButtonSeconds;
}

// ---- Typing test ------------------------------------------------------------

const QStringList& typingSamples()
{
    static const QStringList samples{
        QStringLiteral("By the time you finish typing this sentence, you could have said it three times over. Your "
                       "voice is faster than your fingers will ever be."),
        QStringLiteral("The quick brown fox jumps over the lazy dog. This pangram contains every letter of the "
                       "English alphabet at least once, making it perfect for typing practice."),
        QStringLiteral("Programming is not about what you know; it is about what you can figure out. Every expert "
                       "was once a beginner. Every pro was once an amateur."),
        QStringLiteral("In a hole in the ground there lived a small old clock that ticked for no one. Each night it "
                       "counted stars through a gap in the roof and never lost its place."),
        QStringLiteral("The best time to plant a tree was twenty years ago. The second best time is now. This "
                       "ancient proverb reminds us that it's never too late to start something worthwhile."),
        QStringLiteral("Technology is best when it brings people together. The internet has connected minds in ways "
                       "previously unimaginable, creating communities across vast distances."),
        QStringLiteral("Space exploration is a force of nature unto itself that no other force in society can "
                       "rival. The beauty of space exploration is that it takes us beyond ourselves."),
        QStringLiteral("Music is a universal language that transcends cultural boundaries. It has the power to "
                       "heal, inspire, and bring people together in ways that words alone cannot achieve."),
        QStringLiteral("The pursuit of knowledge is a journey without end. Each answer we discover leads to new "
                       "questions, expanding our understanding of the world and our place within it."),
    };
    return samples;
}

QStringList typedWords(const QString& text)
{
    // Only the plain space separates words; a tab or line break stays inside its word. Leading,
    // trailing and doubled spaces yield no empty words.
    return text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

QString collapseSpaces(const QString& text)
{
    static const QRegularExpression spaces(QStringLiteral(" +"));
    QString result = text;
    return result.replace(spaces, QStringLiteral(" "));
}

// Splits into characters as a reader sees them, so a letter with a combining accent is one entry
// and not two. Empty text gives an empty list.
QStringList graphemes(const QString& text)
{
    QStringList result;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        result.append(text.mid(start, end - start));
        start = end;
    }
    return result;
}

qsizetype graphemeCount(const QString& text)
{
    return graphemes(text).size();
}

int correctWordCount(const QString& sample, const QString& typed)
{
    const QStringList expected = typedWords(sample);
    const QStringList given = typedWords(typed);
    int count = 0;
    // Words are compared by position, so one skipped word shifts all that follow: typing "b c" for
    // "a b c" scores 0.
    for (qsizetype i = 0; i < std::min(expected.size(), given.size()); ++i)
        count += expected[i] == given[i] ? 1 : 0;
    return count;
}

double wordsPerMinute(int correctWords, int elapsedSeconds)
{
    if (elapsedSeconds <= 0 || correctWords <= 0)
        return 0;
    // 30 correct words in 45 seconds make 30 / 0.75 = 40.
    return correctWords / (elapsedSeconds / 60.0);
}

double accuracyPercent(const QString& sample, const QString& typed)
{
    // The divisor is the number of words typed, not the sample's length, so words beyond the
    // sample lower the result: 3 right out of 4 typed is 75. Before the first word it reads 100,
    // which also avoids dividing by zero.
    const qsizetype typedCount = typedWords(typed).size();
    if (typedCount == 0)
        return 100;
    return double(correctWordCount(sample, typed)) / double(typedCount) * 100;
}

bool completesTest(const QString& sample, const QString& typed)
{
    const QStringList expected = typedWords(sample);
    const QStringList given = typedWords(collapseSpaces(typed).trimmed());
    if (given.isEmpty() || expected.isEmpty() || given.size() < expected.size())
        return false;
    // Only the length of the last word counts, not its spelling, so a typing error there cannot
    // keep the test from ending. For "achieve.", "achievex" completes the test and "achieve" does
    // not.
    return graphemeCount(given.last()) >= graphemeCount(expected.last());
}

qsizetype coveredCharacters(const QString& sample, const QString& typed)
{
    // Wrong characters count as covered too; the cap keeps overtyping from passing the sample's
    // length.
    return std::min(graphemeCount(collapseSpaces(typed)), graphemeCount(sample));
}

QString elapsedText(int seconds)
{
    const int clamped = std::max(seconds, 0);
    // Whole hours are dropped: 65 and 3665 both read 1:05.
    return QString::asprintf("%d:%02d", (clamped % 3600) / 60, clamped % 60);
}

// Walks the sample word by word and lays the typed characters over it, merging neighbours of the
// same look into one run. For the sample "cat dog" and typed "cat dx" the runs are "cat d" as
// Primary, "x" as Error and "g" as Cursor.
QVector<TypingRun> styledSample(const QString& sample, const QString& typed)
{
    QVector<TypingRun> runs;
    const auto append = [&runs](const QString& text, TypingLook look) {
        if (!runs.isEmpty() && runs.last().look == look)
            runs.last().text += text;
        else
            runs.append({text, look});
    };
    const QString normalised = collapseSpaces(typed);
    const QStringList expected = sample.split(QLatin1Char(' '));
    // Empty parts are kept on purpose here, unlike in typedWords(). After "cat " the list is "cat"
    // and an empty word, which puts the cursor on the next word's first letter; with nothing typed
    // it sits on the sample's first letter.
    const QStringList given = normalised.split(QLatin1Char(' '));
    const qsizetype typedCount = given.size();
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const QStringList wanted = graphemes(expected[i]);
        const QStringList got = i < typedCount ? graphemes(given[i]) : QStringList{};
        for (qsizetype n = 0; n < wanted.size(); ++n) {
            if (i >= typedCount)
                append(wanted[n], TypingLook::Pending);
            else if (n < got.size())
                append(got[n] == wanted[n] ? wanted[n] : got[n],
                       got[n] == wanted[n] ? TypingLook::Primary : TypingLook::Error);
            else
                append(wanted[n], i == typedCount - 1 && n == got.size() ? TypingLook::Cursor : TypingLook::Pending);
        }
        // Surplus characters are inserted as errors, so the styled text can be longer than the
        // sample.
        if (i < typedCount && got.size() > wanted.size())
            append(QStringList(got.mid(wanted.size())).join(QString()), TypingLook::Error);
        if (i + 1 < expected.size()) {
            // A space counts as typed only once the word after it has been started, even if that
            // word is still empty.
            const bool typedPast = i < typedCount - 1;
            append(QStringLiteral(" "), typedPast ? TypingLook::Primary : TypingLook::Pending);
        }
    }
    return runs;
}

// ---- Share card -------------------------------------------------------------

std::optional<int> percentFaster(double wordsPerMinute)
{
    if (!std::isfinite(wordsPerMinute) || !(wordsPerMinute > kAverageTypistWordsPerMinute))
        return std::nullopt;
    const double percent = (wordsPerMinute - kAverageTypistWordsPerMinute) / kAverageTypistWordsPerMinute * 100;
    // Twice the average gives 100. The fraction is cut off, so a speed barely above average gives
    // 0 rather than no value. The cap keeps the conversion to int in range.
    return int(std::min(percent, double(std::numeric_limits<int>::max())));
}

QString cardSpeedText(double wordsPerMinute)
{
    return QString::number(truncatedPositive(wordsPerMinute));
}

QString cardMinutesText(double seconds, const QLocale& locale)
{
    if (!std::isfinite(seconds) || seconds < 0)
        return locale.toString(0);
    return locale.toString(roundedClamped(seconds / 60));
}

int modeFontSize(const QString& displayName)
{
    const qsizetype length = graphemeCount(displayName);
    // Lengths up to 14 get 32, 15 to 22 get 28 and longer names get 24.
    if (length < 15)
        return 32;
    return length <= 22 ? 28 : 24;
}

// Mixes the mode name, speed and minutes into one number, so the same figures always give the same
// picture. Unsigned arithmetic wraps, which the mixing relies on. Changing a constant or step
// changes the picture for existing figures.
quint64 fingerprintSeed(const RecordingStats& stats)
{
    quint64 hash = 0xCBF29CE484222325ULL;
    if (stats.mostUsedMode) {
        for (const char byte : stats.mostUsedMode->toUtf8()) {
            // The cast through quint8 keeps bytes above 127 from being sign-extended where char is
            // signed.
            hash ^= quint64(quint8(byte));
            hash *= 0x100000001B3ULL;
        }
    }
    const quint64 mixedHash = hash * 0x9E3779B97F4A7C15ULL;
    // Speed counts to two decimals and time in whole minutes, so 61.237 enters as 6123 and 119
    // seconds as 1. Smaller changes leave the seed alone.
    const quint64 speed = quint64(truncatedPositive(stats.averageWordsPerMinute * 100));
    const quint64 minutes = quint64(truncatedPositive(stats.timeSaved / 60));
    const quint64 sum = mixedHash + speed * 0x9E3779B1ULL + minutes * 40503ULL;
    quint64 z = sum ^ (sum >> 33);
    z *= 0xFF51AFD7ED558CCDULL;
    z ^= z >> 33;
    // The seed is never 0.
    return z == 0 ? 1 : z;
}

double SeededGenerator::nextUniform()
{
    m_state = m_state * 0x5851F42D4C957F2DULL + 0x14057B7EF767814FULL;
    // The top 53 bits fit a double exactly; scaled by 2^-53 they give a value from 0 up to but not
    // including 1.
    return double(m_state >> 11) * 0x1.0p-53;
}

WaveParameters WaveParameters::fromSeed(quint64 seed)
{
    SeededGenerator generator(seed);
    constexpr double turn = 2 * std::numbers::pi;
    WaveParameters wave;
    // Each draw advances the generator, so the order of these lines is part of the result:
    // swapping two changes the wave for every seed.
    wave.f1 = 0.6 + 0.9 * generator.nextUniform();
    wave.p1 = turn * generator.nextUniform();
    wave.f2 = 1.5 + 1.5 * generator.nextUniform();
    wave.p2 = turn * generator.nextUniform();
    wave.f3 = 1.0 + 1.5 * generator.nextUniform();
    wave.p3 = turn * generator.nextUniform();
    wave.f4 = 2.0 + 2.0 * generator.nextUniform();
    wave.p4 = turn * generator.nextUniform();
    return wave;
}

QVector<QRectF> fingerprintBars(const WaveParameters& wave, const QSizeF& size, int primaryBarCount, double barWidth)
{
    QVector<QRectF> bars;
    // One bar would make the step below divide by zero.
    if (primaryBarCount < 2)
        return bars;
    const double width = size.width();
    const double height = size.height();
    // Spaced so that the last primary bar ends at the right edge: width 100, bars of 4 and 13 of
    // them give a step of 8, and the last runs from 96 to 100.
    const double step = (width - barWidth) / (primaryBarCount - 1);
    constexpr double turn = 2 * std::numbers::pi;
    const auto level = [](double theta, double f, double p, double fDetail, double pDetail) {
        // The two sines add up to at most 1.22 either way; dividing by that and shifting brings
        // the level into 0 to 1.
        return ((std::sin(f * theta + p) + 0.22 * std::sin(fDetail * theta + pDetail)) / 1.22 + 1) * 0.5;
    };
    const auto bar = [&](double position, double share) {
        const double barHeight = std::max(2.0, share * height);
        bars.append(QRectF(position * step, (height - barHeight) / 2, barWidth, barHeight));
    };
    bars.reserve(2 * primaryBarCount - 1);
    for (int i = 0; i < primaryBarCount; ++i) {
        const double theta = double(i) / (primaryBarCount - 1) * turn;
        // Primary bars take 0.06 to 0.88 of the height.
        bar(i, level(theta, wave.f1, wave.p1, wave.f2, wave.p2) * 0.82 + 0.06);
    }
    // One shorter bar, 0.06 to 0.34 of the height, goes midway between each two primary bars.
    // These follow all primary bars in the list, so the list is not in left-to-right order.
    for (int j = 0; j + 1 < primaryBarCount; ++j) {
        const double theta = (j + 0.5) / (primaryBarCount - 1) * turn;
        bar(j + 0.5, level(theta, wave.f3, wave.p3, wave.f4, wave.p4) * 0.28 + 0.06);
    }
    return bars;
}

// ---- Posting ------------------------------------------------------------------

QString postText(bool isAllTime, const SocialPostEndpoints& endpoints)
{
    const QString account = QLatin1Char('@') + endpoints.accountName;
    return isAllTime
               ? QCoreApplication::translate(
                     "StatsShareSheet", "Turns out talking is faster than typing. My all-time %1 stats don't lie ✨")
                     .arg(account)
               : QCoreApplication::translate("StatsShareSheet",
                                             "Turns out talking is faster than typing. My weekly %1 stats don't lie ✨")
                     .arg(account);
}

QUrl shareIntentUrl(bool isAllTime, const SocialPostEndpoints& endpoints)
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(endpoints.intentHost);
    url.setPath(QStringLiteral("/intent/tweet"));
    // The empty QUrl returned here is invalid, which is how the caller learns that no address
    // could be formed.
    if (!url.isValid() || url.host().isEmpty())
        return {};
    QUrlQuery query;
    QString text = postText(isAllTime, endpoints);
    // QUrlQuery keeps '@' literal; percent-encode it as the intent page expects.
    query.addQueryItem(QStringLiteral("text"), QString::fromLatin1(QUrl::toPercentEncoding(text)));
    // The text is already encoded, so the sparkle travels as %E2%9C%A8 and an ampersand in the
    // account name cannot start a new query item.
    url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return url.isValid() ? url : QUrl();
}

bool isComposerAddress(const QString& address, const SocialPostEndpoints& endpoints)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
        return false;
    const QString host = url.host().toLower();
    const QString wanted = endpoints.composerHost.toLower();
    // The whole host is compared, so a longer name that merely ends in the wanted one is refused.
    if (host != wanted && host != QLatin1String("www.") + wanted && host != QLatin1String("mobile.") + wanted)
        return false;
    const QString path = url.path();
    // The slash in the prefix keeps out paths such as /intent/poster. The query is not part of
    // path(), so any text parameter is accepted.
    return path == QLatin1String("/intent/post") || path.startsWith(QLatin1String("/intent/post/"));
}

} // namespace velm::stats

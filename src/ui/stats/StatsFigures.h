#pragma once

#include "database/RecordingTable.h"

#include <QDateTime>
#include <QLocale>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QVector>

#include <optional>

/// The widget-free rules of the usage statistics: figure texts, the typing
/// test's scoring, the card's fingerprint waveform and the post text.
namespace velm::stats {

// ---- Statistics panel -------------------------------------------------------

inline constexpr double kDefaultTypingWordsPerMinute = 40;
inline constexpr double kLowestTypingWordsPerMinute = 10;
inline constexpr double kShareButtonSeconds = 60;

/// "typingWPM" as stored (a number, text, nothing) raised to the floor the
/// queries use; anything unreadable counts as the default.
double typingSpeedForQueries(const QVariant& stored);

/// Midnight at the start of the week containing now, the week beginning on
/// the locale's first day.
QDateTime weekStart(const QDateTime& now, const QLocale& locale);

QString averageSpeedText(double wordsPerMinute);
QString wordCountText(qint64 words, const QLocale& locale);
QString appCountText(qint64 apps);
QString timeSavedText(double seconds);
bool showsShareButton(const std::optional<RecordingStats>& current);

// ---- Typing test ------------------------------------------------------------

/// The nine sample texts, in order.
const QStringList& typingSamples();

/// The pieces between spaces, empty pieces dropped.
QStringList typedWords(const QString& text);
/// Runs of spaces turned into one space.
QString collapseSpaces(const QString& text);
/// User-perceived characters.
QStringList graphemes(const QString& text);
qsizetype graphemeCount(const QString& text);

int correctWordCount(const QString& sample, const QString& typed);
double wordsPerMinute(int correctWords, int elapsedSeconds);
double accuracyPercent(const QString& sample, const QString& typed);
/// The test ends when the typed text has as many words as the sample and its
/// last word is at least as long as the sample's last word.
bool completesTest(const QString& sample, const QString& typed);
/// How many characters of the sample the typed text covers.
qsizetype coveredCharacters(const QString& sample, const QString& typed);
QString elapsedText(int seconds);

enum class TypingLook { Primary, Pending, Error, Cursor };
struct TypingRun {
    QString text;
    TypingLook look;
    bool operator==(const TypingRun&) const = default;
};
/// The sample coloured by what was typed; neighbouring runs of one look are
/// merged. A typed trailing space completes the word before it: that space
/// shows as typed and the next word's first character carries the cursor.
QVector<TypingRun> styledSample(const QString& sample, const QString& typed);

// ---- Share card -------------------------------------------------------------

inline constexpr double kAverageTypistWordsPerMinute = 40;

std::optional<int> percentFaster(double wordsPerMinute);
QString cardSpeedText(double wordsPerMinute);
QString cardMinutesText(double seconds, const QLocale& locale);
/// The mode name's point size by its length in user-perceived characters.
int modeFontSize(const QString& displayName);

quint64 fingerprintSeed(const RecordingStats& stats);

/// 64-bit linear congruential generator with uniform doubles in [0, 1).
class SeededGenerator {
public:
    explicit SeededGenerator(quint64 seed) : m_state(seed) {}
    double nextUniform();

private:
    quint64 m_state;
};

struct WaveParameters {
    double f1 = 0, p1 = 0, f2 = 0, p2 = 0, f3 = 0, p3 = 0, f4 = 0, p4 = 0;
    static WaveParameters fromSeed(quint64 seed);
};

/// The tall bars, then the short bars between them, in drawing order.
QVector<QRectF> fingerprintBars(const WaveParameters& wave, const QSizeF& size, int primaryBarCount, double barWidth);

// ---- Posting ------------------------------------------------------------------

struct SocialPostEndpoints {
    QString intentHost = QStringLiteral("twitter.com");
    QString composerHost = QStringLiteral("x.com");
    QString accountName = QStringLiteral("velmorandine");
};

QString postText(bool isAllTime, const SocialPostEndpoints& endpoints);
/// The post-intent page with the text; invalid when it cannot be formed.
QUrl shareIntentUrl(bool isAllTime, const SocialPostEndpoints& endpoints);
/// Whether an address read from a browser is the post composer: its host and
/// path, not its query or fragment, are compared.
bool isComposerAddress(const QString& address, const SocialPostEndpoints& endpoints);

} // namespace velm::stats

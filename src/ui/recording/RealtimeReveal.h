#pragma once

#include <QString>

#include <array>

class QRandomGenerator;

namespace velm {

/// How long the newly arrived tail takes to appear, character by character.
struct RevealTiming {
    double delayPerCharacter = 60; ///< milliseconds
    double duration = 0;           ///< milliseconds, at most 1200

    static RevealTiming of(const QString& text);
};

/// How one character of the tail looks while it comes into view: it fades
/// in and sharpens over 0.3 s on the kit's reveal curve, starting its delay
/// after the reveal began.
struct RevealAppearance {
    double opacity = 0; ///< 0…1
    double blur = 8;    ///< pixels

    static constexpr double kSeconds = 0.3;
    /// The look `elapsedMs` after the character's own start (negative: not yet).
    static RevealAppearance at(double elapsedMs);
};

/// The mark after the text: one that waits for sound, one that follows the
/// voice, or none (processing without text, shimmering, finalised).
enum class RealtimeCursor { none, waiting, waveform };

/// What the realtime area shows while streaming.
struct RealtimeContentInput {
    QString stableText;
    QString animatingText;
    double audioLevel = 0;
    bool everHadAudio = false;
    bool processing = false;
};

/// What the area draws: the settled text (Markdown, converted when it is
/// laid out), the tail with its reveal timing and the cursor.
struct RealtimeTranscriptContent {
    QString settledText;
    /// Revealed character by character; its leading whitespace is dropped.
    QString tail;
    RevealTiming timing;
    RealtimeCursor cursor = RealtimeCursor::none;

    bool operator==(const RealtimeTranscriptContent& other) const
    {
        return settledText == other.settledText && tail == other.tail && cursor == other.cursor;
    }

    /// The settled text as the area converts it.
    QString settledHtml() const;

    /// The settled text alone, no tail and no cursor (finalizing, completed).
    static RealtimeTranscriptContent settled(const QString& markdown);
    static RealtimeTranscriptContent streaming(const RealtimeContentInput& input);
};

/// The HTML of a settled text: Markdown converted with line breaks kept,
/// words that look like HTML tags kept as text.
QString realtimeSettledHtml(const QString& markdown);

/// The three heights of the waveform cursor's bars, in pixels.
struct CursorBars {
    std::array<double, 3> heights{3, 3, 3};
    /// Above 0.05 the bars follow the level; otherwise they idle.
    bool active = false;
};

/// Bar heights for a microphone level; the level is clamped to 0…1 and a
/// level that is not a number counts as 0. The random factors come from `random`.
CursorBars cursorBars(double audioLevel, QRandomGenerator& random);

} // namespace velm

#pragma once

#include <QString>

namespace velm {

/// How long the newly arrived tail takes to appear, character by character.
struct RevealTiming {
    double delayPerCharacter = 60; ///< milliseconds
    double duration = 0;           ///< milliseconds, at most 1200

    static RevealTiming of(const QString& text);
};

/// What the realtime area's HTML is built from.
struct RealtimeHtmlInput {
    QString stableText;
    QString animatingText;
    double audioLevel = 0;
    bool everHadAudio = false;
    bool processing = false;
};

/// The realtime area's HTML: the settled text as converted Markdown, the
/// tail as per-character spans that the page reveals in a wave, and the
/// cursor (waiting for sound, or following the voice). Streamed text is
/// outside input: every character of the tail is escaped.
namespace RealtimeTranscriptHtml {

extern const QString waveformCursor;
extern const QString waitingCursor;

/// Shortest decimal that reads back to `value`, always with a fraction ("60.0").
QString formatNumber(double value);
/// The converted Markdown of a settled text.
QString htmlOf(const QString& markdown);
/// The tail's per-character spans, delayed by `delayPerCharacter` each.
QString waveRevealSpans(const QString& text, double delayPerCharacter);
/// The body while streaming.
QString body(const RealtimeHtmlInput& input);

} // namespace RealtimeTranscriptHtml

} // namespace velm

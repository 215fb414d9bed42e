/*
 * Computes the values behind the live transcript's reveal: what text is settled or still
 * appearing, how quickly characters follow each other, how each one fades in, and how tall the
 * cursor's bars are. `streaming` builds the content for one moment from its input and takes the
 * pace from `RevealTiming::of`. Nothing is remembered between calls, apart from a constant curve
 * and pattern built on first use.
 */
#include "ui/recording/RealtimeReveal.h"

#include "ui/content/HTMLConverter.h"
#include "ui/kit/TimingCurves.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

namespace velm {

namespace {

int graphemeCount(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    // Every boundary after the start ends one visible character, so a letter with a combining
    // accent counts once; at the end the finder returns -1.
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

QString withoutLeadingSpaces(const QString& text)
{
    qsizetype start = 0;
    while (start < text.size() && text[start].isSpace())
        ++start;
    return text.mid(start);
}

} // namespace

RevealTiming RevealTiming::of(const QString& text)
{
    const int count = graphemeCount(text);
    RevealTiming timing;
    // The whole text takes at most 1200 ms: 10 characters get 60 ms each, 600 in all, while 40 get
    // 30 ms each. Empty text is handled apart to avoid dividing by zero.
    timing.delayPerCharacter = count == 0 ? 60.0 : std::min(1200.0 / count, 60.0);
    timing.duration = count * timing.delayPerCharacter;
    return timing;
}

RevealAppearance RevealAppearance::at(double elapsedMs)
{
    static const QEasingCurve curve = TimingCurves::revealEaseOut();
    // Written as a negation so that NaN also yields the hidden starting state.
    if (!(elapsedMs > 0))
        return {0, 8};
    const double t = curve.valueForProgress(std::min(elapsedMs / (kSeconds * 1000), 1.0));
    // Two stages as the page's keyframes had them: half visible and half
    // sharp at 40 %, whole at the end.
    if (t < 0.4)
        return {0.5 * t / 0.4, 8 - 4 * t / 0.4};
    // Both stages meet at half opacity and a blur of 4. An eased progress of 0.7 gives `s` = 0.5,
    // hence 0.75 and 2.
    const double s = (t - 0.4) / 0.6;
    return {0.5 + 0.5 * s, 4 - 4 * s};
}

RealtimeTranscriptContent RealtimeTranscriptContent::settled(const QString& markdown)
{
    RealtimeTranscriptContent content;
    content.settledText = markdown;
    return content;
}

QString RealtimeTranscriptContent::settledHtml() const
{
    return settledText.isEmpty() ? QString() : realtimeSettledHtml(settledText);
}

RealtimeTranscriptContent RealtimeTranscriptContent::streaming(const RealtimeContentInput& input)
{
    RealtimeTranscriptContent content;
    if (input.stableText.isEmpty() && input.animatingText.isEmpty()) {
        // Once audio has been heard, the waveform stays through pauses; while processing, the
        // cursor keeps its default.
        if (!input.processing)
            content.cursor =
                input.audioLevel > 0.05 || input.everHadAudio ? RealtimeCursor::waveform : RealtimeCursor::waiting;
        return content;
    }
    content.cursor = RealtimeCursor::waveform;
    content.settledText = input.stableText;
    content.tail = withoutLeadingSpaces(input.animatingText);
    content.timing = RevealTiming::of(input.animatingText);
    return content;
}

QString realtimeSettledHtml(const QString& markdown)
{
    // The converter drops raw HTML; dictated words that look like a tag
    // ("<draft>") stay words, as they were while being revealed.
    static const QRegularExpression tagStart(QStringLiteral("<(?=[A-Za-z/!?])"));
    QString text = markdown;
    text.replace(tagStart, QStringLiteral("\\<"));
    return HTMLConverter{true}.convert(text);
}

CursorBars cursorBars(double audioLevel, QRandomGenerator& random)
{
    // Levels outside 0…1 are clamped, so the random range of the factors is
    // never empty.
    const double level = std::isnan(audioLevel) ? 0.0 : std::clamp(audioLevel, 0.0, 1.0);
    const double loud = std::min(1.8 * level, 1.0);
    const double spread = 0.25 * loud;
    const double height = 11 * loud;
    auto factor = [&] { return 1 - spread + 2 * spread * random.generateDouble(); };
    CursorBars bars;
    // Each cap equals the bar's height at full loudness with a factor of 1, such as 3 + 11 = 14
    // for the middle one. Silence leaves all three at 3.
    bars.heights[0] = std::min(3 + 0.55 * height * factor(), 9.05);
    bars.heights[1] = std::min(3 + height * factor(), 14.0);
    bars.heights[2] = std::min(3 + 0.7 * height * factor(), 10.7);
    bars.active = level > 0.05;
    return bars;
}

} // namespace velm

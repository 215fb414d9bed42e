/*
 * Builds the streaming transcript's HTML as strings. body() picks a bare cursor, converted settled
 * text or an animated tail, and joins them so that tail and cursor continue the last paragraph.
 * Settled text goes through HTMLConverter, while tail characters are escaped here, one span each,
 * with delays taken from RevealTiming. Nothing is remembered between calls.
 */
#include "ui/recording/RealtimeTranscriptHtml.h"

#include "ui/content/HTMLConverter.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace velm {

namespace {

// U+2060 has no width and forbids a line break, so the cursor after it stays on the last word's
// line.
const QChar kWordJoiner(0x2060);
const QString kCursorOpening = QString(kWordJoiner) + QStringLiteral("<span class=\"wave-cursor-animated\">");
const QString kContainerOpening = QStringLiteral("<span class=\"wave-reveal-container\" style=\"--wave-duration: ");

// Counts user-perceived characters: a letter with a combining accent counts once. toNextBoundary()
// gives -1 at the end, which stops the loop.
int graphemeCount(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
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

QString animatedTail(const QString& text)
{
    const RevealTiming timing = RevealTiming::of(text);
    return kContainerOpening + RealtimeTranscriptHtml::formatNumber(timing.duration) + QStringLiteral("ms\">") +
           RealtimeTranscriptHtml::waveRevealSpans(text, timing.delayPerCharacter) + kCursorOpening +
           RealtimeTranscriptHtml::waveformCursor + QStringLiteral("</span></span>");
}

} // namespace

RevealTiming RevealTiming::of(const QString& text)
{
    const int count = graphemeCount(text);
    RevealTiming timing;
    // Up to 20 characters get 60 ms each; longer tails share 1200 ms. So 10 characters take 600
    // ms, and 40 get 30 ms each. Empty text is caught first, before the division.
    timing.delayPerCharacter = count == 0 ? 60.0 : std::min(1200.0 / count, 60.0);
    timing.duration = count * timing.delayPerCharacter;
    return timing;
}

namespace RealtimeTranscriptHtml {

const QString waveformCursor =
    QString(kWordJoiner) + QStringLiteral("<span class=\"waveform-cursor\"><span class=\"bar\"></span><span "
                                          "class=\"bar\"></span><span class=\"bar\"></span></span>");
const QString waitingCursor = QStringLiteral("<span>&nbsp;</span><span class=\"waiting-cursor\"></span>");

QString formatNumber(double value)
{
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    // A whole number such as 60 prints without a point and gains ".0"; exponents, inf and nan are
    // left alone.
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) && !text.contains(QLatin1Char('n')) &&
        !text.contains(QLatin1Char('i')))
        text += QStringLiteral(".0");
    return text;
}

QString htmlOf(const QString& markdown)
{
    return HTMLConverter{true}.convert(markdown);
}

QString waveRevealSpans(const QString& text, double delayPerCharacter)
{
    const QString trimmed = withoutLeadingSpaces(text);
    QString spans;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, trimmed);
    qsizetype start = 0;
    int number = 0;
    // The number also advances over a newline, since continue still runs the loop's increment: in
    // "a\nb" at 60 ms, b starts at 120 ms.
    for (qsizetype end = finder.toNextBoundary(); end > 0; start = end, end = finder.toNextBoundary(), ++number) {
        const QString character = trimmed.mid(start, end - start);
        if (character == QStringLiteral("\n")) {
            spans += QStringLiteral("<br>");
            continue;
        }
        const QString opening = QStringLiteral("<span class=\"wave-char\" style=\"animation-delay: ") +
                                formatNumber(number * delayPerCharacter) + QStringLiteral("ms\">");
        if (character == QStringLiteral(" ")) {
            spans += opening + QStringLiteral("&nbsp;</span>");
            continue;
        }
        // The ampersand must go first, or the "&lt;" made from "<" would turn into "&amp;lt;".
        QString escaped = character;
        escaped.replace(QLatin1Char('&'), QStringLiteral("&amp;"))
            .replace(QLatin1Char('<'), QStringLiteral("&lt;"))
            .replace(QLatin1Char('>'), QStringLiteral("&gt;"));
        spans += opening + escaped + QStringLiteral("</span>");
    }
    return spans;
}

QString body(const RealtimeHtmlInput& input)
{
    const QString& stable = input.stableText;
    const QString& animating = input.animatingText;
    const QString closing = QStringLiteral("</p>");
    // Without text, processing outranks sound. Once audio was heard, the waveform stays even when
    // the level falls back to 0.
    if (stable.isEmpty() && animating.isEmpty()) {
        if (input.processing)
            return {};
        if (input.audioLevel > 0.05 || input.everHadAudio)
            return waveformCursor;
        return waitingCursor;
    }
    if (stable.isEmpty())
        return QStringLiteral("<p>") + animatedTail(animating) + closing;
    const QString html = htmlOf(stable);
    // The closing tag is cut off and put back after the addition, keeping it inside the paragraph:
    // "<p>Hi</p>" becomes "<p>Hi", cursor, "</p>". HTML with another ending gets the addition
    // after it.
    const bool endsInParagraph = html.endsWith(closing);
    const QString open = endsInParagraph ? html.chopped(closing.size()) : html;
    if (!animating.isEmpty()) {
        const QString tail = animatedTail(animating);
        return endsInParagraph ? open + QLatin1Char(' ') + tail + closing : open + QLatin1Char(' ') + tail;
    }
    return endsInParagraph ? open + waveformCursor + closing : html + waveformCursor;
}

} // namespace RealtimeTranscriptHtml

} // namespace velm

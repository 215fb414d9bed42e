/*
 * Lays a foreground colour of rising alpha over ranges of a text edit's document. `fadeIn` records
 * a range with its start time and hides it; the timer's `tick` then recolours it from the clock
 * and, once its time is up, strips the formats. Setting and stripping both tell the fade's own
 * formats by a marking property, so formats from elsewhere in the same layouts survive. Ranges are
 * fixed document positions: an edit before one does not shift it.
 */
#include "ui/meeting/notes/AppendedTextFade.h"
#include "ui/motion/MotionClock.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace velm {

namespace {

/// Marks the layout formats this fade owns, so others' formats are kept.
constexpr int kFadeProperty = QTextFormat::UserProperty + 0x4e01;

/// The block's formats without those of the fade over [start, end).
QList<QTextLayout::FormatRange> othersThan(const QList<QTextLayout::FormatRange>& formats, int start, int end)
{
    QList<QTextLayout::FormatRange> kept;
    for (const QTextLayout::FormatRange& r : formats) {
        // Only a format lying wholly inside the range is dropped, so a neighbouring range still
        // fading keeps its own. Positions count from the block's start, so `start` is negative in
        // the later blocks of a range spanning several.
        const bool ours = r.format.boolProperty(kFadeProperty) && r.start >= start && r.start + r.length <= end;
        if (!ours)
            kept.push_back(r);
    }
    return kept;
}

/// New formats drop the paragraph's lines, and the document lays it out
/// again only at its next edit: without one (the last characters arrived,
/// their fade ends after) the paragraph would stay undrawn.
void relayOut(QTextDocument& document, const QTextBlock& block)
{
    document.markContentsDirty(block.position(), block.length());
}

} // namespace

AppendedTextFade::AppendedTextFade(QTextEdit& edit, Clock clock)
    : m_edit(&edit), m_clock(clock ? std::move(clock) : Clock(motionClockNow))
{
    m_timer.setInterval(1000 / 60);
    connect(&m_timer, &QTimer::timeout, this, &AppendedTextFade::tick);
}

AppendedTextFade::~AppendedTextFade() = default;

double AppendedTextFade::alphaAt(double t)
{
    // Times outside 0 to 1 stay at the ends of the curve. Half way, 0.5 gives 1 − 0.5³ = 0.875, so
    // most of the fade is over early.
    const double c = std::clamp(t, 0.0, 1.0);
    return 1 - std::pow(1 - c, 3);
}

void AppendedTextFade::fadeIn(int start, int length)
{
    if (length <= 0 || start < 0)
        return;
    if (!m_edit)
        return;
    m_fading.push_back({m_edit->document(), start, length, m_clock()});
    // Hidden at once instead of at the first timer step, so the new text does not show at full
    // strength before its fade.
    setAlpha(0, m_fading.back());
    if (!m_timer.isActive())
        m_timer.start();
}

void AppendedTextFade::reapply()
{
    const double now = m_clock();
    for (const Entry& e : m_fading)
        setAlpha(alphaAt((now - e.began) / kDuration), e);
}

void AppendedTextFade::settle()
{
    for (const Entry& e : m_fading)
        clearFormats(e);
    m_fading.clear();
    m_timer.stop();
}

void AppendedTextFade::setTextEdit(QTextEdit& edit)
{
    if (m_edit == &edit)
        return;
    // Settled while `m_edit` is still the old edit, so `clearFormats` repaints the viewport the
    // ranges were shown in.
    settle();
    m_edit = &edit;
}

void AppendedTextFade::tick()
{
    const double now = m_clock();
    std::vector<Entry> kept;
    for (const Entry& e : m_fading) {
        const double elapsed = now - e.began;
        // A nanosecond's slack, so that a fade started at 10 s is done at 10.35 s.
        if (elapsed < kDuration - 1e-9) {
            setAlpha(alphaAt(elapsed / kDuration), e);
            kept.push_back(e);
        } else {
            clearFormats(e);
        }
    }
    m_fading = std::move(kept);
    if (m_fading.empty())
        m_timer.stop();
}

void AppendedTextFade::setAlpha(double alpha, const Entry& entry)
{
    // A range of a document no longer shown is left to `settle`.
    if (!m_edit || !entry.document || entry.document != m_edit->document())
        return;
    QTextDocument* doc = entry.document;
    const int end = entry.start + entry.length;
    // A range beyond the text is skipped but keeps its time.
    if (end > doc->characterCount())
        return;
    const QColor base = m_edit->palette().color(QPalette::Text);
    for (QTextBlock block = doc->findBlock(entry.start); block.isValid() && block.position() < end;
         block = block.next()) {
        QTextLayout* layout = block.layout();
        const int blockStart = block.position();
        // The range's formats from the step before are taken out first; otherwise each tick would
        // add another set on top.
        QList<QTextLayout::FormatRange> formats =
            othersThan(layout->formats(), entry.start - blockStart, end - blockStart);
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const int from = std::max(fragment.position(), entry.start);
            const int to = std::min(fragment.position() + fragment.length(), end);
            if (from >= to)
                continue;
            const QBrush brush = fragment.charFormat().foreground();
            QColor colour = brush.style() == Qt::NoBrush ? base : brush.color();
            // The text's own alpha is scaled, not replaced: a colour at 0.5 is drawn at 0.25 half
            // way up, and a fully transparent one stays invisible.
            colour.setAlphaF(float(colour.alphaF() * alpha));
            QTextLayout::FormatRange range;
            range.start = from - blockStart;
            range.length = to - from;
            range.format.setForeground(colour);
            range.format.setProperty(kFadeProperty, true);
            formats.push_back(range);
        }
        layout->setFormats(formats);
        relayOut(*doc, block);
    }
    m_edit->viewport()->update();
}

void AppendedTextFade::clearFormats(const Entry& entry)
{
    QTextDocument* doc = entry.document;
    if (!doc)
        return;
    // The text may have become shorter since the fade began, so the walk ends at the document's
    // end at the latest.
    const int end = std::min(entry.start + entry.length, doc->characterCount());
    for (QTextBlock block = doc->findBlock(entry.start); block.isValid() && block.position() < end;
         block = block.next()) {
        QTextLayout* layout = block.layout();
        const QList<QTextLayout::FormatRange> kept = othersThan(layout->formats(), entry.start - block.position(),
                                                                entry.start + entry.length - block.position());
        // A block that held none of this range's formats is not laid out again.
        if (kept.size() != layout->formats().size()) {
            layout->setFormats(kept);
            relayOut(*doc, block);
        }
    }
    if (m_edit && m_edit->document() == doc)
        m_edit->viewport()->update();
}

} // namespace velm

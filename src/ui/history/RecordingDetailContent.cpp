/*
 * Shows a recording's text through one of three child widgets and swaps them at once or behind a
 * fade. m_displayMode is the mode asked for and m_rendered the one on screen; setDisplayMode moves
 * the first immediately, while the second follows when the swap happens. A faded change is a chain
 * of delayed steps, and each step compares its own number with m_changeID, so a newer request
 * makes the older steps drop out. rebuild replaces the child and then applies the colours, which a
 * new child does not have yet.
 */
#include "ui/history/RecordingDetailContent.h"

#include "history/RecordingMetadata.h"
#include "ui/history/RecordingSegmentView.h"
#include "ui/history/SearchHighlightedLabel.h"
#include "ui/kit/ColorScheme.h"
#include "ui/kit/DelayScheduler.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPointer>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace velm {

namespace {

// Counts characters as a reader sees them, not UTF-16 units, so an emoji stored in two units
// counts once. The finder returns -1 at the end, which ends the loop and gives 0 for an empty
// text.
qsizetype characterCount(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

QColor textColorFor(const QPalette& palette)
{
    if (colorSchemeOf(palette) == ColorScheme::dark)
        return Qt::white;
    QColor color(Qt::black);
    color.setAlphaF(0.85f);
    return color;
}

} // namespace

RecordingDetailContent::RecordingDetailContent(Dependencies dependencies, Recording recording, QString displayText,
                                               bool isFullScreen, DisplayMode mode, QString searchText,
                                               std::vector<HistorySegment> segments, bool animatesDisplayModeChanges,
                                               QWidget* parent)
    : WidgetBase(parent), m_deps(dependencies), m_recording(std::move(recording)), m_displayText(std::move(displayText)),
      m_isFullScreen(isFullScreen), m_displayMode(mode), m_rendered(mode), m_searchText(std::move(searchText)),
      m_segments(std::move(segments)), m_animates(animatesDisplayModeChanges), m_layout(new QVBoxLayout(this)),
      m_effect(new QGraphicsOpacityEffect(this)), m_fade(new QVariantAnimation(this))
{
    m_layout->setContentsMargins(0, isFullScreen ? 10 : 0, isFullScreen ? 10 : 0, 0);
    m_effect->setOpacity(1.0);
    m_effect->setEnabled(false); // only while fading: an idle effect would repaint through a pixmap
    setGraphicsEffect(m_effect);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_effect->setOpacity(value.toDouble());
        // Turns the effect off again when a fade in arrives at 1.
        m_effect->setEnabled(value.toDouble() < 1.0);
    });
    rebuild();
}

// Falls back to the display text when the mode's own text is missing or empty; Speakers has no
// text of its own here and takes the fallback too.
QString RecordingDetailContent::textFor(DisplayMode mode) const
{
    const auto* metadata = m_recording.metadata.get();
    if (mode == DisplayMode::Voice && metadata && !metadata->result.isEmpty())
        return metadata->result;
    if (mode == DisplayMode::Ai && metadata && metadata->llmResult && !metadata->llmResult->isEmpty())
        return *metadata->llmResult;
    return m_displayText;
}

// Looks at the stored texts only. When it is true, textFor returns the display text for each mode,
// and rebuild styles that text as a placeholder.
bool RecordingDetailContent::hasNoText() const
{
    const auto* metadata = m_recording.metadata.get();
    return !metadata || (metadata->result.isEmpty() && (!metadata->llmResult || metadata->llmResult->isEmpty()));
}

void RecordingDetailContent::setDisplayMode(DisplayMode mode)
{
    if (mode == m_displayMode)
        return;
    m_displayMode = mode;
    if (!m_animates) {
        m_rendered = mode;
        rebuild();
        return;
    }
    // The request returns to the mode still on screen before the pending swap ran, for example
    // Voice, then Ai, then Voice within 0.08 s. The raised number cancels the waiting steps, and
    // the fade stops before the opacity is set, or its next tick would overwrite it.
    if (m_rendered == mode) {
        ++m_changeID;
        m_opacity = 1.0;
        m_fade->stop();
        m_effect->setOpacity(1.0);
        m_effect->setEnabled(false);
        return;
    }
    const quint64 change = ++m_changeID;
    const DisplayMode old = m_rendered;
    if (old != DisplayMode::Speakers && mode != DisplayMode::Speakers) {
        const double a = double(characterCount(textFor(old)));
        const double b = double(characterCount(textFor(mode)));
        // The difference is measured against the longer text, with 1 as the floor so that two
        // empty texts do not divide by zero. 100 and 85 characters give 0.15 and swap in place;
        // 100 and 80 give 0.2, which is not below the limit, and fade.
        if (std::abs(a - b) / std::max({a, b, 1.0}) < kInPlaceRatio) {
            m_opacity = 1.0;
            m_fade->stop();
            m_effect->setOpacity(1.0);
            m_effect->setEnabled(false);
            m_rendered = mode;
            rebuild();
            return;
        }
    }
    animateOpacity(0.0, kFadeOut);
    // The view may be gone when a step comes due.
    QPointer<RecordingDetailContent> self(this);
    m_deps.delays.schedule(kFadeOut, [self, change, mode] {
        // A newer change has raised m_changeID, and this one must not put its outdated mode on
        // screen.
        if (!self || change != self->m_changeID)
            return;
        self->m_rendered = mode;
        self->rebuild();
        // The new content waits for kFadeIn before it starts to appear, so a faded change takes
        // about 0.32 s: 0.08 out, 0.12 waiting, 0.12 in.
        self->m_deps.delays.schedule(kFadeIn, [self, change] {
            if (self && change == self->m_changeID)
                self->animateOpacity(1.0, kFadeIn);
        });
    });
}

void RecordingDetailContent::animateOpacity(double to, double seconds)
{
    m_opacity = to;
    m_fade->stop();
    // Starts from the effect's present opacity, because m_opacity already holds the goal: a fade
    // interrupted at 0.4 goes on from 0.4 without a jump.
    m_fade->setStartValue(m_effect->opacity());
    m_fade->setEndValue(to);
    m_fade->setEasingCurve(to > 0 ? QEasingCurve::InQuad : QEasingCurve::OutQuad);
    m_fade->setDuration(int(seconds * 1000));
    m_fade->start();
}

void RecordingDetailContent::rebuild()
{
    if (m_content) {
        m_layout->removeWidget(m_content);
        // Deletion waits for the event loop, so a rebuild set off by the old widget's own click
        // signal does not destroy it in the middle of that call.
        m_content->deleteLater();
    }
    // All three are cleared, so after the rebuild exactly one is set, to the same widget as
    // m_content.
    m_label = nullptr;
    m_selectable = nullptr;
    m_segmentView = nullptr;
    if (m_rendered == DisplayMode::Speakers) {
        m_segmentView =
            new RecordingSegmentView(m_recording, m_segments, m_isFullScreen, m_deps.playback, m_deps.history, this);
        m_content = m_segmentView;
    } else if (m_isFullScreen) {
        m_selectable = new QLabel(textFor(m_rendered), this);
        m_selectable->setTextFormat(Qt::PlainText);
        m_selectable->setWordWrap(true);
        m_selectable->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        m_selectable->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        QFont font = m_selectable->font();
        font.setPointSizeF(13);
        font.setItalic(hasNoText());
        m_selectable->setFont(font);
        m_content = m_selectable;
    } else {
        m_label = new SearchHighlightedLabel(this);
        m_label->setText(textFor(m_rendered), m_searchText);
        m_label->setPlaceholderStyle(hasNoText());
        m_label->setCursor(Qt::PointingHandCursor);
        connect(m_label, &SearchHighlightedLabel::clicked, this, &RecordingDetailContent::contentTapped);
        m_content = m_label;
    }
    m_layout->addWidget(m_content);
    applyColors();
    // The height depends on the content, so the surrounding layout has to ask heightForWidth
    // again.
    updateGeometry();
}

void RecordingDetailContent::applyColors()
{
    const QColor color = textColorFor(palette());
    if (m_label)
        m_label->setTextColor(color);
    if (m_selectable) {
        QColor shown = color;
        // Placeholder text gets half the alpha: 0.85 becomes 0.425 in the light scheme, 1 becomes
        // 0.5 in the dark one.
        if (hasNoText())
            shown.setAlphaF(shown.alphaF() * 0.5f);
        QPalette palette = m_selectable->palette();
        palette.setColor(QPalette::WindowText, shown);
        m_selectable->setPalette(palette);
    }
}

int RecordingDetailContent::heightForWidth(int width) const
{
    return m_layout->totalHeightForWidth(width);
}

void RecordingDetailContent::changeEvent(QEvent* event)
{
    // The children carry colours computed from the palette at the time, so a switch between light
    // and dark has to compute them again.
    if (event->type() == QEvent::PaletteChange)
        applyColors();
    QWidget::changeEvent(event);
}

} // namespace velm

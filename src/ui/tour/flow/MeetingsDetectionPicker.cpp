/*
 * Draws a three-way switch whose state is a text in the user defaults: a press writes that text,
 * and the picker then moves to whatever it reads back. Child buttons draw their own symbol and
 * label, while the picker paints the track, the sliding mark and the description line beneath. A
 * new mode sets off separate motions for mark, descriptions and dot, each from where it last
 * stood, or jumps when the picker is not visible. Layout, track and size hint share the same
 * measured segment widths, so they agree.
 */
#include "ui/tour/flow/MeetingsDetectionPicker.h"

#include "meeting/detection/MeetingDetectionService.h"
#include "meeting/detection/MeetingDetectionTypes.h"
#include "ui/kit/ColorScheme.h"
#include "ui/kit/GlassCapsule.h"
#include "ui/kit/KitAccessibility.h"
#include "ui/kit/KitColors.h"
#include "ui/kit/SymbolIcons.h"
#include "ui/kit/TimingCurves.h"
#include "ui/motion/SpringAnimation.h"
#include "util/UserDefaults.h"

#include <QAbstractButton>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>
#include "ui/kit/WidgetBase.h"

namespace velm {

namespace {

constexpr int kSymbolSize = 11;
constexpr int kSymbolGap = 5;
constexpr int kLeadingPadding = 8;
constexpr int kTrailingPadding = 12;
constexpr int kDescriptionHeight = 14;

QFont labelFont(const QFont& base)
{
    QFont font = base;
    font.setPixelSize(12);
    font.setWeight(QFont::Medium);
    return font;
}

QFont descriptionFont(const QFont& base)
{
    QFont font = base;
    font.setPixelSize(11);
    return font;
}

/// Outer padding of a segment around its inner capsule: 3 points at the
/// track's ends, 1 between segments, 3 above and below.
QMarginsF segmentPadding(int index, int count)
{
    // With three segments the first gets 3 on the left and 1 on the right, the middle one 1 on
    // both sides, so neighbouring capsules stand 2 points apart.
    return QMarginsF(index == 0 ? 3 : 1, 3, index == count - 1 ? 3 : 1, 3);
}

/// One segment: the mode's symbol and label, drawn by the picker's state.
/// The whole rectangle takes the press.
class DetectionSegment final : public ButtonBase {
public:
    DetectionSegment(int index, const MeetingsDetectionPicker& picker, QWidget* parent)
        : ButtonBase(parent), m_index(index), m_picker(picker)
    {
        // One of three is chosen: radio buttons to a screen reader. First:
        // a text or a name may already ask for the interface.
        KitAccessibility::setButtonRole(this, QAccessible::RadioButton);
        setText(MeetingsDetectionPicker::label(index));
        setCheckable(true);
        // Exclusivity comes from showStoredMode, which sets the check of each segment. Qt's own
        // grouping would uncheck siblings by itself and so emit toggles outside the m_showing
        // guard.
        setAutoExclusive(false);
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(text());
        setFont(labelFont(font()));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool selected = isChecked();
        const QColor primary = palette().color(QPalette::WindowText);
        const QColor secondary = palette().color(QPalette::PlaceholderText);
        const QMarginsF padding = segmentPadding(m_index, 3);
        const QRectF inner = QRectF(rect()).marginsRemoved(padding);
        qreal x = inner.left() + kLeadingPadding;
        const QRectF symbol(x, inner.center().y() - kSymbolSize / 2.0, kSymbolSize, kSymbolSize);
        QColor symbolColor = selected ? primary : secondary;
        // The symbol for the mode "off" stays at half strength even when it is chosen; its label
        // still takes the full primary colour.
        if (selected && m_index == 0)
            symbolColor.setAlphaF(symbolColor.alphaF() * 0.5f);
        SymbolIcons::paint(painter, symbol, MeetingsDetectionPicker::symbol(m_index), symbolColor);
        if (m_index == 2 && m_picker.dotAmount() > 0.005) {
            // The orange dot at the symbol's top-right corner.
            const qreal amount = m_picker.dotAmount();
            // The dot grows and fades in together: at amount 0.5 it is 2 points wide and half
            // opaque. An amount above 1 still enlarges it, while the opacity is clamped to 1.
            const qreal size = 4 * std::max<qreal>(0.01, amount);
            const QPointF centre = symbol.topRight() + QPointF(0.5, 0.5);
            painter.save();
            painter.setOpacity(std::clamp<qreal>(amount, 0, 1));
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(255, 149, 0));
            painter.drawEllipse(centre, size / 2, size / 2);
            painter.restore();
        }
        x += kSymbolSize + kSymbolGap;
        painter.setFont(font());
        painter.setPen(selected ? primary : secondary);
        painter.drawText(QRectF(x, inner.top(), inner.right() - x, inner.height()), Qt::AlignVCenter | Qt::AlignLeft,
                         text());
        if (hasFocus()) {
            painter.setPen(QPen(palette().color(QPalette::Highlight), 1.5));
            painter.setBrush(Qt::NoBrush);
            // The inset of 0.75 is half the pen's width, which keeps the whole stroke inside the
            // capsule.
            painter.drawRoundedRect(inner.adjusted(0.75, 0.75, -0.75, -0.75), inner.height() / 2, inner.height() / 2);
        }
    }

private:
    int m_index;
    const MeetingsDetectionPicker& m_picker;
};

} // namespace

MeetingsDetectionPicker::MeetingsDetectionPicker(UserDefaults& defaults, bool reduceMotion, QWidget* parent)
    : WidgetBase(parent), m_defaults(defaults), m_reduceMotion(reduceMotion)
{
    setObjectName(QStringLiteral("MeetingsDetectionPicker"));
    setAccessibleName(tr("When a meeting starts"));
    for (int index = 0; index < 3; ++index) {
        auto* segment = new DetectionSegment(index, *this, this);
        // A press stores the mode; the stored value then moves the picker
        // (the press must not check the button by itself).
        connect(segment, &QAbstractButton::clicked, this, [this, index, segment] {
            // Qt toggles a checkable button before it emits clicked, so the toggled handler below
            // runs first in a press. Pressing segment 1 while 0 is current chooses 1 there; here
            // the check then already matches, and the second choose finds the mode unchanged.
            segment->setChecked(index == m_current);
            choose(index);
        });
        // A screen reader's toggle action checks the segment without a
        // press: it chooses too (and cannot uncheck the chosen one).
        connect(segment, &QAbstractButton::toggled, this, [this, index, segment](bool on) {
            // While showStoredMode sets the checks, m_current still names the old mode. Without
            // this guard, unchecking the old segment would check it right back, and checking the
            // new one would store the mode again.
            if (m_showing)
                return;
            if (on && index != m_current)
                choose(index);
            else if (!on && index == m_current)
                segment->setChecked(true);
        });
        m_segments.append(segment);
    }

    const QEasingCurve curve =
        m_reduceMotion ? QEasingCurve(QEasingCurve::Linear) : TimingCurves::cubic(0.215, 0.61, 0.355, 1.0);
    // Mark and descriptions share one duration and one curve, so they arrive together.
    const int duration = m_reduceMotion ? kReducedMoveMs : kMoveMs;
    m_markAnimation = new QVariantAnimation(this);
    m_markAnimation->setDuration(duration);
    m_markAnimation->setEasingCurve(curve);
    connect(m_markAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_mark = value.toRectF();
        update();
    });
    m_lineAnimation = new QVariantAnimation(this);
    m_lineAnimation->setDuration(duration);
    m_lineAnimation->setEasingCurve(curve);
    m_lineAnimation->setStartValue(0.0);
    m_lineAnimation->setEndValue(1.0);
    connect(m_lineAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const qreal progress = value.toReal();
        for (int index = 0; index < 3; ++index) {
            const qreal target = index == m_current ? 1 : 0;
            m_lineOpacity[index] = m_lineFrom[index] + (target - m_lineFrom[index]) * progress;
        }
        update();
    });
    // Spring and fade drive the same value through this one function. The third segment alone
    // draws the dot, so no other needs a repaint.
    auto followDot = [this](const QVariant& value) {
        m_dot = value.toReal();
        m_segments[2]->update();
    };
    m_dotSpring = new SpringAnimation(0.28, 0.5, this);
    connect(m_dotSpring, &QVariantAnimation::valueChanged, this, followDot);
    m_dotFade = new QVariantAnimation(this);
    m_dotFade->setDuration(kReducedMoveMs);
    connect(m_dotFade, &QVariantAnimation::valueChanged, this, followDot);

    // Runs after the segments and all animations exist, because it sets the checks and stops the
    // motions. Passing false also gets past the test for an unchanged mode, so the first state is
    // applied even if the index equals the initial one.
    showStoredMode(false);
    // Another writer of the key (the settings card) moves the picker too.
    m_defaults.observe(QString::fromLatin1(MeetingDetectionService::kModeKey), this,
                       [this](const QVariant&) { showStoredMode(true); });
    // Gives the segments their geometry and the mark its first real place; a slide of the mark is
    // possible from here on.
    layoutSegments();
}

MeetingsDetectionPicker::~MeetingsDetectionPicker() = default;

// The position in this list is the segment index, so its order has to match label, description,
// symbol and the mapping in showStoredMode. Index 2, for instance, is stored as "autoStart".
QStringList MeetingsDetectionPicker::storedTexts()
{
    return {QStringLiteral("off"), QStringLiteral("prompt"), QStringLiteral("autoStart")};
}

QString MeetingsDetectionPicker::label(int index)
{
    switch (index) {
    case 1: return tr("Notify");
    case 2: return tr("Auto-record");
    default: return tr("Off");
    }
}

QString MeetingsDetectionPicker::description(int index)
{
    switch (index) {
    case 1: return tr("Shows this prompt when a meeting starts. One click to record.");
    case 2: return tr("Starts recording meetings automatically.");
    default: return tr("No prompts. Start recordings yourself from the Meetings tab.");
    }
}

QString MeetingsDetectionPicker::symbol(int index)
{
    switch (index) {
    case 1: return QStringLiteral("bell.fill");
    case 2: return QStringLiteral("mic.fill");
    default: return QStringLiteral("bell.slash.fill");
    }
}

// Answers from the index last shown and does not read the defaults again.
QString MeetingsDetectionPicker::mode() const
{
    return storedTexts()[m_current];
}

void MeetingsDetectionPicker::choose(int index)
{
    const QString key = QString::fromLatin1(MeetingDetectionService::kModeKey);
    m_defaults.setValue(key, storedTexts()[index]);
    // The key may have held this text already, so no change was announced.
    showStoredMode(true);
}

void MeetingsDetectionPicker::showStoredMode(bool animate)
{
    const MeetingDetectionMode stored =
        meetingDetectionModeFromString(m_defaults.stringValue(QString::fromLatin1(MeetingDetectionService::kModeKey)));
    // Any mode other than prompt and autoStart selects segment 0.
    const int index = stored == MeetingDetectionMode::prompt ? 1 : stored == MeetingDetectionMode::autoStart ? 2 : 0;
    m_showing = true;
    for (int i = 0; i < m_segments.size(); ++i)
        m_segments[i]->setChecked(i == index);
    m_showing = false;
    const bool changed = index != m_current;
    // Nothing moves for the same mode (the key's observer and the press
    // both come here); a running slide goes on.
    if (animate && !changed)
        return;
    m_current = index;
    setAccessibleDescription(description(index));
    // An unseen picker takes its new state at once, so it does not appear in the middle of a
    // motion.
    const bool moves = animate && changed && isVisible();

    const QRectF target = markTarget(index);
    m_markAnimation->stop();
    // Before the first layout the mark has no real rectangle to slide from, so it is set directly.
    if (moves && m_markPlaced) {
        // The start is the mark as drawn now: a second change during a slide goes on from that
        // point.
        m_markAnimation->setStartValue(m_mark);
        m_markAnimation->setEndValue(target);
        m_markAnimation->start();
    } else {
        m_mark = target;
    }

    m_lineAnimation->stop();
    // The opacities are copied before the restart, since the animation overwrites m_lineOpacity
    // while it still needs the starting values. An interrupted fade thus goes on from its partial
    // values.
    m_lineFrom = m_lineOpacity;
    if (moves) {
        m_lineAnimation->start();
    } else {
        for (int i = 0; i < 3; ++i)
            m_lineOpacity[i] = i == index ? 1 : 0;
    }

    const qreal dotTarget = index == 2 ? 1 : 0;
    // Both are stopped whichever one is used next, so that no earlier motion goes on writing
    // m_dot.
    m_dotSpring->stop();
    m_dotFade->stop();
    if (moves) {
        QVariantAnimation* dot = m_reduceMotion ? static_cast<QVariantAnimation*>(m_dotFade) : m_dotSpring;
        dot->setStartValue(m_dot);
        dot->setEndValue(dotTarget);
        if (dot == m_dotSpring)
            m_dotSpring->startSpring();
        else
            dot->start();
    } else {
        m_dot = dotTarget;
    }
    update();
    for (QAbstractButton* segment : m_segments)
        segment->update();
}

bool MeetingsDetectionPicker::isMoving() const
{
    return m_markAnimation->state() == QAbstractAnimation::Running ||
           m_lineAnimation->state() == QAbstractAnimation::Running ||
           m_dotSpring->state() == QAbstractAnimation::Running || m_dotFade->state() == QAbstractAnimation::Running;
}

QList<int> MeetingsDetectionPicker::segmentWidths() const
{
    // Measured with the same derived font the segments get, and rounded up so the label is not
    // cut. The first segment adds 3 + 8 + 11 + 5 + 12 + 1 = 40 points to its label, so a label of
    // 20 gives 60; the middle one adds 38, the last 40.
    const QFontMetrics metrics(labelFont(font()));
    QList<int> widths;
    for (int index = 0; index < 3; ++index) {
        const QMarginsF padding = segmentPadding(index, 3);
        widths << int(std::ceil(padding.left() + kLeadingPadding + kSymbolSize + kSymbolGap +
                                metrics.horizontalAdvance(label(index)) + kTrailingPadding + padding.right()));
    }
    return widths;
}

QRectF MeetingsDetectionPicker::trackRect() const
{
    const QList<int> widths = segmentWidths();
    int total = 0;
    for (int width : widths)
        total += width;
    // The extra 6 are the 3 points of padding above and below the inner capsule.
    const int height = kSegmentHeight + 6;
    // Integer division keeps the left edge on a whole point: width 301 with a total of 200 gives
    // 50. In a widget narrower than the total the edge turns negative, and the track overhangs
    // both sides.
    return QRectF((width() - total) / 2, 0, total, height);
}

QRectF MeetingsDetectionPicker::markTarget(int index) const
{
    // An index without a segment yields null and then an empty rectangle, which paintEvent does
    // not draw.
    const QAbstractButton* segment = m_segments.value(index);
    if (!segment)
        return {};
    // The segments are direct children, so their geometry is already in the picker's coordinates,
    // the ones paintEvent uses.
    return QRectF(segment->geometry()).marginsRemoved(segmentPadding(index, 3));
}

void MeetingsDetectionPicker::layoutSegments()
{
    const QRectF track = trackRect();
    const QList<int> widths = segmentWidths();
    qreal x = track.left();
    for (int index = 0; index < m_segments.size(); ++index) {
        m_segments[index]->setGeometry(QRect(int(x), int(track.top()), widths[index], int(track.height())));
        x += widths[index];
    }
    // A running slide still aims at the old geometry, so it is ended and the mark put on the
    // current segment. The description fade and the dot don't depend on the layout and go on.
    m_markAnimation->stop();
    m_mark = markTarget(m_current);
    m_markPlaced = true;
    update();
}

QSize MeetingsDetectionPicker::sizeHint() const
{
    const QList<int> widths = segmentWidths();
    int total = 0;
    for (int width : widths)
        total += width;
    const QFontMetrics description(descriptionFont(font()));
    int widest = total;
    // All three descriptions are measured, not just the current one, so the hint stays the same
    // when the mode changes. A track of 280 with a longest description of 340 gives a width of
    // 342.
    for (int index = 0; index < 3; ++index)
        widest = std::max(widest, description.horizontalAdvance(MeetingsDetectionPicker::description(index)) + 2);
    return QSize(widest, kSegmentHeight + 6 + kSpacing + std::max(kDescriptionHeight, description.height()));
}

void MeetingsDetectionPicker::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutSegments();
}

void MeetingsDetectionPicker::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Label widths depend on the font, so the segments get the newly derived font and the track is
    // laid out again from the new measures.
    if (event->type() == QEvent::FontChange) {
        for (QAbstractButton* segment : m_segments)
            segment->setFont(labelFont(font()));
        layoutSegments();
    }
}

void MeetingsDetectionPicker::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = colorSchemeOf(palette());
    const bool dark = scheme == ColorScheme::dark;
    const QRectF track = trackRect();
    // Qt paints a parent before its children, so track and mark end up below the segments' symbols
    // and labels.
    GlassCapsule{true}.paint(painter, track, scheme);

    if (!m_mark.isEmpty()) {
        const qreal radius = m_mark.height() / 2;
        painter.setPen(Qt::NoPen);
        painter.setBrush(dark ? whiteAt(0.16) : blackAt(0.07));
        painter.drawRoundedRect(m_mark, radius, radius);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(dark ? whiteAt(0.18) : blackAt(0.08), 0.5));
        // Inset by half the 0.5 pen, so the hairline lies within the filled mark.
        const QRectF inside = m_mark.adjusted(0.25, 0.25, -0.25, -0.25);
        painter.drawRoundedRect(inside, inside.height() / 2, inside.height() / 2);
    }

    // The descriptions: the current one sharp, the others faded out.
    painter.setFont(descriptionFont(font()));
    // The lines use the full width of the widget, not the track's, as a description may be wider
    // than the track.
    const QRectF lines(0, track.bottom() + kSpacing, width(), height() - track.bottom() - kSpacing);
    QColor secondary = palette().color(QPalette::PlaceholderText);
    for (int index = 0; index < 3; ++index) {
        // During a change two descriptions are drawn in the same place, at 0.3 and 0.7 for
        // example; those that have practically faded out are skipped.
        const qreal opacity = m_lineOpacity[index];
        if (opacity <= 0.005)
            continue;
        painter.setOpacity(opacity);
        painter.setPen(secondary);
        // A widget narrower than its size hint cuts the description with an ellipsis.
        const QString text = painter.fontMetrics().elidedText(description(index), Qt::ElideRight, width());
        painter.drawText(lines, Qt::AlignHCenter | Qt::AlignTop, text);
    }
    painter.setOpacity(1);
}

} // namespace velm

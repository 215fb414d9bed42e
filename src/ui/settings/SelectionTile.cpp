/*
 * Draws the choice tiles of the settings page and animates the bar heights of a waveform preview.
 * A tile is a checkable button whose checked state is the selection; painting draws the frame,
 * hands the box to the preview function given at construction, then adds the selection outline and
 * the caption. The static paint functions draw contents for such previews. WaveRipple knows no
 * tile: it changes its heights and emits changed(), so its owner has to connect that signal to a
 * repaint that reads heights().
 */
#include "ui/settings/SelectionTile.h"

#include "ui/kit/ColorScheme.h"
#include "ui/kit/ContinuousRoundedRect.h"
#include "ui/kit/KitColors.h"
#include "ui/kit/KitAccessibility.h"
#include "ui/kit/KitFocusRing.h"
#include "ui/kit/SymbolIcons.h"
#include "ui/kit/TimingCurves.h"

#include <QPainter>
#include <QPainterPath>
#include <QPauseAnimation>
#include <QSequentialAnimationGroup>
#include <QVariantAnimation>

namespace velm {

namespace {

// Used together with the 14 points for the caption: the focus ring's bottom margin and sizeHint()
// both add 24 points below the box and must stay in step.
constexpr int kTitleGap = 10;

QColor blueAt(qreal opacity)
{
    QColor blue = systemBlue();
    blue.setAlphaF(float(opacity));
    return blue;
}

} // namespace

WaveRipple::WaveRipple(QList<qreal> heights, QObject* parent)
    : QObject(parent), m_resting(heights), m_heights(std::move(heights))
{
    // Connected once here: a unique connection to a lambda is refused by
    // newer Qt and was one more connection on every ripple in older ones.
    connect(&m_group, &QAbstractAnimation::finished, this, [this] {
        m_heights = m_resting;
        emit changed();
    });
}

bool WaveRipple::isRunning() const
{
    // Stays true through the pauses, until the last bar has grown back.
    return m_group.state() == QAbstractAnimation::Running;
}

// Each bar gets its own sequence of pause, shrink and grow, and the group plays the sequences in
// parallel. With a duration of 0.5 and a stagger of 0.25, bar 2 waits 500 ms, and a height of 8
// falls to 4 by 1000 ms and is back at 8 by 1500 ms.
void WaveRipple::ripple(qreal duration, qreal stagger)
{
    // A new ripple starts from the resting heights, so repeated clicks never drift.
    m_group.stop();
    m_group.clear();
    // Stopping a running group does not emit finished, so the handler from the constructor has not
    // restored the heights.
    m_heights = m_resting;
    const int milliseconds = int(duration * 1000);
    for (int index = 0; index < m_resting.size(); ++index) {
        const qreal height = m_resting.at(index);
        // Having the group as its parent is what adds the sequence to it; clear() deletes it on
        // the next ripple.
        auto* sequence = new QSequentialAnimationGroup(&m_group);
        if (index > 0)
            sequence->addPause(int(index * stagger * 1000));
        for (const auto& [from, to] : {std::pair{height, height * 0.5}, std::pair{height * 0.5, height}}) {
            auto* half = new QVariantAnimation(sequence);
            half->setStartValue(from);
            half->setEndValue(to);
            half->setDuration(milliseconds);
            half->setEasingCurve(TimingCurves::revealEaseOut());
            connect(half, &QVariantAnimation::valueChanged, this, [this, index](const QVariant& value) {
                m_heights[index] = value.toReal();
                emit changed();
            });
            sequence->addAnimation(half);
        }
    }
    m_group.start();
}

SelectionTile::SelectionTile(const QString& title, QSizeF box, qreal cornerRadius, Preview preview, QWidget* parent)
    : ButtonBase(parent), m_box(box), m_radius(cornerRadius), m_preview(std::move(preview))
{
    // One tile of its row is chosen: a radio button to a screen reader.
    // First: the text may already ask for the interface.
    KitAccessibility::setButtonRole(this, QAccessible::RadioButton);
    setText(title);
    setCheckable(true);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The ring goes round the preview box, above the caption.
    KitFocusRing::attach(this, cornerRadius)->setShape(QMargins(0, 0, 0, kTitleGap + 14), cornerRadius);
}

void SelectionTile::setSelected(bool selected)
{
    if (isChecked() == selected)
        return;
    // Emits toggled but not clicked, so a selection made from code does not look like a user's
    // click.
    setChecked(selected);
    update();
}

QSize SelectionTile::sizeHint() const
{
    // The exact size, as the size policy is fixed: a box of 100 by 60 gives a tile of 100 by 84.
    return QSize(int(m_box.width()), int(m_box.height()) + kTitleGap + 14);
}

void SelectionTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = colorSchemeOf(palette()) == ColorScheme::dark;
    const bool selected = isChecked();
    const QRectF box(0, 0, m_box.width(), m_box.height());
    const QRectF inner = box.adjusted(3, 3, -3, -3);
    // The radius shrinks by the same amount as the inset, which keeps the nested outlines
    // concentric.
    const QPainterPath innerPath = continuousRoundedRect(inner, m_radius - 3);
    painter.fillPath(innerPath, dark ? blackAt(0.35) : whiteAt(0.5));
    if (selected)
        painter.fillPath(innerPath, blueAt(0.1));
    painter.strokePath(innerPath, QPen(whiteAt(0.2), 1));
    painter.strokePath(continuousRoundedRect(box.adjusted(2, 2, -2, -2), m_radius - 2), QPen(blackAt(0.3), 1));
    if (m_preview) {
        // A preview may leave its own opacity, pen or clip behind, as paintNone() does with the
        // opacity; without the restore these would affect the outline and caption.
        painter.save();
        m_preview(painter, box, selected, dark);
        painter.restore();
    }
    // Drawn after the preview so that it stays on top. The 2-point pen is centred 1 point inside
    // the box, so the line ends at the box's edge and is not cut off.
    if (selected)
        painter.strokePath(continuousRoundedRect(box.adjusted(1, 1, -1, -1), m_radius), QPen(systemBlue(), 2));

    QFont titleFont = font();
    titleFont.setPixelSize(11);
    titleFont.setWeight(QFont::Medium);
    painter.setFont(titleFont);
    // Set this late so that it dims the caption alone, not the frame or the preview.
    painter.setOpacity(selected ? 1.0 : 0.7);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QRectF(0, box.bottom() + 4, width(), height() - box.bottom() - 4), Qt::AlignHCenter | Qt::AlignTop,
                     text());
}

void SelectionTile::paintClassic(QPainter& painter, const QRectF& box, const QList<qreal>& bars)
{
    const QRectF window(box.center().x() - 30, box.center().y() - 15, 60, 30);
    painter.fillPath(continuousRoundedRect(window, 6), Qt::black);
    // The waveform: 1-point bars 1 point apart, centred in the top 20 points.
    const qreal total = bars.size() * 2 - 1;
    // The last bar has no gap after it, hence the minus 1 in the total: 10 bars take 19 points and
    // start 9.5 left of the centre.
    qreal x = window.center().x() - total / 2;
    for (qreal height : bars) {
        const QRectF bar(x, window.top() + 10 - height / 2, 1, height);
        painter.fillPath(continuousRoundedRect(bar, 0.5), Qt::white);
        x += 2;
    }
    // The key hint strip along the bottom.
    QPainterPath strip;
    const QRectF stripRect(window.center().x() - 28, window.top() + 20, 56, 7);
    strip.addRoundedRect(stripRect, 2, 2);
    painter.fillPath(strip, whiteAt(0.2));
}

void SelectionTile::paintMini(QPainter& painter, const QRectF& box, const QList<qreal>& bars)
{
    const QRectF pill(box.center().x() - 20, box.center().y() - 8, 40, 16);
    painter.fillPath(continuousRoundedRect(pill, 8), Qt::black);
    // Bars and gaps are both 1.5 wide, with no gap after the last: 5 bars take 13.5 points and
    // start 6.75 left of the centre.
    const qreal total = bars.size() * 3 - 1.5;
    qreal x = pill.center().x() - total / 2;
    for (qreal height : bars) {
        const QRectF bar(x, pill.center().y() - height / 2, 1.5, height);
        painter.fillPath(continuousRoundedRect(bar, 0.75), Qt::white);
        x += 3;
    }
}

void SelectionTile::paintNone(QPainter& painter, const QRectF& box, bool dark)
{
    // Not reset here; the caller has to save and restore the painter.
    painter.setOpacity(0.4);
    const QRectF symbol(box.center().x() - 10, box.center().y() - 10, 20, 20);
    SymbolIcons::paint(painter, symbol, QStringLiteral("eye.slash"), dark ? Qt::white : Qt::black);
}

void SelectionTile::paintTheme(QPainter& painter, const QRectF& box, int look, qreal cornerRadius)
{
    const QRectF inner = box.adjusted(4, 4, -4, -4);
    const QPainterPath outline = continuousRoundedRect(inner, cornerRadius - 4);
    const auto paintLook = [&](bool dark) {
        painter.fillPath(outline, dark ? QColor(44, 44, 46) : QColor(236, 236, 240));
        // Leaves 10 points on the left, 8 at the top and 4 on the right, and runs down to the
        // bottom edge, like a window partly in view.
        const QRectF window(inner.left() + 10, inner.top() + 8, inner.width() - 14, inner.height() - 8);
        painter.fillPath(continuousRoundedRect(window, 4), dark ? QColor(28, 28, 30) : QColor(255, 255, 255));
        const QRectF bar(window.left() + 5, window.top() + 6, window.width() * 0.5, 3);
        painter.fillPath(continuousRoundedRect(bar, 1.5), dark ? whiteAt(0.4) : blackAt(0.25));
        const QRectF accent(window.left() + 5, window.top() + 13, window.width() * 0.3, 3);
        painter.fillPath(continuousRoundedRect(accent, 1.5), systemBlue());
    };
    if (look >= 0) {
        paintLook(look == 1);
        return;
    }
    // Automatic: light on the left half, dark on the right.
    painter.save();
    painter.setClipRect(QRectF(inner.left(), inner.top(), inner.width() / 2, inner.height()));
    paintLook(false);
    // Replaces the first clip instead of narrowing it. Both looks draw the whole picture, so the
    // two halves line up at the centre.
    painter.setClipRect(QRectF(inner.center().x(), inner.top(), inner.width() / 2, inner.height()));
    paintLook(true);
    painter.restore();
}

} // namespace velm

/*
 * Draws the call-to-action button and runs its title swap. Sizes, radius and font size are read
 * from the knobs at each paint and size query, so a knob change needs just new geometry and a
 * repaint. setTitle() paints the old and the new row into images, and while the swap runs
 * paintContent() draws both in the poses for the elapsed seconds; otherwise it draws the row
 * directly. The button also writes its hover to the knobs when boosting is on, even from its
 * destructor, so the knobs must outlive it.
 */
#include "ui/onboarding/kit/OnboardingContinueButton.h"

#include "ui/kit/ContinuousRoundedRect.h"
#include "ui/kit/KitColors.h"
#include "ui/kit/SymbolIcons.h"
#include "ui/kit/TimingCurves.h"
#include "ui/motion/EndWhenHidden.h"
#include "ui/motion/ReducedMotion.h"
#include "ui/onboarding/kit/OnboardingGlassFace.h"
#include "ui/onboarding/kit/OnboardingKnobs.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>
#include <QVariantAnimation>

#include <cmath>

namespace velm {

namespace {

constexpr qreal kSealSpacing = 6;
constexpr qreal kSnapshotPad = 6; ///< room for the blur around a title snapshot

qreal curveAt(qreal seconds, qreal delay, qreal duration)
{
    // Stays at 0 until the delay has passed and at 1 once the duration is over. With a delay of
    // 0.06 and a duration of 0.24, 0.18 s gives t = 0.5, which the curve then eases. The duration
    // must be above 0.
    const qreal t = std::clamp((seconds - delay) / duration, 0.0, 1.0);
    static const QEasingCurve curve = TimingCurves::revealEaseOut();
    return curve.valueForProgress(t);
}

} // namespace

OnboardingContinueButton::OnboardingContinueButton(OnboardingKnobs& knobs, const QString& title, QWidget* parent)
    : OnboardingButtonBase(parent), m_knobs(knobs), m_swap(new QVariantAnimation(this))
{
    setText(title);
    // The value is the elapsed time in seconds and runs linearly, because each pose applies its
    // own delay and easing to it.
    m_swap->setStartValue(0.0);
    m_swap->setEndValue(kSwapSeconds);
    m_swap->setDuration(int(kSwapSeconds * 1000));
    EndWhenHidden::attach(m_swap, this);
    connect(m_swap, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_swapSeconds = value.toReal();
        update();
    });
    connect(m_swap, &QVariantAnimation::finished, this, [this] {
        m_swapSeconds = kSwapSeconds;
        // Empty images free the snapshots; from here on the row is drawn directly again.
        m_outgoing = m_incoming = QImage();
        update();
    });
    // Return and the keypad's Enter are different keys to Qt, so each gets its own shortcut.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | key), this);
        // Works wherever the focus is in the window, not just on the button.
        shortcut->setContext(Qt::WindowShortcut);
        // click() does nothing while the button is disabled.
        connect(shortcut, &QShortcut::activated, this, [this] {
            if (isVisible())
                click();
        });
    }
    connect(this, &OnboardingButtonBase::hoveredChanged, this, [this](bool hovered) {
        if (m_boostsAurora)
            m_knobs.setCtaHovered(hovered);
    });
    // This also runs when the button writes its own hover to the knobs, since that setter emits
    // changed() too.
    connect(&knobs, &OnboardingKnobs::changed, this, [this] {
        updateGeometry();
        update();
    });
}

OnboardingContinueButton::~OnboardingContinueButton()
{
    // Without this, a button deleted under the pointer would leave ctaHovered set in the shared
    // knobs.
    if (m_boostsAurora && isHovered())
        m_knobs.setCtaHovered(false);
}

void OnboardingContinueButton::setTitle(const QString& title)
{
    if (title == text())
        return;
    if (isVisible()) {
        // A title set during a swap starts it over: the current text goes out from its resting
        // pose, even if it was still on its way in. A hidden button skips the swap and just takes
        // the new text.
        m_outgoing = rowSnapshot(text());
        m_incoming = rowSnapshot(title);
        m_swapSeconds = 0;
        m_swap->stop();
        m_swap->start();
    }
    setText(title);
    updateGeometry();
    update();
}

void OnboardingContinueButton::setSizingTitle(const QString& sizingTitle)
{
    m_sizingTitle = sizingTitle;
    updateGeometry();
}

void OnboardingContinueButton::setSealColor(std::optional<QColor> color)
{
    m_sealColor = color;
    updateGeometry();
    update();
}

void OnboardingContinueButton::setBoostsAurora(bool boosts)
{
    // The pointer may already be over the button when the switch flips, and hoveredChanged will
    // not come again until it leaves, so the flag is cleared or set here.
    if (m_boostsAurora && !boosts && isHovered())
        m_knobs.setCtaHovered(false);
    m_boostsAurora = boosts;
    if (boosts && isHovered())
        m_knobs.setCtaHovered(true);
}

bool OnboardingContinueButton::isSwapping() const
{
    return m_swap->state() == QAbstractAnimation::Running;
}

OnboardingPose OnboardingContinueButton::outgoingPose(qreal seconds, bool reducedMotion)
{
    // Done at 0.14 s, while the incoming title starts at 0.06 s, so the two overlap for 0.08 s.
    const qreal t = curveAt(seconds, 0, 0.14);
    const OnboardingPose to = reducedMotion ? OnboardingPose{0, 0, 0, 0} : OnboardingPose{0, -5, 2, 0};
    return OnboardingPose::between({}, to, t);
}

OnboardingPose OnboardingContinueButton::incomingPose(qreal seconds, bool reducedMotion)
{
    // Delay and duration add up to kSwapSeconds, so the title reaches its resting pose just as the
    // swap ends and the directly drawn row replaces it without a jump. Change the three together.
    const qreal t = curveAt(seconds, 0.06, 0.24);
    const OnboardingPose from = reducedMotion ? OnboardingPose{0, 0, 0, 0} : OnboardingPose{0, 5, 2, 0};
    return OnboardingPose::between(from, {}, t);
}

QMargins OnboardingContinueButton::faceMargins() const
{
    // More room below than above, as the face's shadows are moved down. sizeHint() adds these
    // margins to the size of the face.
    return {6, 4, 6, 8};
}

std::optional<qreal> OnboardingContinueButton::faceCornerRadius() const
{
    return m_knobs.ctaRadius();
}

QFont OnboardingContinueButton::labelFont() const
{
    QFont f = font();
    // Whole pixels, so 14.4 becomes 14, and at least 1 because Qt refuses a pixel size of 0 or
    // less.
    f.setPixelSize(std::max(1, int(std::lround(m_knobs.ctaFontSize()))));
    f.setWeight(QFont::Normal);
    return f;
}

qreal OnboardingContinueButton::rowWidth(const QString& title) const
{
    // Both sizeHint() and paintRow() measure here, so what is drawn fits the width that was asked
    // for.
    const QFontMetricsF metrics(labelFont());
    qreal width = metrics.horizontalAdvance(title);
    if (m_sealColor)
        width += m_knobs.ctaFontSize() + kSealSpacing;
    return width;
}

QSize OnboardingContinueButton::sizeHint() const
{
    qreal label = rowWidth(text());
    // The sizing title acts as a minimum: a shorter title no longer narrows the button, a longer
    // one still widens it.
    if (!m_sizingTitle.isEmpty())
        label = std::max(label, QFontMetricsF(labelFont()).horizontalAdvance(m_sizingTitle));
    const QMargins m = faceMargins();
    // Rounded up so the label is not squeezed: a label of 80.4 with a padding of 20 gives 121,
    // plus 12 for the side margins, so 133.
    return QSize(int(std::ceil(label + 2 * m_knobs.ctaHPadding())) + m.left() + m.right(),
                 int(std::ceil(m_knobs.ctaHeight())) + m.top() + m.bottom());
}

void OnboardingContinueButton::paintRow(QPainter& painter, const QRectF& rect, const QString& title) const
{
    const ColorScheme s = scheme();
    const QFont f = labelFont();
    const QFontMetricsF metrics(f);
    const qreal width = rowWidth(title);
    // Seal, gap and title are centred as one unit, not the title alone.
    qreal x = rect.center().x() - width / 2;
    if (m_sealColor) {
        const qreal side = m_knobs.ctaFontSize();
        SymbolIcons::paint(painter, QRectF(x, rect.center().y() - side / 2, side, side),
                           QStringLiteral("checkmark.seal.fill"), *m_sealColor);
        x += side + kSealSpacing;
    }
    painter.setFont(f);
    painter.setPen(forScheme(s, blackAt(0.85), whiteAt(0.95)));
    // drawText() clips to its rectangle, so the extra point keeps a rounding difference from
    // cutting into the last glyph.
    painter.drawText(QRectF(x, rect.top(), metrics.horizontalAdvance(title) + 1, rect.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, title);
}

QImage OnboardingContinueButton::rowSnapshot(const QString& title) const
{
    const QRectF face = faceRect();
    const qreal dpr = devicePixelRatioF();
    // The face plus the pad on each side, in device pixels: a 200 by 40 face at a ratio of 2 gives
    // 424 by 104. paintContent() shifts the image back by the pad, so the row lands where
    // paintRow() would put it.
    QImage image((face.size() + QSizeF(2 * kSnapshotPad, 2 * kSnapshotPad)).toSize() * dpr,
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    paintRow(p, QRectF(QPointF(kSnapshotPad, kSnapshotPad), face.size()), title);
    return image;
}

void OnboardingContinueButton::paintContent(QPainter& painter, const QRectF& rect)
{
    const ColorScheme s = scheme();
    const OnboardingGlassFace face{m_knobs.ctaRadius(), false};
    face.paintShadows(painter, rect, s, m_knobs);
    painter.save();
    // Keeps the highlight and the moving titles inside the face. The shadows come before the clip
    // and the border after it is lifted, since shadows lie outside the outline and the border must
    // not be trimmed.
    painter.setClipPath(continuousRoundedRect(rect, m_knobs.ctaRadius()));
    face.paintFill(painter, rect, s);
    if (isEnabled() && hoverAmount() > 0) {
        painter.save();
        // Multiplied in, so an opacity already set on the painter still counts.
        painter.setOpacity(painter.opacity() * hoverAmount());
        painter.fillRect(rect, forScheme(s, blackAt(0.05), whiteAt(0.08)));
        painter.restore();
    }
    if (isSwapping() && !m_outgoing.isNull()) {
        const bool reduced = ReducedMotion::shared().isOn();
        const QPointF origin = rect.topLeft() - QPointF(kSnapshotPad, kSnapshotPad);
        outgoingPose(m_swapSeconds, reduced).paint(painter, m_outgoing, origin);
        incomingPose(m_swapSeconds, reduced).paint(painter, m_incoming, origin);
    } else {
        paintRow(painter, rect, text());
    }
    painter.restore();
    face.paintBorder(painter, rect, s, m_knobs);
}

void OnboardingContinueButton::changeEvent(QEvent* event)
{
    OnboardingButtonBase::changeEvent(event);
    // labelFont() replaces just the size and weight of the widget's font, so a new family still
    // changes the title's width.
    if (event->type() == QEvent::FontChange)
        updateGeometry();
}

} // namespace velm

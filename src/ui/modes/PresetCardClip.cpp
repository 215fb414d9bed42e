/*
 * Freezes a settings card at its height and then animates that height, so content can come and go
 * without a jump. Layout and resize events lead to a new measurement, and while a reveal waits for
 * its target, a changed measurement starts the animation. In a collapse the content stays until
 * the shrink ends and is removed just before the card is released. Both directions share one
 * animation and one generation counter, through which newer work cancels older work.
 */
#include "ui/modes/PresetCardClip.h"

#include "ui/kit/TimingCurves.h"
#include "ui/settings/SettingsCard.h"

#include <QEvent>
#include <QLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace velm {

namespace {

constexpr int kRevealMs = 350;
constexpr int kCollapseMs = 300;
constexpr int kReexpandMs = 250;
constexpr int kExampleHideWaitMs = 16;

} // namespace

PresetCardClip::PresetCardClip(SettingsCard* card, QObject* parent) : QObject(parent), m_card(card)
{
    m_animation = new QVariantAnimation(this);
    m_animation->setEasingCurve(TimingCurves::revealEaseOut());
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setClipHeight(value.toReal()); });
    if (m_card) {
        // The rows lie on an inner widget: their changes reach it first.
        m_card->installEventFilter(this);
        if (QWidget* content = m_card->rows()->parentWidget())
            content->installEventFilter(this);
        m_cardHeight = naturalHeight();
    }
}

PresetCardClip::~PresetCardClip()
{
    m_animation->stop();
}

bool PresetCardClip::isAnimating() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

// Rows may wrap, so their height is asked for the card's width less the side padding; without a
// usable width the size hint is taken. The card's own height is not read, so a frozen frame does
// not distort the result.
qreal PresetCardClip::naturalHeight() const
{
    if (!m_card)
        return 0;
    QLayout* rows = m_card->rows();
    const int width = m_card->width() - 2 * SettingsCard::kPaddingX;
    const int content = rows->hasHeightForWidth() && width > 0 ? rows->totalHeightForWidth(width)
                                                               : rows->totalSizeHint().height();
    return content + 2 * SettingsCard::kPaddingY;
}

bool PresetCardClip::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize)
        measure();
    return QObject::eventFilter(watched, event);
}

void PresetCardClip::measure()
{
    const qreal height = naturalHeight();
    if (height != m_cardHeight)
        naturalHeightChanged(height);
}

void PresetCardClip::naturalHeightChanged(qreal height)
{
    const qreal previous = m_cardHeight;
    m_cardHeight = height;
    // A reveal learns its target here: the content was added while the card
    // was frozen, the natural height changed, and the frame follows it.
    if (m_awaitingRevealTarget && m_clipHeight > 0 && height != previous) {
        // Cleared first, so a further height change does not start a second reveal. A card frozen
        // at 200 whose natural height becomes 280 grows from 200 to 280.
        m_awaitingRevealTarget = false;
        animateCardClip(height, kRevealMs);
    }
}

void PresetCardClip::toneRowHeightChanged(qreal height)
{
    // Zero is ignored because the collapse later subtracts the last real height of the row.
    if (height > 0)
        m_toneRowHeight = height;
}

void PresetCardClip::setToneRowInLayout(bool inLayout)
{
    if (m_toneRowInLayout == inLayout)
        return;
    m_toneRowInLayout = inLayout;
    emit toneRowInLayoutChanged(inLayout);
}

void PresetCardClip::showsToneRowChanged(bool shows)
{
    if (!shows) {
        beginToneRowCollapse();
        return;
    }
    if (m_toneRowInLayout) {
        // Shown again before the collapse ended: grow back over it.
        animateCardClip(m_cardHeight, kReexpandMs);
        return;
    }
    // The card must be frozen before the row enters the layout, or it would grow at once.
    beginCardReveal();
    setToneRowInLayout(true);
}

void PresetCardClip::exampleWillShow(bool alreadyShown)
{
    if (alreadyShown) {
        // Shown again while it shrank: back to the full height.
        if (m_clipHeight > 0)
            animateCardClip(m_cardHeight, kReexpandMs);
        return;
    }
    // Noted only on a first show: while the example is still there, the measured height can
    // include it.
    m_preExampleHeight = m_cardHeight;
    beginCardReveal();
}

void PresetCardClip::hideExample(std::function<void()> hide)
{
    // Showing the example again during the wait starts a new animation and bumps the counter, so
    // this shrink never begins.
    const int noted = ++m_generation;
    engageCardClip();
    QTimer::singleShot(kExampleHideWaitMs, this, [this, noted, hide = std::move(hide)] {
        if (m_generation != noted)
            return;
        const qreal target = m_preExampleHeight;
        animateCardClip(target, kCollapseMs, [hide] {
            if (hide)
                hide();
        });
    });
}

void PresetCardClip::engageCardClip()
{
    m_clipEngaged = true;
    m_animation->stop();
    setClipHeight(m_cardHeight);
}

void PresetCardClip::releaseCardClip()
{
    setClipHeight(0);
    m_clipEngaged = false;
    m_awaitingRevealTarget = false;
}

void PresetCardClip::animateCardClip(qreal target, int durationMs, std::function<void()> completion)
{
    const int noted = ++m_generation;
    m_animation->stop();
    disconnect(m_animation, &QAbstractAnimation::finished, this, nullptr);
    // Starts from the height on screen, so turning back halfway through a collapse causes no jump.
    m_animation->setStartValue(m_clipHeight > 0 ? m_clipHeight : m_cardHeight);
    m_animation->setEndValue(target);
    m_animation->setDuration(durationMs);
    connect(m_animation, &QAbstractAnimation::finished, this, [this, noted, completion = std::move(completion)] {
        // Only the latest animation releases the card.
        if (m_generation != noted)
            return;
        // Runs before the release: the content must be gone by then, or the card would spring back
        // to its taller height.
        if (completion)
            completion();
        releaseCardClip();
    });
    m_animation->start();
}

void PresetCardClip::beginCardReveal()
{
    const int noted = ++m_generation;
    engageCardClip();
    m_awaitingRevealTarget = true;
    // Waits for the event loop so the caller can add the content first. If the height changed,
    // measure() starts the animation and bumps the counter, and the check below fails.
    QTimer::singleShot(0, this, [this, noted] {
        measure();
        // The natural height did not change: nothing to animate.
        if (m_generation == noted && m_awaitingRevealTarget && m_clipHeight == m_cardHeight)
            releaseCardClip();
    });
}

void PresetCardClip::beginToneRowCollapse()
{
    const int noted = ++m_generation;
    setToneRowInLayout(true);
    engageCardClip();
    QTimer::singleShot(0, this, [this, noted] {
        if (m_generation != noted)
            return;
        // A card of 300 with a row of 60 and the spacing of 20 shrinks to 220.
        const qreal target = std::max<qreal>(0, m_cardHeight - m_toneRowHeight - kCardSpacing);
        animateCardClip(target, kCollapseMs, [this] { setToneRowInLayout(false); });
    });
}

void PresetCardClip::setClipHeight(qreal height)
{
    if (m_clipHeight == height)
        return;
    m_clipHeight = height;
    if (m_card) {
        // The content keeps its natural layout, top-aligned, cut at the outline.
        if (height > 0) {
            // Rounded up to whole pixels, so 219.2 gives a frame of 220. The content gets what the
            // padding leaves, but not less than 0.
            const int frame = int(std::ceil(height));
            m_card->setContentClipHeight(std::max(0, frame - 2 * SettingsCard::kPaddingY));
            m_card->setFixedHeight(frame);
        } else {
            m_card->setContentClipHeight(std::nullopt);
            // setFixedHeight() set both the minimum and the maximum, so both are reset here.
            m_card->setMinimumHeight(0);
            m_card->setMaximumHeight(QWIDGETSIZE_MAX);
        }
    }
    emit clipHeightChanged(height);
}

} // namespace velm

/*
 * Shows the current warning of a WarningState as a card over a dimmed host widget, and fades it in
 * and out. Everything starts from stateChanged(): a configuration creates or refreshes the card,
 * covers the host for screen readers, moves the focus and animates towards 1; its absence undoes
 * these steps and animates towards 0. m_shown holds the progress and drives the backdrop, the card
 * effect and the use of a still picture of the host while in motion. m_displayed outlives the
 * state's configuration until the exit has finished.
 */
#include "ui/dialogs/WarningModalOverlay.h"

#include "ui/dialogs/WarningCardEffect.h"
#include "ui/dialogs/WarningModalView.h"
#include "ui/dialogs/WarningState.h"
#include "ui/kit/KitAccessibility.h"
#include "ui/kit/KitColors.h"
#include "ui/kit/KitFocusRing.h"
#include "ui/kit/TimingCurves.h"
#include "ui/motion/ReducedMotion.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>

namespace velm {

WarningModalOverlay::WarningModalOverlay(QWidget* host, WarningState& state)
    : WidgetBase(host), m_state(state), m_animation(new QVariantAnimation(this))
{
    setAttribute(Qt::WA_NoSystemBackground);
    m_animation->setEasingCurve(TimingCurves::cubic(0.215, 0.61, 0.355, 1));
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setShownAmount(value.toReal()); });
    // A child widget isn't resized along with its parent, so the host's resize events are watched
    // to keep the overlay covering it.
    host->installEventFilter(this);
    setGeometry(host->rect());
    hide();
    connect(&m_state, &WarningState::configChanged, this, &WarningModalOverlay::stateChanged);
}

bool WarningModalOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        // The picture has the old size and must go first; the geometry is set before placeCard(),
        // which reads the overlay's new width and height.
        dropHostPicture();
        setGeometry(parentWidget()->rect());
        placeCard();
    }
    return QWidget::eventFilter(watched, event);
}

void WarningModalOverlay::placeCard()
{
    // A card 260 wide in an overlay 800 wide lands at x = 270. Before the first warning there is
    // no card to move.
    if (m_card)
        m_card->move((width() - m_card->width()) / 2, (height() - m_card->height()) / 2);
}

void WarningModalOverlay::stateChanged()
{
    const std::optional<WarningConfig>& config = m_state.config();
    if (config) {
        m_displayed = config;
        // The card, its effect and the connections are made once and reused for later warnings;
        // connecting on each change would run an action several times per press.
        if (!m_card) {
            m_card = new WarningModalView(*config, true, this);
            m_effect = new WarningCardEffect(m_card);
            m_card->setGraphicsEffect(m_effect);
            connect(m_card, &WarningModalView::primaryPressed, this, [this] {
                m_state.runPrimary();
                m_state.dismiss();
            });
            connect(m_card, &WarningModalView::secondaryPressed, this, [this] {
                m_state.runSecondary();
                m_state.dismiss();
            });
        } else {
            m_card->setConfig(*config);
            m_effect->retakeCard();
        }
        // Read again for every warning, so a changed setting applies from the next card on.
        m_effect->setReducedMotion(ReducedMotion::shared().isOn());
        placeCard();
        m_card->show();
        show();
        raise();
        coverHost(true);
        takeFocus();
        // A card fully shown and at rest just swaps its content, without a new entrance. The check
        // for a running animation covers an exit that has started but not yet moved m_shown below
        // 1; without it that exit would carry on and fade out the new warning.
        if (m_shown < 1 || m_animation->state() == QAbstractAnimation::Running)
            animateTo(1, kEntranceMs);
        return;
    }
    if (!m_displayed)
        return;
    coverHost(false);
    returnFocus();
    animateTo(0, kExitMs);
    // The timer isn't cancelled when a new warning arrives during the exit; removeIfStillAbsent()
    // checks the state again instead.
    QTimer::singleShot(kExitMs, this, &WarningModalOverlay::removeIfStillAbsent);
}

// Earlier covers are lifted first, so repeated calls don't pile up. Widgets already covered by
// someone else are skipped and not recorded, which keeps this overlay from uncovering them later.
void WarningModalOverlay::coverHost(bool covered)
{
    // A screen reader reads what a sighted user can use: the card, over
    // whatever else the window shows (a sheet that covered the page, and
    // so this overlay, included).
    for (const QPointer<QWidget>& widget : std::as_const(m_coveredHost))
        if (widget)
            KitAccessibility::setCovered(widget, false);
    m_coveredHost.clear();
    if (!covered)
        return;
    KitAccessibility::setCovered(this, false);
    for (QObject* object : parentWidget()->children()) {
        auto* widget = qobject_cast<QWidget*>(object);
        if (!widget || widget == this || widget->isWindow() || KitAccessibility::isCovered(widget))
            continue;
        KitAccessibility::setCovered(widget, true);
        m_coveredHost << widget;
    }
}

void WarningModalOverlay::takeFocus()
{
    // A card that asks takes the keyboard from the content it covers (one
    // state may show its card over several windows: only where the user is).
    QWidget* host = parentWidget();
    QWidget* focus = QApplication::focusWidget();
    // When a new warning replaces the content while the card has the focus, m_focusBefore must
    // keep the widget from before the card, not one of its buttons.
    if (focus && m_card->isAncestorOf(focus))
        return;
    const bool inHost = focus ? host->isAncestorOf(focus) || focus == host
                              : host->isActiveWindow();
    if (!inHost)
        return;
    m_focusBefore = focus;
    const KitFocusRing* ring = focus ? KitFocusRing::of(focus) : nullptr;
    // Passing the Tab reason when the previous widget showed its focus ring tells the card that
    // the user is working by keyboard.
    m_card->focusFirstButton(ring && ring->isShown() ? Qt::TabFocusReason : Qt::OtherFocusReason);
}

void WarningModalOverlay::returnFocus()
{
    QWidget* focus = QApplication::focusWidget();
    // If the user has meanwhile moved the focus out of the card, it is left where it is.
    if (!m_card || !focus || !m_card->isAncestorOf(focus))
        return;
    QWidget* before = m_focusBefore;
    m_focusBefore.clear();
    if (before && before->isVisible() && before->isEnabled())
        before->setFocus(Qt::OtherFocusReason);
    else
        focus->clearFocus();
}

void WarningModalOverlay::animateTo(qreal target, int durationMs)
{
    m_animation->stop();
    m_animation->setDuration(durationMs);
    // Starting from the current amount lets an exit interrupted at 0.4 turn back from 0.4 without
    // a jump.
    m_animation->setStartValue(m_shown);
    m_animation->setEndValue(target);
    m_animation->start();
}

void WarningModalOverlay::setShownAmount(qreal amount)
{
    m_shown = amount;
    // At rest the host shows live beneath the backdrop.
    if (amount > 0 && amount < 1 && isVisible())
        takeHostPicture();
    else
        dropHostPicture();
    if (m_effect) {
        m_effect->setShown(amount);
        // At rest the card is drawn directly: crisp, and with live input.
        m_effect->setEnabled(amount < 1);
    }
    update();
}

void WarningModalOverlay::removeIfStillAbsent()
{
    if (m_state.config())
        return;
    // Sets the end state by hand, in case the timer fires before the animation has delivered its
    // last value.
    m_animation->stop();
    setShownAmount(0);
    m_displayed.reset();
    hide();
}

void WarningModalOverlay::takeHostPicture()
{
    QWidget* host = parentWidget();
    const qreal ratio = devicePixelRatioF();
    // One picture serves the whole transition as long as size and pixel ratio match, so changes in
    // the host during the motion appear only once it ends.
    if (!m_host.isNull() && m_host.devicePixelRatio() == ratio && m_host.size() == host->size() * ratio)
        return;
    QImage picture(host->size() * ratio, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    // The host's background and its children are rendered separately so that this overlay, itself
    // a child, can be left out of the picture.
    host->render(&picture, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    for (QObject* child : host->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget && widget != this && !widget->isWindow() && widget->isVisible())
            widget->render(&picture, widget->pos(), QRegion(), QWidget::DrawChildren);
    }
    m_host = picture;
    // Drawn over whole, the host beneath is not painted for each frame.
    setAttribute(Qt::WA_OpaquePaintEvent, true);
}

void WarningModalOverlay::dropHostPicture()
{
    if (m_host.isNull())
        return;
    m_host = QImage();
    // Without the picture the overlay paints just a translucent backdrop, so Qt has to paint the
    // host beneath it again.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    update();
}

void WarningModalOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!m_host.isNull()) {
        // Source mode replaces the old pixels, including where the picture is transparent;
        // blending there would let the previous frame show through.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QPointF(), m_host);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    // The backdrop follows the card: blackAt() gets 0.25 halfway and 0.5 when fully shown.
    painter.fillRect(rect(), blackAt(0.5 * m_shown));
}

void WarningModalOverlay::mousePressEvent(QMouseEvent* event)
{
    // The backdrop takes every click meant for the window underneath.
    event->accept();
    // A press that the card doesn't accept travels on to this parent widget, so its position is
    // checked before it counts as a click outside. Other mouse buttons are swallowed without
    // dismissing.
    const bool onCard = m_card && m_card->isVisible() && m_card->geometry().contains(event->position().toPoint());
    if (event->button() == Qt::LeftButton && m_displayed && !onCard)
        m_state.dismiss();
}

} // namespace velm

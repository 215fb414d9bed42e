/*
 * Lays out the toast's card and close button on a stage widget and animates them in and out. A
 * visibility change in the model takes a snapshot of the stage and runs the entrance animation;
 * each step goes through `applyProgress`, and `paintEvent` draws the moving picture while an
 * opacity effect blanks the live widgets. At rest the snapshot is dropped and the live widgets
 * draw themselves again. Enter and Leave on the stage feed the model's hover count, whose signal
 * comes back to fade the close button.
 */
#include "ui/meetingtoasts/MeetingToastPresenterView.h"

#include "ui/kit/TimingCurves.h"
#include "ui/meetingtoasts/MeetingToastCloseButton.h"
#include "ui/meetingtoasts/MeetingToastModel.h"
#include "ui/meetingtoasts/MeetingToastView.h"
#include "ui/motion/ReducedMotion.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>

namespace velm {

MeetingToastPresenterView::MeetingToastPresenterView(MeetingToastModel& model, bool allowsClose,
                                                     MeetingToastEnvironment environment, QWidget* parent)
    : WidgetBase(parent), m_model(model), m_allowsClose(allowsClose), m_stage(new QWidget(this)),
      m_card(new MeetingToastView(model, std::move(environment), m_stage)),
      m_close(new MeetingToastCloseButton(QString(), m_stage)), m_hideLive(new QGraphicsOpacityEffect(this)),
      m_entrance(new QVariantAnimation(this)), m_closeReveal(new QVariantAnimation(this))
{
    // The stage is a plain QWidget, so its Enter and Leave events are picked up in `eventFilter`.
    m_stage->installEventFilter(this);
    // While the card comes and goes its picture moves in its place; the
    // live widgets stay (and keep the pointer) but draw nothing.
    m_hideLive->setOpacity(0);
    m_stage->setGraphicsEffect(m_hideLive);

    m_close->setReveal(0);
    // Until it is revealed the button lets clicks through to what lies under it, so an invisible
    // button can't close the toast.
    m_close->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    m_close->raise();
    connect(m_close, &QAbstractButton::clicked, this, [this] {
        // Calls a copy, so the action stays alive even if running it replaces the one in the
        // model.
        const MeetingToastModel::Action close = m_model.onClose();
        if (close)
            close();
    });

    m_entrance->setEasingCurve(TimingCurves::revealEaseOut());
    connect(m_entrance, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { applyProgress(value.toReal()); });
    m_closeReveal->setDuration(150);
    m_closeReveal->setEasingCurve(TimingCurves::revealEaseOut());
    connect(m_closeReveal, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { m_close->setReveal(value.toReal()); });

    connect(&model, &MeetingToastModel::visibleChanged, this, &MeetingToastPresenterView::animateVisible);
    connect(&model, &MeetingToastModel::hoveringChanged, this, &MeetingToastPresenterView::updateCloseShown);
    connect(m_card, &MeetingToastView::sizeHintChanged, this, &MeetingToastPresenterView::relayout);
    // Geometry comes first, so that a snapshot taken by `applyProgress` shows a laid-out card. A
    // model that is already visible starts at 1, without an entrance.
    relayout();
    applyProgress(model.isVisible() ? 1 : 0);
}

QSize MeetingToastPresenterView::sizeHint() const
{
    // Both paddings on both sides: a 300 by 60 card gives 404 by 164.
    return cardSize() + QSize(2 * (kHoverPadding + kOuterPadding), 2 * (kHoverPadding + kOuterPadding));
}

void MeetingToastPresenterView::setOpaqueSurface(bool opaque)
{
    m_opaque = opaque;
    m_card->setOpaqueSurface(opaque);
    relayout();
}

qreal MeetingToastPresenterView::entranceProgress() const
{
    return m_entranceLayer.progress();
}

void MeetingToastPresenterView::setEntranceProgress(qreal progress)
{
    // Stopped first, or the running animation's next step would overwrite the jump.
    m_entrance->stop();
    applyProgress(progress);
}

void MeetingToastPresenterView::applyProgress(qreal progress)
{
    m_entranceLayer.setProgress(progress);
    m_entranceLayer.setReduceMotion(ReducedMotion::shared().isOn());
    if (m_entranceLayer.isAtRest()) {
        m_entranceLayer.dropSnapshot();
        // With the snapshot gone, the live widgets have to draw again.
        m_hideLive->setEnabled(false);
    } else if (progress > 0 && !m_entranceLayer.hasSnapshot()) {
        // Covers a jump to a midway point, where `animateVisible` has taken no snapshot. At 0
        // there is nothing to show, so none is made.
        takeSnapshot();
    }
    update();
}

void MeetingToastPresenterView::takeSnapshot()
{
    // The effect has opacity 0 and could blank the picture, so it is off while the snapshot is
    // taken. It goes back on afterwards, so that the live card doesn't show beside its moving
    // picture.
    m_hideLive->setEnabled(false);
    m_entranceLayer.takeSnapshot(*m_stage);
    m_hideLive->setEnabled(true);
}

void MeetingToastPresenterView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The card's geometry is relative to the stage; painting happens in view coordinates.
    const QRectF card = QRectF(m_card->geometry()).translated(m_stage->pos());
    m_entranceLayer.paint(painter, QRectF(m_stage->geometry()), card, colorSchemeOf(palette()), !m_opaque);
}

QSize MeetingToastPresenterView::cardSize() const
{
    const QSize hint = m_card->sizeHint();
    return {std::min(hint.width(), m_maximumCardWidth), hint.height()};
}

void MeetingToastPresenterView::setMaximumCardWidth(int width)
{
    if (width == m_maximumCardWidth)
        return;
    m_maximumCardWidth = std::max(1, width);
    relayout();
}

QRect MeetingToastPresenterView::cardFrame() const
{
    // Must agree with `relayout`: in a view 404 wide, a 300 wide card starts at 404 - 40 - 12 -
    // 300 = 52, which is the stage's 40 plus the card's 12 inside it.
    const QSize card = cardSize();
    return QRect(QPoint(width() - kOuterPadding - kHoverPadding - card.width(), kOuterPadding + kHoverPadding), card);
}

void MeetingToastPresenterView::relayout()
{
    const QSize card = cardSize();
    const QSize stage = card + QSize(2 * kHoverPadding, 2 * kHoverPadding);
    // Top-right aligned inside the outer padding.
    m_stage->setGeometry(width() - kOuterPadding - stage.width(), kOuterPadding, stage.width(), stage.height());
    m_card->setGeometry(kHoverPadding, kHoverPadding, card.width(), card.height());
    // The drawn circle's corner sits 4 points up and left of the card's.
    const int inset = (MeetingToastCloseButton::kHitDiameter - MeetingToastCloseButton::kDrawnDiameter) / 2;
    // Half the difference between hit area and circle is taken off as well, because the widget is
    // as large as its hit area.
    m_close->move(kHoverPadding - 4 - inset, kHoverPadding - 4 - inset);
    update();
}

void MeetingToastPresenterView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void MeetingToastPresenterView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        relayout(); // the shadows follow the appearance
}

bool MeetingToastPresenterView::eventFilter(QObject* watched, QEvent* event)
{
    // Moving from the stage onto one of its children sends the stage no Leave, so the hover holds
    // over the card and the close button.
    if (watched == m_stage) {
        if (event->type() == QEvent::Enter)
            m_model.hoverChanged(true);
        else if (event->type() == QEvent::Leave)
            m_model.hoverChanged(false);
    }
    return QWidget::eventFilter(watched, event);
}

void MeetingToastPresenterView::updateCloseShown()
{
    const bool shown = m_allowsClose && m_model.isHovering();
    if (shown == m_closeShown)
        return;
    m_closeShown = shown;
    // Clicks follow the target state at once, not the fade: a button that is fading out no longer
    // takes them.
    m_close->setAttribute(Qt::WA_TransparentForMouseEvents, !shown);
    m_closeReveal->stop();
    // Starts from the reveal reached so far, so turning back halfway doesn't jump.
    m_closeReveal->setStartValue(m_close->reveal());
    m_closeReveal->setEndValue(shown ? 1.0 : 0.0);
    m_closeReveal->start();
}

void MeetingToastPresenterView::animateVisible(bool visible)
{
    m_entrance->stop();
    takeSnapshot(); // the card as it is now moves
    m_entrance->setDuration(visible ? kEnterMilliseconds : kExitMilliseconds);
    // Hiding a toast that has come in to 0.6 runs from 0.6 to 0, not from 1, and still takes the
    // full exit time.
    m_entrance->setStartValue(m_entranceLayer.progress());
    m_entrance->setEndValue(visible ? 1.0 : 0.0);
    m_entrance->start();
}

} // namespace velm

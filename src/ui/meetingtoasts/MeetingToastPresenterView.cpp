#include "ui/meetingtoasts/MeetingToastPresenterView.h"

#include "ui/kit/TimingCurves.h"
#include "ui/meetingtoasts/MeetingToastCloseButton.h"
#include "ui/meetingtoasts/MeetingToastEntranceEffect.h"
#include "ui/meetingtoasts/MeetingToastModel.h"
#include "ui/meetingtoasts/MeetingToastView.h"
#include "ui/motion/ReducedMotion.h"

#include <QEvent>
#include <QVariantAnimation>

namespace velm {

MeetingToastPresenterView::MeetingToastPresenterView(MeetingToastModel& model, bool allowsClose,
                                                     MeetingToastEnvironment environment, QWidget* parent)
    : QWidget(parent), m_model(model), m_allowsClose(allowsClose), m_stage(new QWidget(this)),
      m_card(new MeetingToastView(model, std::move(environment), m_stage)),
      m_close(new MeetingToastCloseButton(QString(), m_stage)), m_effect(new MeetingToastEntranceEffect(this)),
      m_entrance(new QVariantAnimation(this)), m_closeReveal(new QVariantAnimation(this))
{
    m_stage->installEventFilter(this);
    m_stage->setGraphicsEffect(m_effect);
    m_effect->setReduceMotion(ReducedMotion::shared().isOn());
    connect(&ReducedMotion::shared(), &ReducedMotion::changed, m_effect, &MeetingToastEntranceEffect::setReduceMotion);

    m_close->setReveal(0);
    m_close->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    m_close->raise();
    connect(m_close, &QAbstractButton::clicked, this, [this] {
        const MeetingToastModel::Action close = m_model.onClose();
        if (close)
            close();
    });

    m_entrance->setEasingCurve(TimingCurves::revealEaseOut());
    connect(m_entrance, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { m_effect->setProgress(value.toReal()); });
    m_closeReveal->setDuration(150);
    m_closeReveal->setEasingCurve(TimingCurves::revealEaseOut());
    connect(m_closeReveal, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { m_close->setReveal(value.toReal()); });

    connect(&model, &MeetingToastModel::visibleChanged, this, &MeetingToastPresenterView::animateVisible);
    connect(&model, &MeetingToastModel::hoveringChanged, this, &MeetingToastPresenterView::updateCloseShown);
    connect(m_card, &MeetingToastView::sizeHintChanged, this, &MeetingToastPresenterView::relayout);
    m_effect->setProgress(model.isVisible() ? 1 : 0);
    relayout();
}

QSize MeetingToastPresenterView::sizeHint() const
{
    return m_card->sizeHint() + QSize(2 * (kHoverPadding + kOuterPadding), 2 * (kHoverPadding + kOuterPadding));
}

void MeetingToastPresenterView::setOpaqueSurface(bool opaque)
{
    m_opaque = opaque;
    m_card->setOpaqueSurface(opaque);
    relayout();
}

qreal MeetingToastPresenterView::entranceProgress() const
{
    return m_effect->progress();
}

void MeetingToastPresenterView::setEntranceProgress(qreal progress)
{
    m_entrance->stop();
    m_effect->setProgress(progress);
}

QRect MeetingToastPresenterView::cardFrame() const
{
    const QSize card = m_card->sizeHint();
    return QRect(QPoint(width() - kOuterPadding - kHoverPadding - card.width(), kOuterPadding + kHoverPadding), card);
}

void MeetingToastPresenterView::relayout()
{
    const QSize card = m_card->sizeHint();
    const QSize stage = card + QSize(2 * kHoverPadding, 2 * kHoverPadding);
    // Top-right aligned inside the outer padding.
    m_stage->setGeometry(width() - kOuterPadding - stage.width(), kOuterPadding, stage.width(), stage.height());
    m_card->setGeometry(kHoverPadding, kHoverPadding, card.width(), card.height());
    // The drawn circle's corner sits 4 points up and left of the card's.
    const int inset = (MeetingToastCloseButton::kHitDiameter - MeetingToastCloseButton::kDrawnDiameter) / 2;
    m_close->move(kHoverPadding - 4 - inset, kHoverPadding - 4 - inset);
    m_effect->setCard(QRectF(m_card->geometry()), colorSchemeOf(palette()), !m_opaque);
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
    m_close->setAttribute(Qt::WA_TransparentForMouseEvents, !shown);
    m_closeReveal->stop();
    m_closeReveal->setStartValue(m_close->reveal());
    m_closeReveal->setEndValue(shown ? 1.0 : 0.0);
    m_closeReveal->start();
}

void MeetingToastPresenterView::animateVisible(bool visible)
{
    m_entrance->stop();
    m_entrance->setDuration(visible ? kEnterMilliseconds : kExitMilliseconds);
    m_entrance->setStartValue(m_effect->progress());
    m_entrance->setEndValue(visible ? 1.0 : 0.0);
    m_entrance->start();
}

} // namespace velm

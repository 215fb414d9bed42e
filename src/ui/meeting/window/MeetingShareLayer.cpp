/*
 * Keeps the share card in step with the model's draft: sync has the factory build a card, shows it
 * over a backdrop, moves the keyboard into it and fades it in, or takes it down once the draft is
 * gone. The card's close callback and a backdrop click only clear the draft; the card itself
 * leaves at a later sync. A launch frame has to be set before the sync that opens the card,
 * because the anchor is worked out there.
 */
#include "ui/meeting/window/MeetingShareLayer.h"

#include "ui/kit/CursorRegion.h"
#include "ui/kit/KitFocusTrap.h"
#include "ui/kit/TimingCurves.h"
#include "ui/meeting/MeetingViewModel.h"
#include "ui/meeting/window/MeetingModalBackdrop.h"
#include "ui/meeting/window/MeetingShareLaunch.h"
#include "ui/motion/ReducedMotion.h"

#include <QGraphicsOpacityEffect>
#include <QVariantAnimation>

#include <algorithm>

namespace velm {

MeetingShareLayer::MeetingShareLayer(MeetingViewModel& model, CardFactory makeCard,
                                     std::shared_ptr<CursorExclusionZone> zone, QWidget* parent)
    : WidgetBase(parent), m_model(model), m_makeCard(std::move(makeCard)),
      m_backdrop(new MeetingModalBackdrop(std::move(zone), this)), m_focusTrap(std::make_unique<KitFocusTrap>(this))
{
    // Only the backdrop and the card take clicks, and only while shown.
    setAttribute(Qt::WA_TranslucentBackground);
    m_backdrop->hide();
    connect(m_backdrop, &MeetingModalBackdrop::clicked, this, &MeetingShareLayer::backdropClicked);
    hide();
}

MeetingShareLayer::~MeetingShareLayer() = default;

void MeetingShareLayer::setLaunchFrame(const QRectF& frame)
{
    m_launchFrame = frame;
    // The opener still has the focus: opening the card may take it away first.
    if (!m_card)
        m_focusTrap->rememberOpener();
}

void MeetingShareLayer::sync(bool allowed)
{
    const auto& draft = m_model.shareDraft();
    const bool wanted = allowed && draft && m_makeCard;
    if (!wanted) {
        m_focusTrap->release();
        dropCard();
        // Forgotten here, so that a later draft opened without a launch frame of its own grows
        // from the top centre.
        m_launchFrame = {};
        hide();
        return;
    }
    // A repeated sync for the same draft leaves the card as it stands; a draft with another id
    // goes on and replaces it.
    if (m_card && m_cardDraft == draft->id)
        return;
    dropCard();
    // The card takes the focus as it shows: the opener is remembered first.
    m_focusTrap->rememberOpener();
    // The card may hold the close callback longer than the layer lives, so the callback goes
    // through a guarded pointer.
    QPointer<MeetingShareLayer> self(this);
    m_card = m_makeCard(this, m_model, [self] {
        if (self)
            self->m_model.setShareDraft(std::nullopt);
    });
    m_cardDraft = draft->id;
    show();
    raise();
    m_backdrop->setGeometry(rect());
    m_backdrop->show();
    m_anchor = MeetingShareLaunch::anchor(QRectF(mapToGlobal(QPoint(0, 0)), size()), m_launchFrame);
    if (!m_card)
        return;
    const QRect target = cardRect();
    m_card->setGeometry(target);
    m_card->show();
    m_card->raise();
    // The meeting behind is out of reach while the card covers it: Tab goes
    // round the card's stops and the focus comes back to the opener after.
    m_focusTrap->take();
    if (ReducedMotion::shared().isOn())
        return;
    // In from the opening control: a short travel and a fade.
    const QPointF offset = MeetingShareLaunch::offset(m_anchor);
    auto* fade = new QGraphicsOpacityEffect(m_card);
    fade->setOpacity(0);
    m_card->setGraphicsEffect(fade);
    auto* entrance = new QVariantAnimation(m_card);
    entrance->setDuration(kEntranceMs);
    entrance->setEasingCurve(TimingCurves::cubic(0.32, 0.72, 0, 1));
    entrance->setStartValue(0.0);
    entrance->setEndValue(1.0);
    QWidget* card = m_card;
    connect(entrance, &QVariantAnimation::valueChanged, card, [this, card, fade, offset](const QVariant& value) {
        const qreal t = value.toDouble();
        fade->setOpacity(t);
        // The resting place is worked out anew at each step, so a resize during the entrance moves
        // the target too. With the anchor (0.5, 0) the offset is (0, -12): the card starts 12
        // above its place and is 6 above it at t = 0.5.
        const QRect rest = cardRect();
        card->move(rest.topLeft() + (offset * (1 - t)).toPoint());
    });
    connect(entrance, &QVariantAnimation::finished, card, [this, card] {
        card->setGraphicsEffect(nullptr);
        card->setGeometry(cardRect());
    });
    m_entrance = entrance;
    entrance->start(QAbstractAnimation::DeleteWhenStopped);
}

bool MeetingShareLayer::focusNextPrevChild(bool next)
{
    if (m_focusTrap->moveFocus(next))
        return true;
    return QWidget::focusNextPrevChild(next);
}

// The size hint is cut to the available size and centred: a hint of 384 by 572 in a 400 by 500
// layer becomes 360 by 460 at (20, 20). Without a card, or with an invalid hint, the largest card
// size stands in for the hint.
QRect MeetingShareLayer::cardRect() const
{
    const QSizeF available = MeetingShareLaunch::availableSize(size());
    QSize hint = m_card ? m_card->sizeHint() : QSize();
    if (!hint.isValid())
        hint = QSize(int(MeetingShareLaunch::kCardMaxWidth), int(MeetingShareLaunch::kCardMaxHeight));
    const QSize card(std::min(hint.width(), int(available.width())), std::min(hint.height(), int(available.height())));
    return QRect(QPoint((width() - card.width()) / 2, (height() - card.height()) / 2), card);
}

void MeetingShareLayer::dropCard()
{
    if (m_entrance)
        m_entrance->stop();
    if (m_card) {
        // Hidden at once, because deleteLater keeps the card until the event loop runs; a card
        // that is closing from its own handler can still return from it.
        m_card->hide();
        m_card->deleteLater();
    }
    m_card = nullptr;
    m_cardDraft.reset();
    m_backdrop->hide();
}

void MeetingShareLayer::backdropClicked()
{
    // A card that never set the property yields an invalid variant, which reads as false, so the
    // click closes it.
    if (m_card && m_card->property(kOutsideDismissalSuspended).toBool())
        return;
    m_model.setShareDraft(std::nullopt);
}

void MeetingShareLayer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_backdrop->setGeometry(rect());
    // While the entrance runs, its steps place the card; setting the geometry here as well would
    // make it jump to its resting place.
    if (m_card && !m_entrance)
        m_card->setGeometry(cardRect());
}

} // namespace velm

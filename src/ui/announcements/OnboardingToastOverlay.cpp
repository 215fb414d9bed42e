/*
 * Shows the visible tips as a stack of cards, painting them as pictures while anything moves and
 * putting the real front widget in place once all is at rest. `refresh` matches the cards to the
 * manager's list, then `retarget` gives each drawn card a motion towards the pose for its depth.
 * Poses are computed from the clock whenever they are needed, and the ticker runs only while
 * something moves. `dismiss` starts the leaving motion first; the store hears of it when
 * `kLeaveDuration` has passed.
 */
#include "ui/announcements/OnboardingToastOverlay.h"

#include "modes/OnboardingToastManager.h"
#include "modes/OnboardingToastStore.h"
#include "ui/announcements/OnboardingToastCard.h"
#include "ui/kit/BackdropBlur.h"
#include "ui/kit/TimingCurves.h"
#include "ui/motion/DisplayTicker.h"
#include "ui/motion/MotionClock.h"
#include "ui/motion/ReducedMotion.h"

#include <springs/SpringCurve.h>

#include <QPainter>

#include <algorithm>

namespace velm {

namespace {

constexpr double kSpringResponse = 0.45;
constexpr double kSpringDamping = 0.85;

// A spring can carry `t` past 1. Scale and offset may overshoot, but blur and the opacities are
// held in range: at 1.05, a content opacity going from 0.4 to 1 comes to 1.03 and is cut to 1,
// while an offset going from -10 to 0 reaches 0.5.
OnboardingToastOverlay::CardPose mix(const OnboardingToastOverlay::CardPose& a,
                                     const OnboardingToastOverlay::CardPose& b, double t)
{
    auto lerp = [t](double x, double y) { return x + (y - x) * t; };
    return {lerp(a.scale, b.scale), lerp(a.offsetY, b.offsetY), std::max(0.0, lerp(a.blur, b.blur)),
            std::clamp(lerp(a.opacity, b.opacity), 0.0, 1.0),
            std::clamp(lerp(a.contentOpacity, b.contentOpacity), 0.0, 1.0)};
}

const springs::SpringCurve& depthSpring()
{
    static const springs::SpringCurve curve(kSpringResponse, kSpringDamping);
    return curve;
}

// A spring motion lasts until its curve counts as settled; the leaving card has a fixed time,
// which the timer in `dismiss` shares.
double motionDuration(bool spring)
{
    return spring ? depthSpring().settlingDuration() : OnboardingToastOverlay::kLeaveDuration;
}

} // namespace

OnboardingToastOverlay::OnboardingToastOverlay(QList<OnboardingToastItem> items, OnboardingToastManager& manager,
                                               QWidget* emptyContent, QWidget* parent, DelayScheduler* scheduler)
    : WidgetBase(parent), m_items(std::move(items)), m_manager(manager),
      m_scheduler(scheduler ? *scheduler : DelayScheduler::qtTimers()), m_emptyContent(emptyContent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Reparenting hands the widget to this overlay, which then deletes it as a child.
    if (emptyContent)
        emptyContent->setParent(this);
    // Must exist before the first `refresh`, which ends in `tick` and uses it.
    m_ticker = new DisplayTicker([this] { tick(); }, this);
    m_ticker->followWindowOf(this);
    connect(&manager, &OnboardingToastManager::changed, this, [this] { refresh(false); });
    connect(&ReducedMotion::shared(), &ReducedMotion::changed, this, [this] { retarget(false); });
    refresh(false);
}

OnboardingToastOverlay::~OnboardingToastOverlay() = default;

// The values are scale, vertical offset, blur, opacity and content opacity. A leaving card (depth
// below 0) sinks by 14, blurs and fades out; cards further back shrink, rise and dim their content
// but keep an opaque plate.
OnboardingToastOverlay::CardPose OnboardingToastOverlay::restingPose(int depth, bool reducedMotion)
{
    CardPose pose;
    if (depth < 0)
        pose = {1, 14, 6, 0, 1};
    else if (depth == 0)
        pose = {1, 0, 0, 1, 1};
    else if (depth == 1)
        pose = {0.96, -10, 0, 1, 0.4};
    else
        pose = {0.92, -20, 0, 1, 0.15};
    // Reduced motion removes only the vertical travel; scale, blur and fading stay.
    if (reducedMotion)
        pose.offsetY = 0;
    return pose;
}

QStringList OnboardingToastOverlay::drawnIDs() const
{
    QStringList ids;
    for (int i = 0; i < std::min<int>(kMaxCards, int(m_visible.size())); ++i)
        ids.append(m_visible[i].id);
    return ids;
}

// While A leaves the stack A, B, C, A gets -1, B gets 0 and C gets 1, so the others already move
// up before the list itself changes.
int OnboardingToastOverlay::depthOf(int index, const QString& id) const
{
    if (!m_dismissingID)
        return index;
    if (id == *m_dismissingID)
        return -1;
    // A card that comes to the front while another leaves stays at the front.
    return std::max(0, index - 1);
}

OnboardingToastCard* OnboardingToastOverlay::cardFor(const OnboardingToastItem& item)
{
    if (auto* card = m_cards.value(item.id))
        return card;
    auto* card = new OnboardingToastCard(item, this);
    // An explicit hide keeps Qt from showing the child together with the overlay; `settle` decides
    // when it appears.
    card->hide();
    connect(card, &OnboardingToastCard::dismissRequested, this, [this, id = item.id] { dismiss(id); });
    m_cards.insert(item.id, card);
    return card;
}

void OnboardingToastOverlay::refresh(bool animated)
{
    m_visible = m_manager.visibleToasts(m_items);
    const QStringList drawn = drawnIDs();
    for (auto it = m_cards.begin(); it != m_cards.end();) {
        if (!drawn.contains(it.key())) {
            it.value()->hide();
            // Deferred, so a card still handling an event is not destroyed under it. Its motion
            // and pictures go too, and a tip that returns starts fresh.
            it.value()->deleteLater();
            m_motions.remove(it.key());
            m_kept.remove(it.key());
            it = m_cards.erase(it);
        } else {
            ++it;
        }
    }
    // The drawn IDs are the first entries of `m_visible`, so one index serves both lists.
    for (int i = 0; i < int(drawn.size()); ++i)
        cardFor(m_visible[i]);
    if (m_emptyContent)
        m_emptyContent->setVisible(m_visible.isEmpty());
    // The entrance runs once, and only from a moment when it can be seen. If the overlay is still
    // hidden, `showEvent` starts it instead.
    if (!m_visible.isEmpty() && !m_hasEntered && isVisible()) {
        m_hasEntered = true;
        m_entranceStart = motionClockNow();
    }
    retarget(animated);
    // The preferred height depends on the cards now held, so the layout has to ask again.
    updateGeometry();
}

void OnboardingToastOverlay::retarget(bool animated)
{
    const double now = motionClockNow();
    const bool reduced = ReducedMotion::shared().isOn();
    const QStringList drawn = drawnIDs();
    // New motions: the pictures kept for the old ones are of no more use.
    m_kept.clear();
    for (int i = 0; i < int(drawn.size()); ++i) {
        const QString& id = drawn[i];
        const CardPose target = restingPose(depthOf(i, id), reduced);
        Motion motion;
        motion.to = target;
        // `poseOf` still reads the old motion here, because the new one is inserted below. A card
        // interrupted midway goes on from where it stands; one without a motion starts at its
        // target.
        motion.from = animated && m_motions.contains(id) ? poseOf(id) : target;
        // One shared start time keeps the cards in step, and it also tells `movingCardPicture`
        // which motion its pictures belong to.
        motion.start = now;
        motion.spring = !(m_dismissingID && id == *m_dismissingID);
        motion.moves = animated;
        m_motions.insert(id, motion);
    }
    for (OnboardingToastCard* card : std::as_const(m_cards))
        card->setGeometry(cardGeometry(*card));
    tick();
}

OnboardingToastOverlay::CardPose OnboardingToastOverlay::poseOf(const QString& id) const
{
    const auto found = m_motions.constFind(id);
    if (found == m_motions.constEnd())
        return {};
    const Motion& motion = *found;
    return mix(motion.from, motion.to, progressOf(motion, motionClockNow()));
}

double OnboardingToastOverlay::progressOf(const Motion& motion, double now)
{
    const double elapsed = now - motion.start;
    // Ends at exactly 1, whatever small remainder the spring still has, so a finished card stands
    // precisely in its pose.
    if (!motion.moves || elapsed >= motionDuration(motion.spring))
        return 1;
    return motion.spring
               ? depthSpring().value(std::max(0.0, elapsed))
               : TimingCurves::revealEaseOut().valueForProgress(std::max(0.0, elapsed) / kLeaveDuration);
}

double OnboardingToastOverlay::entranceProgress(double now) const
{
    // Cards are painted with opacity 0 until the entrance has begun.
    if (!m_hasEntered)
        return 0;
    const double elapsed = now - m_entranceStart;
    if (elapsed >= kEntranceDuration)
        return 1;
    return TimingCurves::revealEaseOut().valueForProgress(std::max(0.0, elapsed) / kEntranceDuration);
}

bool OnboardingToastOverlay::isMoving(double now) const
{
    if (m_hasEntered && now - m_entranceStart < kEntranceDuration)
        return true;
    return std::any_of(m_motions.begin(), m_motions.end(), [now](const Motion& motion) {
        return motion.moves && now - motion.start < motionDuration(motion.spring);
    });
}

OnboardingToastCard* OnboardingToastOverlay::liveCard() const
{
    OnboardingToastCard* front = restingFrontCard();
    return front && front->isVisible() ? front : nullptr;
}

// Null during a dismissal even if the motion has already ended, so no live widget takes clicks
// before the list is updated.
OnboardingToastCard* OnboardingToastOverlay::restingFrontCard() const
{
    if (m_visible.isEmpty() || m_dismissingID || !m_hasEntered || isMoving(motionClockNow()))
        return nullptr;
    return m_cards.value(m_visible.first().id);
}

// Runs on each frame and after each change of motions. The first call that finds nothing moving
// stops the ticker, and `settle` then swaps in the live card.
void OnboardingToastOverlay::tick()
{
    const bool moving = isMoving(motionClockNow());
    if (moving && m_ticker->state() != QAbstractAnimation::Running)
        m_ticker->begin();
    else if (!moving && m_ticker->state() == QAbstractAnimation::Running)
        m_ticker->stop();
    settle();
    update();
}

void OnboardingToastOverlay::settle()
{
    // At rest the front card is the real widget; everything else is painted.
    OnboardingToastCard* live = restingFrontCard();
    for (OnboardingToastCard* card : std::as_const(m_cards)) {
        if (card == live) {
            // Taking a picture leaves the card at that pose's content opacity, so the live widget
            // has to be set back to full.
            card->setContentOpacity(1);
            card->setGeometry(cardGeometry(*card));
        }
        card->setVisible(card == live);
    }
}

void OnboardingToastOverlay::dismiss(const QString& id)
{
    // Only the front card can leave, and only one at a time; a second click during the motion is
    // ignored.
    if (m_dismissingID || m_visible.isEmpty() || m_visible.first().id != id)
        return;
    // Set before `retarget`, which reads it through `depthOf` to choose the depths and through the
    // motion's kind to choose the curve.
    m_dismissingID = id;
    retarget(true);
    QPointer<OnboardingToastOverlay> self(this);
    m_scheduler.schedule(kLeaveDuration, [self, id] {
        if (!self)
            return;
        // Cleared before the store is told. With the shorter list and the ID still set, `depthOf`
        // would subtract one again and put the card at index 1 at depth 0.
        self->m_dismissingID.reset();
        // The others already stand where they belong; only the leaving card goes.
        self->m_manager.store().dismiss(id);
        self->refresh(false);
    });
}

// Cards stand on the overlay's bottom edge: one 126 high in an overlay of 200 starts at y 74. The
// room above is where the cards behind peek out.
QRect OnboardingToastOverlay::cardGeometry(const OnboardingToastCard& card) const
{
    const int height = card.heightForWidth(width());
    return {0, this->height() - height, width(), height};
}

int OnboardingToastOverlay::heightForWidth(int width) const
{
    if (m_visible.isEmpty())
        return m_emptyContent ? m_emptyContent->sizeHint().height() : 0;
    // Takes the tallest of all held cards, not just the front one, so a taller card behind has
    // room when it comes forward.
    int tallest = 0;
    for (const OnboardingToastCard* card : m_cards)
        tallest = std::max(tallest, card->heightForWidth(width));
    return tallest + kPeekRoom;
}

QSize OnboardingToastOverlay::sizeHint() const
{
    return {400, heightForWidth(400)};
}

void OnboardingToastOverlay::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    for (OnboardingToastCard* card : std::as_const(m_cards))
        card->setGeometry(cardGeometry(*card));
    if (m_emptyContent) {
        QRect area(QPoint(), m_emptyContent->sizeHint().boundedTo(size()));
        area.moveCenter(rect().center());
        m_emptyContent->setGeometry(area);
    }
}

void OnboardingToastOverlay::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_visible.isEmpty() && !m_hasEntered) {
        m_hasEntered = true;
        m_entranceStart = motionClockNow();
        tick();
    }
}

void OnboardingToastOverlay::paintEvent(QPaintEvent*)
{
    if (m_visible.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const double now = motionClockNow();
    const double entrance = entranceProgress(now);
    // Starts a full `kEntranceDrop` below the resting place and shrinks to 0 as the entrance
    // completes. Under reduced motion only the fade remains.
    const double drop = ReducedMotion::shared().isOn() ? 0 : kEntranceDrop * (1 - entrance);
    const qreal scale = painter.device()->devicePixelRatioF();
    for (auto kept = m_kept.begin(); kept != m_kept.end();) {
        const auto motion = m_motions.constFind(kept.key());
        if (motion == m_motions.constEnd() || motion->start != kept->motionStart)
            kept = m_kept.erase(kept);
        else
            ++kept;
    }

    // Back to front; the leaving card above all.
    QStringList order = drawnIDs();
    std::reverse(order.begin(), order.end());
    // The leaving card is moved to the end of the order, so it covers the card rising to take its
    // place.
    if (m_dismissingID && order.removeOne(*m_dismissingID))
        order.append(*m_dismissingID);
    for (const QString& id : std::as_const(order)) {
        OnboardingToastCard* card = m_cards.value(id);
        if (!card || card->isVisible()) // the live front card paints itself
            continue;
        const CardPose pose = poseOf(id);
        if (pose.opacity <= 0)
            continue;
        const QRect geometry = cardGeometry(*card);
        const auto motion = m_motions.constFind(id);
        const bool moving = motion != m_motions.constEnd() && motion->moves &&
                            now - motion->start < motionDuration(motion->spring);
        // Kept pictures serve only a card whose own motion is running. During the entrance alone
        // the pose is constant, and the card is drawn afresh for it.
        const QImage image = moving ? movingCardPicture(id, *card, scale) : cardPicture(*card, pose, scale);
        const QRectF plate = card->plateRect().translated(geometry.topLeft());
        // Scaling about the plate's bottom centre keeps that edge fixed, so the offset decides how
        // much peeks out. With plates 86 high, depth 1 loses 3.44 at the top and rises 10, showing
        // 6.56 above the front card; depth 2 loses 6.88 and rises 20, showing 13.12.
        const QPointF anchor(plate.center().x(), plate.bottom());
        painter.save();
        painter.setOpacity(pose.opacity * entrance);
        painter.translate(0, pose.offsetY + drop);
        painter.translate(anchor);
        painter.scale(pose.scale, pose.scale);
        painter.translate(-anchor);
        painter.drawImage(QRectF(geometry), image);
        painter.restore();
    }
}

QImage OnboardingToastOverlay::cardPicture(OnboardingToastCard& card, const CardPose& pose, qreal scale) const
{
    card.setContentOpacity(pose.contentOpacity);
    // Sized in device pixels to stay sharp on dense screens; the blur below is multiplied by the
    // same scale to look equally wide everywhere.
    QImage image(cardGeometry(card).size() * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    // Rendered without the window background, so the area around the plate and its shadows stays
    // transparent.
    card.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    if (pose.blur > 0)
        image = gaussianBlurred(image, pose.blur * scale);
    return image;
}

QImage OnboardingToastOverlay::movingCardPicture(const QString& id, OnboardingToastCard& card, qreal scale)
{
    // Drawing and blurring a card anew every frame cost more than a frame
    // has. A motion changes a card's fade and blur from one end to the
    // other, and the picture between is close to a mix of the two pictures
    // next to it; a blur changes the look most at its start, so a blurring
    // card keeps one more picture a third of the way.
    const Motion& motion = m_motions[id];
    const QSize size = cardGeometry(card).size();
    KeptPictures& kept = m_kept[id];
    // A new motion, a resize or a move to a screen of another density each make the kept pictures
    // wrong, so any of them rebuilds the set.
    if (kept.motionStart != motion.start || kept.size != size || kept.scale != scale) {
        kept.motionStart = motion.start;
        kept.size = size;
        kept.scale = scale;
        kept.pictures.clear();
        kept.progress.clear();
        // Scale, offset and overall opacity are applied when the picture is drawn, so a motion
        // that changes only those needs a single picture. A leaving card blurs from 0 to 6 and
        // gets pictures at blur 0, 2 and 6.
        const bool fades = motion.from.contentOpacity != motion.to.contentOpacity;
        const bool blurs = motion.from.blur != motion.to.blur;
        QList<double> steps{0};
        if (blurs)
            steps << 1.0 / 3;
        if (fades || blurs)
            steps << 1;
        for (const double step : steps) {
            kept.progress.append(step);
            kept.pictures.append(cardPicture(card, mix(motion.from, motion.to, step), scale));
        }
    }
    // Overshoot is cut off here, as there is no picture beyond the last; the scale and offset in
    // `paintEvent` still follow it.
    const double t = std::clamp(progressOf(motion, motionClockNow()), 0.0, 1.0);
    // Finds the first kept step not before `t`, stopping at the last. With a single picture,
    // `next` is already past the end and that picture is returned.
    qsizetype next = 1;
    while (next < kept.progress.size() - 1 && kept.progress[next] < t)
        ++next;
    if (next >= kept.progress.size() || t <= kept.progress[next - 1])
        return kept.pictures[next - 1];
    if (t >= kept.progress[next])
        return kept.pictures[next];
    // With steps 0, 1/3 and 1, a `t` of 0.5 lies a quarter of the way from the second to the
    // third, so the third is laid over the second at 0.25.
    const double between = (t - kept.progress[next - 1]) / (kept.progress[next] - kept.progress[next - 1]);
    // The far picture over the near one: where both are opaque (the plate)
    // an exact mix, and near enough in the faint shadows around it.
    QImage mixed = kept.pictures[next - 1].copy();
    // Paints on a copy, so the kept picture stays unmixed for the following frames.
    QPainter painter(&mixed);
    painter.setOpacity(between);
    painter.drawImage(QPointF(), kept.pictures[next]);
    painter.end();
    return mixed;
}

} // namespace velm

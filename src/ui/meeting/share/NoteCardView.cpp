/*
 * Draws the note card and animates it between three looks: at rest, lifted and bouncing. Setters
 * store state and ask for a repaint; hover and copy changes also start springs whose ticks write
 * m_lift and m_bounce. Each paint builds a new NoteCardFace from that state through face(). Both
 * bounce springs write m_bounce, so one is stopped before the other starts. The bounce ends in a
 * scheduled callback, cancelled when the copied state changes and on destruction.
 */
#include "ui/meeting/share/NoteCardView.h"

#include "ui/kit/KitAccessibility.h"
#include "ui/motion/SpringAnimation.h"

#include <QAccessibleWidget>
#include <QEvent>
#include <QPainter>

namespace velm {

namespace {

// Linear, and t is not held to 0..1, so a spring that overshoots carries through: mix(1, 1.03,
// 1.1) gives 1.033.
qreal mix(qreal a, qreal b, qreal t)
{
    return a + (b - a) * t;
}

// Alpha is clamped because QColor::fromRgbF rejects an alpha outside 0..1 and returns an invalid
// colour. From alpha 0 to 0.22 at t = -0.05 the raw result is -0.011, which becomes 0.
QColor mix(const QColor& a, const QColor& b, qreal t)
{
    return QColor::fromRgbF(float(mix(a.redF(), b.redF(), t)), float(mix(a.greenF(), b.greenF(), t)),
                            float(mix(a.blueF(), b.blueF(), t)),
                            float(std::clamp(mix(a.alphaF(), b.alphaF(), t), 0.0, 1.0)));
}

NoteCardView::Look mix(const NoteCardView::Look& a, const NoteCardView::Look& b, qreal t)
{
    return {mix(a.scale, b.scale, t), mix(a.shadowColor, b.shadowColor, t), mix(a.shadowRadius, b.shadowRadius, t),
            mix(a.shadowY, b.shadowY, t)};
}

/// The card as one element: its name, and the actions its owner offers.
class NoteCardAccessible : public QAccessibleWidget {
public:
    explicit NoteCardAccessible(NoteCardView* card) : QAccessibleWidget(card, QAccessible::Graphic) {}
    QString text(QAccessible::Text t) const override
    {
        // A name set by the owner wins; the note's title is the fallback, so the card is not left
        // unnamed once it has a titled note.
        if (t == QAccessible::Name && card()->accessibleName().isEmpty())
            return card()->title();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override { return card()->accessibleActionNames(); }
    void doAction(const QString& name) override { card()->runAccessibleAction(name); }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // The cast holds because the constructor accepts nothing but a NoteCardView.
    NoteCardView* card() const { return static_cast<NoteCardView*>(widget()); }
};

} // namespace

NoteCardView::Look NoteCardView::lookFor(bool bouncing, bool lifted, bool castsShadow, const QColor& primary)
{
    // This branch comes before castsShadow is looked at, so a card without a shadow still gets the
    // tinted one while it bounces.
    if (bouncing) {
        QColor shadow = primary;
        shadow.setAlphaF(0.22f);
        return {1.045, shadow, 10, 2};
    }
    // With castsShadow off the shadow is transparent, but its radius and offset stay, so blending
    // into the other looks remains smooth.
    const QColor black = QColor::fromRgbF(0, 0, 0, castsShadow ? (lifted ? 0.14f : 0.08f) : 0.0f);
    return lifted ? Look{1.03, black, 12, 5} : Look{1.0, black, 4, 1.5};
}

NoteCardView::NoteCardView(QWidget* parent, DelayScheduler& scheduler)
    : WidgetBase(parent), m_scheduler(scheduler), m_liftSpring(new SpringAnimation(0.3, 0.8, this)),
      m_bounceIn(new SpringAnimation(0.34, 0.6, this)), m_bounceOut(new SpringAnimation(0.4, 0.7, this))
{
    // A static initialiser runs once per process, so the accessibility factory is registered with
    // the first card and not again for later ones.
    static const bool registered = [] {
        KitAccessibility::install();
        KitAccessibility::registerInterface(staticMetaObject.className(), [](QObject* object) {
            return static_cast<QAccessibleInterface*>(new NoteCardAccessible(static_cast<NoteCardView*>(object)));
        });
        return true;
    }();
    Q_UNUSED(registered);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    for (SpringAnimation* spring : {m_liftSpring, m_bounceIn, m_bounceOut})
        spring->setHonoursReducedMotion(true);
    connect(m_liftSpring, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_lift = value.toReal();
        update();
    });
    for (SpringAnimation* spring : {m_bounceIn, m_bounceOut})
        connect(spring, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            m_bounce = value.toReal();
            update();
        });
    setFixedSize(sizeHint());
}

NoteCardView::~NoteCardView()
{
    // The pending callback captures this, so it must not outlive the card.
    if (m_bounceEnd)
        m_bounceEnd->cancel();
}

void NoteCardView::addAccessibleAction(const QString& name, std::function<void()> run)
{
    m_actions.append({name, std::move(run)});
}

QStringList NoteCardView::accessibleActionNames() const
{
    QStringList names;
    for (const auto& action : m_actions)
        names.append(action.first);
    return names;
}

void NoteCardView::runAccessibleAction(const QString& name)
{
    // The first entry with this name and a callable function runs, then the search ends.
    // Duplicates after it are not reached, and an unknown name does nothing.
    for (const auto& action : m_actions) {
        if (action.first == name && action.second) {
            action.second();
            return;
        }
    }
}

QSize NoteCardView::sizeHint() const
{
    return {int(NoteCardFace::kWidth) + 2 * kMargin, int(NoteCardFace::kHeight) + 2 * kMargin};
}

QRectF NoteCardView::cardRect() const
{
    const QSizeF size(NoteCardFace::kWidth, NoteCardFace::kHeight);
    // QRectF keeps the half point that QRect::center() would round away. For 131 x 177 paper the
    // widget is 167 x 213, its centre is (83.5, 106.5), and the paper starts at exactly (18, 18).
    const QPointF centre = QRectF(rect()).center();
    return {centre - QPointF(size.width() / 2, size.height() / 2), size};
}

void NoteCardView::setNote(const QString& title, const QString& markdown, const std::optional<QString>& subtitle)
{
    // Skips parsing the Markdown again when nothing changed. The title counts too, as the preview
    // lines are built from both.
    if (title == m_title && markdown == m_markdown && subtitle == m_subtitle)
        return;
    m_title = title;
    m_markdown = markdown;
    m_subtitle = subtitle;
    m_lines = NoteCardPreview::lines(markdown, title);
    update();
}

void NoteCardView::setHovered(bool hovered)
{
    if (m_hovered == hovered)
        return;
    m_hovered = hovered;
    updateLift();
}

void NoteCardView::setCopied(bool copied)
{
    if (m_copied == copied)
        return;
    m_copied = copied;
    // Drops the wait of an earlier turn in both directions; otherwise it could start the outward
    // spring after the copied face has gone.
    if (m_bounceEnd) {
        m_bounceEnd->cancel();
        m_bounceEnd.reset();
    }
    if (copied) {
        m_bouncing = true;
        m_bounceOut->stop();
        animate(m_bounceIn, m_bounce, 1);
        // Keyed by this turn to copied: a later turn cancels it, so the
        // bounce ends 0.36 s after the latest one.
        m_bounceEnd = m_scheduler.schedule(kBounceSeconds, [this] {
            // The handle is dropped first because its wait is over, so later code does not try to
            // cancel it.
            m_bounceEnd.reset();
            m_bouncing = false;
            m_bounceIn->stop();
            animate(m_bounceOut, m_bounce, 0);
        });
    } else {
        // Turning copied off mid-bounce jumps straight to no bounce, with no outward spring.
        m_bouncing = false;
        m_bounceIn->stop();
        m_bounceOut->stop();
        m_bounce = 0;
    }
    // The lift depends on m_copied as well: a hovered card settles when the copied face appears
    // and rises again when it goes.
    updateLift();
    update();
}

void NoteCardView::setCopiedFilename(const std::optional<QString>& name)
{
    m_copiedFilename = name;
    update();
}

void NoteCardView::setCastsShadow(bool casts)
{
    m_castsShadow = casts;
    update();
}

void NoteCardView::setSquareCorners(bool square)
{
    m_squareCorners = square;
    update();
}

void NoteCardView::setTitleTrailingInset(qreal inset)
{
    m_trailingInset = inset;
    update();
}

void NoteCardView::updateLift()
{
    // A card showing the copied face does not lift.
    animate(m_liftSpring, m_lift, m_hovered && !m_copied ? 1 : 0);
}

// Here value must be the field that the animation's valueChanged handler writes, m_lift or
// m_bounce. A run already heading for target is left alone, so repeated calls don't restart it.
// Otherwise the new run starts from the current value, so a reversal halfway through does not
// jump.
void NoteCardView::animate(SpringAnimation* animation, qreal& value, qreal target)
{
    if (animation->state() == QAbstractAnimation::Running && animation->endValue().toReal() == target)
        return;
    animation->stop();
    if (value == target)
        return;
    animation->setStartValue(value);
    animation->setEndValue(target);
    animation->startSpring();
    if (animation->state() != QAbstractAnimation::Running)
        value = target; // reduced motion: straight to the end
    update();
}

ColorScheme NoteCardView::colorScheme() const
{
    return colorSchemeOf(palette());
}

NoteCardFace NoteCardView::face() const
{
    const QColor primary = palette().color(QPalette::WindowText);
    const Look rest = lookFor(false, false, m_castsShadow, primary);
    const Look lifted = lookFor(false, true, m_castsShadow, primary);
    const Look bounce = lookFor(true, false, m_castsShadow, primary);
    // The lift is blended first and the bounce laid over it, so a full bounce hides the lift. With
    // m_lift 0.5 and m_bounce 0 the scale is 1.015; raising m_bounce to 0.5 gives 1.03, halfway to
    // 1.045.
    const Look look = mix(mix(rest, lifted, m_lift), bounce, m_bounce);
    NoteCardFace face;
    face.scale = look.scale;
    face.title = m_title;
    face.subtitle = m_subtitle;
    face.lines = m_lines;
    face.isCopied = m_copied;
    face.copiedFilename = m_copiedFilename;
    face.shadowColor = look.shadowColor;
    face.shadowRadius = look.shadowRadius;
    face.shadowY = look.shadowY;
    face.squareCorners = m_squareCorners;
    face.titleTrailingInset = m_trailingInset;
    return face;
}

void NoteCardView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // One snapshot serves both the centring and the drawing, so the two agree on the size.
    const NoteCardFace drawn = face();
    // Centred in the frame: a larger face grows equally on every side.
    const QPointF centre = cardRect().center();
    painter.translate(centre - QPointF(drawn.size().width() / 2, drawn.size().height() / 2));
    drawn.paint(painter, colorScheme());
}

void NoteCardView::changeEvent(QEvent* event)
{
    // Colours are read from the palette while painting, so a repaint is enough.
    if (event->type() == QEvent::PaletteChange)
        update();
    QWidget::changeEvent(event);
}

} // namespace velm

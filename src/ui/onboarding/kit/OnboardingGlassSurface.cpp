/*
 * Paints a glass panel in layers: shadows, a blurred picture of what lies beneath, the translucent
 * fill, and a border in a child widget above the content. The picture is taken when the surface is
 * shown, moved or resized, or on a call to refreshBackdrop(), and kept in between, so a change
 * beneath does not show by itself. The knobs are held by reference and must outlive the surface.
 */
#include "ui/onboarding/kit/OnboardingGlassSurface.h"

#include "ui/kit/ContinuousRoundedRect.h"
#include "ui/onboarding/kit/BoxBlur.h"
#include "ui/onboarding/kit/OnboardingGlassFace.h"
#include "ui/onboarding/kit/OnboardingKnobs.h"

#include <QChildEvent>
#include <QPainter>
#include <QPainterPath>
#include "ui/kit/WidgetBase.h"

namespace velm {

const QMargins OnboardingGlassSurface::kShadowMargins{5, 3, 5, 7};

namespace {

// A widget paints before its children, so the surface's own paintEvent() could not put a line over
// the content; this child, kept on top, does. It reads radius, face and palette from the surface
// at each paint and so has nothing to keep in step.
class GlassBorder : public WidgetBase {
public:
    GlassBorder(OnboardingGlassSurface* surface, OnboardingKnobs& knobs)
        : WidgetBase(surface), m_surface(surface), m_knobs(knobs)
    {
        // It covers the whole surface, so without this it would take the clicks meant for the
        // content.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const OnboardingGlassFace face{m_surface->cornerRadius(), false};
        face.paintBorder(p, m_surface->faceRect(), colorSchemeOf(m_surface->palette()), m_knobs);
    }

private:
    OnboardingGlassSurface* m_surface;
    OnboardingKnobs& m_knobs;
};

} // namespace

OnboardingGlassSurface::OnboardingGlassSurface(OnboardingKnobs& knobs, qreal cornerRadius, bool quiet,
                                               bool blursBackdrop, QWidget* parent)
    : WidgetBase(parent), m_knobs(knobs), m_cornerRadius(cornerRadius), m_quiet(quiet), m_blursBackdrop(blursBackdrop)
{
    // Made here, not in the initialiser list: its construction reaches childEvent().
    m_border = new GlassBorder(this, knobs);
    // Keeps a layout's content on the face and out of the room for the shadows.
    setContentsMargins(kShadowMargins);
    // These are the two knobs the face is drawn from, so other knobs, such as the button's hover,
    // cause no repaint here. A new border opacity repaints just the border child.
    connect(&knobs, &OnboardingKnobs::ctaShadowOpacityChanged, this, qOverload<>(&QWidget::update));
    connect(&knobs, &OnboardingKnobs::ctaBorderOpacityChanged, m_border, qOverload<>(&QWidget::update));
}

QRectF OnboardingGlassSurface::faceRect() const
{
    return QRectF(rect()).marginsRemoved(QMarginsF(kShadowMargins));
}

void OnboardingGlassSurface::setCornerRadius(qreal radius)
{
    m_cornerRadius = radius;
    update();
    m_border->update();
}

QImage OnboardingGlassSurface::renderBeneath(QWidget* target)
{
    QWidget* window = target->window();
    const qreal dpr = target->devicePixelRatioF();
    QImage image(target->size() * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    // A window has nothing of its own beneath it, so the image stays transparent.
    if (window == target)
        return image;
    QList<QWidget*> chain;
    // Runs from the window's child down to the target, without the window: for a target in a page
    // in a window it holds the page, then the target.
    for (QWidget* w = target; w && w != window; w = w->parentWidget())
        chain.prepend(w);
    QPainter painter(&image);
    QWidget* ancestor = window;
    for (QWidget* next : chain) {
        // The ancestor's own painting, then its children stacked under `next`.
        const QPoint offset = -target->mapTo(ancestor, QPoint(0, 0));
        const QRegion area(QRect(target->mapTo(ancestor, QPoint(0, 0)), target->size()));
        ancestor->render(&painter, offset, area, QWidget::DrawWindowBackground);
        for (QObject* object : ancestor->children()) {
            auto* child = qobject_cast<QWidget*>(object);
            // Qt keeps child widgets in stacking order, lowest first, so everything from `next` on
            // is at or above the target's branch and is left out.
            if (child == next)
                break;
            if (!child || !child->isVisible() || child->isWindow())
                continue;
            const QRect childArea = child->geometry().intersected(area.boundingRect());
            if (childArea.isEmpty())
                continue;
            child->render(&painter, offset + child->pos(), QRegion(childArea.translated(-child->pos())),
                          QWidget::DrawWindowBackground | QWidget::DrawChildren);
        }
        ancestor = next;
    }
    return image;
}

void OnboardingGlassSurface::refreshBackdrop()
{
    // Rendering the window may lay it out and move or resize this surface.
    if (!m_blursBackdrop || !isVisible() || m_refreshing)
        return;
    m_refreshing = true;
    // Below 0 means not shown yet. A surface first shown at 12 and later set to 20 clips its
    // backdrop at 12, while fill and border use 20.
    if (m_backdropRadius < 0)
        m_backdropRadius = m_cornerRadius;
    const QImage beneath = renderBeneath(this);
    // The radius is scaled to the image's pixels: 20 points at a ratio of 2 become 40, so the blur
    // looks the same on each screen.
    m_backdrop = boxBlurred(beneath, kBackdropBlurRadius * beneath.devicePixelRatio());
    m_backdrop.setDevicePixelRatio(beneath.devicePixelRatio());
    m_refreshing = false;
    update();
}

void OnboardingGlassSurface::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    refreshBackdrop();
}

void OnboardingGlassSurface::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_border->setGeometry(rect());
    // Raised as well as resized, so the border stays above children added before.
    m_border->raise();
    refreshBackdrop();
}

void OnboardingGlassSurface::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    refreshBackdrop();
}

void OnboardingGlassSurface::childEvent(QChildEvent* event)
{
    QWidget::childEvent(event);
    // m_border is still null while the border itself is being built, hence the check. A child is
    // announced during its own construction, so the raise is queued to run after that.
    if (event->added() && m_border && event->child() != m_border && event->child()->isWidgetType())
        QMetaObject::invokeMethod(m_border, &QWidget::raise, Qt::QueuedConnection);
}

void OnboardingGlassSurface::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = colorSchemeOf(palette());
    const QRectF face = faceRect();
    const OnboardingGlassFace glass{m_cornerRadius, m_quiet};
    glass.paintShadows(p, face, scheme, m_knobs);
    if (m_blursBackdrop && !m_backdrop.isNull()) {
        p.save();
        // The picture spans the whole widget, margins included; unclipped it would cover the
        // shadows just painted.
        p.setClipPath(continuousRoundedRect(face, m_backdropRadius));
        p.drawImage(QPointF(0, 0), m_backdrop);
        p.restore();
    }
    glass.paintFill(p, face, scheme);
}

} // namespace velm

#include "ui/meeting/window/MeetingModalBackdrop.h"

#include "ui/kit/BackdropBlur.h"
#include "ui/kit/CursorRegion.h"

#include <QMouseEvent>
#include <QPainter>
#include "ui/kit/WidgetBase.h"

namespace velm {

namespace {

/// The fade and the veil over the fade, laid as one colour: a single pass
/// over a window-sized area instead of two.
QColor veilColor(const QPalette& palette)
{
    const qreal fade = 1 - MeetingModalBackdrop::kMeetingOpacity;
    const qreal veil = MeetingModalBackdrop::kVeilOpacity;
    const qreal alpha = 1 - (1 - fade) * (1 - veil);
    const QColor window = palette.window().color();
    const qreal shade = fade * (1 - veil) / alpha;
    return QColor::fromRgbF(float(window.redF() * shade), float(window.greenF() * shade), float(window.blueF() * shade),
                            float(alpha));
}

/// The fade and the veil where nothing is blurred.
class BackdropVeil final : public WidgetBase {
public:
    using WidgetBase::WidgetBase;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), veilColor(palette())); }
};

} // namespace

MeetingModalBackdrop::MeetingModalBackdrop(std::shared_ptr<CursorExclusionZone> zone, QWidget* parent)
    : WidgetBase(parent), m_zone(std::move(zone)),
      m_region(new CursorRegion(this, QCursor(Qt::ArrowCursor),
                                m_zone ? CursorExclusionZone::feeding(m_zone) : std::function<void(QRectF)>{}))
{
    setAttribute(Qt::WA_NoMousePropagation);
    m_blur = new BackdropBlur(this);
    m_blur->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_blur->hide();
    // The blur lays the veil over its picture itself; where that picture is
    // opaque it stands in for the meeting, which then is not painted beneath.
    m_blur->setVeil(veilColor(palette()));
    m_blur->setCoversBeneath(true);
    connect(m_blur, &BackdropBlur::coversBeneathChanged, this, &MeetingModalBackdrop::syncOpaque);
    m_veil = new BackdropVeil(this);
    m_veil->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void MeetingModalBackdrop::setBlurSource(QWidget* source)
{
    m_blur->setBackdropSource(source);
    m_blur->setRadius(source ? kBlurRadius : 0);
    m_blur->setVisible(source != nullptr);
    m_veil->setVisible(source == nullptr);
    m_veil->raise();
    syncOpaque();
}

void MeetingModalBackdrop::syncOpaque()
{
    // Over a sibling's content the window leaves the content out only when
    // this widget itself counts as opaque; a picture of an enclosing widget
    // must still see what lies beneath when it is taken.
    const QWidget* source = m_blur->backdropSource();
    setAttribute(Qt::WA_OpaquePaintEvent,
                 m_blur->coversBeneath() && !m_blur->isHidden() && source && !source->isAncestorOf(this));
}

void MeetingModalBackdrop::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        m_blur->setVeil(veilColor(palette()));
}

void MeetingModalBackdrop::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_blur->setGeometry(rect());
    m_veil->setGeometry(rect());
}

void MeetingModalBackdrop::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() == Qt::LeftButton)
        emit clicked();
}

void MeetingModalBackdrop::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Gone: the notes show their text cursor there again.
    if (m_zone)
        m_zone->setFrameInWindow({});
}

} // namespace velm

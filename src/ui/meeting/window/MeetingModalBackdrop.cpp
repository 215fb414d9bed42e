#include "ui/meeting/window/MeetingModalBackdrop.h"

#include "ui/kit/BackdropBlur.h"
#include "ui/kit/CursorRegion.h"

#include <QMouseEvent>
#include <QPainter>

namespace velm {

namespace {

/// The fade and the veil, drawn over the blurred picture.
class BackdropVeil final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The veil over the fade, laid as one colour: a single pass over a
        // window-sized area instead of two.
        const qreal fade = 1 - MeetingModalBackdrop::kMeetingOpacity;
        const qreal veil = MeetingModalBackdrop::kVeilOpacity;
        const qreal alpha = 1 - (1 - fade) * (1 - veil);
        const QColor window = palette().window().color();
        const qreal shade = fade * (1 - veil) / alpha;
        QPainter painter(this);
        painter.fillRect(rect(), QColor::fromRgbF(float(window.redF() * shade), float(window.greenF() * shade),
                                                  float(window.blueF() * shade), float(alpha)));
    }
};

} // namespace

MeetingModalBackdrop::MeetingModalBackdrop(std::shared_ptr<CursorExclusionZone> zone, QWidget* parent)
    : QWidget(parent), m_zone(std::move(zone)),
      m_region(new CursorRegion(this, QCursor(Qt::ArrowCursor),
                                m_zone ? CursorExclusionZone::feeding(m_zone) : std::function<void(QRectF)>{}))
{
    setAttribute(Qt::WA_NoMousePropagation);
    m_blur = new BackdropBlur(this);
    m_blur->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_blur->hide();
    m_veil = new BackdropVeil(this);
    m_veil->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void MeetingModalBackdrop::setBlurSource(QWidget* source)
{
    m_blur->setBackdropSource(source);
    m_blur->setRadius(source ? kBlurRadius : 0);
    m_blur->setVisible(source != nullptr);
    m_veil->raise();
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

/*
 * Shows a site's favicon, or a symbol while there is none, by tying one asynchronous request to
 * the current domain. Construction and setDomain() both lead to startFetch(), whose callback
 * stores the image, repaints and emits faviconChanged(). paintIcon() is static and takes its image
 * as an argument, so the same drawing works without a widget.
 */
#include "ui/activation/ActivationWebsiteIcon.h"

#include "ui/activation/FaviconFetcher.h"
#include "ui/kit/ContinuousRoundedRect.h"
#include "ui/kit/SymbolIcons.h"

#include <QNetworkReply>
#include <QPainter>

namespace velm {

ActivationWebsiteIcon::ActivationWebsiteIcon(FaviconFetcher* fetcher, QString domain, int size, QWidget* parent)
    : WidgetBase(parent), m_fetcher(fetcher), m_domain(std::move(domain)), m_size(size)
{
    setFixedSize(size, size);
    setAccessibleName(m_domain);
    startFetch();
}

ActivationWebsiteIcon::~ActivationWebsiteIcon()
{
    if (m_reply)
        m_reply->abort();
}

void ActivationWebsiteIcon::setDomain(const QString& domain)
{
    if (domain == m_domain)
        return;
    m_domain = domain;
    setAccessibleName(domain);
    // Dropped before the new request starts, so the previous site's image does not stand for the
    // new domain while it loads.
    m_favicon = QImage();
    startFetch();
    update();
}

void ActivationWebsiteIcon::startFetch()
{
    if (m_reply) {
        QNetworkReply* old = m_reply;
        // Cleared before abort(), which emits finished() synchronously; the fetcher's handler then
        // sees a cancelled reply and does not call back.
        m_reply.clear();
        old->abort();
        old->deleteLater();
    }
    if (!m_fetcher)
        return;
    QPointer<ActivationWebsiteIcon> self(this);
    const QString domain = m_domain;
    m_reply = m_fetcher->fetch(domain, this, [self, domain](QImage image) {
        // A late answer for a previous domain is discarded, and a null image leaves the symbol in
        // place.
        if (!self || self->m_domain != domain || image.isNull())
            return;
        self->m_favicon = std::move(image);
        self->update();
        emit self->faviconChanged();
    });
}

void ActivationWebsiteIcon::paintIcon(QPainter& painter, const QRectF& rect, const QImage& favicon,
                                      const QColor& symbolColor)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const qreal size = std::min(rect.width(), rect.height());
    painter.setClipPath(continuousRoundedRect(rect, size > 16 ? 5 : 3));
    if (!favicon.isNull()) {
        // The aspect ratio is kept: a 32 × 16 favicon in a 20 × 20 rect is drawn 20 × 10, centred.
        QSizeF fitted = QSizeF(favicon.size()).scaled(rect.size(), Qt::KeepAspectRatio);
        QRectF target(QPointF(), fitted);
        target.moveCenter(rect.center());
        painter.drawImage(target, favicon);
    } else {
        const qreal symbol = 0.7 * size;
        QRectF target(0, 0, symbol, symbol);
        target.moveCenter(rect.center());
        SymbolIcons::paint(painter, target, QStringLiteral("safari.fill"), symbolColor);
    }
    painter.restore();
}

void ActivationWebsiteIcon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QColor secondary = palette().color(QPalette::WindowText);
    secondary.setAlphaF(0.55);
    paintIcon(painter, QRectF(rect()), m_favicon, secondary);
}

} // namespace velm

/*
 * Puts a function that yields an icon behind an icon engine, so the function runs at the first
 * query and not when the icon is built. Queries go through read(), which stores the result, and
 * are forwarded to the stored icon; key() and clone() do not trigger it.
 */
#include "util/DeferredIconEngine.h"

#include <QPixmap>

namespace velm {

QIcon DeferredIconEngine::icon(std::function<QIcon()> read)
{
    return QIcon(new DeferredIconEngine(std::move(read)));
}

DeferredIconEngine::DeferredIconEngine(std::function<QIcon()> read) : m_read(std::move(read)) {}

void DeferredIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state)
{
    read().paint(painter, rect, Qt::AlignCenter, mode, state);
}

QPixmap DeferredIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state)
{
    return read().pixmap(size, mode, state);
}

QPixmap DeferredIconEngine::scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale)
{
    return read().pixmap(size, scale, mode, state);
}

QSize DeferredIconEngine::actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state)
{
    return read().actualSize(size, mode, state);
}

QList<QSize> DeferredIconEngine::availableSizes(QIcon::Mode mode, QIcon::State state)
{
    return read().availableSizes(mode, state);
}

QString DeferredIconEngine::iconName()
{
    return read().name();
}

bool DeferredIconEngine::isNull()
{
    return read().isNull();
}

QString DeferredIconEngine::key() const
{
    return QStringLiteral("DeferredIconEngine");
}

QIconEngine* DeferredIconEngine::clone() const
{
    // The copy takes the function and, if already read, the icon. A clone made before the first
    // read calls the function again for itself.
    return new DeferredIconEngine(*this);
}

const QIcon& DeferredIconEngine::read()
{
    if (!m_icon)
        m_icon = m_read();
    return *m_icon;
}

} // namespace velm

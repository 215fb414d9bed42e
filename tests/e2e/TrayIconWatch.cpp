/*
 * Samples the tray icon on a timer and turns one pixel of it into a state name. Each look asks the
 * watcher for the registered items, reads the last one's pixmaps over D-Bus and matches a colour
 * on the disc against a fixed palette. `start` clears the history, and each later look adds to it
 * only when the state differs from the last one kept.
 */
#include "TrayIconWatch.h"

#include "StatusNotifierWatcher.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QtEndian>

#include <cstdlib>

namespace velm::test {

namespace {

/// The state a disc colour stands for (the tray's own palette).
QString stateOfColour(int red, int green, int blue)
{
    struct Known {
        int r, g, b;
        const char* state;
    };
    const Known known[] = {
        {0x34, 0xC7, 0x59, "tick"},  {0xFF, 0xD6, 0x0A, "warning"},   {0xFF, 0x9F, 0x0A, "working"},
        {0x3A, 0x3A, 0x3C, "ready"}, {0xFF, 0x3B, 0x30, "recording"}, {0x8E, 0x8E, 0x93, "loading"},
    };
    // The three channel differences are summed. The closest two entries, "warning" and "working",
    // are 55 apart (0xD6 against 0x9F in green), so no colour can be within 23 of both and the
    // table's order doesn't matter.
    for (const Known& k : known)
        if (std::abs(k.r - red) + std::abs(k.g - green) + std::abs(k.b - blue) < 24)
            return QString::fromLatin1(k.state);
    return QStringLiteral("other");
}

} // namespace

TrayIconWatch::TrayIconWatch(const StatusNotifierWatcher& watcher) : m_watcher(watcher)
{
    m_timer.setInterval(50);
    connect(&m_timer, &QTimer::timeout, this, &TrayIconWatch::look);
}

void TrayIconWatch::start()
{
    m_seen.clear();
    look();
    m_timer.start();
}

void TrayIconWatch::stop()
{
    m_timer.stop();
}

void TrayIconWatch::look()
{
    const QString state = current();
    // A failed read is skipped, so a gap between two "ready" looks adds no second entry, while
    // ready, recording, ready is kept as three.
    if (!state.isEmpty() && (m_seen.isEmpty() || m_seen.back() != state))
        m_seen << state;
}

QString TrayIconWatch::current()
{
    const QStringList items = m_watcher.RegisteredStatusNotifierItems();
    if (items.isEmpty())
        return {};
    // "service" or "service/path", as the item registered itself.
    const QString item = items.back();
    const qsizetype slash = item.indexOf(QLatin1Char('/'));
    const QString service = slash < 0 ? item : item.left(slash);
    const QString path = slash < 0 ? QStringLiteral("/StatusNotifierItem") : item.mid(slash);
    QDBusMessage get = QDBusMessage::createMethodCall(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("IconPixmap");
    // Blocks for up to two seconds, which also delays the next timer look.
    const QDBusMessage reply = m_watcher.connection().call(get, QDBus::Block, 2000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    const QDBusArgument pixmaps = reply.arguments().first().value<QDBusVariant>().variant().value<QDBusArgument>();
    // a(iiay): the largest one, its pixel high on the disc above every glyph.
    int bestWidth = 0, bestHeight = 0;
    QByteArray best;
    pixmaps.beginArray();
    while (!pixmaps.atEnd()) {
        int width = 0, height = 0;
        QByteArray bytes;
        pixmaps.beginStructure();
        pixmaps >> width >> height >> bytes;
        pixmaps.endStructure();
        // The length check keeps the pixel read below inside the buffer.
        if (width > bestWidth && bytes.size() >= qsizetype(width) * height * 4) {
            bestWidth = width;
            bestHeight = height;
            best = bytes;
        }
    }
    pixmaps.endArray();
    // Also covers the case where no pixmap qualified, as the width is then still 0.
    if (bestWidth < 16)
        return {};
    // For a 64 by 64 icon this is x 32, y 9, so the pixel starts at byte (9 * 64 + 32) * 4 = 2432.
    const int x = bestWidth / 2, y = bestHeight * 9 / 64;
    // ARGB32 in network byte order.
    const auto* pixel = reinterpret_cast<const uchar*>(best.constData()) + (qsizetype(y) * bestWidth + x) * 4;
    // Byte 0 is alpha; red, green and blue follow on any host, because the order is fixed.
    return stateOfColour(pixel[1], pixel[2], pixel[3]);
}

} // namespace velm::test

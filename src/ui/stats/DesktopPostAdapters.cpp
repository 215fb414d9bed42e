/*
 * Forwards three small interfaces to the desktop: delayed calls to a Qt timer, addresses to the
 * default browser, and a PNG to and from the pasteboard.
 */
#include "ui/stats/DesktopPostAdapters.h"

#include "platform/Pasteboard.h"

#include <QDesktopServices>
#include <QTimer>

namespace velm {

namespace {

const QString kPngType = QStringLiteral("image/png");

} // namespace

void QtWatchTimer::schedule(QObject* context, std::chrono::milliseconds delay, std::function<void()> call)
{
    // Qt drops the call if the context object is destroyed before the delay ends.
    QTimer::singleShot(delay, context, std::move(call));
}

bool DesktopUrlOpener::openUrl(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

bool PasteboardImage::putImage(const QByteArray& png)
{
    PasteboardItem item;
    item.formats.append({kPngType, png});
    return m_pasteboard.writeItems({item}, false);
}

bool PasteboardImage::holdsImage(const QByteArray& png) const
{
    // The first PNG entry found decides; no PNG gives false.
    for (const PasteboardItem& item : m_pasteboard.backupItems())
        for (const auto& [type, data] : item.formats)
            if (type == kPngType)
                return data == png;
    return false;
}

} // namespace velm

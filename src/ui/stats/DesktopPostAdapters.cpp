#include "ui/stats/DesktopPostAdapters.h"

#include "accessibility/WebAreaReaders.h"
#include "platform/FocusedElementReader.h"
#include "platform/Pasteboard.h"

#include <QDesktopServices>
#include <QTimer>

namespace velm {

namespace {

const QString kPngType = QStringLiteral("image/png");

} // namespace

void QtWatchTimer::schedule(QObject* context, std::chrono::milliseconds delay, std::function<void()> call)
{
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
    for (const PasteboardItem& item : m_pasteboard.backupItems())
        for (const auto& [type, data] : item.formats)
            if (type == kPngType)
                return data == png;
    return false;
}

void FocusedDocumentFinder::findDocuments(QObject*, std::function<void(QVector<BrowserDocument>)> done)
{
    QVector<BrowserDocument> documents;
    // The focused element of the frontmost application, each read bounded
    // by the reader's timeout; the address is compared only, never logged.
    if (AccessibleElementPtr focused = m_reader.focusedAXElement(std::nullopt)) {
        if (AccessibleElementPtr area = webAreaAncestor(focused)) {
            const AccessibilityRead<QString> address = area->stringAttribute(QStringLiteral("AXURL"));
            if (!address.failed() && address.value && !address.value->isEmpty())
                documents.append({*address.value, true});
        }
    }
    done(documents);
}

} // namespace velm

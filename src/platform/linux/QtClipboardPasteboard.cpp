#include "platform/linux/QtClipboardPasteboard.h"

#include "util/Logger.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace velm {
namespace {

// Formats that are no data of the user's: the toolkit's own conversions (they
// would offer the same data twice under a private name) and the X selection
// protocol's meta targets, which Qt lists for other owners.
bool isSynthesizedFormat(const QString& format)
{
    static const QStringList metaTargets{QStringLiteral("TARGETS"),        QStringLiteral("MULTIPLE"),
                                         QStringLiteral("TIMESTAMP"),      QStringLiteral("SAVE_TARGETS"),
                                         QStringLiteral("DELETE"),         QStringLiteral("INSERT_SELECTION"),
                                         QStringLiteral("INSERT_PROPERTY")};
    return format.startsWith(QStringLiteral("application/x-qt-")) || metaTargets.contains(format);
}

} // namespace

QtClipboardPasteboard::QtClipboardPasteboard(QObject* parent) : QtClipboardPasteboard(Limits{}, parent) {}

QtClipboardPasteboard::QtClipboardPasteboard(Limits limits, QObject* parent) : Pasteboard(parent), m_limits(limits)
{
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] {
        if (!m_writing)
            bump();
    });
}

void QtClipboardPasteboard::bump()
{
    ++m_changeCount;
    emit changed();
}

std::vector<PasteboardItem> QtClipboardPasteboard::backupItems()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data)
        return {};
    PasteboardItem item;
    qsizetype total = 0;
    int skipped = 0;
    for (const QString& format : data->formats()) {
        if (isSynthesizedFormat(format))
            continue;
        if (item.formats.size() >= m_limits.maxFormats) {
            ++skipped;
            continue;
        }
        const QByteArray bytes = data->data(format);
        if (total + bytes.size() > m_limits.maxTotalBytes) {
            ++skipped;
            continue;
        }
        total += bytes.size();
        item.formats.append({format, bytes});
    }
    if (skipped > 0)
        logMessage(QStringLiteral("Clipboard backup left out %1 formats over the size limit").arg(skipped));
    if (item.isEmpty())
        return {};
    return {item};
}

bool QtClipboardPasteboard::writeItems(const std::vector<PasteboardItem>& items, bool transient)
{
    // The X11 clipboard holds one item: the first one's formats win, later items add formats it lacks.
    auto* data = new QMimeData;
    for (const PasteboardItem& item : items)
        for (const auto& [format, bytes] : item.formats)
            if (!data->hasFormat(format))
                data->setData(format, bytes);
    if (transient)
        data->setData(kTransientPasteboardType, kTransientPasteboardValue);
    m_writing = true;
    QGuiApplication::clipboard()->setMimeData(data);
    m_writing = false;
    bump();
    return true;
}

QString QtClipboardPasteboard::text()
{
    return QGuiApplication::clipboard()->text();
}

bool QtClipboardPasteboard::hasText()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasText();
}

void QtClipboardPasteboard::clear()
{
    m_writing = true;
    QGuiApplication::clipboard()->clear();
    m_writing = false;
    bump();
}

} // namespace velm

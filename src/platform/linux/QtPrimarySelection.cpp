/*
 * Reads, sets and clears the primary selection, reporting no text and refusing writes where the
 * platform has none. Reads go through Qt when it owns the selection or the platform is not xcb,
 * and otherwise through a reader that lives for one call. Nothing is kept between calls.
 */
#include "platform/linux/QtPrimarySelection.h"

#include "platform/linux/XcbSelectionReader.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace velm {

std::optional<QString> QtPrimarySelection::text()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard->supportsSelection())
        return std::nullopt;
    if (clipboard->ownsSelection() || QGuiApplication::platformName() != QLatin1String("xcb")) {
        const QMimeData* data = clipboard->mimeData(QClipboard::Selection);
        if (!data || !data->hasText())
            return std::nullopt;
        return data->text();
    }
    XcbSelectionReader reader({}, QStringLiteral("PRIMARY"));
    // An owner of zero means nobody holds the selection, so there is no one to ask.
    if (!reader.isConnected() || !reader.owner())
        return std::nullopt;
    const XcbSelectionReader::Result read = reader.read({QStringLiteral("UTF8_STRING"), QStringLiteral("STRING")},
                                                        QDeadlineTimer(kReadBudgetMs), 64 * 1024 * 1024);
    // Decoding follows the target that arrived: reading STRING as UTF-8 would garble Latin-1 bytes
    // above 0x7F.
    for (const auto& [target, bytes] : read.formats) {
        if (target == QLatin1String("UTF8_STRING"))
            return QString::fromUtf8(bytes);
        if (target == QLatin1String("STRING"))
            return QString::fromLatin1(bytes);
    }
    return std::nullopt;
}

bool QtPrimarySelection::setText(const QString& text)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard->supportsSelection())
        return false;
    clipboard->setText(text, QClipboard::Selection);
    // Success is judged by asking who owns the selection afterwards, because setText() returns
    // nothing.
    return clipboard->ownsSelection();
}

bool QtPrimarySelection::ownsSelection() const
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard->supportsSelection() && clipboard->ownsSelection();
}

void QtPrimarySelection::clear()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard->supportsSelection())
        clipboard->clear(QClipboard::Selection);
}

} // namespace velm

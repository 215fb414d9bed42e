/*
 * Holds clipboard items in a vector, so that copying, saving and restoring can be tried without a
 * display server. Writes, clears and foreign copies all end in bump(), which raises the count and
 * then emits changed().
 */
#pragma once

#include "platform/Pasteboard.h"

namespace velm {

/// A clipboard in memory; `setForeignItems` plays another program copying.
class InMemoryPasteboard final : public Pasteboard {
public:
    qint64 changeCount() const override { return m_changeCount; }
    std::vector<PasteboardItem> backupItems() override { return failBackups ? std::vector<PasteboardItem>() : m_items; }
    /// `failBackups` plays an owner that hands over nothing in time.
    PasteboardBackup backup() override { return {backupItems(), !failBackups || m_items.empty()}; }
    bool writeItems(const std::vector<PasteboardItem>& items, bool transient) override
    {
        // A refused write leaves items and count alone and emits nothing.
        if (failWrites)
            return false;
        m_items = items;
        // The marker is added to each stored item, so items() shows it; the caller's list stays as
        // it was.
        if (transient)
            for (PasteboardItem& item : m_items)
                item.formats.append({kTransientPasteboardType, kTransientPasteboardValue});
        bump();
        return true;
    }
    QString text() override
    {
        // The first text/plain entry wins, even an empty one.
        for (const PasteboardItem& item : m_items)
            for (const auto& [type, data] : item.formats)
                if (type == QStringLiteral("text/plain"))
                    return QString::fromUtf8(data);
        return {};
    }
    bool hasText() override { return !text().isEmpty(); }
    void clear() override
    {
        m_items.clear();
        bump();
    }

    void setForeignItems(std::vector<PasteboardItem> items)
    {
        m_items = std::move(items);
        bump();
    }
    const std::vector<PasteboardItem>& items() const { return m_items; }
    bool failWrites = false;
    bool failBackups = false;

private:
    void bump()
    {
        // Counted before the signal, so a directly connected slot reads the new changeCount().
        ++m_changeCount;
        emit changed();
    }
    std::vector<PasteboardItem> m_items;
    qint64 m_changeCount = 0;
};

} // namespace velm

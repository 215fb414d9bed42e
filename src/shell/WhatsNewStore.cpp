/*
 * Keeps an in-memory set of closed card ids in step with the list in the defaults. A dismissal
 * updates the set, signals and then writes the list, while a stored change comes in through the
 * observer and signals only if it differs from the set. The visible cards are worked out from the
 * set on each call.
 */
#include "shell/WhatsNewStore.h"

#include "util/UserDefaults.h"

#include <QPointer>
#include <QStringList>

#include <algorithm>

namespace velm {

WhatsNewStore::WhatsNewStore(UserDefaults& defaults, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_dismissedIDs(readStored())
{
    m_defaults.observe(QString::fromLatin1(kDismissedIDsKey), this, [this](const QVariant&) {
        // The comparison runs on a later main turn, as writes may come in bursts.
        QPointer<WhatsNewStore> self(this);
        const QSet<QString> stored = readStored();
        QMetaObject::invokeMethod(
            this,
            [self, stored] {
                // If the write made by dismiss is reported back, both sets are equal here and no
                // second signal goes out.
                if (!self || self->m_dismissedIDs == stored)
                    return;
                self->m_dismissedIDs = stored;
                emit self->dismissedIDsChanged();
            },
            Qt::QueuedConnection);
    });
}

QSet<QString> WhatsNewStore::readStored() const
{
    const QVariant value = m_defaults.value(QString::fromLatin1(kDismissedIDsKey));
    QSet<QString> ids;
    // Only an array of texts counts; anything else is nothing dismissed.
    if (value.typeId() == QMetaType::QStringList) {
        for (const QString& id : value.toStringList())
            ids.insert(id);
    } else if (value.typeId() == QMetaType::QVariantList) {
        const QVariantList list = value.toList();
        for (const QVariant& entry : list) {
            // One entry of another type voids the whole array: "a" followed by the number 3 yields
            // an empty set, not just "a".
            if (entry.typeId() != QMetaType::QString)
                return {};
            ids.insert(entry.toString());
        }
    }
    return ids;
}

QList<WhatsNewItem> WhatsNewStore::visibleItems() const
{
    QList<WhatsNewItem> visible;
    const QList<WhatsNewItem>& all = WhatsNewItem::all();
    // The limit applies before dismissed items are left out: with A, B, C, D and B dismissed, the
    // result is A and C.
    for (qsizetype i = 0; i < std::min<qsizetype>(kMaxVisible, all.size()); ++i)
        if (!m_dismissedIDs.contains(all[i].id))
            visible.append(all[i]);
    return visible;
}

void WhatsNewStore::dismiss(const WhatsNewItem& item)
{
    const bool added = !m_dismissedIDs.contains(item.id);
    m_dismissedIDs.insert(item.id);
    if (added)
        emit dismissedIDsChanged();
    // A QSet has no defined order, so sorting makes equal sets store equal lists.
    QStringList sorted(m_dismissedIDs.begin(), m_dismissedIDs.end());
    std::sort(sorted.begin(), sorted.end());
    m_defaults.setValue(QString::fromLatin1(kDismissedIDsKey), sorted);
}

} // namespace velm

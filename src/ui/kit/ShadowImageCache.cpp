/*
 * A list ordered by use holds the pictures, and a hash maps each key to its list node. Both change
 * together, and m_bytes follows every entry added or removed.
 */
#include "ui/kit/ShadowImageCache.h"

#include <algorithm>

namespace velm {

ShadowImageCache::ShadowImageCache(qsizetype budgetBytes) : m_budget(budgetBytes) {}

qsizetype ShadowImageCache::budgetedBytes(const QImage& image)
{
    // A 200 x 100 picture of 4-byte pixels at ratio 2 takes 80000 bytes and counts as 20000.
    const qreal ratio = std::max<qreal>(1, image.devicePixelRatio());
    return qsizetype(qreal(image.sizeInBytes()) / (ratio * ratio));
}

std::optional<QImage> ShadowImageCache::find(const QString& key)
{
    const auto found = m_index.constFind(key);
    if (found == m_index.constEnd())
        return std::nullopt;
    // splice() relinks the node without copying it, so the iterator in m_index stays valid.
    m_entries.splice(m_entries.begin(), m_entries, *found);
    return m_entries.front().image;
}

void ShadowImageCache::insert(const QString& key, const QImage& image)
{
    if (const auto found = m_index.find(key); found != m_index.end()) {
        m_bytes -= (*found)->bytes;
        m_entries.erase(*found);
        m_index.erase(found);
    }
    const qsizetype bytes = budgetedBytes(image);
    m_entries.push_front({key, image, bytes});
    m_index.insert(key, m_entries.begin());
    m_bytes += bytes;
    while (m_bytes > m_budget && m_entries.size() > 1) {
        const Entry& oldest = m_entries.back();
        m_bytes -= oldest.bytes;
        // `oldest` refers into the list, so its key is needed before pop_back() destroys it.
        m_index.remove(oldest.key);
        m_entries.pop_back();
    }
}

} // namespace velm

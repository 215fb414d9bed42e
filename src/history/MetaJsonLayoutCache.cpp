/*
 * Keeps a short list of file layouts, oldest first, at most one per path, under one mutex. Storing
 * replaces the path's entry and then trims the heavy records; finding hands out a copy of the
 * layout with the record shared, so a later store or forget does not disturb a caller.
 */
#include "history/MetaJsonLayoutCache.h"

#include <algorithm>

namespace velm {

MetaJsonLayoutCache& MetaJsonLayoutCache::shared()
{
    static MetaJsonLayoutCache cache;
    return cache;
}

void MetaJsonLayoutCache::store(const QString& path, const FileIdentity& identity, const Keep& keep,
                                MetaJsonLayout layout, std::shared_ptr<const RecordingMetadata> record,
                                bool readWhole)
{
    for (auto& member : layout.members) {
        member.valueText.reset();
        member.keptText.reset();
    }
    std::lock_guard lock(m_guard);
    std::erase_if(m_entries, [&path](const Entry& entry) { return entry.path == path; });
    if (m_entries.size() >= kEntries)
        m_entries.erase(m_entries.begin());
    m_entries.push_back({path, identity, keep, std::move(layout), std::move(record), readWhole});
    // Records read whole weigh about what their files do: the oldest go
    // past the budget (a bounded one is of its budget's size).
    qint64 held = 0;
    // Walks from newest to oldest, adding up file sizes. With files of 100, 50 and 20 MiB, the
    // second brings the sum to 150, over 128, so it and the third lose their records. Their
    // layouts stay, and the newest keeps its record whatever its size.
    for (auto entry = m_entries.rbegin(); entry != m_entries.rend(); ++entry) {
        if (!entry->record || entry->record->isReadBounded())
            continue;
        held += entry->identity.size;
        if (held > kWholeRecordBytes && entry != m_entries.rbegin())
            entry->record.reset();
    }
}

std::optional<MetaJsonLayoutCache::Found> MetaJsonLayoutCache::find(const QString& path, const FileIdentity& identity,
                                                                    const std::optional<Keep>& keep) const
{
    std::lock_guard lock(m_guard);
    const auto found = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& entry) {
        return entry.path == path && entry.identity == identity && (!keep || entry.keep == *keep);
    });
    if (found == m_entries.end())
        return std::nullopt;
    return Found{found->layout, found->keep, found->record, found->readWhole};
}

void MetaJsonLayoutCache::forget(const QString& path)
{
    std::lock_guard lock(m_guard);
    std::erase_if(m_entries, [&path](const Entry& entry) { return entry.path == path; });
}

} // namespace velm

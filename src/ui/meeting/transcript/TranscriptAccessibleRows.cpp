#include "ui/meeting/transcript/TranscriptAccessibleRows.h"

#include <QAccessible>

#include <algorithm>

namespace velm {

TranscriptAccessibleRows::TranscriptAccessibleRows(QObject* list, Reader read) : m_list(list), m_read(std::move(read))
{
    m_frame.setSingleShot(true);
    m_frame.setInterval(kFrameMilliseconds);
    QObject::connect(&m_frame, &QTimer::timeout, list, [this] { flush(); });
}

const std::vector<TranscriptAccessibleRows::Row>& TranscriptAccessibleRows::rows() const
{
    if (m_stale) {
        m_rows = m_read();
        m_stale = false;
    }
    return m_rows;
}

void TranscriptAccessibleRows::changed()
{
    // Without a listener there is nobody to tell and nothing to keep: the
    // rows are read when asked for.
    if (!QAccessible::isActive()) {
        m_stale = true;
        m_frame.stop();
        return;
    }
    if (!m_frame.isActive())
        m_frame.start();
}

void TranscriptAccessibleRows::flush()
{
    m_frame.stop();
    if (!QAccessible::isActive()) {
        m_stale = true;
        return;
    }
    if (m_stale) {
        // The first frame heard starts from the rows as they are.
        rows();
        return;
    }
    std::vector<Row> now = m_read();
    const std::vector<Change> told = changes(m_rows, now);
    // Removed rows are named while the list still holds them.
    auto firstKept = std::find_if(told.begin(), told.end(),
                                  [](const Change& change) { return change.kind != Change::Kind::destroyed; });
    for (auto it = told.begin(); it != firstKept; ++it)
        send(*it);
    m_rows = std::move(now);
    for (auto it = firstKept; it != told.end(); ++it)
        send(*it);
}

std::vector<TranscriptAccessibleRows::Change> TranscriptAccessibleRows::changes(const std::vector<Row>& before,
                                                                                const std::vector<Row>& after)
{
    std::vector<Change> result;
    const int kept = int(std::min(before.size(), after.size()));
    for (int i = int(before.size()) - 1; i >= kept; --i)
        result.push_back({i, Change::Kind::destroyed});
    for (int i = 0; i < kept; ++i) {
        const Row& was = before[size_t(i)];
        const Row& is = after[size_t(i)];
        // Another block at the same place reads as a new name there.
        if (was.id != is.id || was.speaker != is.speaker || was.text != is.text)
            result.push_back({i, Change::Kind::renamed});
        if (was.selected != is.selected)
            result.push_back({i, is.selected ? Change::Kind::selected : Change::Kind::unselected});
    }
    for (int i = kept; i < int(after.size()); ++i) {
        result.push_back({i, Change::Kind::created});
        if (after[size_t(i)].selected)
            result.push_back({i, Change::Kind::selected});
    }
    return result;
}

void TranscriptAccessibleRows::send(const Change& change) const
{
    // The accessibility bridge reads a selection event of an item as the
    // change of its "selected" state; a plain state-change event of that
    // state would go unsent.
    QAccessible::Event type = QAccessible::NameChanged;
    switch (change.kind) {
    case Change::Kind::created: type = QAccessible::ObjectCreated; break;
    case Change::Kind::destroyed: type = QAccessible::ObjectDestroyed; break;
    case Change::Kind::renamed: type = QAccessible::NameChanged; break;
    case Change::Kind::selected: type = QAccessible::SelectionAdd; break;
    case Change::Kind::unselected: type = QAccessible::SelectionRemove; break;
    }
    QAccessibleEvent event(m_list, type);
    event.setChild(change.index);
    QAccessible::updateAccessibility(&event);
}

} // namespace velm

/*
 * Tracks the highlighted position, the set of highlighted keys and the pending choice for a list
 * of modes, and reports changes by signals. Keyboard moves and choices go through `setHoverIndex`,
 * which checks the range; the pointer changes only the set of keys. `selectRow` records the choice
 * and hands its key over from a scheduled callback.
 */
#include "ui/recording/ModeSwitchNavigation.h"

#include "ui/kit/DelayScheduler.h"
#include "util/Logger.h"

#include <QPointer>

namespace velm {

ModeSwitchNavigation::ModeSwitchNavigation(DelayScheduler& scheduler, QObject* parent)
    : QObject(parent), m_scheduler(scheduler)
{
}

void ModeSwitchNavigation::setModeKeys(const QStringList& keys)
{
    m_keys = keys;
    // Rows that went take their highlight with them; the keyboard's row
    // stays within the list.
    for (auto it = m_highlighted.begin(); it != m_highlighted.end();)
        it = m_keys.contains(*it) ? std::next(it) : m_highlighted.erase(it);
    // The position is cut back to the last row: 4 becomes 2 when 3 rows remain.
    if (m_hoverIndex >= m_keys.size() && !m_keys.isEmpty())
        setHoverIndex(int(m_keys.size()) - 1);
}

void ModeSwitchNavigation::setHoverIndex(int index)
{
    if (index < 0 || index >= m_keys.size()) {
        logErrorMessage(QStringLiteral("Attempted to set hover index %1 outside valid range 0...%2")
                            .arg(index)
                            .arg(m_keys.size() - 1));
        return;
    }
    m_hoverIndex = index;
    m_highlighted = {m_keys[index]};
    emit hoverIndexChanged();
    emit highlightChanged();
}

void ModeSwitchNavigation::setRowHovered(const QString& key, bool hovered)
{
    if (hovered == m_highlighted.contains(key))
        return;
    if (hovered)
        m_highlighted.insert(key);
    else
        m_highlighted.remove(key);
    emit highlightChanged();
}

void ModeSwitchNavigation::navigateUp()
{
    const int index = m_hoverIndex - 1;
    // Going up from row 0 of 3 gives 2; with no rows it gives -1, which `setHoverIndex` refuses.
    setHoverIndex(index < 0 ? int(m_keys.size()) - 1 : index);
}

void ModeSwitchNavigation::navigateDown()
{
    const int index = m_hoverIndex + 1;
    setHoverIndex(index < m_keys.size() ? index : 0);
}

void ModeSwitchNavigation::selectRow(int number)
{
    if (number <= 0 || number > m_keys.size())
        return;
    setHoverIndex(number - 1);
    m_selectionIndex = number - 1;
    emit selectionIndexChanged();
    const QString key = m_keys[number - 1];
    QPointer<ModeSwitchNavigation> self(this);
    m_scheduler.schedule(kHandOverSeconds, [self, key] {
        if (!self)
            return;
        // The key decides, not the position: with row 2 of a, b, c chosen and a removed meanwhile,
        // b is still handed over.
        if (self->m_keys.contains(key))
            emit self->modeChosen(key);
        else
            logErrorMessage(QStringLiteral("[ModeSwitch] the chosen mode %1 is gone; nothing selected").arg(key));
        // Cleared after `modeChosen`, so a receiver that sets the new active key at once keeps the
        // checkmark from jumping back in between.
        self->m_selectionIndex.reset();
        emit self->selectionIndexChanged();
    });
}

QString ModeSwitchNavigation::keyCapLabel(int index)
{
    if (index < 0 || index > 9)
        return {};
    return index == 9 ? QStringLiteral("0") : QString::number(index + 1);
}

} // namespace velm

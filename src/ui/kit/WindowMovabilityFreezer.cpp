/*
 * Keeps a window immovable while at least one holder has it frozen. The state itself is a dynamic
 * property on the window, while the table counts holders by window address and WindowFreezeHold
 * matches its one freeze with one thaw.
 */
#include "ui/kit/WindowMovabilityFreezer.h"

#include <QVariant>
#include <QWidget>

namespace velm {

namespace {
constexpr const char* kMovableProperty = "velmWindowMovable";
}

WindowMovabilityFreezer& WindowMovabilityFreezer::shared()
{
    static WindowMovabilityFreezer freezer;
    return freezer;
}

bool WindowMovabilityFreezer::isMovable(const QWidget* window)
{
    if (!window)
        return false;
    const QVariant value = window->property(kMovableProperty);
    // A window on which the property was never set yields an invalid QVariant and counts as
    // movable.
    return !value.isValid() || value.toBool();
}

void WindowMovabilityFreezer::setMovable(QWidget* window, bool movable)
{
    if (window)
        window->setProperty(kMovableProperty, movable);
}

void WindowMovabilityFreezer::freeze(QWidget* window)
{
    if (!window)
        return;
    auto it = m_entries.find(window);
    // An entry whose window is gone belongs to an earlier window at the same address.
    if (it != m_entries.end() && it->window)
        ++it->count;
    else
        m_entries.insert(window, Entry{window, 1, isMovable(window)});
    // Must follow the insert above, which saves the old state; the other way round, the last thaw
    // would restore false.
    setMovable(window, false);
}

void WindowMovabilityFreezer::thaw(const QWidget* window)
{
    // The address is only a lookup key and is not dereferenced, so the entry of a destroyed window
    // can still be dropped.
    auto it = m_entries.find(window);
    if (it == m_entries.end())
        return;
    // After two freezes the first thaw leaves 1 and the window stays frozen; the second reaches 0
    // and restores it.
    if (--it->count > 0)
        return;
    if (it->window)
        setMovable(it->window, it->savedIsMovable);
    m_entries.erase(it);
}

int WindowMovabilityFreezer::holders(const QWidget* window) const
{
    const auto it = m_entries.find(window);
    return it == m_entries.end() || !it->window ? 0 : it->count;
}

void WindowFreezeHold::take(QWidget* window, WindowMovabilityFreezer& freezer)
{
    if (m_held || !window)
        return;
    m_key = window;
    m_freezer = &freezer;
    m_held = true;
    freezer.freeze(window);
}

void WindowFreezeHold::release()
{
    if (!m_held)
        return;
    m_held = false;
    // A window that is gone leaves only its entry to drop.
    if (m_freezer)
        m_freezer->thaw(m_key);
    m_key = nullptr;
}

} // namespace velm

#include "app/ShortcutManagerRegistry.h"

#include "input/ShortcutManager.h"

namespace velm {

namespace {

using Name = VLKeyboardShortcutName;

QList<Name> shortcutNames(const QStringList& names)
{
    QList<Name> result;
    result.reserve(names.size());
    for (const QString& name : names)
        result.append(Name{name});
    return result;
}

ShortcutManager::Callback adapt(ShortcutRegistry::Handler handler)
{
    return [handler = std::move(handler)](const Name& name) { handler(name.rawValue); };
}

} // namespace

void ShortcutManagerRegistry::setKeyDownHandler(const QStringList& names, Handler handler)
{
    m_manager.setKeyDownCallback(adapt(std::move(handler)), shortcutNames(names));
}

void ShortcutManagerRegistry::setKeyUpHandler(const QString& name, Handler handler)
{
    m_manager.setKeyUpCallback(Name{name}, adapt(std::move(handler)));
}

void ShortcutManagerRegistry::setInterruptHandler(const QString& name, Handler handler)
{
    m_manager.setInterruptCallback(Name{name}, adapt(std::move(handler)));
}

void ShortcutManagerRegistry::setShortcutsActive(const QStringList& names, bool active)
{
    m_manager.setShortcutsActive(shortcutNames(names), active);
}

bool ShortcutManagerRegistry::isDoubleTap(const QString& name, double seconds)
{
    return m_manager.isDoubleTap(Name{name}, seconds);
}

bool ShortcutManagerRegistry::isPushToTalkSameAsToggle() const
{
    return m_manager.pushToTalkSharesToggle();
}

bool ShortcutManagerRegistry::isHandingOverHold() const
{
    return m_manager.isHandingOverHold();
}

} // namespace velm

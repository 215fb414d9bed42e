/*
 * Turns key events from the input devices into press and release signals for named combinations.
 * An event passes through the translator of its own keyboard, then through one matcher shared by
 * the keyboards, whose action decides what is emitted. Combinations can be replaced while the
 * devices stay open.
 */
#include "platform/linux/EvdevFnComboTap.h"

#include <linux/input-event-codes.h>

namespace velm {

EvdevFnComboTap::EvdevFnComboTap(QString deviceFolder, QObject* parent)
    : FnComboTap(parent), m_keyboards(std::move(deviceFolder), KEY_FN)
{
    connect(&m_keyboards, &EvdevKeyboards::keyEvent, this,
            [this](int device, quint32 code, int value, quint64) { handleKey(device, code, value); });
}

EvdevFnComboTap::~EvdevFnComboTap()
{
    stop();
}

bool EvdevFnComboTap::start()
{
    return m_keyboards.open();
}

void EvdevFnComboTap::stop()
{
    m_keyboards.close();
    // The next open numbers devices from 0 again, so a kept translator could lend its held
    // modifiers to a different keyboard.
    m_translators.clear();
}

void EvdevFnComboTap::update(const QList<Combo>& combos, bool paused)
{
    m_matcher.combos.clear();
    for (const Combo& combo : combos)
        m_matcher.combos.append({combo.name, combo.keyCode, combo.carbonModifiers});
    m_matcher.isPaused = paused;
    // Pausing ends held combinations at once, so receivers aren't left waiting for a release.
    if (paused)
        for (const QString& name : m_matcher.releaseAll())
            emit comboChanged(name, false);
}

void EvdevFnComboTap::recover()
{
    for (const QString& name : m_matcher.releaseAll())
        emit comboChanged(name, false);
}

void EvdevFnComboTap::handleKey(int device, quint32 linuxKeyCode, int value)
{
    // The first event of a device creates its translator; untranslated keys don't reach the
    // matcher.
    if (const auto key = m_translators[device].translate(linuxKeyCode, value))
        report(m_matcher.process(key->type, key->keyCode, key->flags, key->isRepeat));
}

void EvdevFnComboTap::report(const FnComboMatcher::Action& action)
{
    using Kind = FnComboMatcher::Action::Kind;
    switch (action.kind) {
    case Kind::press: emit comboChanged(action.name, true); break;
    case Kind::release:
    case Kind::releaseAndPass: emit comboChanged(action.name, false); break;
    // The release goes out first, so receivers see two separate presses.
    case Kind::repress:
        emit comboChanged(action.name, false);
        emit comboChanged(action.name, true);
        break;
    case Kind::swallow:
    case Kind::pass: break;
    }
}

} // namespace velm

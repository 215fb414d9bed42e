#include "ui/modes/ModeShortcutRecorder.h"

#include "input/ShortcutManager.h"

#include <QPointer>
#include <QTimer>

namespace velm {

ModeShortcutRecorder::ModeShortcutRecorder(ShortcutManager& manager, QString modeKey,
                                           std::optional<ModeShortcutConfig> config, QWidget* parent)
    : ShortcutCapsule(manager, VLKeyboardShortcutName::modeShortcut(modeKey), tr("Mode"), parent),
      m_modeKey(std::move(modeKey)), m_config(config)
{
    setObjectName(QStringLiteral("ModeShortcutRecorder"));
    connect(&manager, &ShortcutManager::recordingChanged, this, &ModeShortcutRecorder::recordingChanged);
    refresh();
}

void ModeShortcutRecorder::setShortcutConfig(std::optional<ModeShortcutConfig> config)
{
    if (config == m_config)
        return;
    m_config = config;
    refresh();
}

void ModeShortcutRecorder::setModeKey(const QString& modeKey)
{
    if (modeKey == m_modeKey)
        return;
    // A capture begun for the old key would write it there.
    m_wasRecording = false;
    if (isRecordingThis())
        manager().cancelShortcutCapture();
    m_modeKey = modeKey;
    setName(VLKeyboardShortcutName::modeShortcut(m_modeKey));
    refresh();
}

QStringList ModeShortcutRecorder::labels() const
{
    if (isRecordingThis())
        return manager().keysDownDescription();
    if (!m_config)
        return {};
    // The manager's shortcut is what fires: mouse buttons the mode file
    // cannot hold are shown too.
    if (const auto held = storedShortcut())
        return manager().displayStringOf(*held);
    return manager().displayStringOf(
        VLKeyboardShortcut::make(name(), m_config->carbonKeyCode, m_config->carbonModifiers));
}

ShortcutCapsule::ButtonKind ModeShortcutRecorder::buttonKind() const
{
    return m_config ? ButtonKind::remove : ButtonKind::none;
}

void ModeShortcutRecorder::toggleRecording()
{
    if (isRecordingThis()) {
        manager().cancelShortcutCapture();
        return;
    }
    m_wasRecording = true;
    manager().beginShortcutCapture(name());
}

void ModeShortcutRecorder::pressButton()
{
    spinButton();
    // The capture ends without a write-back: the shortcut is going away.
    m_wasRecording = false;
    if (isRecordingThis())
        manager().cancelShortcutCapture();
    manager().removeModeShortcut(m_modeKey);
    m_config.reset();
    refresh();
    emit shortcutConfigEdited(m_config);
}

void ModeShortcutRecorder::recordingChanged()
{
    if (manager().recordingState() || !m_wasRecording)
        return;
    // Starting a capture passes through "none" on its way (another
    // recorder's start included): decide once the manager has settled.
    QPointer<ModeShortcutRecorder> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->writeBack();
    });
}

void ModeShortcutRecorder::writeBack()
{
    if (manager().recordingState() || !m_wasRecording)
        return;
    m_wasRecording = false;
    const auto held = storedShortcut();
    if (!held)
        return;
    const ModeShortcutConfig config{held->carbonKeyCode, held->carbonModifiers};
    if (config == m_config)
        return;
    m_config = config;
    refresh();
    emit shortcutConfigEdited(m_config);
}

} // namespace velm

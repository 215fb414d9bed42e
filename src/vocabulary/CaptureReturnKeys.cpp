#include "vocabulary/CaptureReturnKeys.h"

#include "platform/GlobalKeyMonitor.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace velm {

namespace {

constexpr quint16 kReturnKeyCode = 36;
constexpr quint16 kKeypadEnterKeyCode = 76;

/// Shift, Control, Option (Alt) and Command (Super), left and right.
bool isNewlineModifier(quint16 virtualKeyCode)
{
    switch (virtualKeyCode) {
    case 54: // right Command
    case 55: // Command
    case 56: // Shift
    case 58: // Option
    case 59: // Control
    case 60: // right Shift
    case 61: // right Option
    case 62: // right Control
        return true;
    default: return false;
    }
}

} // namespace

CaptureReturnKeys::CaptureReturnKeys(GlobalKeyMonitor& monitor, bool watchOwnWindows, QObject* parent) : QObject(parent)
{
    connect(&monitor, &GlobalKeyMonitor::keyEvent, this, &CaptureReturnKeys::rawKey);
    if (watchOwnWindows && QCoreApplication::instance()) {
        QCoreApplication::instance()->installEventFilter(this);
        m_watchingOwnWindows = true;
    }
}

CaptureReturnKeys::~CaptureReturnKeys()
{
    if (m_watchingOwnWindows && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

void CaptureReturnKeys::rawKey(quint16 virtualKeyCode, bool pressed)
{
    // The modifiers are followed in the event stream itself: by the time a
    // queued Return is handled, asking the server what is held now may
    // already miss a Shift that was released right after it.
    if (isNewlineModifier(virtualKeyCode)) {
        if (pressed)
            m_heldModifiers.insert(virtualKeyCode);
        else
            m_heldModifiers.remove(virtualKeyCode);
        return;
    }
    if (pressed && (virtualKeyCode == kReturnKeyCode || virtualKeyCode == kKeypadEnterKeyCode))
        emit returnPressed(!m_heldModifiers.isEmpty());
}

bool CaptureReturnKeys::eventFilter(QObject* watched, QEvent* event)
{
    // Only the window's own event, not its copies passed up through the widgets.
    if (event->type() == QEvent::KeyPress && watched->isWindowType()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!key->isAutoRepeat() && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            const Qt::KeyboardModifiers newline =
                Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
            emit returnPressed((key->modifiers() & newline) != 0);
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace velm

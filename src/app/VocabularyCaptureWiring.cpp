#include "app/VocabularyCaptureWiring.h"

#include "accessibility/AxManager.h"
#include "accessibility/VLUIElement.h"
#include "dictation/CompletionSettings.h"
#include "platform/FrontmostApplication.h"
#include "platform/GlobalKeyMonitor.h"
#include "platform/linux/AtspiAccessibleElement.h"
#include "platform/linux/AtspiFocusedElementReader.h"
#include "vocabulary/AtspiCapturePlatform.h"
#include "vocabulary/CaptureLog.h"
#include "vocabulary/EnchantSpellChecker.h"
#include "vocabulary/InputMethodProbe.h"
#include "vocabulary/MecabTokenizer.h"
#include "vocabulary/QtCaptureClock.h"
#include "vocabulary/VocabularyCaptureManager.h"

#include <QDBusConnection>
#include <QGuiApplication>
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

VocabularyCaptureWiring::VocabularyCaptureWiring(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_dependencies(dependencies)
{
    connect(&m_dependencies.keys, &GlobalKeyMonitor::keyEvent, this, &VocabularyCaptureWiring::keyPressed);
    connect(&m_dependencies.accessibility, &AxManager::activeApplicationChanged, this,
            &VocabularyCaptureWiring::frontmostChanged);
    // On X11 the raw key events include those of our own windows; elsewhere
    // the application's own key events stand in for them there.
    if (QGuiApplication::platformName() != QLatin1String("xcb") && qApp)
        qApp->installEventFilter(this);
}

VocabularyCaptureWiring::~VocabularyCaptureWiring()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

bool VocabularyCaptureWiring::isEnabled() const
{
    return completion::boolSetting(m_dependencies.defaults, completion::kAutoVocabCaptureEnabled, false);
}

void VocabularyCaptureWiring::makeCapture()
{
    m_spelling = std::make_unique<EnchantSpellChecker>();
    m_tokenizer = std::make_unique<MecabTokenizer>();
    m_clock = std::make_unique<QtCaptureClock>();
    m_inputMethod = std::make_unique<InputMethodProbe>(QDBusConnection::sessionBus(),
                                                       [] { return InputMethodProbe::sessionIBusAddress(); });
    AtspiFocusedElementReader& reader = m_dependencies.focusedElements;
    m_platform = std::make_unique<AtspiCapturePlatform>([&reader] { return reader.connection(); }, *m_inputMethod);
    m_manager = std::make_unique<VocabularyCaptureManager>(VocabularyCaptureManager::Dependencies{
        *m_platform, *m_clock, *m_spelling, *m_tokenizer, m_dependencies.settings, [this] { return isEnabled(); }});
}

void VocabularyCaptureWiring::start(const QString& text, const std::shared_ptr<VLUIElement>& element,
                                    const QString& language)
{
    if (!m_manager) {
        if (!isEnabled())
            return;
        makeCapture();
    }
    CaptureTarget target;
    if (element) {
        target.roleName = element->role;
        target.role = AtspiCapturePlatform::fieldRoleOf(element->role, element->subrole.value_or(QString()));
        if (const auto* atspi = dynamic_cast<const AtspiAccessibleElement*>(element->ref.get())) {
            target.busName = atspi->reference().busName;
            target.objectPath = atspi->reference().path;
        }
    }
    if (target.busName.isEmpty()) {
        // Not an element of the accessibility bus: nothing can be watched.
        m_manager->endSession(QStringLiteral("new session starting"));
        captureLog(QStringLiteral("rejected: the paste target is not on the accessibility bus"));
        return;
    }
    const auto front = m_dependencies.frontmost.frontmostApplication();
    m_frontmostProcess = front ? std::optional<qint32>(front->processIdentifier) : std::nullopt;
    m_manager->startSession(text, target, language);
}

void VocabularyCaptureWiring::end(const QString& reason)
{
    if (m_manager)
        m_manager->endSession(reason);
}

void VocabularyCaptureWiring::keyPressed(quint16 virtualKeyCode, bool pressed)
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
    if (!pressed || !m_manager || !m_manager->hasSession())
        return;
    if (virtualKeyCode != kReturnKeyCode && virtualKeyCode != kKeypadEnterKeyCode)
        return;
    m_manager->handleReturnKey(!m_heldModifiers.isEmpty());
}

bool VocabularyCaptureWiring::eventFilter(QObject* watched, QEvent* event)
{
    // Only the window's own event, not its copies sent up through the widgets.
    if (event->type() == QEvent::KeyPress && watched->isWindowType() && m_manager && m_manager->hasSession()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!key->isAutoRepeat() && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            const Qt::KeyboardModifiers newline =
                Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
            m_manager->handleReturnKey((key->modifiers() & newline) != 0);
        }
    }
    return QObject::eventFilter(watched, event);
}

void VocabularyCaptureWiring::frontmostChanged()
{
    const auto front = m_dependencies.frontmost.frontmostApplication();
    const std::optional<qint32> process = front ? std::optional<qint32>(front->processIdentifier) : std::nullopt;
    // A new title or window of the same application is no switch.
    if (!process || process == m_frontmostProcess)
        return;
    m_frontmostProcess = process;
    if (m_manager)
        m_manager->handleApplicationActivated();
}

} // namespace velm

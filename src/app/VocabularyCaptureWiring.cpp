/*
 * Turns pastes, Return presses and application switches into calls on one capture manager. The
 * manager and its helpers are made at the first start() that finds the setting on, and are then
 * kept for the life of this object; until then the other entry points have nothing to pass on to.
 * start() reduces the pasted field to a bus name and object path, without which no session begins.
 * start() and frontmostChanged() share the last known frontmost process, by which a real switch is
 * told from a mere title change.
 */
#include "app/VocabularyCaptureWiring.h"

#include "accessibility/AxManager.h"
#include "accessibility/VLUIElement.h"
#include "dictation/CompletionSettings.h"
#include "platform/FrontmostApplication.h"
#include "platform/linux/AtspiAccessibleElement.h"
#include "platform/linux/AtspiFocusedElementReader.h"
#include "vocabulary/AtspiCapturePlatform.h"
#include "vocabulary/CaptureLog.h"
#include "vocabulary/CaptureReturnKeys.h"
#include "vocabulary/EnchantSpellChecker.h"
#include "vocabulary/InputMethodProbe.h"
#include "vocabulary/MecabTokenizer.h"
#include "vocabulary/QtCaptureClock.h"
#include "vocabulary/VocabularyCaptureManager.h"

#include <QDBusConnection>
#include <QGuiApplication>

namespace velm {

VocabularyCaptureWiring::VocabularyCaptureWiring(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_dependencies(dependencies)
{
    // On X11 the raw key events include those of our own windows.
    m_returnKeys = std::make_unique<CaptureReturnKeys>(m_dependencies.keys,
                                                       QGuiApplication::platformName() != QLatin1String("xcb"));
    // This listens from construction, long before a manager may exist, so a Return press counts
    // only while a session runs.
    connect(m_returnKeys.get(), &CaptureReturnKeys::returnPressed, this, [this](bool modified) {
        if (m_manager && m_manager->hasSession())
            m_manager->handleReturnKey(modified);
    });
    connect(&m_dependencies.accessibility, &AxManager::activeApplicationChanged, this,
            &VocabularyCaptureWiring::frontmostChanged);
}

VocabularyCaptureWiring::~VocabularyCaptureWiring() = default;

bool VocabularyCaptureWiring::isEnabled() const
{
    // Read afresh at each call, and off when nothing is stored, so a change of the setting needs
    // no restart.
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
    // Made last, because it is given the parts above. A set m_manager also tells start() that the
    // whole group exists.
    m_manager = std::make_unique<VocabularyCaptureManager>(VocabularyCaptureManager::Dependencies{
        *m_platform, *m_clock, *m_spelling, *m_tokenizer, m_dependencies.settings, [this] { return isEnabled(); }});
}

void VocabularyCaptureWiring::start(const QString& text, const std::shared_ptr<VLUIElement>& element,
                                    const QString& language)
{
    // The setting is tested here only before the first capture; afterwards the manager asks
    // through the callback it was given.
    if (!m_manager) {
        if (!isEnabled())
            return;
        makeCapture();
    }
    CaptureTarget target;
    if (element) {
        target.roleName = element->role;
        target.role = AtspiCapturePlatform::fieldRoleOf(element->role, element->subrole.value_or(QString()));
        // An element backed by another kind of reference, or by none, fails the cast and leaves
        // the bus name empty, which the check below turns away.
        if (const auto* atspi = dynamic_cast<const AtspiAccessibleElement*>(element->ref.get())) {
            target.busName = atspi->reference().busName;
            target.objectPath = atspi->reference().path;
        }
    }
    // A session left from an earlier paste is ended even so, since its field is no longer the
    // latest one.
    if (target.busName.isEmpty()) {
        // Not an element of the accessibility bus: nothing can be watched.
        m_manager->endSession(QStringLiteral("new session starting"));
        if (isEnabled())
            captureLog(QStringLiteral("rejected: the paste target is not on the accessibility bus"));
        return;
    }
    // Noted before the session starts, so that later signals are compared with the application
    // pasted into. With process 4120 in front, another signal for 4120 is ignored, while 5300
    // counts as a switch, and so does going back to 4120.
    const auto front = m_dependencies.frontmost.frontmostApplication();
    m_frontmostProcess = front ? std::optional<qint32>(front->processIdentifier) : std::nullopt;
    m_manager->startSession(text, target, language);
}

void VocabularyCaptureWiring::end(const QString& reason)
{
    if (m_manager)
        m_manager->endSession(reason);
}

void VocabularyCaptureWiring::frontmostChanged()
{
    const auto front = m_dependencies.frontmost.frontmostApplication();
    // With no frontmost application known, the last process stays on record and no switch is
    // reported.
    const std::optional<qint32> process = front ? std::optional<qint32>(front->processIdentifier) : std::nullopt;
    // A new title or window of the same application is no switch.
    if (!process || process == m_frontmostProcess)
        return;
    m_frontmostProcess = process;
    if (m_manager)
        m_manager->handleApplicationActivated();
}

} // namespace velm

/*
 * Answers questions about one accessible field through asynchronous D-Bus calls. Each read fetches
 * the connection, sends a call with a time limit and handles the reply in whenAnswered; a failed
 * read is reported as none or false, with no error detail. Reading text chains two calls, the
 * length and then the content, while focus needs one. Input mode and language are passed on to
 * other components.
 */
#include "vocabulary/AtspiCapturePlatform.h"

#include "platform/linux/AtspiConnection.h"
#include "vocabulary/CaptureLog.h"
#include "vocabulary/CorrectionDetector.h"
#include "vocabulary/DominantLanguage.h"
#include "vocabulary/InputMethodProbe.h"

#include <QDBusArgument>
#include <QDBusPendingCallWatcher>
#include <QElapsedTimer>
#include <QPointer>

namespace velm {

namespace {

const QString kAccessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");
const QString kTextInterface = QStringLiteral("org.a11y.atspi.Text");
const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
/// AT-SPI's "focused" state bit.
constexpr uint32_t kFocusedState = 12;

// The watcher is a child of `context`: when the context is destroyed first, `handle` never runs,
// and neither does a `done` callback it carries.
void whenAnswered(QObject* context, QDBusPendingCall call, std::function<void(const QDBusMessage&)> handle)
{
    auto* watcher = new QDBusPendingCallWatcher(std::move(call), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [handle = std::move(handle)](QDBusPendingCallWatcher* finished) {
                         // Deleted later because the watcher is still emitting this very signal.
                         finished->deleteLater();
                         handle(finished->reply());
                     });
}

/// The two 32-bit words of an AT-SPI state set.
std::optional<uint64_t> stateBits(const QVariant& value)
{
    QList<uint> words;
    // An array fresh from the bus arrives wrapped in a QDBusArgument and must be unpacked; a
    // variant that already holds the list is read directly.
    if (value.userType() == qMetaTypeId<QDBusArgument>())
        value.value<QDBusArgument>() >> words;
    else
        words = value.value<QList<uint>>();
    if (words.isEmpty())
        return std::nullopt;
    // The first word carries states 0 to 31, the second 32 to 63. A first word of 4096 has only
    // bit 12 set, which readFocus takes as focused.
    uint64_t bits = words[0];
    if (words.size() > 1)
        bits |= uint64_t(words[1]) << 32;
    return bits;
}

} // namespace

AtspiCapturePlatform::AtspiCapturePlatform(std::function<std::shared_ptr<AtspiConnection>()> connection,
                                           InputMethodProbe& inputMethod, QObject* parent)
    : QObject(parent), m_connection(std::move(connection)), m_inputMethod(inputMethod)
{
}

// Names are matched exactly, case included, and an unlisted role becomes `other`. The subrole
// matters only for the password test, which must stay first: a secure field may also report
// AXTextField.
CaptureFieldRole AtspiCapturePlatform::fieldRoleOf(const QString& axRole, const QString& subrole)
{
    // Password text is never read, whatever role it reports.
    if (subrole == QLatin1String("AXSecureTextField"))
        return CaptureFieldRole::password;
    if (axRole == QLatin1String("AXTextField"))
        return CaptureFieldRole::textField;
    if (axRole == QLatin1String("AXTextArea"))
        return CaptureFieldRole::textArea;
    if (axRole == QLatin1String("AXComboBox"))
        return CaptureFieldRole::comboBox;
    if (axRole == QLatin1String("AXWebArea"))
        return CaptureFieldRole::webArea;
    return CaptureFieldRole::other;
}

void AtspiCapturePlatform::readText(const CaptureTarget& target, std::function<void(std::optional<QString>)> done)
{
    const auto connection = m_connection ? m_connection() : nullptr;
    // Here `done` runs before readText returns, so a caller must be ready for an immediate answer.
    // For a password field no message is sent at all.
    if (!connection || target.role == CaptureFieldRole::password) {
        done(std::nullopt);
        return;
    }
    // The length first: a whole document is never copied over the bus every
    // tick only to be refused by the comparison. Both messages share one limit.
    const AtspiObjectReference field{target.busName, target.objectPath};
    QElapsedTimer elapsed;
    elapsed.start();
    // CharacterCount is a property, not a method, so it is fetched through the standard Properties
    // interface, with the name of its own interface as the first argument.
    auto count = connection->asyncCall(field, kPropertiesInterface, QStringLiteral("Get"),
                                       {kTextInterface, QStringLiteral("CharacterCount")}, kReadTimeoutMs);
    QPointer<AtspiCapturePlatform> self(this);
    // The copied timer keeps its starting point, and the captured shared pointer keeps the
    // connection alive for the second call.
    whenAnswered(this, std::move(count), [self, connection, field, elapsed, done](const QDBusMessage& reply) {
        const QDBusMessage length = AtspiConnection::unwrapProperty(reply);
        if (!self || length.type() != QDBusMessage::ReplyMessage || length.arguments().isEmpty()) {
            done(std::nullopt);
            return;
        }
        const qint64 characters = length.arguments().first().toLongLong();
        // A text of exactly the maximum length is still read.
        if (characters > maximumComparedFieldLength) {
            captureLog(QStringLiteral("field text of %1 chars is too long to compare; not read").arg(characters));
            done(std::nullopt);
            return;
        }
        // If the length took 180 ms, 70 ms remain for the text. The floor of 1 keeps a late first
        // answer from giving a zero or negative limit; in Qt's D-Bus calls -1 stands for the
        // default time-out.
        const int remaining = int(std::max<qint64>(1, kReadTimeoutMs - elapsed.elapsed()));
        // An end offset of -1 reads to the end of the text.
        auto text = connection->asyncCall(field, kTextInterface, QStringLiteral("GetText"), {0, -1}, remaining);
        whenAnswered(self, std::move(text), [done](const QDBusMessage& answer) {
            if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty())
                done(std::nullopt);
            else
                done(answer.arguments().first().toString());
        });
    });
}

void AtspiCapturePlatform::readFocus(const CaptureTarget& target, std::function<void(bool)> done)
{
    const auto connection = m_connection ? m_connection() : nullptr;
    if (!connection) {
        done(false);
        return;
    }
    // The toolkits set the focused state only on the focus widget of the
    // active window, so the field's own state answers without a tree walk.
    auto call = connection->asyncCall({target.busName, target.objectPath}, kAccessibleInterface,
                                      QStringLiteral("GetState"), {}, kReadTimeoutMs);
    whenAnswered(this, std::move(call), [done = std::move(done)](const QDBusMessage& reply) {
        // An error reply, a time-out among them, is not a ReplyMessage and so counts as not
        // focused.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            done(false);
            return;
        }
        const auto bits = stateBits(reply.arguments().first());
        // An empty state list gives no bits and therefore also answers false.
        done(bits && ((*bits >> kFocusedState) & 1u));
    });
}

void AtspiCapturePlatform::readJapaneseInputMode(std::function<void(bool)> done)
{
    m_inputMethod.readJapaneseInputMode(std::move(done));
}

std::optional<QString> AtspiCapturePlatform::dominantLanguage(const QString& text)
{
    return dominantLanguageCode(text);
}

} // namespace velm

/*
 * Asks fcitx5 first and IBus second which engine is current, then reduces the engine's name and
 * language to one yes or no. Control runs as a chain of callbacks: readJapaneseInputMode starts
 * askFcitx, whose empty optional means fcitx5 gave no answer and hands the question to askIBus,
 * while true or false from fcitx5 is final. The replies are unpacked by the free helpers above the
 * class code, and both routes end in isJapaneseConvertingEngine. The IBus connection is kept
 * between questions under a private name and replaced when its address changes or it drops.
 */
#include "vocabulary/InputMethodProbe.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QStandardPaths>

namespace velm {

namespace {

const QString kFcitxService = QStringLiteral("org.fcitx.Fcitx5");
const QString kFcitxPath = QStringLiteral("/controller");
const QString kFcitxInterface = QStringLiteral("org.fcitx.Fcitx.Controller1");
const QString kIBusService = QStringLiteral("org.freedesktop.IBus");
const QString kIBusPath = QStringLiteral("/org/freedesktop/IBus");

/// Calls `handle` with the reply (or the error) on the main thread.
void whenAnswered(QObject* context, const QDBusConnection& bus, const QDBusMessage& call,
                  std::function<void(const QDBusMessage&)> handle)
{
    // The watcher is a child of `context`, so destroying the context while a call is pending
    // deletes the watcher too, and `handle` is then not called.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, InputMethodProbe::kCallTimeoutMs), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [handle = std::move(handle)](QDBusPendingCallWatcher* finished) {
                         // deleteLater rather than delete, because the watcher is still emitting
                         // this signal while the handler runs.
                         finished->deleteLater();
                         handle(finished->reply());
                     });
}

// A timeout arrives as an error message, so it fails here like a refused call. The argument check
// lets callers take arguments().first() without testing for an empty list.
bool isReply(const QDBusMessage& message)
{
    return message.type() == QDBusMessage::ReplyMessage && !message.arguments().isEmpty();
}

// Properties.Get wraps its result in a variant, and the value inside may be a variant again, so
// layers are peeled until something else appears.
QVariant unwrapped(QVariant value)
{
    while (value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

/// The name and language of an IBusEngineDesc: a serialised object
/// (s type name, a{sv} attachments, s name, s long name, s description,
/// s language, ...).
std::optional<std::pair<QString, QString>> engineNameAndLanguage(const QVariant& value)
{
    if (value.userType() != qMetaTypeId<QDBusArgument>())
        return std::nullopt;
    const auto argument = value.value<QDBusArgument>();
    if (argument.currentType() != QDBusArgument::StructureType)
        return std::nullopt;
    // QDBusArgument is read strictly forward, so the variables are filled in wire order, including
    // those whose values are not used.
    QString typeName, name, longName, description, language;
    argument.beginStructure();
    argument >> typeName;
    if (argument.currentType() != QDBusArgument::MapType)
        return std::nullopt;
    argument.beginMap();
    // The attachments are discarded, but each entry must still be consumed to bring the reader to
    // the name behind the map.
    while (!argument.atEnd()) {
        QString key;
        QDBusVariant attachment;
        argument.beginMapEntry();
        argument >> key >> attachment;
        argument.endMapEntry();
    }
    argument.endMap();
    argument >> name >> longName >> description >> language;
    if (typeName != QLatin1String("IBusEngineDesc"))
        return std::nullopt;
    return std::pair{name, language};
}

/// The language of fcitx5's input method `name` in AvailableInputMethods'
/// a(ssssssb) list (unique name, name, native name, icon, label, language,
/// configurable).
QString fcitxLanguageOf(const QVariant& list, const QString& name)
{
    if (list.userType() != qMetaTypeId<QDBusArgument>())
        return {};
    const auto argument = list.value<QDBusArgument>();
    if (argument.currentType() != QDBusArgument::ArrayType)
        return {};
    QString found;
    argument.beginArray();
    // Reading continues after a match; if a unique name occurred twice, the later entry's language
    // would win. No match leaves the result empty, which isJapaneseConvertingEngine turns into
    // false.
    while (!argument.atEnd()) {
        QString uniqueName, displayName, nativeName, icon, label, language;
        bool configurable = false;
        argument.beginStructure();
        argument >> uniqueName >> displayName >> nativeName >> icon >> label >> language >> configurable;
        argument.endStructure();
        if (uniqueName == name)
            found = language;
    }
    argument.endArray();
    return found;
}

} // namespace

InputMethodProbe::InputMethodProbe(QDBusConnection session, std::function<QString()> ibusAddress, QObject* parent)
    : QObject(parent), m_session(std::move(session)), m_ibusAddress(std::move(ibusAddress))
{
}

InputMethodProbe::~InputMethodProbe()
{
    if (!m_ibusConnectionName.isEmpty())
        QDBusConnection::disconnectFromBus(m_ibusConnectionName);
}

// Both tests are needed because a plain Japanese layout also carries a Japanese language:
// "xkb:jp::jpn" with "ja" gives false, "anthy" with "ja" gives true, and an empty name gives false
// whatever the language.
bool InputMethodProbe::isJapaneseConvertingEngine(const QString& name, const QString& language)
{
    if (!language.startsWith(QLatin1String("ja")))
        return false;
    return !name.isEmpty() && !name.startsWith(QLatin1String("xkb:")) && !name.startsWith(QLatin1String("keyboard-"));
}

QString InputMethodProbe::sessionIBusAddress()
{
    const QByteArray fromEnvironment = qgetenv("IBUS_ADDRESS");
    if (!fromEnvironment.isEmpty())
        return QString::fromLocal8Bit(fromEnvironment);
    QString file = QString::fromLocal8Bit(qgetenv("IBUS_ADDRESS_FILE"));
    if (file.isEmpty()) {
        QFile machineIdFile(QStringLiteral("/etc/machine-id"));
        if (!machineIdFile.open(QIODevice::ReadOnly))
            return {};
        const QString machineId = QString::fromLatin1(machineIdFile.readAll().trimmed());
        // IBus names the file after the display: "<host>-<number>" for X11
        // (host "unix" when local), the socket name for Wayland.
        QString display = QString::fromLocal8Bit(qgetenv("WAYLAND_DISPLAY"));
        QString host = QStringLiteral("unix");
        if (display.isEmpty()) {
            const QString x11 = QString::fromLocal8Bit(qgetenv("DISPLAY"));
            // The last colon separates host from display, and the screen number is cut off: ":0.0"
            // keeps host "unix" and gives display "0", while "box:10.0" gives "box" and "10". A
            // value without a colon names no display, so the address stays empty.
            const qsizetype colon = x11.lastIndexOf(u':');
            if (colon < 0)
                return {};
            if (colon > 0)
                host = x11.left(colon);
            display = x11.mid(colon + 1).section(u'.', 0, 0);
        }
        const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        file = QDir(config).filePath(QStringLiteral("ibus/bus/%1-%2-%3").arg(machineId, host, display));
    }
    QFile addressFile(file);
    if (!addressFile.open(QIODevice::ReadOnly))
        return {};
    // The first matching line wins and other lines are passed over; 13 is the length of
    // "IBUS_ADDRESS=". Only that prefix is removed, since the address itself may contain further
    // equals signs.
    while (!addressFile.atEnd()) {
        const QString line = QString::fromLocal8Bit(addressFile.readLine()).trimmed();
        if (line.startsWith(QLatin1String("IBUS_ADDRESS=")))
            return line.mid(13);
    }
    return {};
}

// `done` can run before this method returns: with no session bus and no IBus address, both steps
// answer at once without a call.
void InputMethodProbe::readJapaneseInputMode(std::function<void(bool)> done)
{
    QPointer<InputMethodProbe> self(this);
    askFcitx([self, done = std::move(done)](std::optional<bool> fcitx) {
        // A false from fcitx5 also stops here, because the test is whether the optional holds a
        // value, not what that value is.
        if (fcitx || !self) {
            done(fcitx.value_or(false));
            return;
        }
        self->askIBus(done);
    });
}

void InputMethodProbe::askFcitx(std::function<void(std::optional<bool>)> done)
{
    if (!m_session.isConnected()) {
        done(std::nullopt);
        return;
    }
    const QDBusMessage current = QDBusMessage::createMethodCall(kFcitxService, kFcitxPath, kFcitxInterface,
                                                                QStringLiteral("CurrentInputMethod"));
    QPointer<InputMethodProbe> self(this);
    whenAnswered(this, m_session, current, [self, done = std::move(done)](const QDBusMessage& reply) {
        // No fcitx5 on the bus: IBus may be the input method.
        if (!self || !isReply(reply)) {
            done(std::nullopt);
            return;
        }
        const QString name = reply.arguments().first().toString();
        // A keyboard layout is a definite no from a running fcitx5, so IBus is not asked.
        if (name.isEmpty() || name.startsWith(QLatin1String("keyboard-"))) {
            done(false);
            return;
        }
        const QDBusMessage available = QDBusMessage::createMethodCall(kFcitxService, kFcitxPath, kFcitxInterface,
                                                                      QStringLiteral("AvailableInputMethods"));
        // The first reply carries only a name, so a second call is needed to learn its language.
        // If that call fails the answer is false, not empty, because fcitx5 has already shown that
        // it is present.
        whenAnswered(self, self->m_session, available, [name, done](const QDBusMessage& list) {
            if (!isReply(list)) {
                done(false);
                return;
            }
            done(isJapaneseConvertingEngine(name, fcitxLanguageOf(list.arguments().first(), name)));
        });
    });
}

std::optional<QDBusConnection> InputMethodProbe::ibusConnection()
{
    // The address is fetched again for each question, so a daemon that restarted at a new address
    // is noticed here and the old connection is given up.
    const QString address = m_ibusAddress ? m_ibusAddress() : QString();
    if (address.isEmpty())
        return std::nullopt;
    if (!m_ibusConnectionName.isEmpty()) {
        QDBusConnection existing(m_ibusConnectionName);
        if (existing.isConnected() && m_ibusConnectedAddress == address)
            return existing;
        QDBusConnection::disconnectFromBus(m_ibusConnectionName);
    }
    // connectToBus returns an existing connection when the name is already taken, so the counter
    // is shared by the probes of the process to keep names distinct. It has no lock and relies on
    // the main-thread rule.
    static int connectionCount = 0;
    m_ibusConnectionName = QStringLiteral("velm-ibus-%1").arg(++connectionCount);
    m_ibusConnectedAddress = address;
    QDBusConnection bus = QDBusConnection::connectToBus(address, m_ibusConnectionName);
    // The name and address stay stored after a failure; the next question finds the connection
    // down, releases the name and tries again under a new one.
    if (!bus.isConnected())
        return std::nullopt;
    return bus;
}

void InputMethodProbe::askIBus(std::function<void(bool)> done)
{
    const auto bus = ibusConnection();
    if (!bus) {
        done(false);
        return;
    }
    QDBusMessage get = QDBusMessage::createMethodCall(
        kIBusService, kIBusPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    // Get takes the interface name and then the property name; the interface here has the same
    // spelling as the service.
    get.setArguments({kIBusService, QStringLiteral("GlobalEngine")});
    whenAnswered(this, *bus, get, [done = std::move(done)](const QDBusMessage& reply) {
        if (!isReply(reply)) {
            done(false);
            return;
        }
        const auto engine = engineNameAndLanguage(unwrapped(reply.arguments().first()));
        done(engine && isJapaneseConvertingEngine(engine->first, engine->second));
    });
}

} // namespace velm

// The watched field's reads over a real message bus: a stand-in accessible
// object (python3-dbusmock) answers, answers late, or is a password field.
#include "vocabulary/AtspiCapturePlatform.h"
#include "platform/linux/AtspiConnection.h"
#include "support/DBusMockBus.h"
#include "support/EventLoop.h"
#include "vocabulary/InputMethodProbe.h"

#include <QDBusArgument>
#include <QDBusVariant>

#include <gtest/gtest.h>

using namespace velm;

namespace {

const QString kService = QStringLiteral("org.example.Field");
const QString kPath = QStringLiteral("/org/a11y/atspi/accessible/field");

class AtspiCapturePlatformTest : public ::testing::Test {
protected:
    // The fatal assertions end a test here if the bus or the mock does not start, so no read runs
    // against a missing service. The mock has to own its name before a test reads from it.
    // AddMethod and AddProperty calls made by the tests then shape its answers.
    void SetUp() override
    {
        ASSERT_TRUE(bus.isRunning()) << "no private message bus";
        ASSERT_TRUE(bus.startMock({}, kService, kPath, QStringLiteral("org.a11y.atspi.Accessible")));
        connection = std::make_shared<AtspiConnection>(bus.connect(QStringLiteral("velm-capture-reads")));
        // The platform fetches its connection through this getter. It is declared after the bus,
        // the probe and the connection, so it is destroyed before them.
        platform = std::make_unique<AtspiCapturePlatform>([this] { return connection; }, probe);
        target.busName = kService;
        target.objectPath = kPath;
        target.role = CaptureFieldRole::textField;
    }

    // `in` and `out` are D-Bus signatures. `code` is Python that the mock runs for each call, with
    // the call's arguments in `args` and the reply taken from `ret`.
    void addMethod(const QString& interface, const QString& name, const QString& in, const QString& out,
                   const QString& code)
    {
        bus.callMock(kService, kPath, QStringLiteral("AddMethod"), {interface, name, in, out, code});
    }

    void setLength(int characters)
    {
        // AddProperty takes its value as a D-Bus variant, so the number is wrapped in QDBusVariant
        // instead of being sent as a bare integer.
        bus.callMock(kService, kPath, QStringLiteral("AddProperty"),
                     {QStringLiteral("org.a11y.atspi.Text"), QStringLiteral("CharacterCount"),
                      QVariant::fromValue(QDBusVariant(characters))});
    }

    // The two optionals mean different things: an empty outer one says the callback did not run
    // within 5 seconds, an empty inner one says it ran and reported no text.
    std::optional<std::optional<QString>> readText(const CaptureTarget& field)
    {
        std::optional<std::optional<QString>> answer;
        platform->readText(field, [&](std::optional<QString> text) { answer = text; });
        // The call never waits for the other application.
        EXPECT_FALSE(answer.has_value()) << "the read answered before returning";
        test::waitUntil([&] { return answer.has_value(); }, 5000);
        return answer;
    }

    test::DBusMockBus bus;
    InputMethodProbe probe{QDBusConnection(QStringLiteral("none")), [] { return QString(); }};
    std::shared_ptr<AtspiConnection> connection;
    std::unique_ptr<AtspiCapturePlatform> platform;
    CaptureTarget target;
};

TEST_F(AtspiCapturePlatformTest, ReadsTextAndFocusWithoutWaiting)
{
    setLength(17);
    // The script returns the expected text only for the range 0 to -1, the whole text. A read of
    // any other range gets 'wrong range' and fails the comparison below.
    addMethod(QStringLiteral("org.a11y.atspi.Text"), QStringLiteral("GetText"), QStringLiteral("ii"),
              QStringLiteral("s"), QStringLiteral("ret = 'the KuboTech team' if args == [0, -1] else 'wrong range'"));
    // State word 0 with bit 12, "focused".
    addMethod(QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetState"), QString(), QStringLiteral("au"),
              QStringLiteral("ret = [dbus.UInt32(1 << 12), dbus.UInt32(0)]"));

    EXPECT_EQ(readText(target), std::optional<QString>(QStringLiteral("the KuboTech team")));

    std::optional<bool> focused;
    platform->readFocus(target, [&](bool answer) { focused = answer; });
    EXPECT_FALSE(focused.has_value());
    test::waitUntil([&] { return focused.has_value(); }, 5000);
    EXPECT_EQ(focused, true);

    CaptureTarget gone = target;
    gone.objectPath = QStringLiteral("/org/a11y/atspi/accessible/gone");
    // Without the reset the wait below would end at once on the earlier `true`. The mock exports
    // no object at the new path, so the call fails, and a failed call must still reach the
    // callback, as false.
    focused.reset();
    platform->readFocus(gone, [&](bool answer) { focused = answer; });
    test::waitUntil([&] { return focused.has_value(); }, 5000);
    EXPECT_EQ(focused, false);
}

// The script sleeps 2 seconds and the helper waits 5, so the read has to give up by itself before
// the reply comes. The text 'late' would fill the inner optional, and a callback that never ran
// would leave the outer one empty; both fail.
TEST_F(AtspiCapturePlatformTest, AFieldThatDoesNotAnswerInTimeReadsAsNoText)
{
    setLength(4);
    addMethod(QStringLiteral("org.a11y.atspi.Text"), QStringLiteral("GetText"), QStringLiteral("ii"),
              QStringLiteral("s"), QStringLiteral("import time; time.sleep(2); ret = 'late'"));
    EXPECT_EQ(readText(target), std::optional<std::optional<QString>>(std::optional<QString>()));
}

TEST_F(AtspiCapturePlatformTest, AWholeDocumentIsNotCopiedOverTheBus)
{
    setLength(30000);
    addMethod(QStringLiteral("org.a11y.atspi.Text"), QStringLiteral("GetText"), QStringLiteral("ii"),
              QStringLiteral("s"), QStringLiteral("ret = 'a document'"));
    EXPECT_EQ(readText(target), std::optional<std::optional<QString>>(std::optional<QString>()));
    // An empty answer alone would not show that the text stayed in the other application, as it
    // could have been fetched and then dropped. The mock's own record of GetText calls settles
    // that.
    const QVariantList reply =
        bus.callMock(kService, kPath, QStringLiteral("GetMethodCalls"), {QStringLiteral("GetText")});
    ASSERT_FALSE(reply.isEmpty());
    // a(tav): the time and the arguments of each call.
    const auto calls = reply.first().value<QDBusArgument>();
    int count = 0;
    calls.beginArray();
    while (!calls.atEnd()) {
        qulonglong time = 0;
        QVariantList arguments;
        calls.beginStructure();
        // The fields must be taken in the order of the signature, the time first and then the
        // arguments, even though only the number of calls matters.
        calls >> time >> arguments;
        calls.endStructure();
        ++count;
    }
    calls.endArray();
    EXPECT_EQ(count, 0) << "the text was read although it is past the limit";
}

TEST_F(AtspiCapturePlatformTest, PasswordFieldsAreNeverRead)
{
    addMethod(QStringLiteral("org.a11y.atspi.Text"), QStringLiteral("GetText"), QStringLiteral("ii"),
              QStringLiteral("s"), QStringLiteral("ret = 'secret'"));
    CaptureTarget password = target;
    password.role = CaptureFieldRole::password;
    std::optional<std::optional<QString>> answer;
    // The helper `readText` does not fit here because it expects no answer before the call
    // returns. For a password field the callback must already have run by then, with no text.
    platform->readText(password, [&](std::optional<QString> text) { answer = text; });
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(answer->has_value());
}

} // namespace

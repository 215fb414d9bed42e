// The Japanese input-method question against fcitx5 and IBus stand-ins on a
// private bus (python3-dbusmock), and with neither present.
#include "vocabulary/InputMethodProbe.h"
#include "support/DBusMockBus.h"
#include "support/EventLoop.h"
#include "vocabulary/AtspiCapturePlatform.h"

#include <gtest/gtest.h>

using namespace velm;

namespace {

const QString kFcitxService = QStringLiteral("org.fcitx.Fcitx5");
const QString kFcitxPath = QStringLiteral("/controller");
const QString kIBusService = QStringLiteral("org.freedesktop.IBus");
const QString kIBusPath = QStringLiteral("/org/freedesktop/IBus");

class InputMethodProbeTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(bus.isRunning()) << "no private message bus"; }

    /// fcitx5 whose current input method is `current`; Mozc is Japanese.
    void startFcitx(const QString& current)
    {
        ASSERT_TRUE(bus.startMock({}, kFcitxService, kFcitxPath, QStringLiteral("org.fcitx.Fcitx.Controller1")));
        // An empty interface name adds the method to the mock's main interface, the one given to
        // `startMock`. The input method's name is pasted between quotes into Python code, so it
        // must not contain a quote itself.
        bus.callMock(kFcitxService, kFcitxPath, QStringLiteral("AddMethod"),
                     {QString(), QStringLiteral("CurrentInputMethod"), QString(), QStringLiteral("s"),
                      QStringLiteral("ret = '%1'").arg(current)});
        // Each entry is six strings and a boolean, and the sixth string is the language. The plain
        // layout and Mozc both carry 'ja' there, so the language alone cannot tell them apart.
        bus.callMock(kFcitxService, kFcitxPath, QStringLiteral("AddMethod"),
                     {QString(), QStringLiteral("AvailableInputMethods"), QString(), QStringLiteral("a(ssssssb)"),
                      QStringLiteral("ret = [('keyboard-jp', 'Japanese', '', '', 'jp', 'ja', False), "
                                     "('mozc', 'Mozc', '', '', 'A', 'ja', True), "
                                     "('pinyin', 'Pinyin', '', '', 'P', 'zh_CN', True)]")});
    }

    /// IBus whose global engine is `name` for `language`.
    void startIBus(const QString& name, const QString& language)
    {
        ASSERT_TRUE(bus.startMock({}, kIBusService, kIBusPath, kIBusService));
        // The engine description is a serialised IBus object: type name,
        // attachments, name, long name, description, language, and more.
        const QString setUp =
            QStringLiteral("self.AddProperty('%1', 'GlobalEngine', dbus.Struct(('IBusEngineDesc', "
                           "dbus.Dictionary({}, signature='sv'), '%2', 'Engine', '', '%3', 'GPL', '', '', "
                           "'default', dbus.UInt32(0), '', '', '', '', '', '', '', ''), variant_level=1))")
                .arg(kIBusService, name, language);
        bus.callMock(kIBusService, kIBusPath, QStringLiteral("AddMethod"),
                     {QString(), QStringLiteral("SetUpEngine"), QString(), QString(), setUp});
        // AddMethod only stores the script. GlobalEngine does not exist until this call has run
        // it.
        bus.call(kIBusService, kIBusPath, kIBusService, QStringLiteral("SetUpEngine"));
    }

    // Builds a new probe for each question, so nothing carries over between two calls in a test.
    // The session connection is the private bus either way, and `withIBus` decides if the probe is
    // also given an IBus address. An empty result means no answer came within 5 seconds, which
    // fails a comparison with true as well as one with false.
    std::optional<bool> ask(bool withIBus)
    {
        const QString address = withIBus ? bus.address() : QString();
        InputMethodProbe probe(bus.connect(QStringLiteral("velm-probe-session")), [address] { return address; });
        std::optional<bool> answer;
        probe.readJapaneseInputMode([&](bool japanese) { answer = japanese; });
        test::waitUntil([&] { return answer.has_value(); }, 5000);
        return answer;
    }

    test::DBusMockBus bus;
};

TEST_F(InputMethodProbeTest, FcitxWithMozcIsJapanese)
{
    // "mozc" is looked up in the list of available methods, where its language is 'ja'.
    startFcitx(QStringLiteral("mozc"));
    EXPECT_EQ(ask(false), true);
}

TEST_F(InputMethodProbeTest, FcitxWithAKeyboardLayoutOrAnotherLanguageIsNot)
{
    // The layout is listed with the language 'ja' too, but it types keys directly and converts
    // nothing, so the answer must be false.
    startFcitx(QStringLiteral("keyboard-jp"));
    EXPECT_EQ(ask(false), false);
}

TEST_F(InputMethodProbeTest, IBusEngineIsAskedWhenFcitxIsAbsent)
{
    // No fcitx5 service is on the bus here, so the answer has to come from the IBus engine.
    startIBus(QStringLiteral("mozc-jp"), QStringLiteral("ja"));
    EXPECT_EQ(ask(true), true);
}

TEST_F(InputMethodProbeTest, IBusJapaneseLayoutIsNotConverting)
{
    // The same language as in the test above, so only the engine's name can make the difference.
    startIBus(QStringLiteral("xkb:jp::jpn"), QStringLiteral("ja"));
    EXPECT_EQ(ask(true), false);
}

TEST_F(InputMethodProbeTest, NoInputMethodAnswersFalse)
{
    EXPECT_EQ(ask(false), false);
    // The address leads to a running bus on which no IBus service exists. The probe must still
    // call back with false and not leave its caller waiting.
    EXPECT_EQ(ask(true), false);
}

TEST(InputMethodEngines, Table)
{
    struct Case {
        const char* name;
        const char* language;
        bool japanese;
    };
    // Both the name and the language count: "ja_JP" is accepted as Japanese for "kkc", while
    // "xkb:jp::jpn" and "keyboard-jp" are refused despite "ja".
    const Case cases[] = {
        {"mozc-jp", "ja", true},      {"anthy", "ja", true},      {"kkc", "ja_JP", true}, {"xkb:jp::jpn", "ja", false},
        {"keyboard-jp", "ja", false}, {"pinyin", "zh_CN", false}, {"", "ja", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            InputMethodProbe::isJapaneseConvertingEngine(QString::fromLatin1(c.name), QString::fromLatin1(c.language)),
            c.japanese)
            << c.name;
}

// A password field has the same role as a plain text field, AXTextField, and only the subrole sets
// it apart. The subrole has to win, because the platform's refusal to read passwords depends on
// the role found here.
TEST(CaptureFieldRoles, PasswordsAndWebAreasAreTheirOwnKinds)
{
    struct Case {
        const char* role;
        const char* subrole;
        CaptureFieldRole expected;
    };
    const Case cases[] = {
        {"AXTextField", "", CaptureFieldRole::textField},
        {"AXTextArea", "", CaptureFieldRole::textArea},
        {"AXComboBox", "", CaptureFieldRole::comboBox},
        {"AXWebArea", "", CaptureFieldRole::webArea},
        {"AXTextField", "AXSecureTextField", CaptureFieldRole::password},
        {"AXButton", "", CaptureFieldRole::other},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AtspiCapturePlatform::fieldRoleOf(QString::fromLatin1(c.role), QString::fromLatin1(c.subrole)),
                  c.expected)
            << c.role << " " << c.subrole;
}

} // namespace

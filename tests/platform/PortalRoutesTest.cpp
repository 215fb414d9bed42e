/*
 * Runs PortalKeyOutput and PortalGlobalHotKeys against a scripted desktop portal on a D-Bus daemon
 * of the test's own. A test calls startPortal, scripts the portal's answers, builds the object
 * under test on the returned connection and calls its start. It then waits on the event loop for a
 * state, a Qt signal or a recorded call, because requests and answers travel asynchronously. What
 * was sent is judged from the calls the portal recorded, and desktop events are played back as
 * D-Bus signals. A short spin before a check that something did not happen gives it time to
 * happen.
 */
#include "ScriptedPortal.h"

#include "platform/linux/DesktopSession.h"
#include "platform/linux/PortalGlobalHotKeys.h"
#include "platform/linux/PortalKeyOutput.h"
#include "support/EventLoop.h"
#include "support/SkipOrFail.h"

#include <QCoroTask>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <optional>

/// One entry of the shortcuts portal's a(sa{sv}), as the desktop sends it.
struct BoundShortcut {
    QString id;
    QVariantMap properties;
};
// This lets the struct travel in a QVariant. Marshalling it over D-Bus also needs
// qDBusRegisterMetaType for the struct and for its list, which the tests that send such lists call
// first.
Q_DECLARE_METATYPE(BoundShortcut)

QDBusArgument& operator<<(QDBusArgument& argument, const BoundShortcut& shortcut)
{
    // The begin and end calls wrap both fields into one (sa{sv}) structure. Without them the id
    // and the map would be written as two separate values and a list of shortcuts would have the
    // wrong signature.
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, BoundShortcut& shortcut)
{
    // Fields must be read in the order they were written, id first, since a D-Bus structure
    // carries no field names.
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

using namespace velm;
using velm::test::DBusMockBus;
using velm::test::ScriptedPortal;

namespace {

const QString kRemoteDesktop = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
const QString kGlobalShortcuts = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
// These are the application's key numbers, not the input-event codes the portal receives: key 9
// with kControl goes out as code 47 pressed inside code 29. The modifier masks are separate bits
// and combine by OR, so kControl | kOption is 6144.
constexpr quint16 kVirtualKeyV = 9;
constexpr quint16 kVirtualKeySpace = 49;
constexpr int kControl = 4096;
constexpr int kOption = 2048;

// The fixture owns the bus and at most one portal at a time. Tests that loop over cases call
// startPortal once per case, which gives every case a portal with an empty call record, so counts
// such as "one CreateSession" hold per case.
class PortalRoutesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // googletest does not run a test's body after a skip or a fatal failure in SetUp, so the
        // bodies need no check of their own for a running bus.
        if (!m_bus.isRunning())
            SKIP_OR_FAIL_UNDER_CI("dbus-daemon could not be started");
    }

    /// The portal stand-in offering `interfaces`, and our connection to the bus.
    QDBusConnection startPortal(const QStringList& interfaces)
    {
        if (m_portal) {
            // The next stand-in takes the portal's name once the last one let it go.
            m_portal.reset();
            // Destroying the portal and the bus dropping its name are not one step, so a separate
            // connection asks the bus until the name is gone. Registering the next portal earlier
            // could fail on the name still being taken.
            QDBusConnection watcher = m_bus.connect(QStringLiteral("watcher"));
            EXPECT_TRUE(velm::test::waitUntil([&] {
                return !watcher.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.portal.Desktop"));
            }));
        }
        m_portal.emplace(m_bus.address(), interfaces);
        EXPECT_TRUE(m_portal->isRegistered());
        // The running number gives each call its own connection name, client-1, then client-2, so
        // a later case does not share the connection of an earlier one.
        return m_bus.connect(QStringLiteral("client-%1").arg(++m_clients));
    }

    /// The keys sent, as (input-event code, pressed) pairs.
    QList<QPair<int, bool>> sentKeys() const
    {
        // Arguments 0 and 1 of the call are the session and the options; 2 is the key code and 3
        // the state, where 1 means pressed. The portal must have been started, since the optional
        // is dereferenced unchecked.
        QList<QPair<int, bool>> keys;
        for (const auto& call : m_portal->callsOf(QStringLiteral("NotifyKeyboardKeycode")))
            keys.append({call.arguments.value(2).toInt(), call.arguments.value(3).toUInt() == 1});
        return keys;
    }

    // Members are destroyed in reverse order, so the portal goes away before the bus it is
    // connected to.
    DBusMockBus m_bus;
    std::optional<ScriptedPortal> m_portal;
    int m_clients = 0;
};

TEST_F(PortalRoutesTest, RemoteDesktopAsksOnceThenSendsKeysInOrder)
{
    const QDBusConnection client = startPortal({kRemoteDesktop});
    // Version 2 is what allows the persistence options checked below; with version 1 they have to
    // be left out.
    m_portal->setVersion(kRemoteDesktop, 2);
    // The leading 0 is the response code for success. The value 1 under "devices" says the
    // keyboard was granted, and the token is what a later run can pass in to avoid being asked
    // again.
    m_portal->setAnswer(
        QStringLiteral("Start"),
        {0, {{QStringLiteral("devices"), uint(1)}, {QStringLiteral("restore_token"), QStringLiteral("t-1")}}});
    PortalKeyOutput output(client);
    QSignalSpy tokens(&output, &PortalKeyOutput::restoreTokenChanged);
    EXPECT_FALSE(output.postKeystroke(kVirtualKeyV, kControl)) << "nothing is sent before the user allowed it";
    output.start();
    ASSERT_TRUE(velm::test::waitUntil([&] { return output.state() == PortalKeyOutput::State::ready; }));

    const auto select = m_portal->callsOf(QStringLiteral("SelectDevices"));
    ASSERT_EQ(select.size(), 1);
    // Asks for device type 1, the keyboard, and nothing else. No restore_token is expected because
    // the output was constructed without one.
    EXPECT_EQ(select[0].options().value(QStringLiteral("types")).toUInt(), 1u);
    EXPECT_EQ(select[0].options().value(QStringLiteral("persist_mode")).toUInt(), 2u);
    EXPECT_FALSE(select[0].options().contains(QStringLiteral("restore_token")));
    // The token from the Start answer is announced through the signal exactly once, so a listener
    // can keep it.
    ASSERT_EQ(tokens.size(), 1);
    EXPECT_EQ(tokens[0][0].toString(), QStringLiteral("t-1"));

    ASSERT_TRUE(output.postKeystroke(kVirtualKeyV, kControl));
    ASSERT_TRUE(output.postTypingKey({/*X keycode of A*/ 38, 512}));
    // Modifiers enclose the key: 29 down, 47 down, 47 up, 29 up for the first chord. For the typed
    // key, X keycodes lie 8 above input-event codes, so 38 becomes 30, and modifier bit 512 is
    // sent as code 42 around it.
    const QList<QPair<int, bool>> expected{{29, true}, {47, true}, {47, false}, {29, false},
                                           {42, true}, {30, true}, {30, false}, {42, false}};
    // postKeystroke and postTypingKey return true once the keys are accepted, not once they are
    // sent, so the test waits for all eight events before it compares their order.
    ASSERT_TRUE(velm::test::waitUntil([&] { return sentKeys().size() == expected.size(); }));
    EXPECT_EQ(sentKeys(), expected);
    const QString session = m_portal->callsOf(QStringLiteral("NotifyKeyboardKeycode"))[0]
                                .arguments.value(0)
                                .value<QDBusObjectPath>()
                                .path();
    EXPECT_TRUE(session.startsWith(QStringLiteral("/org/freedesktop/portal/desktop/session/")));
}

TEST_F(PortalRoutesTest, RemoteDesktopSendsEachKeyOnlyOnceTheLastWasAnswered)
{
    const QDBusConnection client = startPortal({kRemoteDesktop});
    // With the replies held, a key call stays unanswered until the test releases it, which makes
    // visible whether a second key is sent too early.
    m_portal->holdReplies(QStringLiteral("NotifyKeyboardKeycode"));
    PortalKeyOutput output(client);
    output.start();
    ASSERT_TRUE(velm::test::waitUntil([&] { return output.state() == PortalKeyOutput::State::ready; }));

    // A paste chord and a typed key queued behind it; the portal answers
    // each key late, and the two chords' answers would cross if both were out.
    ASSERT_TRUE(output.postKeystroke(kVirtualKeyV, kControl));
    ASSERT_TRUE(output.postTypingKey({/*X keycode of A*/ 38, 512}));
    const QList<QPair<int, bool>> expected{{29, true}, {47, true}, {47, false}, {29, false},
                                           {42, true}, {30, true}, {30, false}, {42, false}};
    // In step n, exactly n keys have been sent and one answer is outstanding. In step 3, for
    // instance, the last key is expected[2], the release of 47, and 42 down of the second chord
    // can't appear before step 5.
    for (qsizetype sent = 1; sent <= expected.size(); ++sent) {
        SCOPED_TRACE(sent);
        ASSERT_TRUE(velm::test::waitUntil([&] { return m_portal->heldReplyCount() == 1; }));
        // The spin gives a key sent too early time to arrive, so that the count below would catch
        // it.
        velm::test::spinFor(30);
        ASSERT_EQ(sentKeys().size(), sent) << "the next key waits for the portal's answer";
        EXPECT_EQ(sentKeys().last(), expected[sent - 1]);
        m_portal->releaseHeldReply(0);
    }
    ASSERT_TRUE(velm::test::waitUntil([&] { return m_portal->heldReplyCount() == 0; }));
    EXPECT_EQ(sentKeys(), expected);
}

// Traces one chord of four events with a failure on the first. 29 down is refused, so 47 down is
// dropped, but 47 up and 29 up still go out: a superfluous release does no harm, whereas a missing
// one could leave a key stuck.
TEST_F(PortalRoutesTest, RemoteDesktopKeyRefusedDropsThePressesBehindItButNotTheReleases)
{
    const QDBusConnection client = startPortal({kRemoteDesktop});
    m_portal->holdReplies(QStringLiteral("NotifyKeyboardKeycode"));
    PortalKeyOutput output(client);
    output.start();
    ASSERT_TRUE(velm::test::waitUntil([&] { return output.state() == PortalKeyOutput::State::ready; }));
    ASSERT_TRUE(output.postKeystroke(kVirtualKeyV, kControl));
    ASSERT_TRUE(velm::test::waitUntil([&] { return m_portal->heldReplyCount() == 1; }));
    m_portal->releaseHeldReply(0, /*failed*/ true); // Ctrl down was not taken: V alone would type "v"
    // Events 2 and 3 are the two releases. They too go out one at a time, the second after the
    // answer to the first.
    for (qsizetype sent = 2; sent <= 3; ++sent) {
        ASSERT_TRUE(velm::test::waitUntil([&] { return sentKeys().size() == sent; }));
        ASSERT_TRUE(velm::test::waitUntil([&] { return m_portal->heldReplyCount() == 1; }));
        m_portal->releaseHeldReply(0);
    }
    // Leaves time for a late 47 down, so the comparison also proves that the dropped press does
    // not follow after the releases.
    velm::test::spinFor(50);
    EXPECT_EQ(sentKeys(), (QList<QPair<int, bool>>{{29, true}, {47, false}, {29, false}}));
}

// The kept token is handed over at construction. Version 2 gets it back in SelectDevices together
// with persist_mode, while version 1 gets neither, yet the session becomes ready in both.
TEST_F(PortalRoutesTest, RemoteDesktopReusesTheKeptRestoreTokenWhereThePortalTakesOne)
{
    for (const uint version : {1u, 2u}) {
        SCOPED_TRACE(version);
        const QDBusConnection client = startPortal({kRemoteDesktop});
        m_portal->setVersion(kRemoteDesktop, version);
        // The output lives inside the loop body, so it is gone before the next round's startPortal
        // replaces the portal it talks to.
        PortalKeyOutput output(client, QStringLiteral("kept-token"));
        // True before start, because it rests on the kept token and not on any answer from the
        // portal.
        EXPECT_TRUE(output.canStartUnasked());
        QSignalSpy tokens(&output, &PortalKeyOutput::restoreTokenChanged);
        output.start();
        ASSERT_TRUE(velm::test::waitUntil([&] { return output.state() == PortalKeyOutput::State::ready; }));
        const auto select = m_portal->callsOf(QStringLiteral("SelectDevices"));
        ASSERT_EQ(select.size(), 1);
        const QVariantMap options = select[0].options();
        if (version == 1) {
            // Version 1 refuses a call with options it does not know.
            EXPECT_FALSE(options.contains(QStringLiteral("restore_token")));
            EXPECT_FALSE(options.contains(QStringLiteral("persist_mode")));
        } else {
            EXPECT_EQ(options.value(QStringLiteral("restore_token")).toString(), QStringLiteral("kept-token"));
            EXPECT_EQ(options.value(QStringLiteral("persist_mode")).toUInt(), 2u);
        }
        EXPECT_TRUE(tokens.isEmpty()) << "no new token was handed out";
    }
}

TEST_F(PortalRoutesTest, RemoteDesktopStartsOnceWhenNeededAndNeverAsksAgainAfterARefusal)
{
    const QDBusConnection client = startPortal({kRemoteDesktop});
    PortalKeyOutput output(client);
    EXPECT_FALSE(output.canStartUnasked()) << "no permission kept: asked when a dictation needs it";
    // Response code 1 with no results stands for the user cancelling the dialog, which ends in the
    // refused state.
    m_portal->setAnswer(QStringLiteral("Start"), {1, {}});
    output.startIfIdle();
    ASSERT_TRUE(velm::test::waitUntil([&] { return output.state() == PortalKeyOutput::State::refused; }));
    // Refused does not count as idle, so this second call must do nothing. The one CreateSession
    // counted below comes from the first call.
    output.startIfIdle();
    velm::test::spinFor(50);
    EXPECT_EQ(m_portal->callsOf(QStringLiteral("CreateSession")).size(), 1) << "the user said no in this run";
}

TEST_F(PortalRoutesTest, RemoteDesktopAwaitsTheUsersAnswerWhileTheDesktopAsks)
{
    const QDBusConnection client = startPortal({kRemoteDesktop});
    // The desktop's dialog is up: Start is answered only when the user does.
    m_portal->setAnswer(QStringLiteral("Start"), {0, {}, /*silent*/ true});
    PortalKeyOutput output(client);
    EXPECT_FALSE(output.awaitsPermission());
    output.start();
    ASSERT_TRUE(velm::test::waitUntil([&] { return !m_portal->callsOf(QStringLiteral("Start")).isEmpty(); }));
    // Awaiting begins once Start has been called, not with start() itself, because Start is the
    // step at which the desktop shows its dialog.
    EXPECT_TRUE(output.awaitsPermission());
    // Nobody answers here, so this wait ends by its 50 ms limit; the permission is still open
    // afterwards.
    QCoro::waitFor(output.untilPermissionAnswered(std::chrono::milliseconds(50)));
    EXPECT_TRUE(output.awaitsPermission()) << "the wait is bounded";

    bool answered = false;
    // Named: the coroutine's frame refers to the lambda's captures.
    const auto awaitAnswer = [&]() -> QCoro::Task<void> {
        auto wait = output.untilPermissionAnswered(std::chrono::seconds(30));
        co_await wait;
        answered = true;
    };
    // A QCoro task starts running at once and goes on until its first suspension, here the
    // co_await with the 30 second limit. The task object is kept so that the coroutine can resume
    // after the answer.
    auto waiting = awaitAnswer();
    velm::test::spinFor(50);
    EXPECT_FALSE(answered);
    const ScriptedPortal::Call start = m_portal->callsOf(QStringLiteral("Start"))[0];
    // The portal answers on a request object whose path the caller can work out: its unique bus
    // name without the colon and with dots as underscores, then the handle_token it sent. A client
    // named ":1.7" with token "abc" gets ".../request/1_7/abc".
    const QString requestPath = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                                    .arg(client.baseService().mid(1).replace(QLatin1Char('.'), QLatin1Char('_')),
                                         start.options().value(QStringLiteral("handle_token")).toString());
    // Plays the user's consent: code 0 with the keyboard granted. It ends the wait long before its
    // limit and makes the output ready.
    m_portal->emitSignal(requestPath, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"),
                         {uint(0), QVariantMap{{QStringLiteral("devices"), uint(1)}}});
    ASSERT_TRUE(velm::test::waitUntil([&] { return answered; }));
    EXPECT_EQ(output.state(), PortalKeyOutput::State::ready);
    EXPECT_FALSE(output.awaitsPermission());
}

// The refusal can come at different steps and in different forms, but the outcome has to be the
// same: state refused, keystrokes turned down with false and no key call at the portal.
TEST_F(PortalRoutesTest, RefusedOrWithdrawnKeyboardSendsNothing)
{
    struct Case {
        const char* name;
        QString member;
        ScriptedPortal::Answer answer;
    };
    // Codes 1 and 2 are both failures. The last row succeeds with code 0 but grants device type 2
    // alone; without the keyboard's 1 that is useless for sending keys and counts as refused.
    const Case cases[] = {
        {"user cancelled", QStringLiteral("Start"), {1, {}}},
        {"portal refused the session", QStringLiteral("CreateSession"), {2, {}}},
        {"pointer only", QStringLiteral("Start"), {0, {{QStringLiteral("devices"), uint(2)}}}},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        const QDBusConnection client = startPortal({kRemoteDesktop});
        m_portal->setAnswer(item.member, item.answer);
        PortalKeyOutput output(client);
        output.start();
        ASSERT_TRUE(velm::test::waitUntil([&] { return output.state() == PortalKeyOutput::State::refused; }));
        EXPECT_FALSE(output.postKeystroke(kVirtualKeyV, kControl));
        velm::test::spinFor(50);
        EXPECT_TRUE(sentKeys().isEmpty());
    }
}

TEST_F(PortalRoutesTest, ClosedSessionStopsSending)
{
    const QDBusConnection client = startPortal({kRemoteDesktop});
    PortalKeyOutput output(client);
    output.start();
    ASSERT_TRUE(velm::test::waitUntil([&] { return output.state() == PortalKeyOutput::State::ready; }));
    // SelectDevices takes the session as its first argument, so the path under which the portal
    // knows this session can be read from the recorded call. The Closed signal has to come from
    // that same object path.
    const QString session =
        m_portal->callsOf(QStringLiteral("SelectDevices"))[0].arguments.value(0).value<QDBusObjectPath>().path();
    m_portal->emitSignal(session, QStringLiteral("org.freedesktop.portal.Session"), QStringLiteral("Closed"), {});
    // A session that ends after it was ready leads to closed, a state distinct from refused, and
    // keystrokes are then turned down as well.
    ASSERT_TRUE(velm::test::waitUntil([&] { return output.state() == PortalKeyOutput::State::closed; }));
    EXPECT_FALSE(output.postKeystroke(kVirtualKeyV, kControl));
}

TEST_F(PortalRoutesTest, ResponseFromAnotherProgramIsNotTakenForThePortals)
{
    const QDBusConnection client = startPortal({kRemoteDesktop});
    // A silent answer records the call but sends no Response, so the output stays in its first
    // step and a response from elsewhere has a chance to be mistaken for the real one.
    m_portal->setAnswer(QStringLiteral("CreateSession"), {0, {}, /*silent*/ true});
    QDBusConnection impostor = m_bus.connect(QStringLiteral("impostor"));
    PortalKeyOutput output(client);
    output.start();
    ASSERT_TRUE(velm::test::waitUntil([&] { return !m_portal->callsOf(QStringLiteral("CreateSession")).isEmpty(); }));
    const ScriptedPortal::Call create = m_portal->callsOf(QStringLiteral("CreateSession"))[0];
    const QString requestPath = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                                    .arg(client.baseService().mid(1).replace(QLatin1Char('.'), QLatin1Char('_')),
                                         create.options().value(QStringLiteral("handle_token")).toString());
    const QVariantList granted{uint(0), QVariantMap{{QStringLiteral("session_handle"), QStringLiteral("/forged")}}};
    // Path, interface, member and contents all match what the output waits for. The one difference
    // is the sender, which the bus itself fills in with the impostor's connection name.
    QDBusMessage forged = QDBusMessage::createSignal(requestPath, QStringLiteral("org.freedesktop.portal.Request"),
                                                     QStringLiteral("Response"));
    forged.setArguments(granted);
    impostor.send(forged);
    velm::test::spinFor(150);
    EXPECT_EQ(output.state(), PortalKeyOutput::State::starting) << "a forged answer is ignored";
    // Had the answer been accepted, SelectDevices would be the next call, so its absence shows
    // that the sequence did not move on.
    EXPECT_TRUE(m_portal->callsOf(QStringLiteral("SelectDevices")).isEmpty());

    // The same answer from the portal itself is taken.
    m_portal->emitSignal(requestPath, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"),
                         granted);
    // With the same path and contents but the portal as sender, the sequence continues. This rules
    // out that the earlier signal was ignored for being malformed.
    EXPECT_TRUE(velm::test::waitUntil([&] { return !m_portal->callsOf(QStringLiteral("SelectDevices")).isEmpty(); }));
}

TEST_F(PortalRoutesTest, GlobalShortcutsBindTogetherAndMapToPressAndRelease)
{
    // The types must be registered before the list is put into an answer, or Qt D-Bus can't
    // marshal it.
    qDBusRegisterMetaType<BoundShortcut>();
    qDBusRegisterMetaType<QList<BoundShortcut>>();
    const QDBusConnection client = startPortal({kGlobalShortcuts});
    // The desktop lists what it bound.
    const QVariantMap bound{{QStringLiteral("trigger_description"), QStringLiteral("Ctrl+Alt+Space")}};
    m_portal->setAnswer(QStringLiteral("BindShortcuts"),
                        {0,
                         {{QStringLiteral("shortcuts"),
                           QVariant::fromValue(QList<BoundShortcut>{
                               {PortalGlobalHotKeys::shortcutId(kVirtualKeySpace, kControl | kOption), bound}})}}});
    PortalGlobalHotKeys hotKeys(client);
    QSignalSpy pressed(&hotKeys, &GlobalHotKeys::hotKeyPressed);
    QSignalSpy released(&hotKeys, &GlobalHotKeys::hotKeyReleased);
    hotKeys.start();
    // Grabs return true although no session exists yet. Both happen before the event loop runs
    // again, so they are collected and reach the portal in a single BindShortcuts.
    EXPECT_TRUE(hotKeys.grab(kVirtualKeySpace, kControl | kOption));
    EXPECT_TRUE(hotKeys.grab(kVirtualKeyV, kControl));
    ASSERT_TRUE(velm::test::waitUntil([&] { return !m_portal->callsOf(QStringLiteral("BindShortcuts")).isEmpty(); }));
    velm::test::spinFor(50);
    const auto binds = m_portal->callsOf(QStringLiteral("BindShortcuts"));
    ASSERT_EQ(binds.size(), 1) << "grabs of one turn are bound in one request";
    const QString session = binds[0].arguments.value(0).value<QDBusObjectPath>().path();
    // The shortcut list arrives as a QDBusArgument and has to be taken apart in wire order: the
    // array, in it one structure per shortcut, and in that the id followed by the property map.
    const QDBusArgument list = binds[0].arguments.value(1).value<QDBusArgument>();
    QStringList ids;
    QStringList triggers;
    list.beginArray();
    while (!list.atEnd()) {
        QString id;
        QVariantMap properties;
        list.beginStructure();
        list >> id >> properties;
        list.endStructure();
        ids << id;
        triggers << properties.value(QStringLiteral("preferred_trigger")).toString();
    }
    list.endArray();
    // The order of the grabs is kept, and the ids are the ones shortcutId derives from key and
    // modifiers; the desktop's signals later name a shortcut by this id alone.
    EXPECT_EQ(ids, (QStringList{PortalGlobalHotKeys::shortcutId(kVirtualKeySpace, kControl | kOption),
                                PortalGlobalHotKeys::shortcutId(kVirtualKeyV, kControl)}));
    EXPECT_EQ(triggers, (QStringList{QStringLiteral("CTRL+ALT+space"), QStringLiteral("CTRL+v")}));

    const QString spaceId = PortalGlobalHotKeys::shortcutId(kVirtualKeySpace, kControl | kOption);
    // Builds the argument list of Activated and Deactivated: session, shortcut id, timestamp and
    // options. The session path is a parameter so that a foreign session can be tried as well.
    auto send = [&](const QString& member, const QString& sessionPath, const QString& id) {
        m_portal->emitSignal(QStringLiteral("/org/freedesktop/portal/desktop"), kGlobalShortcuts, member,
                             {QVariant::fromValue(QDBusObjectPath(sessionPath)), id, qulonglong(1), QVariantMap()});
    };
    send(QStringLiteral("Activated"), QStringLiteral("/org/freedesktop/portal/desktop/session/other/x"), spaceId);
    send(QStringLiteral("Activated"), session, spaceId);
    send(QStringLiteral("Activated"), session, spaceId); // held: some desktops repeat
    send(QStringLiteral("Deactivated"), session, spaceId);
    // Signals from one sender arrive in order, so once the release has been seen, the three
    // Activated signals before it have been handled too.
    ASSERT_TRUE(velm::test::waitUntil([&] { return released.size() == 1; }));
    velm::test::spinFor(50);
    // Three Activated signals make one press: the first belongs to another session and the third
    // repeats a shortcut that is already down.
    ASSERT_EQ(pressed.size(), 1) << "another session's shortcut and a repeat are not presses";
    EXPECT_EQ(pressed[0][0].value<quint16>(), kVirtualKeySpace);
    EXPECT_EQ(pressed[0][1].toInt(), kControl | kOption);
    EXPECT_EQ(released[0][0].value<quint16>(), kVirtualKeySpace);

    // A key ungrabbed while held still gets its release, and presses go on.
    send(QStringLiteral("Activated"), session, spaceId);
    ASSERT_TRUE(velm::test::waitUntil([&] { return pressed.size() == 2; }));
    // The key is down at this moment. The Deactivated that follows must still produce the release,
    // or a listener would believe the key held for good.
    hotKeys.ungrab(kVirtualKeySpace, kControl | kOption);
    send(QStringLiteral("Deactivated"), session, spaceId);
    ASSERT_TRUE(velm::test::waitUntil([&] { return released.size() == 2; }));
    const QString vId = PortalGlobalHotKeys::shortcutId(kVirtualKeyV, kControl);
    // The other shortcut still works in the session bound at the start, so the ungrab took nothing
    // away from it.
    send(QStringLiteral("Activated"), session, vId);
    ASSERT_TRUE(velm::test::waitUntil([&] { return pressed.size() == 3; }));
    EXPECT_EQ(pressed[2][0].value<quint16>(), kVirtualKeyV);
}

// The desktop reports a shortcut as a whole, not its single keys, so keysDown derives them: while
// the shortcut is active, its key and the key codes of its modifiers count as down.
TEST_F(PortalRoutesTest, GlobalShortcutHeldCountsAsItsKeysDownUntilReleased)
{
    const QDBusConnection client = startPortal({kGlobalShortcuts});
    PortalGlobalHotKeys hotKeys(client);
    QSignalSpy pressed(&hotKeys, &GlobalHotKeys::hotKeyPressed);
    QSignalSpy released(&hotKeys, &GlobalHotKeys::hotKeyReleased);
    hotKeys.start();
    ASSERT_TRUE(hotKeys.grab(kVirtualKeySpace, kControl | kOption));
    ASSERT_TRUE(velm::test::waitUntil([&] { return !m_portal->callsOf(QStringLiteral("BindShortcuts")).isEmpty(); }));
    const QString session =
        m_portal->callsOf(QStringLiteral("BindShortcuts"))[0].arguments.value(0).value<QDBusObjectPath>().path();
    const QString spaceId = PortalGlobalHotKeys::shortcutId(kVirtualKeySpace, kControl | kOption);
    // keysDown is asked about a set and returns those of it that are down. Key V and Shift are
    // included as keys that must not show up, as they are not part of the shortcut.
    const QSet<int> every{kVirtualKeySpace, kVirtualKeyV, /*Control*/ 59, /*Option*/ 58, /*Shift*/ 56};
    EXPECT_TRUE(hotKeys.keysDown(every).isEmpty());
    const auto send = [&](const QString& member) {
        m_portal->emitSignal(QStringLiteral("/org/freedesktop/portal/desktop"), kGlobalShortcuts, member,
                             {QVariant::fromValue(QDBusObjectPath(session)), spaceId, qulonglong(1), QVariantMap()});
    };
    // A paste waits while the shortcut that stopped the dictation is held,
    // and its modifiers a moment longer: the desktop tells the release of
    // the key, the hand lets go of Ctrl and Alt after it.
    hotKeys.setModifierReleaseMs(60000);
    send(QStringLiteral("Activated"));
    ASSERT_TRUE(velm::test::waitUntil([&] { return pressed.size() == 1; }));
    EXPECT_EQ(hotKeys.keysDown(every), (QSet<int>{kVirtualKeySpace, 59, 58}));
    send(QStringLiteral("Deactivated"));
    ASSERT_TRUE(velm::test::waitUntil([&] { return released.size() == 1; }));
    // Deactivated takes the space key out at once, while 59 and 58 stay down for the set delay. A
    // delay of 60000 ms can't run out during the test, so the check does not depend on timing.
    EXPECT_EQ(hotKeys.keysDown(every), (QSet<int>{59, 58}));
    // With a delay of 0 the modifiers go up together with the key, so nothing is left down after
    // the second release.
    hotKeys.setModifierReleaseMs(0);
    send(QStringLiteral("Activated"));
    send(QStringLiteral("Deactivated"));
    ASSERT_TRUE(velm::test::waitUntil([&] { return released.size() == 2; }));
    EXPECT_TRUE(hotKeys.keysDown(every).isEmpty());
}

TEST_F(PortalRoutesTest, GlobalShortcutsTellTheKeysTheDesktopBound)
{
    qDBusRegisterMetaType<BoundShortcut>();
    qDBusRegisterMetaType<QList<BoundShortcut>>();
    const QDBusConnection client = startPortal({kGlobalShortcuts});
    const QString spaceId = PortalGlobalHotKeys::shortcutId(kVirtualKeySpace, kControl | kOption);
    const QString vId = PortalGlobalHotKeys::shortcutId(kVirtualKeyV, kControl);
    const QVariantMap label{{QStringLiteral("description"), QStringLiteral("Velmorandine")}};
    // The two maps differ in trigger_description alone. Its presence is what makes a shortcut
    // count as bound: the space entry has it, the V entry has just its description.
    QVariantMap bound = label;
    bound.insert(QStringLiteral("trigger_description"), QStringLiteral("Ctrl+Alt+Space"));
    // The desktop binds the first and leaves the second without keys.
    m_portal->setAnswer(
        QStringLiteral("BindShortcuts"),
        {0,
         {{QStringLiteral("shortcuts"), QVariant::fromValue(QList<BoundShortcut>{{spaceId, bound}, {vId, label}})}}});
    PortalGlobalHotKeys hotKeys(client);
    QSignalSpy changed(&hotKeys, &GlobalHotKeys::triggersChanged);
    hotKeys.start();
    ASSERT_TRUE(hotKeys.grab(kVirtualKeySpace, kControl | kOption));
    ASSERT_TRUE(hotKeys.grab(kVirtualKeyV, kControl));
    // A successful grab says nothing about keys yet; the trigger is unbound until the portal's
    // answer has been read.
    EXPECT_FALSE(hotKeys.trigger(kVirtualKeySpace, kControl | kOption).bound) << "before the desktop answered";

    // The answer covers two shortcuts but is announced by one signal.
    ASSERT_TRUE(velm::test::waitUntil([&] { return changed.size() == 1; }));
    HotKeyTrigger space = hotKeys.trigger(kVirtualKeySpace, kControl | kOption);
    EXPECT_TRUE(space.bound);
    EXPECT_EQ(space.description, QStringLiteral("Ctrl+Alt+Space"));
    EXPECT_FALSE(hotKeys.trigger(kVirtualKeyV, kControl).bound);

    // The user gives it other keys in the desktop's settings; another
    // session's change is not ours.
    const QString session =
        m_portal->callsOf(QStringLiteral("BindShortcuts")).value(0).arguments.value(0).value<QDBusObjectPath>().path();
    QVariantMap rebound = label;
    rebound.insert(QStringLiteral("trigger_description"), QStringLiteral("Super+D"));
    // Sends a ShortcutsChanged that lists the space shortcut alone, with "Super+D" as its new
    // keys. The session path is a parameter, so the same change can come from a foreign session
    // first and then from our own.
    const auto change = [&](const QString& sessionPath) {
        m_portal->emitSignal(QStringLiteral("/org/freedesktop/portal/desktop"), kGlobalShortcuts,
                             QStringLiteral("ShortcutsChanged"),
                             {QVariant::fromValue(QDBusObjectPath(sessionPath)),
                              QVariant::fromValue(QList<BoundShortcut>{{spaceId, rebound}})});
    };
    change(QStringLiteral("/org/freedesktop/portal/desktop/session/other/x"));
    change(session);
    ASSERT_TRUE(velm::test::waitUntil([&] { return changed.size() >= 2; }));
    EXPECT_EQ(changed.size(), 2);
    // The copy taken earlier still holds the old description, so the trigger has to be asked for
    // again.
    space = hotKeys.trigger(kVirtualKeySpace, kControl | kOption);
    EXPECT_EQ(space.description, QStringLiteral("Super+D"));
    EXPECT_FALSE(hotKeys.trigger(kVirtualKeyV, kControl).bound) << "a change names only the shortcuts it changes";
}

// Covers desktops that take the shortcuts with CreateSession and answer BindShortcuts with an
// empty list. What is really bound then shows in ListShortcuts, and that list decides between a
// known trigger and the bindingFailed signal.
TEST_F(PortalRoutesTest, GlobalShortcutsGrabbedAtLaunchGoWithTheSession)
{
    qDBusRegisterMetaType<BoundShortcut>();
    qDBusRegisterMetaType<QList<BoundShortcut>>();
    const QString spaceId = PortalGlobalHotKeys::shortcutId(kVirtualKeySpace, kControl | kOption);
    QVariantMap bound{{QStringLiteral("description"), QStringLiteral("Velmorandine")},
                      {QStringLiteral("trigger_description"), QStringLiteral("Ctrl+Alt+Space")}};
    struct Case {
        const char* name;
        QList<BoundShortcut> listed; ///< What the desktop's own list holds afterwards.
        bool told;                   ///< The user hears that nothing was bound.
        bool grabbedLate;            ///< The key was grabbed once the first session was there.
    };
    const Case cases[] = {
        {"the desktop bound them at CreateSession", {{spaceId, bound}}, false, false},
        {"the desktop bound nothing", {}, true, false},
        {"a key grabbed later makes a new session", {{spaceId, bound}}, false, true},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        const QDBusConnection client = startPortal({kGlobalShortcuts});
        // Such a desktop answers BindShortcuts with success and an empty list.
        m_portal->setAnswer(QStringLiteral("BindShortcuts"),
                            {0, {{QStringLiteral("shortcuts"), QVariant::fromValue(QList<BoundShortcut>{})}}});
        m_portal->setAnswer(QStringLiteral("ListShortcuts"),
                            {0, {{QStringLiteral("shortcuts"), QVariant::fromValue(item.listed)}}});
        PortalGlobalHotKeys hotKeys(client);
        QSignalSpy failed(&hotKeys, &PortalGlobalHotKeys::bindingFailed);
        hotKeys.start();
        // Waiting for ready before the grab means the first session was created with no shortcuts
        // to carry. Otherwise the grab falls into the same turn as start and goes along with the
        // first CreateSession.
        if (item.grabbedLate) {
            ASSERT_TRUE(velm::test::waitUntil([&] { return hotKeys.state() == PortalGlobalHotKeys::State::ready; }));
        }
        ASSERT_TRUE(hotKeys.grab(kVirtualKeySpace, kControl | kOption));
        // A late grab can't be added to a session that already exists, so a second CreateSession
        // is expected, and that one carries the shortcut.
        const qsizetype sessions = item.grabbedLate ? 2 : 1;
        ASSERT_TRUE(velm::test::waitUntil(
            [&] { return m_portal->callsOf(QStringLiteral("CreateSession")).size() == sessions; }));
        if (item.grabbedLate) {
            EXPECT_FALSE(
                m_portal->callsOf(QStringLiteral("CreateSession"))[0].options().contains(QStringLiteral("shortcuts")));
        }
        // The last CreateSession is the one that must carry the shortcuts: the second for a late
        // grab, the single one otherwise.
        const QVariant given =
            m_portal->callsOf(QStringLiteral("CreateSession")).last().options().value(QStringLiteral("shortcuts"));
        QStringList ids;
        // The option's value arrives still marshalled, and qdbus_cast turns it into the list by
        // means of the registered operators.
        for (const BoundShortcut& shortcut : qdbus_cast<QList<BoundShortcut>>(given))
            ids << shortcut.id;
        EXPECT_EQ(ids, QStringList{spaceId});

        ASSERT_TRUE(
            velm::test::waitUntil([&] { return !m_portal->callsOf(QStringLiteral("ListShortcuts")).isEmpty(); }));
        if (item.told) {
            // Neither bind nor list named the shortcut, so the user is told once and the trigger
            // stays unbound.
            ASSERT_TRUE(velm::test::waitUntil([&] { return failed.size() == 1; }));
            EXPECT_FALSE(hotKeys.trigger(kVirtualKeySpace, kControl | kOption).bound);
        }
        if (!item.told) {
            ASSERT_TRUE(
                velm::test::waitUntil([&] { return hotKeys.trigger(kVirtualKeySpace, kControl | kOption).bound; }));
            EXPECT_EQ(hotKeys.trigger(kVirtualKeySpace, kControl | kOption).description,
                      QStringLiteral("Ctrl+Alt+Space"));
            EXPECT_TRUE(failed.isEmpty());
        }
    }
}

/// What a dictation does to the hot keys: Escape and Return armed while it
/// records, disarmed at its end, and the toggle re-armed.
void dictationGrabs(PortalGlobalHotKeys& hotKeys)
{
    // Both keys are grabbed without a modifier, which is why they are kept from the desktop; the
    // callers check that no portal request results from them.
    constexpr quint16 kEscape = 53;
    constexpr quint16 kReturn = 36;
    EXPECT_TRUE(hotKeys.grab(kEscape, 0));
    EXPECT_TRUE(hotKeys.grab(kReturn, 0));
    hotKeys.ungrab(kEscape, 0);
    hotKeys.ungrab(kReturn, 0);
    // Releasing and grabbing the toggle again leaves the set of shortcuts as it was, so nothing
    // has to be bound anew.
    hotKeys.ungrab(kVirtualKeySpace, kControl | kOption);
    EXPECT_TRUE(hotKeys.grab(kVirtualKeySpace, kControl | kOption));
}

TEST_F(PortalRoutesTest, GlobalShortcutsAreBoundAtMostOncePerSessionAndNeverDuringADictation)
{
    qDBusRegisterMetaType<BoundShortcut>();
    qDBusRegisterMetaType<QList<BoundShortcut>>();
    const QString spaceId = PortalGlobalHotKeys::shortcutId(kVirtualKeySpace, kControl | kOption);
    const QVariantMap described{{QStringLiteral("description"), QStringLiteral("Velmorandine")},
                                {QStringLiteral("trigger_description"), QStringLiteral("Ctrl+Alt+Space")}};
    // The second shortcut is key 40 with the mask 2048 | 512, or 2560. It gives the desktop two
    // shortcuts to hold, against which the plain keys would stand out in the counts.
    const QString modeId = PortalGlobalHotKeys::shortcutId(/*K*/ 40, kOption | 512);
    const QVariant ours = QVariant::fromValue(QList<BoundShortcut>{{spaceId, described}, {modeId, described}});
    const QVariant none = QVariant::fromValue(QList<BoundShortcut>{});
    struct Case {
        const char* name;
        QVariant listed;   ///< ListShortcuts' answer.
        QVariant bound;    ///< BindShortcuts' answer.
        int binds;         ///< BindShortcuts calls of the session.
        bool triggerKnown; ///< The desktop's keys for the toggle end up known.
    };
    // ListShortcuts is asked first and decides whether a bind is needed: none if the desktop
    // already has the shortcuts, otherwise one. That one is not repeated even if it binds nothing,
    // as the last row shows.
    const Case cases[] = {
        {"the desktop has them from CreateSession", ours, ours, 0, true},
        {"the desktop lacks them and binds them", none, ours, 1, true},
        {"the desktop binds nothing", none, none, 1, false},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        const QDBusConnection client = startPortal({kGlobalShortcuts});
        m_portal->setAnswer(QStringLiteral("ListShortcuts"), {0, {{QStringLiteral("shortcuts"), item.listed}}});
        m_portal->setAnswer(QStringLiteral("BindShortcuts"), {0, {{QStringLiteral("shortcuts"), item.bound}}});
        PortalGlobalHotKeys hotKeys(client);
        QSignalSpy failed(&hotKeys, &PortalGlobalHotKeys::bindingFailed);
        hotKeys.start();
        ASSERT_TRUE(hotKeys.grab(kVirtualKeySpace, kControl | kOption));
        ASSERT_TRUE(hotKeys.grab(/*K*/ 40, kOption | 512));
        // Settled: the triggers are known, or the user was told.
        ASSERT_TRUE(velm::test::waitUntil(
            [&] { return hotKeys.trigger(kVirtualKeySpace, kControl | kOption).bound || !failed.isEmpty(); }));
        EXPECT_EQ(hotKeys.trigger(kVirtualKeySpace, kControl | kOption).bound, item.triggerKnown);
        // The two outcomes exclude each other: either the trigger is known and no failure was
        // signalled, or the failure was signalled and the trigger is unknown.
        EXPECT_EQ(failed.isEmpty(), item.triggerKnown);
        // The number of list calls so far serves as the baseline; the dictations below must not
        // add to it.
        const qsizetype lists = m_portal->callsOf(QStringLiteral("ListShortcuts")).size();
        EXPECT_GE(lists, 1) << "the desktop is asked what it has before anything is bound";
        EXPECT_EQ(m_portal->callsOf(QStringLiteral("BindShortcuts")).size(), item.binds);

        // Three rounds of grabbing and ungrabbing follow. A bind, a new session or a list call
        // caused by any of them would raise a count after the spin.
        for (int dictation = 0; dictation < 3; ++dictation)
            dictationGrabs(hotKeys);
        velm::test::spinFor(100);
        EXPECT_EQ(m_portal->callsOf(QStringLiteral("BindShortcuts")).size(), item.binds) << "none during dictations";
        EXPECT_EQ(m_portal->callsOf(QStringLiteral("CreateSession")).size(), 1);
        EXPECT_EQ(m_portal->callsOf(QStringLiteral("ListShortcuts")).size(), lists);
        const QVariant given =
            m_portal->callsOf(QStringLiteral("CreateSession"))[0].options().value(QStringLiteral("shortcuts"));
        // The two are the toggle and key 40, which were grabbed before the session was created.
        EXPECT_EQ(qdbus_cast<QList<BoundShortcut>>(given).size(), 2) << "plain keys never go to the desktop";
        EXPECT_FALSE(hotKeys.trigger(53, 0).bound) << "Escape is no shortcut of the desktop";
    }
}

TEST_F(PortalRoutesTest, PushToTalkHeldThroughTheDesktopsRepeatsEndsAtDeactivated)
{
    qDBusRegisterMetaType<BoundShortcut>();
    qDBusRegisterMetaType<QList<BoundShortcut>>();
    const QString spaceId = PortalGlobalHotKeys::shortcutId(kVirtualKeySpace, kControl | kOption);
    const QVariantMap described{{QStringLiteral("trigger_description"), QStringLiteral("Ctrl+Alt+Space")}};
    const QVariant ours = QVariant::fromValue(QList<BoundShortcut>{{spaceId, described}});
    const QDBusConnection client = startPortal({kGlobalShortcuts});
    // As Plasma answers: its list holds what CreateSession gave, and every
    // bind answers with the list.
    m_portal->setAnswer(QStringLiteral("ListShortcuts"), {0, {{QStringLiteral("shortcuts"), ours}}});
    m_portal->setAnswer(QStringLiteral("BindShortcuts"), {0, {{QStringLiteral("shortcuts"), ours}}});
    PortalGlobalHotKeys hotKeys(client);
    // Without a delay the modifiers go up with Deactivated, so they can be checked as released
    // directly afterwards.
    hotKeys.setModifierReleaseMs(0);
    QSignalSpy pressed(&hotKeys, &GlobalHotKeys::hotKeyPressed);
    QSignalSpy released(&hotKeys, &GlobalHotKeys::hotKeyReleased);
    hotKeys.start();
    ASSERT_TRUE(hotKeys.grab(kVirtualKeySpace, kControl | kOption));
    ASSERT_TRUE(velm::test::waitUntil([&] { return hotKeys.trigger(kVirtualKeySpace, kControl | kOption).bound; }));
    // The list already holds the shortcut, so no BindShortcuts call exists to read the session
    // from. The path is put together from the session_handle_token sent with CreateSession and the
    // client's bus name, in the same form as a request path.
    const QString session = m_portal->callsOf(QStringLiteral("CreateSession"))[0]
                                .options()
                                .value(QStringLiteral("session_handle_token"))
                                .toString();
    ASSERT_FALSE(session.isEmpty());
    const QString sessionPath =
        QStringLiteral("/org/freedesktop/portal/desktop/session/%1/%2")
            .arg(client.baseService().mid(1).replace(QLatin1Char('.'), QLatin1Char('_')), session);
    const auto send = [&](const QString& member) {
        m_portal->emitSignal(
            QStringLiteral("/org/freedesktop/portal/desktop"), kGlobalShortcuts, member,
            {QVariant::fromValue(QDBusObjectPath(sessionPath)), spaceId, qulonglong(1), QVariantMap()});
    };
    const QSet<int> modifiers{59, 58};
    send(QStringLiteral("Activated"));
    ASSERT_TRUE(velm::test::waitUntil([&] { return pressed.size() == 1; }));
    // The recording arms its keys while the shortcut is held, and the
    // desktop repeats Activated every 40 ms.
    dictationGrabs(hotKeys);
    // Ten repeats, 40 ms apart, keep the shortcut held for about 400 ms.
    for (int repeat = 0; repeat < 10; ++repeat) {
        send(QStringLiteral("Activated"));
        velm::test::spinFor(40);
    }
    EXPECT_EQ(pressed.size(), 1) << "repeats are no presses";
    EXPECT_TRUE(released.isEmpty()) << "nothing let go before the release";
    // Both modifiers count as down through all the repeats, although no separate event for them
    // was ever sent.
    EXPECT_EQ(hotKeys.keysDown(modifiers), modifiers);
    send(QStringLiteral("Deactivated"));
    ASSERT_TRUE(velm::test::waitUntil([&] { return released.size() == 1; }));
    EXPECT_EQ(released[0][0].value<quint16>(), kVirtualKeySpace);
    EXPECT_EQ(released[0][1].toInt(), kControl | kOption);
    EXPECT_TRUE(hotKeys.keysDown(modifiers).isEmpty());
    EXPECT_EQ(m_portal->callsOf(QStringLiteral("BindShortcuts")).size(), 0);
}

// Before the portal has answered, a grab is accepted on trust. Once the session was refused, here
// with code 2, a grab returns false and fills in the error text.
TEST_F(PortalRoutesTest, GlobalShortcutsRefusedSessionFailsTheGrab)
{
    const QDBusConnection client = startPortal({kGlobalShortcuts});
    m_portal->setAnswer(QStringLiteral("CreateSession"), {2, {}});
    PortalGlobalHotKeys hotKeys(client);
    hotKeys.start();
    ASSERT_TRUE(velm::test::waitUntil([&] { return hotKeys.state() == PortalGlobalHotKeys::State::refused; }));
    QString error;
    EXPECT_FALSE(hotKeys.grab(kVirtualKeySpace, kControl | kOption, &error));
    EXPECT_FALSE(error.isEmpty());
}

// preferredTrigger is static and needs neither bus nor session, so this is a plain test outside
// the fixture.
TEST(PortalGlobalHotKeysTriggers, NameKeysInTheTriggerNotation)
{
    struct Case {
        quint16 key;
        int modifiers;
        const char* trigger;
    };
    // Modifiers come first, joined by plus signs: 256 | 512 with key V gives "SHIFT+LOGO+v". For a
    // key without a name the whole trigger is empty; a lone "CTRL+" would not be a usable one.
    const Case cases[] = {
        {kVirtualKeySpace, kControl | kOption, "CTRL+ALT+space"},
        {kVirtualKeyV, 256 | 512, "SHIFT+LOGO+v"},
        {96, 0, "F5"},
        {0xffff, kControl, ""},
    };
    for (const Case& item : cases)
        EXPECT_EQ(PortalGlobalHotKeys::preferredTrigger(item.key, item.modifiers), QString::fromLatin1(item.trigger))
            << item.trigger;
}

TEST_F(PortalRoutesTest, ProbeFindsTheOfferedInterfaces)
{
    EXPECT_EQ(probePortalInterfaces(m_bus.connect(QStringLiteral("no-portal")), 500), PortalInterfaces{})
        << "no portal on the bus";
    const QDBusConnection client = startPortal({kRemoteDesktop});
    // The first flag stands for the remote desktop interface and the second for global shortcuts;
    // the portal running here offers just the first.
    EXPECT_EQ(probePortalInterfaces(client), (PortalInterfaces{true, false}));
    // Starting again replaces the portal with one that offers both interfaces, and the probe is
    // made on the new connection.
    const QDBusConnection both = startPortal({kRemoteDesktop, kGlobalShortcuts});
    EXPECT_EQ(probePortalInterfaces(both), (PortalInterfaces{true, true}));
}

} // namespace

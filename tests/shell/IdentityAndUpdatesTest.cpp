/*
 * Covers the device identifier derived from the machine id, the user's name and address, and the
 * update check against a feed. Their surroundings are replaced: files in a temporary directory, a
 * scripted or mocked account service, a loopback HTTP server and defaults in memory. Coroutines
 * are run through await(), which turns the event loop until they finish. Where a value may be
 * derived or stored, a second object is built over empty or over the same defaults to tell which
 * it was.
 */
#include "support/DBusMockBus.h"

#include "platform/UserInfo.h"
#include "platform/fake/ScriptedUserAccountCard.h"
#include "platform/linux/AccountsServiceUserCard.h"
#include "shell/DeviceIdentifier.h"
#include "shell/UpdaterManager.h"
#include "support/EventLoop.h"
#include "support/LoopbackHttpServer.h"
#include "support/TempDir.h"
#include "util/UserDefaults.h"
#include "util/http/HttpClient.h"

#include <QCoroTask>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace velm;

namespace {
std::unique_ptr<UserDefaults> memoryDefaults()
{
    return std::make_unique<UserDefaults>(std::make_unique<InMemoryDefaultsBackend>());
}

template <typename T> T await(QCoro::Task<T> task)
{
    std::optional<T> result;
    // The coroutine reaches its captures through the lambda object, so the lambda is kept in a
    // variable that lives until the wait is over; a temporary would be gone at the first
    // suspension.
    auto runner = [&]() -> QCoro::Task<void> { result = co_await std::move(task); };
    auto running = runner();
    EXPECT_TRUE(test::waitUntil([&] { return result.has_value(); }, 10000));
    // On a timeout the expectation above has already failed, and a default T lets the test run on;
    // T therefore needs a default constructor.
    return result.value_or(T{});
}

// Ends in a newline as the system's file does, so comparisons trim it first.
const QByteArray kMachineId = "4c2f9a1e8b7d4e06a35f0c91d2e6b7a8\n";
} // namespace

TEST(DeviceIdentifier, StableAcrossRunsAndNeverTheMachineId)
{
    test::TempDir dir;
    const QString path = dir.write(QStringLiteral("machine-id"), kMachineId);
    auto defaults = memoryDefaults();
    const QString first = DeviceIdentifier(*defaults, path).vendorIdentifier();
    // Empty defaults for the second object: the equal result has to come from the file and not
    // from something the first one stored.
    const QString second = DeviceIdentifier(*memoryDefaults(), path).vendorIdentifier();
    EXPECT_EQ(first, second);
    // 32 hexadecimal digits and 4 hyphens make 36 characters. The version digit follows 8 + 1 + 4
    // + 1 of them, which puts it at index 14.
    EXPECT_EQ(first.size(), 36);
    EXPECT_EQ(first, first.toUpper());
    EXPECT_EQ(first[14], QLatin1Char('5')); // a version-5 UUID
    QString bare = first;
    bare.remove(QLatin1Char('-'));
    EXPECT_NE(bare.toLower().toLatin1(), kMachineId.trimmed());
    const auto appSpecific = DeviceIdentifier::applicationSpecificMachineId(path);
    ASSERT_TRUE(appSpecific);
    // Compared as raw bytes, so that hyphens or upper case cannot make equal ids look different.
    EXPECT_NE(appSpecific->toRfc4122(), QByteArray::fromHex(kMachineId.trimmed()));
    // A readable machine id must leave the fallback unwritten.
    EXPECT_FALSE(defaults->contains(QString::fromLatin1(DeviceIdentifier::kFallbackDeviceIdentifierKey)));

    // Another machine gets another identifier.
    const QString other = dir.write(QStringLiteral("other-id"), "00000000000000000000000000000001\n");
    EXPECT_NE(DeviceIdentifier(*memoryDefaults(), other).vendorIdentifier(), first);
}

TEST(DeviceIdentifier, DerivesFromTheRawBytesOfTheBase)
{
    const QUuid base(QStringLiteral("00112233-4455-6677-8899-aabbccddeeff"));
    // SHA-1 over the name space's and the base's 16 raw bytes each, not over the text.
    const QUuid derived = DeviceIdentifier::nameBasedUUID(DeviceIdentifier::kVendorNamespace, base);
    // A fixed result pins the name space, the byte order and the hash together; a change to any of
    // them would give every device a new identifier.
    EXPECT_EQ(DeviceIdentifier::uuidText(derived), QStringLiteral("3CE032D8-3E54-550A-BC51-9E024C76649B"));
}

TEST(DeviceIdentifier, FallbackIsStoredOnceAndABrokenOneReplaced)
{
    test::TempDir dir;
    // Text that is no id and an id made up of zeros are both refused and lead to the fallback.
    for (const QByteArray& unreadable : {QByteArray("not-an-id\n"), QByteArray(32, '0')}) {
        const QString path = dir.write(QStringLiteral("machine-id"), unreadable);
        auto defaults = memoryDefaults();
        const QString key = QString::fromLatin1(DeviceIdentifier::kFallbackDeviceIdentifierKey);
        // A stored value that is not a UUID must be replaced and not handed on.
        defaults->setValue(key, QStringLiteral("garbage"));
        const QString first = DeviceIdentifier(*defaults, path).vendorIdentifier();
        const QString stored = defaults->stringValue(key);
        EXPECT_FALSE(QUuid::fromString(stored).isNull());
        EXPECT_EQ(stored, stored.toUpper());
        // Once stored, the fallback gives the same identifier to a new object, and also when the
        // file is gone altogether.
        EXPECT_EQ(DeviceIdentifier(*defaults, path).vendorIdentifier(), first);
        EXPECT_EQ(DeviceIdentifier(*defaults, dir.filePath(QStringLiteral("missing"))).vendorIdentifier(), first);
    }
}

TEST(UserInfo, CardFirstThenThePasswordDatabase)
{
    ScriptedUserAccountCard account;
    account.directoryName = QStringLiteral("Ada Lovelace");
    UserInfo info = await(UserInfo::currentInfo(account));
    EXPECT_EQ(info.fullName, QStringLiteral("Ada Lovelace"));
    // The address can only come from a card, and none is set yet; the directory supplied just the
    // name.
    EXPECT_FALSE(info.email);
    EXPECT_EQ(info.loginName, QStringLiteral("tester"));
    EXPECT_FALSE(info.localeID.isEmpty());
    EXPECT_FALSE(info.timeZoneID.isEmpty());

    account.card = UserCard{QString(), QStringLiteral("ada@example.org")};
    info = await(UserInfo::currentInfo(account));
    EXPECT_EQ(info.fullName, QStringLiteral("Ada Lovelace")); // an empty card name falls through
    EXPECT_EQ(info.email, QStringLiteral("ada@example.org"));

    account.card = UserCard{QStringLiteral("Ada King"), std::nullopt};
    account.directoryName.reset();
    EXPECT_EQ(await(UserInfo::currentInfo(account)).fullName, QStringLiteral("Ada King"));
    account.card.reset();
    // With neither a card nor a directory entry the name stays empty; the login name does not take
    // its place.
    EXPECT_EQ(await(UserInfo::currentInfo(account)).fullName, QString());
    // The name is the part before the first comma; the room and the empty fields after it are
    // dropped.
    EXPECT_EQ(AccountsServiceUserCard::fullNameFromGecos("Ada Lovelace,Room 1,,"), QStringLiteral("Ada Lovelace"));
}

TEST(DBusUserInfo, CardFromAccountsService)
{
    test::DBusMockBus bus;
    ASSERT_TRUE(bus.isRunning());
    const QString service = QStringLiteral("org.freedesktop.Accounts");
    const QString root = QStringLiteral("/org/freedesktop/Accounts");
    ASSERT_TRUE(bus.startMock({}, service, root, service));
    // The user record sits on the same object, under its own interface.
    bus.callMock(service, root, QStringLiteral("AddMethod"),
                 {service, QStringLiteral("FindUserById"), QStringLiteral("x"), QStringLiteral("o"),
                  QStringLiteral("ret = dbus.ObjectPath('%1')").arg(root)});
    bus.callMock(service, root, QStringLiteral("AddProperties"),
                 {QStringLiteral("org.freedesktop.Accounts.User"),
                  QVariantMap{{QStringLiteral("RealName"), QStringLiteral("Grace Hopper")},
                              {QStringLiteral("Email"), QStringLiteral("grace@example.org")}}});

    AccountsServiceUserCard account(bus.connect(QStringLiteral("velm-accounts")));
    const UserInfo info = await(UserInfo::currentInfo(account));
    EXPECT_EQ(info.fullName, QStringLiteral("Grace Hopper"));
    EXPECT_EQ(info.email, QStringLiteral("grace@example.org"));
}

TEST(Updates, ChannelsAndRolloutGroup)
{
    auto defaults = memoryDefaults();
    HttpClient http;
    UpdaterManager updater(http, *defaults, QStringLiteral("1.2.0"), QStringLiteral("abc"));
    EXPECT_TRUE(updater.allowedChannels().isEmpty());
    defaults->setValue(QString::fromLatin1(UpdaterManager::kIncludeBetaUpdatesKey), true);
    // The same updater answers differently once the key is written, so the setting is read at each
    // call and not kept from construction.
    EXPECT_EQ(updater.allowedChannels(), QSet<QString>{QStringLiteral("beta")});
    EXPECT_EQ(UpdaterManager::rolloutGroup(QStringLiteral("abc")), 0);
    EXPECT_EQ(UpdaterManager::rolloutGroup(QStringLiteral("abd")), 1);
    defaults->setValue(QString::fromLatin1(UpdaterManager::kUpdateFeedURLKey),
                       QStringLiteral("https://updates.example.org/feed.json"));
    // The updater was made with "abc", whose group is 0, and the request carries that number in
    // its query.
    EXPECT_EQ(QUrlQuery(updater.feedRequestURL()).queryItemValue(QStringLiteral("rollout_group")), QStringLiteral("0"));
    EXPECT_EQ(updater.feedRequestURL().host(), QStringLiteral("updates.example.org"));
    // The menu item exists only with a usable feed, so it is asked for after the feed has been
    // stored.
    ASSERT_TRUE(updater.checkForUpdatesMenuItem());
    EXPECT_EQ(updater.checkForUpdatesMenuItem()->identifier, QStringLiteral("status.menu.checkForUpdates"));
}

TEST(Updates, WithoutAFeedNoCheckIsOfferedAndNothingIsAsked)
{
    test::LoopbackHttpServer server;
    ASSERT_TRUE(server.listen());
    auto defaults = memoryDefaults();
    HttpClient http;
    UpdaterManager updater(http, *defaults, QStringLiteral("1.2.0"), QStringLiteral("abc"));
    for (const QString& feed : {QString(), QStringLiteral("   "), QStringLiteral("not a feed")}) {
        SCOPED_TRACE(feed.toStdString());
        defaults->setValue(QString::fromLatin1(UpdaterManager::kUpdateFeedURLKey), feed);
        EXPECT_FALSE(updater.isFeedConfigured());
        EXPECT_FALSE(updater.checkForUpdatesMenuItem()) << "a check that can only fail is offered";
        // Called directly in spite of the absent menu item, the check must still end, with a
        // failure and a reason to show.
        const UpdateCheckResult result = await(updater.checkForUpdates());
        EXPECT_EQ(result.status, UpdateCheckResult::Status::failed);
        EXPECT_FALSE(result.failure.isEmpty());
    }
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST(Updates, FeedFromALoopbackPeer)
{
    test::LoopbackHttpServer server;
    ASSERT_TRUE(server.listen());
    auto defaults = memoryDefaults();
    defaults->setValue(QString::fromLatin1(UpdaterManager::kUpdateFeedURLKey),
                       server.url(QStringLiteral("/feed.json")).toString());
    HttpClient http;
    QList<QUrl> opened;
    // Stands in for the system's browser: it records the page and reports success.
    UpdaterManager updater(http, *defaults, QStringLiteral("1.2.0"), QStringLiteral("abd"), [&](const QUrl& url) {
        opened << url;
        return true;
    });
    // Seen from 1.2.0, the first item is older, the beta is on a channel not allowed yet, and
    // 9.0.0, though the highest, points to a local file. That leaves 1.3.0.
    QByteArray feed = R"({"items": [
        {"version": "1.1.0", "downloadPage": "https://example.org/1.1"},
        {"version": "1.3.0", "downloadPage": "https://example.org/1.3"},
        {"version": "1.4.0-beta", "channel": "beta", "downloadPage": "https://example.org/1.4b"},
        {"version": "9.0.0", "downloadPage": "file:///tmp/run-me.sh"}
    ]})";
    // The handler holds the feed by reference, so assigning a new text below changes the server's
    // next answer.
    server.setHandler([&](const test::LoopbackHttpServer::Request&) { return test::LoopbackHttpServer::json(feed); });

    UpdateCheckResult result = await(updater.checkForUpdates());
    ASSERT_EQ(result.status, UpdateCheckResult::Status::updateAvailable);
    EXPECT_EQ(result.offer->version, QStringLiteral("1.3.0")); // no beta, no page we would not open
    EXPECT_TRUE(server.requests().last().path.contains("rollout_group=1"));
    EXPECT_TRUE(updater.openDownloadPage(*result.offer));
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org/1.3"))});

    defaults->setValue(QString::fromLatin1(UpdaterManager::kIncludeBetaUpdatesKey), true);
    result = await(updater.checkForUpdates());
    EXPECT_EQ(result.offer->channel, QStringLiteral("beta"));
    // With the beta channel allowed, 1.4.0-beta outranks 1.3.0, while 9.0.0 is still passed over
    // for its page.
    EXPECT_EQ(result.offer->version, QStringLiteral("1.4.0-beta"));

    feed = R"({"items": [{"version": "1.0.0", "downloadPage": "https://example.org/1.0"}]})";
    result = await(updater.checkForUpdates());
    EXPECT_EQ(result.status, UpdateCheckResult::Status::upToDate);
    EXPECT_FALSE(result.offer);

    // No JSON, items of the wrong type and an empty body must all count as failed; reported as up
    // to date, a broken feed would go unnoticed.
    for (const QByteArray& malformed : {QByteArray("<rss/>"), QByteArray(R"({"items": 3})"), QByteArray()}) {
        feed = malformed;
        result = await(updater.checkForUpdates());
        EXPECT_EQ(result.status, UpdateCheckResult::Status::failed) << malformed.constData();
    }
    server.setHandler(
        [](const test::LoopbackHttpServer::Request&) { return test::LoopbackHttpServer::json("{}", 503); });
    result = await(updater.checkForUpdates());
    EXPECT_EQ(result.status, UpdateCheckResult::Status::failed);
    // Only the one call of openDownloadPage() opened a page; the checks, even those with an offer,
    // open none.
    EXPECT_EQ(opened.size(), 1);
}

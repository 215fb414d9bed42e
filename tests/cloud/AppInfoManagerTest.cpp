/*
 * Checks how AppInfoManager combines three sources of application records: a cache file in its
 * support folder, a bundled file and the /apps/info endpoint. Current local records are answered
 * without a request, and only missing or stale ones are asked for, after which the results are
 * written back to the cache file. Identifiers are compared in lower case. Tests that need a
 * particular cache write the file before the first lookup, then read the recorded request bodies
 * and the stored file to see what was asked and kept.
 */
#include "cloud/AppInfoManager.h"

#include "CloudTestSupport.h"
#include "UtilTestHelpers.h"
#include "support/TempDir.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace velm;
using namespace velm::test;

namespace {

// Builds the JSON for one application. The name is inserted without escaping and before the
// version, so it must contain no quotes, backslashes or % markers. In these tests version 2 or
// higher counts as current and version 1 as stale.
QByteArray record(const QString& name, int version)
{
    return QStringLiteral(
               R"({"name":"%1","category":"Tools","short_description":"d","text_input_format":"plain","version":%2})")
        .arg(name)
        .arg(version)
        .toUtf8();
}

// Joins the entries by hand into the layout shared by the cache and the bundled file. One entry
// gives {"apps":{"com.stale":{...}},"cacheVersion":2}; the comma is added only once apps already
// holds something. Keys go in unescaped and each value must already be valid JSON.
QByteArray cacheFile(const QList<std::pair<QString, QByteArray>>& entries)
{
    QByteArray apps;
    for (const auto& [key, value] : entries)
        apps += (apps.isEmpty() ? "" : ",") + ("\"" + key.toUtf8() + "\":" + value);
    return "{\"apps\":{" + apps + "},\"cacheVersion\":2}";
}

class AppInfoManagerTest : public ApiFixture {
protected:
    // Returns the identifiers in the body of the request with this index, counted from 0 in order
    // of arrival. The request must already have been recorded, since at() requires a valid index.
    QStringList askedFor(int request) const
    {
        const QJsonArray apps =
            QJsonDocument::fromJson(server.requests().at(request).body).object().value(QLatin1String("apps")).toArray();
        QStringList identifiers;
        for (const QJsonValue& value : apps)
            identifiers.append(value.toString());
        return identifiers;
    }
    // Gives an empty object when the file is absent or is not valid JSON.
    QJsonObject storedCache() const
    {
        return QJsonDocument::fromJson(folder.read(QStringLiteral("support/app_info_cache.json"))).object();
    }

    // The order of these three members matters: the folder must exist before bundledPath writes
    // its file there, and the manager needs both paths.
    TempDir folder;
    QString bundledPath =
        folder.write(QStringLiteral("bundled_app_info.json"),
                     cacheFile({{QStringLiteral("com.apple.notes"), record(QStringLiteral("Notes"), 2)},
                                {QStringLiteral("com.both"), record(QStringLiteral("Bundled"), 2)}}));
    AppInfoManager manager{api, http, folder.filePath(QStringLiteral("support")), bundledPath};
};

} // namespace

TEST_F(AppInfoManagerTest, CurrentEntriesNeedNoRequestAndAnEmptyListSendsNothing)
{
    // An empty request gives an empty map inside a set optional. That differs from nullopt, which
    // means no answer could be obtained.
    const auto none = waitForValue(manager.appInfos({}));
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->isEmpty());
    // The mixed-case identifier matches the bundled com.apple.notes, whose version 2 is current,
    // so the server is never contacted.
    const auto notes = waitForValue(manager.appInfo(QStringLiteral("COM.Apple.Notes")));
    ASSERT_TRUE(notes);
    EXPECT_EQ(notes->name, QStringLiteral("Notes"));
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(AppInfoManagerTest, FirstReplyWritesBuiltInAndNewEntriesIntoTheCache)
{
    // For a single identifier the server answers with the bare record, not with an object keyed by
    // identifier.
    server.route("/apps/info", LoopbackHttpServer::json(record(QStringLiteral("Editor"), 3)));
    LogCapture log;
    const auto apps = waitForValue(manager.appInfos({QStringLiteral("Com.Example.Editor")}));
    ASSERT_TRUE(apps);
    EXPECT_EQ(apps->value(QStringLiteral("com.example.editor")).name, QStringLiteral("Editor"));
    // Sent unchanged, stored lower-cased, one record read for one identifier.
    EXPECT_EQ(askedFor(0), QStringList{QStringLiteral("Com.Example.Editor")});
    const auto request = server.requests().first();
    EXPECT_EQ(request.headers.value("content-type"), "application/json");
    EXPECT_TRUE(request.headers.value("authorization").startsWith("Bearer"));
    EXPECT_FALSE(request.headers.contains("x-signature"));
    EXPECT_FALSE(log.linesContaining(QStringLiteral("Falling back to bundled app info cache")).isEmpty());

    const QJsonObject cache = storedCache();
    EXPECT_EQ(cache.value(QLatin1String("cacheVersion")).toInt(), 2);
    EXPECT_TRUE(cache.value(QLatin1String("lastUpdated")).isDouble());
    const QJsonObject apps2 = cache.value(QLatin1String("apps")).toObject();
    // QJsonObject returns its keys sorted, so the expected list is alphabetical. The two bundled
    // entries are saved along with the fetched one, although neither was asked for.
    EXPECT_EQ(apps2.keys(), (QStringList{QStringLiteral("com.apple.notes"), QStringLiteral("com.both"),
                                         QStringLiteral("com.example.editor")}));
}

TEST_F(AppInfoManagerTest, StaleEntriesAreAskedAgainAndKeptWhenTheServerFails)
{
    // com.stale has version 1 and must be asked for again; com.both has version 2 and must be left
    // out of the request.
    folder.write(QStringLiteral("support/app_info_cache.json"),
                 cacheFile({{QStringLiteral("com.stale"), record(QStringLiteral("Old"), 1)},
                            {QStringLiteral("com.both"), record(QStringLiteral("Cached"), 2)}}));
    LoopbackHttpServer::Response failure;
    failure.status = 503;
    failure.body = "busy";
    server.route("/apps/info", failure);
    LogCapture log;
    auto apps = waitForValue(manager.appInfos({QStringLiteral("com.stale"), QStringLiteral("com.both")}));
    ASSERT_TRUE(apps);
    // While the server answers 503, the outdated record is still better than none and is returned
    // under its old name.
    EXPECT_EQ(apps->value(QStringLiteral("com.stale")).name, QStringLiteral("Old"));
    EXPECT_EQ(askedFor(0), QStringList{QStringLiteral("com.stale")});
    EXPECT_EQ(log.linesContaining(QStringLiteral("App info request failed: 503 busy")).size(), 1);

    // Answered without it: the stale entry is no longer offered.
    server.route("/apps/info", LoopbackHttpServer::json("{\"com.other\":" + record(QStringLiteral("Other"), 2) + "}"));
    // This request succeeds, but its reply covers only com.other. The old record is a fallback for
    // a failed request, not for an identifier the server leaves out.
    apps = waitForValue(manager.appInfos({QStringLiteral("com.stale"), QStringLiteral("com.other")}));
    ASSERT_TRUE(apps);
    EXPECT_FALSE(apps->contains(QStringLiteral("com.stale")));
    EXPECT_TRUE(apps->contains(QStringLiteral("com.other")));

    // Several identifiers: the reply is keyed by identifier.
    server.route("/apps/info", LoopbackHttpServer::json("{\"a.one\":" + record(QStringLiteral("One"), 2) +
                                                        ",\"a.two\":" + record(QStringLiteral("Two"), 2) + "}"));
    // A.Two is requested in mixed case and comes back under a.two, so callers must look results up
    // in lower case.
    apps = waitForValue(manager.appInfos({QStringLiteral("a.one"), QStringLiteral("A.Two")}));
    ASSERT_TRUE(apps);
    EXPECT_EQ(apps->keys(), (QList<QString>{QStringLiteral("a.one"), QStringLiteral("a.two")}));

    // The built-in list wins over the cache when listing every local application.
    EXPECT_EQ(manager.loadMergedApps().value(QStringLiteral("com.both")).name, QStringLiteral("Bundled"));
}

TEST_F(AppInfoManagerTest, DamagedCacheFallsBackAndNoSourcesMeansAskingForEverything)
{
    // The entry has no text_input_format and the file no cacheVersion, unlike the output of
    // cacheFile. The load fails, is logged once, and the lookup is answered from the bundled list
    // instead.
    folder.write(QStringLiteral("support/app_info_cache.json"),
                 R"({"apps":{"x":{"name":"X","category":"c","short_description":"d","version":2}}})");
    LogCapture log;
    EXPECT_TRUE(waitForValue(manager.appInfo(QStringLiteral("com.apple.notes"))));
    EXPECT_EQ(log.linesContaining(QStringLiteral("Failed to load app info cache: ")).size(), 1);

    // This manager has neither a cache nor a bundled file, so even com.apple.notes has to come
    // from the server.
    AppInfoManager bare{api, http, folder.filePath(QStringLiteral("empty")),
                        folder.filePath(QStringLiteral("missing.json"))};
    server.route("/apps/info", LoopbackHttpServer::json("not json"));
    // With an unreadable reply and no local record to fall back on, the result is nullopt and not
    // an empty map.
    EXPECT_FALSE(waitForValue(bare.appInfos({QStringLiteral("com.apple.notes")})));
    EXPECT_EQ(log.linesContaining(QStringLiteral("Bundled app info file not found in bundle")).size(), 1);
    EXPECT_EQ(log.linesContaining(QStringLiteral("App info request error: ")).size(), 1);
    EXPECT_TRUE(bare.loadMergedApps().isEmpty());
}

TEST_F(AppInfoManagerTest, RunningApplicationsAreLookedUpThroughTheIdentityTable)
{
    server.route("/apps/info", LoopbackHttpServer::json(record(QStringLiteral("Thunderbird"), 2)));
    const auto info =
        waitForValue(manager.appInfoForApplication(QStringLiteral("org.mozilla.Thunderbird.desktop"), {}));
    ASSERT_TRUE(info);
    // The desktop entry's name loses its .desktop ending and is lower-cased before it is sent.
    EXPECT_EQ(askedFor(0), QStringList{QStringLiteral("org.mozilla.thunderbird")});
    EXPECT_FALSE(waitForValue(manager.appInfoForApplication(QStringLiteral("unknown-app"), QStringLiteral("Unknown"))));
    // The count is still 1, so an application that can't be matched to an identifier gives no
    // result and causes no request.
    EXPECT_EQ(server.requestCount(), 1);
}

TEST(AppInfoBuiltIn, TheShippedListDecodes)
{
    HttpClient http;
    InMemorySecureStore store;
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    APIManager api{http, store, defaults, {}};
    TempDir folder;
    // No bundled path is passed, so the manager uses its default location, and loadBundledCache
    // reads the real list and not a test file.
    AppInfoManager manager{api, http, folder.path()};
    const auto bundled = manager.loadBundledCache();
    ASSERT_TRUE(bundled);
    // A lower bound lets the list grow without a change here, while an empty or nearly empty one
    // still fails.
    EXPECT_GE(bundled->apps.size(), 3);
}

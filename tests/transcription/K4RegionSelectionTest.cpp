/*
 * Checks how the cloud client chooses among regional hosts, with loopback servers playing the
 * regions and the product API. The choice rests on stored settings: a forced host comes first,
 * then a ranking from latency probes, then the cached configuration with its default region in
 * front, and at last a built-in region. Tests write those settings directly or through the client,
 * answer requests with set statuses and delays, and read back the order or the stored ranking. The
 * fixture's now drives the client's clock, so the interval between probes passes without waiting.
 */
#include "K4CloudFixture.h"

#include "support/EventLoop.h"
#include "util/UtilTestHelpers.h"
#include "util/http/HttpError.h"

#include <QElapsedTimer>

namespace velm::test {
namespace {

using Response = LoopbackHttpServer::Response;

// The delay is what separates the regions in a latency ranking; the body is an empty JSON object
// because a ping is judged by its status.
Response delayed(int status, int delayMs)
{
    Response response = LoopbackHttpServer::json("{}", status);
    response.delayMs = delayMs;
    return response;
}

TEST(K4RegionConfig, DecodesOnlyCompleteDocuments)
{
    // Trailing slashes are removed from hosts, so paths can be appended without doubling them.
    // toJson() has to give back the same configuration when parsed again, as the cache stores that
    // text.
    const std::optional<K4RegionConfig> good = K4RegionConfig::fromJson(
        R"({"regions":[{"id":"use1","host":"https://a.example//"},{"id":"euw1","host":"https://b.example"}],"default":"use1"})");
    ASSERT_TRUE(good);
    EXPECT_EQ(good->regions, (QList<K4Region>{{QStringLiteral("use1"), QStringLiteral("https://a.example")},
                                              {QStringLiteral("euw1"), QStringLiteral("https://b.example")}}));
    EXPECT_EQ(K4RegionConfig::fromJson(good->toJson()), good);

    // One missing or mistyped part rejects the whole document: no regions, no host, a number as
    // id. Nothing is repaired or kept in part.
    for (const QByteArray& broken :
         {QByteArray(R"({"regions":[]})"), QByteArray(R"({"default":"x"})"),
          QByteArray(R"({"regions":[{"id":"x"}],"default":"x"})"),
          QByteArray(R"({"regions":[{"id":1,"host":"h"}],"default":"x"})"), QByteArray("not json")})
        EXPECT_FALSE(K4RegionConfig::fromJson(broken)) << broken.constData();
}

TEST_F(K4CloudFixture, RegionOrderFollowsRankingConfigurationAndForcedHost)
{
    // Nothing cached: the built-in region alone.
    EXPECT_EQ(cloud->orderedRegionIDs(), QStringList{QStringLiteral("use1")});
    EXPECT_EQ(cloud->host(QStringLiteral("use1")), host(c));

    configureRegions(QStringLiteral("b"));
    EXPECT_EQ(cloud->orderedRegionIDs(), (QStringList{"b", "a", "c"}));
    // "gone" is not configured and drops out. What remains of the ranking is used as it stands, so
    // b is not tried at all.
    defaults.setValue(K4Cloud::kRankedRegionsKey, QStringList{"gone", "c", "a"});
    EXPECT_EQ(cloud->orderedRegionIDs(), (QStringList{"c", "a"})) << "unranked regions are not appended";
    // With no known region left the ranking counts as absent.
    defaults.setValue(K4Cloud::kRankedRegionsKey, QStringList{"gone"});
    EXPECT_EQ(cloud->orderedRegionIDs(), (QStringList{"b", "a", "c"}));

    // A default that is missing from the regions still goes first, on the built-in host.
    configureRegions(QStringLiteral("zz"));
    defaults.remove(K4Cloud::kRankedRegionsKey);
    EXPECT_EQ(cloud->orderedRegionIDs(), (QStringList{"zz", "a", "b", "c"}));
    EXPECT_EQ(cloud->host(QStringLiteral("zz")), host(c)) << "unknown ids get the built-in host";
    EXPECT_EQ(cloud->host(QStringLiteral("forced")), host(c));

    ASSERT_TRUE(cloud->setForcedHost(host(b) + QStringLiteral("/")));
    EXPECT_EQ(cloud->orderedRegionIDs(), QStringList{QStringLiteral("forced")});
    EXPECT_EQ(cloud->host(QStringLiteral("forced")), host(b));
    // Forced b and built-in c are among the three configured hosts, and a host is counted once.
    EXPECT_EQ(cloud->knownHosts().size(), 3);
}

TEST_F(K4CloudFixture, K4ForcedHostIsADeveloperSetting)
{
    // A build without the developer tools: a stored host pins nothing, the
    // regions are ranked and the probe runs as if none were stored.
    configureRegions();
    // Written past setForcedHost(), straight into the settings; honouring is decided when the
    // value is read, so switching it on again later needs no new store.
    defaults.setValue(K4Cloud::kForcedHostKey, host(b));
    cloud->setForcedHostHonoured(false);
    EXPECT_FALSE(cloud->forcedHost());
    EXPECT_EQ(cloud->orderedRegionIDs(), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(cloud->host(QStringLiteral("forced")), host(c));
    EXPECT_EQ(defaults.stringValue(K4Cloud::kForcedHostKey), host(b)) << "kept for a developer build";

    cloud->setForcedHostHonoured(true);
    EXPECT_EQ(cloud->orderedRegionIDs(), QStringList{QStringLiteral("forced")});
}

TEST_F(K4CloudFixture, ForcedHostMustBeHttpsOrLoopback)
{
    // Space and trailing slashes are trimmed first. Plain http is accepted for loopback alone, and
    // a query or user name rules a host out. Blank or absent input is accepted because it clears
    // the setting, so accepted and stored differ there.
    const struct {
        std::optional<QString> input;
        bool accepted;
        std::optional<QString> stored;
    } cases[] = {
        {QStringLiteral("  https://k4.example.com//\n"), true, QStringLiteral("https://k4.example.com")},
        {QStringLiteral("http://127.0.0.1:8080/"), true, QStringLiteral("http://127.0.0.1:8080")},
        {QStringLiteral("http://localhost:9"), true, QStringLiteral("http://localhost:9")},
        {QStringLiteral("http://k4.example.com"), false, std::nullopt},
        {QStringLiteral("https://k4.example.com/?redirect=x"), false, std::nullopt},
        {QStringLiteral("ftp://127.0.0.1"), false, std::nullopt},
        {QStringLiteral("k4.example.com"), false, std::nullopt},
        {QStringLiteral("https://user:pw@k4.example.com"), false, std::nullopt},
        {QStringLiteral("   "), true, std::nullopt},
        {std::nullopt, true, std::nullopt},
    };
    for (const auto& c : cases) {
        // Cleared each time, so a refused input is seen to store nothing rather than to leave the
        // previous case's host.
        defaults.remove(K4Cloud::kForcedHostKey);
        EXPECT_EQ(cloud->setForcedHost(c.input), c.accepted) << c.input.value_or("nil").toStdString();
        EXPECT_EQ(cloud->forcedHost(), c.stored) << c.input.value_or("nil").toStdString();
    }
    // A plain-http value put into the settings by hand forces nothing.
    defaults.setValue(K4Cloud::kForcedHostKey, QStringLiteral("http://k4.example.com"));
    EXPECT_FALSE(cloud->forcedHost());
}

TEST_F(K4CloudFixture, FetchedConfigurationKeepsRankingOnlyForTheSameRegions)
{
    configureRegions();
    const auto serve = [this](const QByteArray& body) {
        api.route("/v2/inference/regions", LoopbackHttpServer::json(body));
        // Put back before each fetch, because a fetch may delete the ranking.
        defaults.setValue(K4Cloud::kRankedRegionsKey, QStringList{"b", "a"});
        return waitForValue(cloud->fetchRegionConfig());
    };
    const QByteArray reordered =
        R"({"regions":[{"id":"c","host":"https://c.example"},{"id":"b","host":"https://b.example"},{"id":"a","host":"https://a.example/"}],"default":"a"})";
    ASSERT_TRUE(serve(reordered));
    EXPECT_EQ(defaults.stringListValue(K4Cloud::kRankedRegionsKey), (QStringList{"b", "a"}));
    EXPECT_EQ(cloud->host(QStringLiteral("a")), QStringLiteral("https://a.example"));

    // b and c are gone, so a ranking measured over the old set is deleted.
    ASSERT_TRUE(serve(R"({"regions":[{"id":"a","host":"https://a.example"}],"default":"a"})"));
    EXPECT_FALSE(defaults.contains(K4Cloud::kRankedRegionsKey));

    api.route("/v2/inference/regions", LoopbackHttpServer::json("{}", 500));
    EXPECT_FALSE(waitForValue(cloud->fetchRegionConfig()));
    api.route("/v2/inference/regions", LoopbackHttpServer::json(R"({"regions":"x"})"));
    EXPECT_FALSE(waitForValue(cloud->fetchRegionConfig()));
    EXPECT_EQ(cloud->regionConfig().regions.size(), 1) << "failures keep the cache";
}

TEST_F(K4CloudFixture, ProbeRanksAnsweringRegionsByLatency)
{
    // A fourth region that answers first but with 503; a quick failure must not win, so it is left
    // out of the ranking.
    LoopbackHttpServer d;
    ASSERT_TRUE(d.listen());
    const QByteArray config =
        QStringLiteral(
            R"({"regions":[{"id":"a","host":"%1"},{"id":"b","host":"%2"},{"id":"c","host":"%3"},{"id":"d","host":"%4"}],"default":"a"})")
            .arg(host(a), host(b), host(c), host(d))
            .toUtf8();
    api.route("/v2/inference/regions", LoopbackHttpServer::json(config));
    // Delays of 400, 20 and 200 ms give the order b, c, a, unlike the configured one.
    a.route("/ping", delayed(200, 400));
    b.route("/ping", delayed(200, 20));
    c.route("/ping", delayed(200, 200));
    d.route("/ping", delayed(503, 0));
    LogCapture log;
    QCoro::waitFor(cloud->probeRegionsIfNeeded());
    EXPECT_EQ(defaults.stringListValue(K4Cloud::kRankedRegionsKey), (QStringList{"b", "c", "a"}));
    EXPECT_EQ(cloud->orderedRegionIDs(), (QStringList{"b", "c", "a"}));
    ASSERT_EQ(log.linesContaining(QStringLiteral("K4 region probe: ")).size(), 1);
    EXPECT_TRUE(
        log.linesContaining(QStringLiteral("K4 region probe: ")).first().contains(QStringLiteral(" \u2192 winner=b")));

    // Within four hours nothing is measured again; after that it is.
    now = now.addSecs(K4Cloud::kProbeIntervalSeconds - 1);
    QCoro::waitFor(cloud->probeRegionsIfNeeded());
    EXPECT_EQ(b.requestCount(), 1);
    // One second short of the interval nothing was asked; at exactly the interval the probe runs
    // again.
    now = now.addSecs(1);
    QCoro::waitFor(cloud->probeRegionsIfNeeded());
    EXPECT_EQ(b.requestCount(), 2);
}

TEST_F(K4CloudFixture, ProbeThatHearsNothingKeepsEverything)
{
    configureRegions();
    defaults.setValue(K4Cloud::kRankedRegionsKey, QStringList{"c"});
    for (auto* server : {&a, &b, &c})
        server->route("/ping", delayed(503, 0));
    LogCapture log;
    QCoro::waitFor(cloud->probeRegionsIfNeeded()); // the product API answers 404: cached config used
    EXPECT_EQ(defaults.stringListValue(K4Cloud::kRankedRegionsKey), QStringList{"c"});
    EXPECT_EQ(log.linesContaining(QStringLiteral("K4 region probe: all regions failed; keeping default")).size(), 1);
    QCoro::waitFor(cloud->probeRegionsIfNeeded());
    EXPECT_EQ(a.requestCount(), 2) << "a probe that heard nothing is repeated at once";
}

TEST_F(K4CloudFixture, ProbeGivesUpOnASlowRegionAfterThreeSeconds)
{
    EXPECT_EQ(waitForValue(cloud->probeLatency(QStringLiteral("http://192.0.2.1"))), std::nullopt)
        << "a non-loopback http host is never contacted";
    // The answer comes half a second after the limit: the probe has given up
    // by then (both timers run on this thread, the earlier one first however
    // loaded the machine is), so a measured latency would mean no limit or a
    // longer one. It does not give up long before the limit either; a lower
    // bound on elapsed time cannot flake on a slow machine.
    a.route("/ping", delayed(200, 3500));
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(waitForValue(cloud->probeLatency(host(a))));
    EXPECT_GE(clock.elapsed(), 2500);
    b.route("/ping", delayed(200, 30));
    // The latency is in seconds: an answer held back for 30 ms measures at least 0.03. An upper
    // bound would depend on machine load.
    const std::optional<double> latency = waitForValue(cloud->probeLatency(host(b)));
    ASSERT_TRUE(latency);
    EXPECT_GE(*latency, 0.03);
}

TEST_F(K4CloudFixture, ForcedHostSkipsTheProbe)
{
    configureRegions();
    ASSERT_TRUE(cloud->setForcedHost(host(a)));
    LogCapture log;
    QCoro::waitFor(cloud->probeRegionsIfNeeded());
    // The product API is counted too: with a host forced, the configuration is not even fetched.
    EXPECT_EQ(api.requestCount() + a.requestCount() + b.requestCount() + c.requestCount(), 0);
    EXPECT_EQ(log.linesContaining(QStringLiteral("K4 forced host active (") + host(a)).size(), 1);
}

TEST_F(K4CloudFixture, WarmUpPingsThePreferredRegion)
{
    configureRegions();
    defaults.setValue(K4Cloud::kRankedRegionsKey, QStringList{"b", "a"});
    b.route("/ping", LoopbackHttpServer::json("{}", 200));
    EXPECT_TRUE(waitForValue(cloud->warmUp()));
    EXPECT_EQ(b.requests().first().path, "/ping");
    // An answer with an error status gives false; a connection that breaks throws instead, as the
    // dropped one below does.
    b.route("/ping", LoopbackHttpServer::json("{}", 503));
    EXPECT_FALSE(waitForValue(cloud->warmUp()));
    b.route("/ping", delayed(200, 0));
    Response dropped;
    dropped.dropConnection = true;
    b.route("/ping", dropped);
    const auto failure = outcome(cloud->warmUp());
    ASSERT_TRUE(std::holds_alternative<std::exception_ptr>(failure));
    EXPECT_THROW(std::rethrow_exception(std::get<std::exception_ptr>(failure)), HttpError);
    // Let the background probe finish before the client goes away.
    EXPECT_TRUE(waitUntil([&] { return a.requestCount() > 0 && c.requestCount() > 0; }, 4000))
        << "the background probe never asked both regions";
    // A counted request may not be answered yet, so the loop runs on for a moment.
    spinFor(200);
}

} // namespace
} // namespace velm::test

/*
 * Decides which regional inference hosts to use and in what order. The region list, the latency
 * ranking and an optional forced host are kept in user defaults, and lookups read them afresh, so
 * a change takes effect on the next call. A probe refreshes the list, pings the regions at the
 * same time and stores those that answered, fastest first; orderedRegionIDs turns that into an
 * order and host maps an id to its address. A forced host overrides the ranking. Hosts are checked
 * with isAllowedHost before a ping or a region URL uses them.
 */
#include "transcription/K4Cloud.h"

#include "catalog/CatalogHosts.h"
#include "util/CrashReporter.h"
#include "util/Logger.h"
#include "util/OneShotEvent.h"
#include "util/UserDefaults.h"
#include "util/http/HttpClient.h"
#include "util/http/HttpError.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QSet>

#include <algorithm>
#include <memory>

namespace velm {
namespace {

// Lets callers append a path that begins with "/" without doubling the slash.
QString withoutTrailingSlashes(QString host)
{
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    return host;
}

// A set ignores order, so a mere reordering of the regions does not count as a change in
// fetchRegionConfig.
QSet<QString> regionIDs(const K4RegionConfig& config)
{
    QSet<QString> ids;
    for (const K4Region& region : config.regions)
        ids.insert(region.id);
    return ids;
}

// Takes "localhost" or a literal loopback IP address. Other names parse to a null address and are
// refused; no name lookup takes place.
bool isLoopbackHost(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// Spans of the crash reporter bound for the length of one call.
class BoundSpan {
public:
    explicit BoundSpan(const QString& name) : m_span(std::make_shared<Span>(name)) { bindSpanToScope(m_span); }
    // Runs on each way out of the scope, exceptions included. In a coroutine the object lives in
    // the frame, so the span stays bound across co_await.
    ~BoundSpan() { unbindSpanFromScope(m_span); }
    BoundSpan(const BoundSpan&) = delete;
    BoundSpan& operator=(const BoundSpan&) = delete;

private:
    std::shared_ptr<Span> m_span;
};

} // namespace

K4CloudHosts K4CloudHosts::fromCatalogHosts()
{
    K4CloudHosts hosts;
    // The catalogue's value must be a bare host name, since the scheme is put in front here.
    hosts.productAPIBaseURL = QUrl(QStringLiteral("https://") + catalogHosts().productAPIHost);
    return hosts;
}

K4Cloud::K4Cloud(UserDefaults& defaults, HttpClient& http, InferenceKeySource& keys, K4CloudHosts hosts)
    : m_defaults(defaults), m_http(http), m_keys(keys), m_hosts(std::move(hosts)),
      m_now([] { return QDateTime::currentDateTimeUtc(); })
{
}

bool K4Cloud::isAllowedHost(const QString& host)
{
    // Paths are later appended as plain text, so a query or fragment must be refused: "/ping"
    // added after "?x=1" would land in the query. A path or port is accepted, and user info is
    // not.
    const QUrl url(host, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || url.hasQuery() || url.hasFragment() || !url.userInfo().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    return url.scheme() == QLatin1String("http") && isLoopbackHost(url.host());
}

K4RegionConfig K4Cloud::regionConfig() const
{
    const QByteArray stored = m_defaults.dataValue(kRegionConfigKey);
    // A stored value that no longer parses is passed over in favour of the built-in region.
    if (!stored.isEmpty()) {
        if (std::optional<K4RegionConfig> config = K4RegionConfig::fromJson(stored))
            return *config;
    }
    return K4RegionConfig::builtIn(m_hosts.defaultRegionHost);
}

QCoro::Task<std::optional<K4RegionConfig>> K4Cloud::fetchRegionConfig()
{
    HttpRequest request;
    QUrl url = m_hosts.productAPIBaseURL;
    // A path in the base URL is kept: "/api/" leads to "/api/v2/inference/regions".
    url.setPath(withoutTrailingSlashes(url.path()) + QStringLiteral("/v2/inference/regions"));
    request.url = url;
    if (m_standardHeaders)
        request.headers = m_standardHeaders();
    HttpResponse response;
    try {
        response = co_await m_http.send(request);
    } catch (const HttpError&) {
        co_return std::nullopt;
    }
    if (!response.isSuccess()) {
        logErrorMessage(QStringLiteral("Unsuccessful response code: ") + QString::number(response.status),
                        QStringLiteral("(%1 bytes)").arg(response.body.size()));
        co_return std::nullopt;
    }
    const std::optional<K4RegionConfig> fetched = K4RegionConfig::fromJson(response.body);
    if (!fetched) {
        logErrorMessage(QStringLiteral("Failed to decode JSON response: not a region configuration"));
        co_return std::nullopt;
    }
    // This must come before the new list is stored, because regionConfig() reads the stored one.
    // Going from regions a and b to a, b and c drops the ranking, which knows nothing of c; a
    // changed host under the same ids keeps it.
    if (regionIDs(*fetched) != regionIDs(regionConfig()))
        m_defaults.remove(kRankedRegionsKey);
    m_defaults.setValue(kRegionConfigKey, fetched->toJson());
    co_return fetched;
}

std::optional<QString> K4Cloud::forcedHost() const
{
    if (!m_forcedHostHonoured)
        return std::nullopt;
    // The value is cleaned again on reading, as it may not have been written by setForcedHost.
    const QString host = withoutTrailingSlashes(m_defaults.stringValue(kForcedHostKey).trimmed());
    if (host.isEmpty())
        return std::nullopt;
    // A value stored by hand that is not a permitted URL forces nothing.
    if (!isAllowedHost(host))
        return std::nullopt;
    return host;
}

bool K4Cloud::setForcedHost(const std::optional<QString>& host)
{
    const QString cleaned = withoutTrailingSlashes(host.value_or(QString()).trimmed());
    // Input of only blanks or slashes also ends up empty, and so clears the setting.
    if (cleaned.isEmpty()) {
        m_defaults.remove(kForcedHostKey);
        return true;
    }
    if (!isAllowedHost(cleaned)) {
        logErrorMessage(QStringLiteral("K4 forced host refused: not an https URL (http only on this machine)"));
        return false;
    }
    m_defaults.setValue(kForcedHostKey, cleaned);
    return true;
}

QList<K4KnownHost> K4Cloud::knownHosts() const
{
    QList<K4KnownHost> hosts;
    for (const K4Region& region : regionConfig().regions)
        hosts.append({region.id, region.host});
    return hosts;
}

QString K4Cloud::host(const QString& regionID) const
{
    // If the forced host has gone in the meantime, the id matches no ordinary region unless one
    // bears that name, and the default host is returned.
    if (regionID == kForcedRegionID) {
        if (std::optional<QString> forced = forcedHost())
            return *forced;
    }
    for (const K4Region& region : regionConfig().regions) {
        if (region.id == regionID)
            return region.host;
    }
    return m_hosts.defaultRegionHost;
}

QStringList K4Cloud::orderedRegionIDs() const
{
    // A forced host stands alone, so callers get no other region to fall back on.
    if (forcedHost())
        return {kForcedRegionID};
    const K4RegionConfig config = regionConfig();
    const QSet<QString> ids = regionIDs(config);
    const QVariant stored = m_defaults.value(kRankedRegionsKey);
    QStringList ranked;
    // One-element lists may come back from the settings file as plain text.
    if (stored.typeId() == QMetaType::QStringList || stored.typeId() == QMetaType::QVariantList ||
        stored.typeId() == QMetaType::QString)
        ranked = stored.toStringList();
    // Drops ranked ids the configuration no longer has: a ranking of b, x, a with regions a and b
    // gives b, a. Regions missing from the ranking are not added.
    QStringList usable;
    for (const QString& id : ranked) {
        if (ids.contains(id))
            usable.append(id);
    }
    if (!usable.isEmpty())
        return usable;
    // With no usable ranking, the default region leads and the others follow in configured order,
    // so the result is never empty.
    QStringList order{config.defaultRegion};
    for (const K4Region& region : config.regions) {
        if (region.id != config.defaultRegion)
            order.append(region.id);
    }
    return order;
}

QCoro::Task<void> K4Cloud::probeRegionsIfNeeded()
{
    if (std::optional<QString> forced = forcedHost()) {
        logDebug(QStringLiteral("K4 forced host active (") + *forced + QStringLiteral("); skipping region probe"));
        co_return;
    }
    // Only a probe with at least one answer sets this time, so after a complete failure the next
    // call tries again. The interval is 14400 seconds.
    if (m_lastSuccessfulProbe && m_lastSuccessfulProbe->secsTo(m_now()) < kProbeIntervalSeconds)
        co_return;

    // The fetch comes first because it may remove the ranking, and because the probe should cover
    // the new list. If it fails, the stored or built-in list is used.
    std::optional<K4RegionConfig> fetched = co_await fetchRegionConfig();
    const K4RegionConfig config = fetched ? *fetched : regionConfig();

    // Every region at once; results in the order they finish.
    struct ProbeRun {
        QList<std::pair<QString, double>> results;
        qsizetype remaining = 0;
        OneShotEvent done;
    };
    auto run = std::make_shared<ProbeRun>();
    // The full count is set before the first probe starts, since a probe can finish at once, for
    // example on a refused host.
    run->remaining = config.regions.size();
    for (const K4Region& region : config.regions) {
        // The lambda captures nothing on purpose: parameters are copied into the coroutine frame,
        // while captures would die with the temporary lambda at the end of the statement. Failed
        // probes count down too, or the wait below would not end.
        [](K4Cloud* self, std::shared_ptr<ProbeRun> run, K4Region region) -> QCoro::Task<void> {
            const std::optional<double> latency = co_await self->probeLatency(region.host);
            if (latency)
                run->results.append({region.id, *latency});
            if (--run->remaining == 0)
                run->done.set();
        }(this, run, region);
    }
    // With no regions, or with all probes already finished, there is nothing to wait for.
    if (run->remaining > 0)
        co_await run->done.wait();

    // The earlier ranking and probe time stay as they were.
    if (run->results.isEmpty()) {
        logDebug(QStringLiteral("K4 region probe: all regions failed; keeping default"));
        co_return;
    }
    QList<std::pair<QString, double>> ranked = run->results;
    // Regions with equal latency keep the order in which they finished. Results of a=0.120 and
    // b=0.045 are stored as b, a.
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    QStringList pieces;
    for (const auto& [id, latency] : run->results)
        pieces.append(id + QLatin1Char('=') + QString::number(qint64(latency * 1000)) + QStringLiteral("ms"));
    logDebug(QStringLiteral("K4 region probe: ") + pieces.join(QLatin1Char(' ')) + QStringLiteral(" \u2192 winner=") +
             ranked.first().first);
    QStringList order;
    for (const auto& entry : ranked)
        order.append(entry.first);
    m_defaults.setValue(kRankedRegionsKey, order);
    m_lastSuccessfulProbe = m_now();
}

QCoro::Task<std::optional<double>> K4Cloud::probeLatency(QString host)
{
    if (!isAllowedHost(host))
        co_return std::nullopt;
    HttpRequest request;
    request.url = QUrl(host + QStringLiteral("/ping"));
    request.timeoutSeconds = kProbeTimeoutSeconds;
    // A client of its own: the time includes connection set-up.
    HttpClient probe(HttpClient::Mode::ephemeral);
    QElapsedTimer clock;
    clock.start();
    try {
        const HttpResponse response = co_await probe.send(request);
        // Only status 200 counts; other success codes rank as a failure.
        if (response.status != 200)
            co_return std::nullopt;
    } catch (const HttpError&) {
        co_return std::nullopt;
    }
    // Nanoseconds to seconds: 45,000,000 gives 0.045.
    co_return double(clock.nsecsElapsed()) / 1e9;
}

QCoro::Task<bool> K4Cloud::warmUp()
{
    BoundSpan transaction(QStringLiteral("Modal GET /ping"));
    probeRegionsIfNeeded(); // runs on its own; later calls see its ranking
    // The order is read without waiting for the probe, so this ping normally goes by the ranking
    // already stored.
    const QStringList order = orderedRegionIDs();
    const QString target = host(order.value(0));
    if (!isAllowedHost(target)) {
        logErrorMessage(QStringLiteral("Warmup ping skipped: invalid host ") + target);
        co_return false;
    }
    HttpRequest request;
    request.url = QUrl(target + QStringLiteral("/ping"));
    // HttpError is not caught here, so a transfer failure reaches the caller, while a status other
    // than 200 gives false.
    const HttpResponse response = co_await m_http.send(request);
    if (response.status == 200)
        co_return true;
    logErrorMessage(QStringLiteral("Warmup ping failed with status ") + QString::number(response.status));
    co_return false;
}

// Region hosts come from stored or fetched configuration and are stored unchecked, so the check is
// made here, at the point of use. The path must begin with "/".
std::optional<QUrl> K4Cloud::regionURL(const QString& regionID, const QString& path, const QString& logPrefix) const
{
    const QString regionHost = host(regionID);
    if (!isAllowedHost(regionHost)) {
        logErrorMessage(logPrefix + QStringLiteral(" skipping region ") + regionID + QStringLiteral(": invalid host ") +
                        regionHost);
        return std::nullopt;
    }
    return QUrl(regionHost + path);
}

} // namespace velm

#pragma once

#include "support/LoopbackHttpServer.h"
#include "support/TaskOutcome.h"
#include "transcription/K4Cloud.h"
#include "util/UserDefaults.h"
#include "util/http/HttpClient.h"

#include <QCoroTask>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <memory>
#include <variant>

namespace velm::test {

/// Hands out a fixed key, or fails when told to.
class FakeInferenceKeys : public InferenceKeySource {
public:
    QCoro::Task<QString> fetchInferenceKey(QString region) override
    {
        regions.append(region);
        if (fail)
            throw DomainError(QStringLiteral("APIManagerError"), 5, QStringLiteral("key fetch failed"));
        co_return QString(key); // QCoro moves from what co_return names
    }
    QString key = QStringLiteral("sk-inference-7f3a");
    bool fail = false;
    QStringList regions;
};

/// Three regional hosts on loopback, the product API on a fourth, and a
/// client pointed at them.
class K4CloudFixture : public ::testing::Test {
protected:
    K4CloudFixture()
    {
        for (auto* server : {&api, &a, &b, &c})
            EXPECT_TRUE(server->listen());
        K4CloudHosts hosts;
        hosts.productAPIBaseURL = api.url(QString());
        hosts.defaultRegionHost = host(c);
        cloud = std::make_unique<K4Cloud>(defaults, http, keys, hosts);
        cloud->setClock([this] { return now; });
        // As in builds with the developer tools; K4ForcedHostIsADeveloperSetting covers the others.
        cloud->setForcedHostHonoured(true);
    }

    static QString host(const LoopbackHttpServer& server) { return server.url(QString()).toString(); }

    /// Caches a configuration of regions "a", "b", "c" (in that order).
    void configureRegions(const QString& defaultRegion = QStringLiteral("a"))
    {
        K4RegionConfig config{
            {{QStringLiteral("a"), host(a)}, {QStringLiteral("b"), host(b)}, {QStringLiteral("c"), host(c)}},
            defaultRegion};
        defaults.setValue(K4Cloud::kRegionConfigKey, config.toJson());
    }

    template <typename T> static std::variant<T, std::exception_ptr> outcome(QCoro::Task<T> task)
    {
        return waitForOutcome(std::move(task));
    }

    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    HttpClient http;
    FakeInferenceKeys keys;
    LoopbackHttpServer api, a, b, c;
    QDateTime now = QDateTime(QDate(2026, 5, 1), QTime(9, 0), QTimeZone::utc());
    std::unique_ptr<K4Cloud> cloud;
};

} // namespace velm::test

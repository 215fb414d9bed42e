/*
 * Lets cloud tests run a real APIManager against an HTTP server on the loopback interface. The
 * fixture starts the server and then stores its address in the defaults, where the client finds
 * it.
 */
#pragma once

#include "cloud/APIManager.h"
#include "platform/fake/InMemorySecureStore.h"
#include "support/LoopbackHttpServer.h"
#include "support/TaskOutcome.h"
#include "util/UserDefaults.h"
#include "util/http/HttpClient.h"

#include <gtest/gtest.h>

#include <memory>

namespace velm::test {

/// An API client pointed at a loopback server.
class ApiFixture : public ::testing::Test {
protected:
    ApiFixture()
    {
        // The port is known only once the server listens, so this precedes baseURL(). A
        // constructor cannot use the ASSERT macros.
        EXPECT_TRUE(server.listen());
        defaults.setValue(QString::fromLatin1(APIManager::kBaseURLKey), baseURL());
    }
    QString baseURL() const
    {
        QString url = server.url(QString()).toString();
        // Without this, appending a path such as "/file/upload" would give a double slash.
        while (url.endsWith(QLatin1Char('/')))
            url.chop(1);
        return url;
    }

    LoopbackHttpServer server;
    HttpClient http;
    InMemorySecureStore secureStore;
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    APIManager api{http, secureStore, defaults, {QStringLiteral("device-123"), QStringLiteral("1.4.2"), {}}};
};

/// The error case a task failed with; fails the test when it succeeded or threw something else.
template <typename T> std::optional<APIManagerError::Case> apiErrorOf(QCoro::Task<T> task)
{
    auto outcome = waitForOutcome(std::move(task));
    auto* error = std::get_if<std::exception_ptr>(&outcome);
    if (!error) {
        ADD_FAILURE() << "the call succeeded";
        return std::nullopt;
    }
    try {
        std::rethrow_exception(*error);
    } catch (const APIManagerError& failure) {
        return failure.errorCase();
    } catch (const std::exception& other) {
        ADD_FAILURE() << "unexpected error " << other.what();
    }
    // Reached after an unexpected std::exception, with the failure already recorded.
    return std::nullopt;
}

} // namespace velm::test

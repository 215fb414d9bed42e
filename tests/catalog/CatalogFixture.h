#pragma once

#include "catalog/FileSyncQueue.h"
#include "catalog/ModelManager.h"
#include "catalog/OrganizationPolicySource.h"
#include "platform/fake/InMemorySecureStore.h"
#include "support/TempDir.h"
#include "util/AppFolders.h"
#include "util/Logger.h"
#include "util/NotificationCenter.h"
#include "util/UserDefaults.h"

#include <QNetworkAccessManager>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>

namespace velm::test {

class FakeOrganizationPolicy final : public OrganizationPolicySource {
public:
    // Reads the public field on each call, so a test can change the policy while a manager is
    // already using this object.
    std::optional<bool> storedCloudModelsEnabled() const override { return cloudModelsEnabled; }
    std::optional<bool> cloudModelsEnabled; ///< None: no policy stored.
};

// Notes the requested paths in call order and transfers nothing. Repeated requests stay in the
// lists as duplicates.
class RecordingFileSyncQueue final : public FileSyncQueue {
public:
    void queueUpload(const QString& path) override { uploads.append(path); }
    void queueDelete(const QString& path) override { deletes.append(path); }
    QStringList uploads;
    QStringList deletes;
};

/// Collects log lines for assertions.
class CapturingLogSink final : public LogSink {
public:
    bool isEnabled(LogLevel) const override { return true; }
    void write(LogLevel level, const QString& line, bool) override
    {
        // Log lines may arrive from other threads while a test is reading, so write, contains and
        // count take the same mutex.
        std::lock_guard lock(m_mutex);
        m_lines.append({level, line});
    }
    // Matches a substring, not the whole line. Without a level, a line of any level counts.
    bool contains(const QString& text, std::optional<LogLevel> level = std::nullopt) const
    {
        std::lock_guard lock(m_mutex);
        for (const auto& [lineLevel, line] : m_lines) {
            if (line.contains(text) && (!level || *level == lineLevel))
                return true;
        }
        return false;
    }
    int count(const QString& text) const
    {
        std::lock_guard lock(m_mutex);
        // Counts matching lines, not occurrences: a line holding the text twice adds 1.
        int found = 0;
        for (const auto& entry : m_lines)
            found += entry.second.contains(text) ? 1 : 0;
        return found;
    }

private:
    mutable std::mutex m_mutex;
    QList<std::pair<LogLevel, QString>> m_lines;
};

/// Installs a capturing log sink for the life of the object.
class LogCapture {
public:
    LogCapture() : m_sink(std::make_shared<CapturingLogSink>()) { Logger::shared().setSinks({m_sink}); }
    // Leaves the shared logger with an empty sink list rather than the earlier one, so nested
    // captures do not restore each other.
    ~LogCapture() { Logger::shared().setSinks({}); }
    CapturingLogSink& operator*() const { return *m_sink; }
    CapturingLogSink* operator->() const { return m_sink.get(); }

private:
    std::shared_ptr<CapturingLogSink> m_sink;
};

/// A model manager on a temporary folder with fake collaborators.
class CatalogFixture : public ::testing::Test {
protected:
    CatalogFixture()
        : defaults(std::make_unique<InMemoryDefaultsBackend>())
        , folders(defaults, SystemFolders{temp.filePath(QStringLiteral("home")), temp.filePath(QStringLiteral("docs")),
                                          temp.filePath(QStringLiteral("data"))})
    {
    }

    /// The fixture's collaborators; callers add what their manager needs beyond them.
    ModelManager::Dependencies fixtureDependencies(QUrl apiBase)
    {
        // The policy and the file queue are passed as plain addresses into the fixture, so a
        // manager built from this must be destroyed before the fixture.
        return ModelManager::Dependencies{
            .defaults = defaults,
            .notifications = notifications,
            .secureStore = secureStore,
            .folders = folders,
            .network = network,
            .organizationPolicy = &policy,
            .fileSync = &fileSync,
            .productAPIBaseURL = std::move(apiBase),
            .signedHeaders = {},
            .removeFavoriteModel = {},
        };
    }

    std::unique_ptr<ModelManager> makeManager(QUrl apiBase = QUrl(QStringLiteral("http://127.0.0.1:9/")))
    {
        ModelManager::Dependencies dependencies = fixtureDependencies(std::move(apiBase));
        dependencies.signedHeaders = [] { return QList<std::pair<QByteArray, QByteArray>>{{"X-Signature", "abc"}}; };
        // Captures the fixture, so removals requested by the manager show up in removedFavorites
        // in call order.
        dependencies.removeFavoriteModel = [this](const QString& id) { removedFavorites.append(id); };
        return std::make_unique<ModelManager>(std::move(dependencies));
    }

    QString modelsFolder() const { return folders.appSubfolder(QStringLiteral("models")); }
    QString supportFolder() const { return folders.applicationSupportFolder(); }

    // Members are built in declaration order: temp and defaults must stay above folders, whose
    // initializer uses both.
    TempDir temp;
    UserDefaults defaults;
    NotificationCenter notifications;
    InMemorySecureStore secureStore;
    AppFolders folders;
    QNetworkAccessManager network;
    FakeOrganizationPolicy policy;
    RecordingFileSyncQueue fileSync;
    QStringList removedFavorites;
};

// Keeps order and duplicates, so a test can compare a whole model list with a list of ids.
inline QStringList idsOf(const QList<Model>& models)
{
    QStringList ids;
    for (const Model& model : models)
        ids.append(model.id);
    return ids;
}

} // namespace velm::test

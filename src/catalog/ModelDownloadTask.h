#pragma once

#include "util/Error.h"

#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

namespace velm {

/// Why a download ended without a file.
class ModelDownloadError : public Error, public UserFacingError {
public:
    enum class Kind { cancelled, timedOut, httpStatus, truncated, network, file };

    ModelDownloadError(Kind kind, QString detail, int status = 0)
        : m_kind(kind), m_detail(std::move(detail)), m_status(status)
    {
    }

    Kind kind() const { return m_kind; }
    int httpStatus() const { return m_status; }
    bool isCancelled() const { return m_kind == Kind::cancelled; }

    QString domain() const override { return QStringLiteral("ModelDownloadError"); }
    int code() const override { return int(m_kind); }
    QString localizedDescription() const override { return m_detail; }
    QString localizedMessage() const override { return m_detail; }

private:
    Kind m_kind;
    QString m_detail;
    int m_status;
};

/// Network settings of model downloads.
struct ModelDownloadOptions {
    /// A transfer that receives nothing for this long fails as timed out.
    int transferTimeoutMs = 60000;
    /// Certificate authorities trusted besides the system's (tests).
    QList<QSslCertificate> extraCaCertificates;
};

/// One model download on a thread of its own: the body streams into a
/// hidden file in `temporaryFolder` (never held whole in memory), then
/// `finished` runs on that thread with the file, which is deleted when it
/// returns, and `completed` comes last, with an error for a failed,
/// short, non-2xx or cancelled transfer (no `finished` then).
class ModelDownloadTask {
public:
    struct Callbacks {
        std::function<void(qint64 written, qint64 expected)> progress;
        /// A returned error fails the task (the install step's failure).
        std::function<std::exception_ptr(const QString& file)> finished;
        std::function<void(std::exception_ptr error)> completed;
    };

    /// Created on the main thread; nothing starts before resume().
    ModelDownloadTask(quint64 identifier, QUrl url, QString temporaryFolder, ModelDownloadOptions options,
                      Callbacks callbacks);
    /// Cancels a transfer still running; never waits for the thread.
    ~ModelDownloadTask();
    ModelDownloadTask(const ModelDownloadTask&) = delete;
    ModelDownloadTask& operator=(const ModelDownloadTask&) = delete;

    quint64 identifier() const { return m_identifier; }
    QUrl url() const { return m_url; }
    QString taskDescription() const { return m_description; }
    /// Main thread, before resume().
    void setCallbacks(Callbacks callbacks) { m_callbacks = std::move(callbacks); }
    /// Main thread, before resume().
    void setTaskDescription(const QString& description) { m_description = description; }

    /// Starts the transfer. Once. Main thread.
    void resume();
    /// Stops the transfer; `completed` reports a cancelled error unless the
    /// file was already handed over. Any thread.
    void cancel();

    /// Cleared on the main thread when the manager forgets the task; read by
    /// the task's thread to drop late progress. Any thread.
    void setRegistered(bool registered) { m_shared->registered.store(registered); }
    bool isRegistered() const { return m_shared->registered.load(); }

    struct Shared;
    std::shared_ptr<Shared> state() const { return m_shared; }

    struct Shared {
        std::mutex mutex;
        class QObject* worker = nullptr; ///< null once the worker is done
        std::atomic<bool> cancelled{false};
        std::atomic<bool> registered{true};
    };

private:
    quint64 m_identifier;
    QUrl m_url;
    QString m_temporaryFolder;
    ModelDownloadOptions m_options;
    Callbacks m_callbacks;
    QString m_description;
    bool m_started = false;
    std::shared_ptr<Shared> m_shared;
};

} // namespace velm

/*
 * Downloads one file on a thread of its own and hands it over through callbacks. The task object
 * is only a handle: resuming it creates a thread and a worker, and the worker streams the reply
 * into a uniquely named part file, decides the outcome, offers a complete file to the finished
 * callback, deletes what is left and ends the thread. Handle and worker share a cancel flag and a
 * mutex-guarded worker pointer, which let the handle be destroyed while the worker is still
 * winding down. The callbacks run on the worker's thread.
 */
#include "catalog/ModelDownloadTask.h"

#include <QDir>
#include <QFile>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QThread>
#include <QUuid>

namespace velm {
namespace {

// Equals 2,097,152 bytes. It caps what the reply holds in memory when the network is faster than
// the disk.
constexpr qint64 kReadBufferBytes = 2 << 20;

// Lives on the task's thread: owns the network access, the reply and the file.
class DownloadWorker : public QObject {
public:
    DownloadWorker(QUrl url, QString temporaryFolder, ModelDownloadOptions options,
                   ModelDownloadTask::Callbacks callbacks, std::shared_ptr<ModelDownloadTask::Shared> shared)
        : m_url(std::move(url)), m_temporaryFolder(std::move(temporaryFolder)), m_options(std::move(options)),
          m_callbacks(std::move(callbacks)), m_shared(std::move(shared))
    {
    }

    // Runs on the task's thread once that has started. The network objects are created here and
    // not in the constructor, because they belong to the thread that creates them.
    void start()
    {
        // A cancel that came before this point found no reply to abort, so the flag has to be
        // tested before the request is made.
        if (m_shared->cancelled) {
            finish(cancelledError());
            return;
        }
        QDir().mkpath(m_temporaryFolder);
        // The random part of the name keeps downloads that share a folder from writing to the same
        // file.
        m_file.setFileName(m_temporaryFolder + QStringLiteral("/.download-") +
                           QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".part"));
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            finish(std::make_exception_ptr(ModelDownloadError(ModelDownloadError::Kind::file, m_file.errorString())));
            return;
        }
        m_network = new QNetworkAccessManager(this);
        QNetworkRequest request(m_url);
        request.setTransferTimeout(m_options.transferTimeoutMs);
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        // Redirects are followed, except from https down to http.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        if (!m_options.extraCaCertificates.isEmpty()) {
            QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
            // The extra certificates join the default authorities and do not replace them.
            tls.addCaCertificates(m_options.extraCaCertificates);
            request.setSslConfiguration(tls);
        }
        m_reply = m_network->get(request);
        m_reply->setReadBufferSize(kReadBufferBytes);
        connect(m_reply, &QNetworkReply::readyRead, this, [this] { readAvailable(); });
        connect(m_reply, &QNetworkReply::finished, this, [this] { replyFinished(); });
    }

    // Reached through a queued call from cancel(). Aborting makes the reply emit finished, so a
    // cancelled transfer ends through replyFinished() like any other.
    void abort()
    {
        if (m_reply && m_reply->isRunning())
            m_reply->abort();
    }

private:
    static std::exception_ptr cancelledError()
    {
        return std::make_exception_ptr(
            ModelDownloadError(ModelDownloadError::Kind::cancelled, QStringLiteral("cancelled")));
    }

    // Gives 0 when no HTTP status was received, for instance after a failed connection.
    int status() const { return m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); }

    void readAvailable()
    {
        if (status() < 200 || status() > 299) {
            // The body is still drained, because with a limited read buffer unread data would
            // stall the transfer and finished would not come.
            m_reply->readAll();
            return; // an error page is never written to the model file
        }
        const QByteArray data = m_reply->readAll();
        if (m_file.write(data) != data.size()) {
            // Recorded before the abort, because the abort leads to outcome(), which must find the
            // write error there.
            m_writeError = m_file.errorString();
            m_reply->abort();
            return;
        }
        m_written += data.size();
        if (m_callbacks.progress) {
            const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
            // A total of -1 tells the callback that the server announced no length.
            m_callbacks.progress(m_written, length.isValid() ? length.toLongLong() : -1);
        }
    }

    // The order of the tests decides what is reported. A write error and a cancel both abort the
    // reply, so they must be ruled out before OperationCanceledError can mean a timeout. The
    // status comes before the general network error because Qt also reports a 404 as an error, and
    // the status says more.
    std::exception_ptr outcome()
    {
        using Kind = ModelDownloadError::Kind;
        if (!m_writeError.isEmpty())
            return std::make_exception_ptr(ModelDownloadError(Kind::file, m_writeError));
        if (m_shared->cancelled)
            return cancelledError();
        const QNetworkReply::NetworkError error = m_reply->error();
        const int code = status();
        if (code != 0 && (code < 200 || code > 299))
            return std::make_exception_ptr(ModelDownloadError(
                Kind::httpStatus, QStringLiteral("The server answered with HTTP status %1.").arg(code), code));
        if (error == QNetworkReply::OperationCanceledError) // only the transfer timeout aborts on its own
            return std::make_exception_ptr(
                ModelDownloadError(Kind::timedOut, QStringLiteral("The request timed out.")));
        if (error != QNetworkReply::NoError)
            return std::make_exception_ptr(ModelDownloadError(Kind::network, m_reply->errorString()));
        bool known = false;
        const qint64 expected = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        // An announced length of 1000 with 600 bytes written is a truncated download. Without an
        // announced length this check is skipped.
        if (known && expected != m_written)
            return std::make_exception_ptr(ModelDownloadError(
                Kind::truncated,
                QStringLiteral("The download ended after %1 of %2 bytes.").arg(m_written).arg(expected)));
        // Pushes buffered data out now, so that a late disk error surfaces before the file is
        // handed over.
        if (!m_file.flush())
            return std::make_exception_ptr(ModelDownloadError(Kind::file, m_file.errorString()));
        return nullptr;
    }

    void replyFinished()
    {
        // The last bytes may still be waiting in the buffer when finished arrives; left there,
        // they would be missing from the file.
        if (m_reply->bytesAvailable() > 0)
            readAvailable();
        std::exception_ptr error = outcome();
        // Closed before the callback so that it finds the full content and can move the file. The
        // callback runs only after a successful transfer, and an error it returns becomes the
        // result of the whole download.
        m_file.close();
        if (!error && m_callbacks.finished)
            error = m_callbacks.finished(m_file.fileName());
        finish(error);
    }

    // The single exit for success, failure and cancel. The part file is removed in each case; if
    // the callback has moved it away, there is nothing left to remove.
    void finish(std::exception_ptr error)
    {
        QFile::remove(m_file.fileName());
        {
            // Clearing the pointer under the lock before deletion is scheduled keeps cancel() from
            // posting to a worker that is gone.
            std::lock_guard lock(m_shared->mutex);
            m_shared->worker = nullptr;
        }
        // Called after the lock is released, so a callback that calls cancel() does not block on
        // its own thread. The error is null on success.
        if (m_callbacks.completed)
            m_callbacks.completed(error);
        // Deletion is deferred because this method is still running; pending deferred deletions
        // are carried out as the thread finishes.
        deleteLater();
        thread()->quit();
    }

    QUrl m_url;
    QString m_temporaryFolder;
    ModelDownloadOptions m_options;
    ModelDownloadTask::Callbacks m_callbacks;
    // Held by the task as well, so it outlives whichever of the two goes first.
    std::shared_ptr<ModelDownloadTask::Shared> m_shared;
    QNetworkAccessManager* m_network = nullptr;
    QNetworkReply* m_reply = nullptr;
    QFile m_file;
    qint64 m_written = 0;
    QString m_writeError;
};

} // namespace

ModelDownloadTask::ModelDownloadTask(quint64 identifier, QUrl url, QString temporaryFolder,
                                     ModelDownloadOptions options, Callbacks callbacks)
    : m_identifier(identifier), m_url(std::move(url)), m_temporaryFolder(std::move(temporaryFolder)),
      m_options(std::move(options)), m_callbacks(std::move(callbacks)), m_shared(std::make_shared<Shared>())
{
}

// Requests a cancel but does not wait for the thread. The completed callback can therefore still
// arrive after the task is gone and must not depend on it.
ModelDownloadTask::~ModelDownloadTask()
{
    if (m_started)
        cancel();
}

// Works once per task: later calls do nothing, even after the download has failed or been
// cancelled.
void ModelDownloadTask::resume()
{
    if (m_started)
        return;
    m_started = true;
    auto* thread = new QThread;
    thread->setObjectName(QStringLiteral("model-download-%1").arg(m_identifier));
    auto* worker = new DownloadWorker(m_url, m_temporaryFolder, m_options, m_callbacks, m_shared);
    worker->moveToThread(thread);
    {
        // The worker is registered before the thread starts, so a cancel from then on can reach
        // it.
        std::lock_guard lock(m_shared->mutex);
        m_shared->worker = worker;
    }
    // Naming the worker as context makes the lambda run on the worker's thread.
    QObject::connect(thread, &QThread::started, worker, [worker] { worker->start(); });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

void ModelDownloadTask::cancel()
{
    // The flag is set first, so a worker that has not begun its request sees it in start(), and
    // one that is already running reports a cancel instead of a timeout. Cancelling before
    // resume() also works: the later start ends at once as cancelled.
    m_shared->cancelled = true;
    std::lock_guard lock(m_shared->mutex);
    if (auto* worker = static_cast<DownloadWorker*>(m_shared->worker))
        QMetaObject::invokeMethod(
            worker, [worker] { worker->abort(); }, Qt::QueuedConnection);
}

} // namespace velm

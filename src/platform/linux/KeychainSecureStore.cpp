/*
 * Runs each keychain read, write and delete as a QtKeychain job that is awaited as a coroutine
 * through run(). A flag in the ledger gates the access: while it is false, read and remove answer
 * without creating a job. A write sets the flag before its job starts. Once true it stays true
 * here, even after a remove, so later reads go on asking the keychain.
 */
#include "platform/linux/KeychainSecureStore.h"

#include "util/Logger.h"
#include "util/UserDefaults.h"

#include <QCoroSignal>
#include <QTimer>

#include <qt6keychain/keychain.h>

#include <memory>

namespace velm {
namespace {

// Deletion waits for the event loop, since the coroutine may resume from inside the job's own
// finished signal, where a direct delete would destroy the sender while it is still emitting.
struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

// Starts the job on a later turn, so the finished signal is awaited before it
// can be emitted.
template <typename Job> QCoro::Task<std::unique_ptr<Job, DeleteLater>> run(Job* rawJob)
{
    std::unique_ptr<Job, DeleteLater> job(rawJob);
    // QtKeychain jobs delete themselves after finishing by default; the caller still reads the
    // error and the text from the returned job, so it must outlive the signal.
    job->setAutoDelete(false);
    QTimer::singleShot(0, job.get(), [raw = job.get()] { raw->start(); });
    co_await qCoro(job.get(), &QKeychain::Job::finished);
    co_return job;
}

} // namespace

KeychainSecureStore::KeychainSecureStore(QString service, UserDefaults* ledger)
    : m_service(std::move(service)), m_ledger(ledger)
{
    // Defaults from before the ledger: an earlier version may have stored keys.
    const QString noted = QString::fromLatin1(kKeysStoredKey);
    // Decided only while the entry is missing: a ledger that holds nothing notes false, one that
    // holds anything notes true. Later launches find the entry and keep it.
    if (m_ledger && !m_ledger->contains(noted))
        m_ledger->setValue(noted, !m_ledger->holdsNothing());
}

bool KeychainSecureStore::mayHoldKeys() const
{
    return !m_ledger || m_ledger->boolValue(QString::fromLatin1(kKeysStoredKey));
}

QCoro::Task<SecureStoreRead> KeychainSecureStore::read(QString key)
{
    if (!mayHoldKeys())
        co_return SecureStoreRead{SecureStoreRead::Status::notFound, {}, {}};
    auto* job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(key);
    auto finished = co_await run(job);
    if (finished->error() == QKeychain::NoError)
        co_return SecureStoreRead{SecureStoreRead::Status::found, finished->textData(), {}};
    if (finished->error() == QKeychain::EntryNotFound)
        co_return SecureStoreRead{SecureStoreRead::Status::notFound, {}, {}};
    logErrorMessage(QStringLiteral("Vault get ") + key + QStringLiteral(" failed: ") + finished->errorString());
    co_return SecureStoreRead{SecureStoreRead::Status::failed, {}, finished->errorString()};
}

QCoro::Task<bool> KeychainSecureStore::write(QString key, QString secret)
{
    // Noted first: a write that fails midway may still have stored it.
    if (m_ledger)
        m_ledger->setValue(QString::fromLatin1(kKeysStoredKey), true);
    auto* job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(key);
    job->setTextData(secret);
    auto finished = co_await run(job);
    if (finished->error() == QKeychain::NoError)
        co_return true;
    logErrorMessage(QStringLiteral("Vault set ") + key + QStringLiteral(" failed: ") + finished->errorString());
    co_return false;
}

QCoro::Task<bool> KeychainSecureStore::remove(QString key)
{
    if (!mayHoldKeys())
        co_return true;
    auto* job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(key);
    auto finished = co_await run(job);
    // Removing a key that is not there counts as success, so a repeated remove also returns true.
    if (finished->error() == QKeychain::NoError || finished->error() == QKeychain::EntryNotFound)
        co_return true;
    logErrorMessage(QStringLiteral("Vault delete ") + key + QStringLiteral(" failed: ") + finished->errorString());
    co_return false;
}

} // namespace velm

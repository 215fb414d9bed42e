#pragma once

#include "agent/AgentExchangeFolder.h"
#include "agent/AgentInboxPayload.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace velm {

class FolderWatcher;
class SerialExecutor;

/// One payload taken from the inbox, with its message file's text when the
/// payload names a readable one inside the exchange folder.
struct AgentInboxItem {
    AgentInboxPayload payload;
    std::optional<QString> messageText;
};

/// Watches the agent inbox the hook program writes. Listing, claiming
/// (rename to "<name>.claimed-<pid>"), reading and decoding run on the
/// inbox's own serial executor; each payload comes back to the main thread
/// through payloadReceived, in order. Only regular files of the user's that
/// decode as payloads are deleted; anything else is kept as "<name>.rejected".
class AgentInbox : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kMaxPayloadBytes = 1 << 20;
    static constexpr qint64 kMaxMessageBytes = 8 << 20;

    AgentInbox(QString folder, AgentExchangeFolder exchange, QObject* parent = nullptr);
    ~AgentInbox() override;

    const QString& folder() const { return m_folder; }
    /// Creates the folder, watches it and queues the first pass, which also
    /// takes up files claimed by processes that no longer run. Refused
    /// (false, logged) when the inbox or the agent folder above it is a link
    /// or not the user's own: nothing there is then read, renamed or deleted.
    bool start();
    /// Creates the agent folder and the inbox when missing and checks that
    /// each is a real folder of this user's (mode 0700).
    static bool prepareFolders(const QString& inbox, QString* reason);
    /// Queues one pass (the agent-wake link).
    void scheduleProcessing();

    /// Reads one message file: regular files only, size-capped, UTF-8. Any thread.
    static std::optional<QString> readMessageFile(const AgentExchangeFolder& exchange, const QString& path);

signals:
    void payloadReceived(const velm::AgentInboxItem& item);
    /// A pass finished (tests and benchmarks wait on it).
    void passFinished();

private:
    void processInbox(bool recoverStaleClaims);

    QString m_folder;
    AgentExchangeFolder m_exchange;
    std::unique_ptr<SerialExecutor> m_executor;
    FolderWatcher* m_watcher = nullptr;
    bool m_started = false;
};

} // namespace velm

Q_DECLARE_METATYPE(velm::AgentInboxItem)

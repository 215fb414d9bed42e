#pragma once

#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace velm {

/// One bot of the Grok Bot account.
struct GrokBot {
    QString id;
    QString name;
    bool operator==(const GrokBot&) const = default;
};

/// Reads the bots and the last selected bot from Grok Bot's local key-value
/// store (one "<base32 key>.blob" JSON file per entry) without writing it.
/// Every problem gives fewer results; nothing is thrown or logged. Any thread.
class GrokBotStore {
public:
    struct Contents {
        QList<GrokBot> bots;
        std::optional<QString> lastAgentID;
    };

    /// Grok Bot keeps no store on this system; a folder for the reader all the same.
    static QString defaultFolder();
    static Contents read(const QString& folder);

    /// A file name without ".blob" → the key (lower-case RFC 4648 base32, no padding).
    static std::optional<QString> decodeFileName(const QString& name);
    static std::optional<GrokBot> botFromRow(const QJsonValue& row);
    /// 1 to 128 ASCII letters, digits, "-" or "_".
    static bool isValidIdentifier(const QString& id);

    static constexpr qint64 kEntrySizeLimit = qint64(16) << 20;
};

} // namespace velm

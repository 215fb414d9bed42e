#pragma once

#include "catalog/ModelTypes.h"

#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QUrl>

#include <optional>

namespace velm {

/// A model endpoint outside the built-in catalogue (added by the user or
/// supplied by the organisation), as stored in models/<id>.json.
struct ModelConfiguration {
    QString id = newID();
    QString name;
    QString providerID;
    QString modelID;
    QString APIKey; ///< In clear in memory; in the file per `APIKeyEncrypted`.
    bool APIKeyEncrypted = false;
    ModelType type = ModelType::language;
    std::optional<QString> hostScheme;
    std::optional<QString> hostURL;
    std::optional<int> hostPort;
    std::optional<QString> completionPath;
    std::optional<QMap<QString, QString>> queryParams;
    std::optional<ModelFormat> format;
    std::optional<ChatTemplate> chatTemplate;
    bool isOrgModel = false;

    /// A new random UUID in its upper-case hyphenated form.
    static QString newID();

    /// The eight required keys always, the optional ones when present.
    QJsonObject toJson() const;
    /// Strict decoding: required keys must be present with their types and
    /// enumerations must hold raw values; none otherwise.
    static std::optional<ModelConfiguration> fromJson(const QJsonObject& object);
};

/// Code of the bad-URL error.
inline constexpr int kBadURLErrorCode = -1000;

/// Turns a typed endpoint address into a chat-completions address: https
/// when no scheme, "/v1/chat/completions" for no path, "chat/completions"
/// appended otherwise. Throws a DomainError (domain "NSURLErrorDomain", code
/// kBadURLErrorCode) when the text has no host.
QUrl normalizedChatCompletionsURL(const QString& text);

} // namespace velm

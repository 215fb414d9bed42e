#pragma once

#include <QString>
#include <QVariantMap>

#include <exception>
#include <memory>
#include <string>

namespace velm {

/// Keys of the user-info map every error object carries.
inline constexpr auto kLocalizedDescriptionKey = "localizedDescription";
inline constexpr auto kLocalizedFailureReasonKey = "localizedFailureReason";
inline constexpr auto kLocalizedRecoverySuggestionKey = "localizedRecoverySuggestion";
inline constexpr auto kUnderlyingErrorKey = "underlyingError";

/// Base of every error the application throws or passes around: a domain, a
/// numeric code and a user-info map, like a platform error object.
class Error : public std::exception {
public:
    ~Error() override = default;
    virtual QString domain() const = 0;
    virtual int code() const = 0;
    virtual QString localizedDescription() const = 0;
    /// The full user-info map; includes the localised description key.
    virtual QVariantMap userInfo() const;
    const char* what() const noexcept override;

private:
    mutable std::string m_whatCache;
};

/// A plain error object: domain, code and user info, nothing else.
class DomainError : public Error {
public:
    DomainError(QString domain, int code, QVariantMap userInfo = {});
    DomainError(QString domain, int code, const QString& description);

    QString domain() const override { return m_domain; }
    int code() const override { return m_code; }
    QString localizedDescription() const override;
    QVariantMap userInfo() const override { return m_userInfo; }

private:
    QString m_domain;
    int m_code = 0;
    QVariantMap m_userInfo;
};

/// An error whose message is written for the user.
class UserFacingError {
public:
    virtual ~UserFacingError() = default;
    virtual QString localizedMessage() const = 0;
};

/// The text alerts, toasts and inline form errors show for any error.
QString userFacingMessage(const std::exception& error);
QString userFacingMessage(const std::exception_ptr& error);

/// The localised description of any exception (`what()` for foreign ones).
QString localizedDescriptionOf(const std::exception& error);

} // namespace velm

Q_DECLARE_METATYPE(std::shared_ptr<const velm::Error>)

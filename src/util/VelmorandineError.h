#pragma once

#include "util/Error.h"

#include <optional>

namespace velm {

/// The application-wide error for operations that drive other applications.
class VelmorandineError : public Error {
public:
    enum class Kind {
        timeout,
        appleScriptExecution,
        elementNotFound,
        invalidInput,
        systemError,
        unknownError,
        accessibilityPermissionDenied,
    };

    static inline const QString kDomain = QStringLiteral("VelmorandineErrorDomain");

    static VelmorandineError timeout(QString operation, double duration);
    static VelmorandineError appleScriptExecution(QString script, std::optional<int> exitCode,
                                                  std::optional<QString> description);
    static VelmorandineError elementNotFound(QString description);
    static VelmorandineError invalidInput(QString parameter, QString reason);
    static VelmorandineError systemError(std::shared_ptr<const Error> underlying);
    static VelmorandineError unknownError(QString description);
    static VelmorandineError accessibilityPermissionDenied();

    Kind kind() const { return m_kind; }

    QString domain() const override { return kDomain; }
    int code() const override;
    QString localizedDescription() const override;
    QString failureReason() const;
    QString recoverySuggestion() const;
    QVariantMap userInfo() const override;

    /// The platform error object this error bridges to.
    DomainError toDomainError() const;

private:
    explicit VelmorandineError(Kind kind) : m_kind(kind) {}

    Kind m_kind;
    QString m_text;   // operation, script, description or parameter
    QString m_detail; // reason or the apple-script description
    bool m_hasDetail = false;
    double m_duration = 0;
    std::optional<int> m_exitCode;
    std::shared_ptr<const Error> m_underlying;
};

/// Shortest decimal text that reads back as the same number, with ".0" for
/// whole numbers ("5.0", "0.25").
QString shortestDecimal(double value);

} // namespace velm

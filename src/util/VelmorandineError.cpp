#include "util/VelmorandineError.h"

#include <charconv>

namespace velm {

QString shortestDecimal(double value)
{
    // The shortest form of a double takes at most 24 characters (sign, 17 digits, point and
    // exponent), so the conversion cannot run out of room and its error code needs no check.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // std::to_chars writes no terminating zero, so the length has to come from the end pointer.
    QString text = QString::fromLatin1(buffer, int(result.ptr - buffer));
    // Only plain whole numbers get the suffix: 5 is written as "5" and becomes "5.0", while 0.25
    // has its point already. "1e+30", "inf" and "nan" are left alone because ".0" after them would
    // no longer read as a number.
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) && !text.contains(QLatin1String("inf"))
        && !text.contains(QLatin1String("nan")))
        text += QLatin1String(".0");
    return text;
}

VelmorandineError VelmorandineError::timeout(QString operation, double duration)
{
    VelmorandineError e(Kind::timeout);
    e.m_text = std::move(operation);
    e.m_duration = duration;
    return e;
}

VelmorandineError VelmorandineError::appleScriptExecution(QString script, std::optional<int> exitCode,
                                                          std::optional<QString> description)
{
    VelmorandineError e(Kind::appleScriptExecution);
    e.m_text = std::move(script);
    e.m_exitCode = exitCode;
    // The flag keeps an empty description apart from a missing one: an empty one is shown as it
    // is, a missing one is replaced by "Unknown error" in localizedDescription().
    e.m_hasDetail = description.has_value();
    e.m_detail = description.value_or(QString());
    return e;
}

VelmorandineError VelmorandineError::elementNotFound(QString description)
{
    VelmorandineError e(Kind::elementNotFound);
    e.m_text = std::move(description);
    return e;
}

VelmorandineError VelmorandineError::invalidInput(QString parameter, QString reason)
{
    VelmorandineError e(Kind::invalidInput);
    e.m_text = std::move(parameter);
    e.m_detail = std::move(reason);
    return e;
}

VelmorandineError VelmorandineError::systemError(std::shared_ptr<const Error> underlying)
{
    VelmorandineError e(Kind::systemError);
    // Ownership is shared with the caller. The pointer may be null, and both
    // localizedDescription() and userInfo() check for that before using it.
    e.m_underlying = std::move(underlying);
    return e;
}

VelmorandineError VelmorandineError::unknownError(QString description)
{
    VelmorandineError e(Kind::unknownError);
    e.m_text = std::move(description);
    return e;
}

VelmorandineError VelmorandineError::accessibilityPermissionDenied()
{
    return VelmorandineError(Kind::accessibilityPermissionDenied);
}

int VelmorandineError::code() const
{
    switch (m_kind) {
    case Kind::timeout: return 1001;
    case Kind::appleScriptExecution: return 1002;
    case Kind::accessibilityPermissionDenied: return 1005;
    case Kind::elementNotFound: return 1006;
    case Kind::invalidInput: return 1007;
    case Kind::systemError: return 1008;
    case Kind::unknownError: return 1009;
    }
    // Reached only when m_kind holds none of the listed values; such an error counts as unknown.
    return 1009;
}

QString VelmorandineError::localizedDescription() const
{
    switch (m_kind) {
    case Kind::timeout:
        // An operation "click" with a duration of 5 gives "Operation 'click' timed out after 5.0
        // seconds".
        return QStringLiteral("Operation '") + m_text + QStringLiteral("' timed out after ") + shortestDecimal(m_duration)
            + QStringLiteral(" seconds");
    case Kind::appleScriptExecution: {
        // No producer leaves the exit code out; -1 is what a script error without a number reports.
        const QString code = QString::number(m_exitCode.value_or(-1));
        // With exit code 1 and no description this reads "AppleScript execution failed with exit
        // code 1: Unknown error".
        return QStringLiteral("AppleScript execution failed with exit code ") + code + QStringLiteral(": ")
            + (m_hasDetail ? m_detail : QStringLiteral("Unknown error"));
    }
    case Kind::elementNotFound: return QStringLiteral("UI element not found: ") + m_text;
    case Kind::invalidInput:
        return QStringLiteral("Invalid input for parameter '") + m_text + QStringLiteral("': ") + m_detail;
    case Kind::systemError:
        // The wrapped error supplies its own description, so nested system errors repeat the
        // prefix once for each level.
        return QStringLiteral("System error: ") + (m_underlying ? m_underlying->localizedDescription() : QString());
    case Kind::unknownError: return QStringLiteral("Unknown error: ") + m_text;
    case Kind::accessibilityPermissionDenied:
        return QStringLiteral("Accessibility permission is required for this operation");
    }
    return {};
}

QString VelmorandineError::failureReason() const
{
    switch (m_kind) {
    // The one reason that carries a value of the error; the other kinds answer with fixed text.
    case Kind::timeout: return QStringLiteral("The ") + m_text + QStringLiteral(" operation took too long to complete");
    case Kind::appleScriptExecution: return QStringLiteral("The AppleScript command failed to execute successfully");
    case Kind::elementNotFound: return QStringLiteral("The required UI element could not be located");
    case Kind::invalidInput: return QStringLiteral("The provided input parameters are invalid");
    case Kind::systemError: return QStringLiteral("An underlying system error occurred");
    case Kind::unknownError: return QStringLiteral("An unexpected error occurred");
    case Kind::accessibilityPermissionDenied:
        return QStringLiteral("The application does not have accessibility permissions");
    }
    return {};
}

QString VelmorandineError::recoverySuggestion() const
{
    switch (m_kind) {
    case Kind::timeout:
        return QStringLiteral("Try increasing the timeout duration or check if the target application is responding");
    case Kind::appleScriptExecution:
        return QStringLiteral(
            "Ensure the target application is running and accessible, or try running the script manually");
    case Kind::elementNotFound: return QStringLiteral("Ensure the target element is visible and accessible");
    case Kind::invalidInput: return QStringLiteral("Check the input parameters and provide valid values");
    case Kind::systemError: return QStringLiteral("Check system logs for more details");
    case Kind::unknownError: return QStringLiteral("Try restarting the application or contact support");
    case Kind::accessibilityPermissionDenied:
        return QStringLiteral("Turn on accessibility in your desktop's settings. Applications that were already "
                              "open may need to be restarted before Velmorandine can read them.");
    }
    return {};
}

QVariantMap VelmorandineError::userInfo() const
{
    // These three entries are present for every kind, whatever the switch below adds.
    QVariantMap info{{kLocalizedDescriptionKey, localizedDescription()},
                     {kLocalizedFailureReasonKey, failureReason()},
                     {kLocalizedRecoverySuggestionKey, recoverySuggestion()}};
    switch (m_kind) {
    case Kind::timeout:
        info.insert(QStringLiteral("operation"), m_text);
        info.insert(QStringLiteral("duration"), m_duration);
        break;
    case Kind::appleScriptExecution:
        info.insert(QStringLiteral("script"), m_text);
        // Without an exit code the key is left out, so a reader of the map can tell that case from
        // a real -1, which the description text cannot show.
        if (m_exitCode)
            info.insert(QStringLiteral("exitCode"), *m_exitCode);
        // Decided by the flag and not by the text, so an empty description is still stored under
        // "output".
        if (m_hasDetail)
            info.insert(QStringLiteral("output"), m_detail);
        break;
    case Kind::elementNotFound: info.insert(QStringLiteral("elementDescription"), m_text); break;
    case Kind::invalidInput:
        info.insert(QStringLiteral("parameter"), m_text);
        info.insert(QStringLiteral("reason"), m_detail);
        break;
    case Kind::systemError:
        // The map holds its own shared reference, which keeps the underlying error alive after
        // this object is gone.
        if (m_underlying)
            info.insert(kUnderlyingErrorKey, QVariant::fromValue(m_underlying));
        break;
    case Kind::unknownError: info.insert(QStringLiteral("errorDescription"), m_text); break;
    case Kind::accessibilityPermissionDenied: break;
    }
    return info;
}

DomainError VelmorandineError::toDomainError() const
{
    // The texts are computed at this moment and handed over by value; the result does not refer
    // back to this object.
    return DomainError(domain(), code(), userInfo());
}

} // namespace velm

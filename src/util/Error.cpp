/*
 * Gives errors a domain, a code and a map of details, and turns exceptions into text. The lookup
 * goes from the most specific source to the least: a message written for the user, then the
 * localised description, then what().
 */
#include "util/Error.h"

namespace velm {

QVariantMap Error::userInfo() const
{
    return {{kLocalizedDescriptionKey, localizedDescription()}};
}

const char* Error::what() const noexcept
{
    try {
        // The returned pointer must outlive the call, so the text is kept in the object until the
        // next what() replaces it. Building it may throw, which noexcept would turn into
        // termination.
        m_whatCache = localizedDescription().toStdString();
    } catch (...) {
        return "error";
    }
    return m_whatCache.c_str();
}

DomainError::DomainError(QString domain, int code, QVariantMap userInfo)
    : m_domain(std::move(domain)), m_code(code), m_userInfo(std::move(userInfo))
{
}

DomainError::DomainError(QString domain, int code, const QString& description)
    : DomainError(std::move(domain), code, QVariantMap{{kLocalizedDescriptionKey, description}})
{
}

QString DomainError::localizedDescription() const
{
    const auto description = m_userInfo.value(kLocalizedDescriptionKey).toString();
    if (!description.isEmpty())
        return description;
    // What a platform error object says when it carries no description.
    return QStringLiteral("The operation couldn’t be completed. (%1 error %2.)").arg(m_domain).arg(m_code);
}

QString localizedDescriptionOf(const std::exception& error)
{
    if (const auto* appError = dynamic_cast<const Error*>(&error))
        return appError->localizedDescription();
    return QString::fromUtf8(error.what());
}

QString userFacingMessage(const std::exception& error)
{
    // UserFacingError does not derive from std::exception, so this cross-cast succeeds only for an
    // error class that inherits both.
    if (const auto* facing = dynamic_cast<const UserFacingError*>(&error))
        return facing->localizedMessage();
    return localizedDescriptionOf(error);
}

QString userFacingMessage(const std::exception_ptr& error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return userFacingMessage(e);
    } catch (...) {
    }
    return QStringLiteral("Unknown error");
}

} // namespace velm

/*
 * Presents a stored exception as an error of its own by rethrowing and catching it whenever its
 * details are asked for.
 */
#include "transcription/K4Errors.h"

namespace velm {

K4TranscriptionNoRetryError::K4TranscriptionNoRetryError(std::exception_ptr underlyingError)
    : m_underlying(std::move(underlyingError))
{
}

const Error* K4TranscriptionNoRetryError::underlying() const
{
    // An exception_ptr can only be examined by rethrowing it. The returned pointer must not be
    // kept beyond this object.
    try {
        if (m_underlying)
            std::rethrow_exception(m_underlying);
    } catch (const Error& error) {
        return &error;
    } catch (...) {
    }
    return nullptr;
}

QString K4TranscriptionNoRetryError::domain() const
{
    const Error* error = underlying();
    return error ? error->domain() : kModalRunErrorDomain;
}

int K4TranscriptionNoRetryError::code() const
{
    const Error* error = underlying();
    return error ? error->code() : -1;
}

QString K4TranscriptionNoRetryError::localizedDescription() const
{
    // An exception outside the Error family still gives its own text here, while domain() and
    // code() use their fallbacks.
    try {
        if (m_underlying)
            std::rethrow_exception(m_underlying);
    } catch (const std::exception& error) {
        return localizedDescriptionOf(error);
    } catch (...) {
    }
    return QStringLiteral("No K4 regions available");
}

} // namespace velm

/*
 * Builds the transcription client's errors and words them for display. Named factories set the
 * kind and the fields that go with it, as the constructor is private. The description then depends
 * on the kind and, for answer problems, on whether a detail text is present.
 */
#include "transcription/TranscriptionError.h"

namespace velm {

TranscriptionError TranscriptionError::network(std::exception_ptr underlying)
{
    TranscriptionError error(Kind::networkError);
    error.m_underlying = std::move(underlying);
    return error;
}

TranscriptionError TranscriptionError::response(int status)
{
    TranscriptionError error(Kind::responseError);
    error.m_status = status;
    return error;
}

TranscriptionError TranscriptionError::timeout()
{
    return TranscriptionError(Kind::timeoutError);
}

TranscriptionError TranscriptionError::jsonParsing()
{
    return TranscriptionError(Kind::jsonParsingError);
}

TranscriptionError TranscriptionError::invalidAnswer(QString reason)
{
    // Same kind as jsonParsing(), so code() is equal for both; only a non-empty detail tells them
    // apart.
    TranscriptionError error(Kind::jsonParsingError);
    error.m_detail = std::move(reason);
    return error;
}

TranscriptionError TranscriptionError::answerError(int status, QString message)
{
    TranscriptionError error(Kind::responseError);
    error.m_status = status;
    error.m_detail = std::move(message);
    return error;
}

TranscriptionError TranscriptionError::withPartialOutput(VoiceModelStageOutput output) const
{
    // Kind, status, detail and underlying error carry over, so callers can treat the copy like the
    // original; an earlier partial output is replaced.
    TranscriptionError copy = *this;
    copy.m_partial = std::move(output);
    return copy;
}

QString TranscriptionError::localizedDescription() const
{
    switch (m_kind) {
    case Kind::networkError: {
        // An exception_ptr is read by rethrowing it, so the catch is the normal path; a null
        // pointer falls through to the bare message.
        try {
            if (m_underlying)
                std::rethrow_exception(m_underlying);
        } catch (const std::exception& error) {
            return QStringLiteral("Network error: ") + localizedDescriptionOf(error);
        }
        return QStringLiteral("Network error");
    }
    case Kind::responseError:
        // The detail wins over the status: answerError(200, "quota") ends in "reported an error:
        // quota", while response(503) ends in "answered with status 503".
        if (!m_detail.isEmpty())
            return QStringLiteral("The transcription service reported an error: ") + m_detail;
        return QStringLiteral("The transcription service answered with status %1").arg(m_status);
    case Kind::serverError: return QStringLiteral("Server error");
    case Kind::timeoutError: return QStringLiteral("The transcription request timed out");
    case Kind::jsonParsingError:
        if (!m_detail.isEmpty())
            return QStringLiteral("The transcription service sent an unusable answer: ") + m_detail;
        return QStringLiteral("The transcription service sent an unreadable answer");
    case Kind::unknownError: break;
    }
    return QStringLiteral("Unknown transcription error");
}

} // namespace velm

#include "dictation/TranscriptionRetryPolicy.h"

// Kept apart from the run's sources: the transcription clients' segment
// values and the history's carry the same names.
#include "transcription/K4Errors.h"
#include "transcription/TranscriptionError.h"
#include "util/Error.h"
#include "util/http/HttpError.h"

namespace velm {

namespace {

bool retryableByCode(const Error& error)
{
    return error.domain() != QLatin1String("NSCocoaErrorDomain") && error.code() > 499;
}

} // namespace

bool isRetryableTranscriptionError(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const K4TranscriptionNoRetryError&) {
        return false;
    } catch (const HttpError&) {
        return true;
    } catch (const TranscriptionError& e) {
        switch (e.kind()) {
        case TranscriptionError::Kind::networkError:
        case TranscriptionError::Kind::timeoutError:
        case TranscriptionError::Kind::serverError: return true;
        default: return retryableByCode(e);
        }
    } catch (const Error& e) {
        return retryableByCode(e);
    } catch (...) {
        return false;
    }
}

} // namespace velm

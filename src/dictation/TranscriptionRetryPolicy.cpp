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
    } catch (const HttpError& e) {
        // A request that ran into its time limit is not sent again: each
        // attempt would keep the user waiting the whole limit once more.
        return !e.isTimeout();
    } catch (const TranscriptionError& e) {
        switch (e.kind()) {
        case TranscriptionError::Kind::networkError:
        case TranscriptionError::Kind::serverError: return true;
        case TranscriptionError::Kind::timeoutError: return false;
        default: return retryableByCode(e);
        }
    } catch (const Error& e) {
        return retryableByCode(e);
    } catch (...) {
        return false;
    }
}

} // namespace velm

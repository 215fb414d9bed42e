#pragma once

#include <exception>

namespace velm {

/// Whether a failed transcription is worth another attempt: network
/// failures and server errors are; time-outs, the K4 service's no-retry
/// errors, bad responses and the application's own errors are not.
bool isRetryableTranscriptionError(std::exception_ptr error);

} // namespace velm

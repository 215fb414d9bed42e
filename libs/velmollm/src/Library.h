#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace velmollm {

/// The error codes of the flat interface, same numbers.
enum class ErrorCode : std::int32_t {
    ModelLoadFailed = 1,
    ContextCreationFailed = 2,
    SamplerInitFailed = 3,
    ThreadpoolCreationFailed = 4,
    InvalidParameters = 5,
    TokenizationFailed = 6,
    DecodeFailed = 7,
    ContextOverflow = 8,
    MemoryAllocationFailed = 9,
    ChatTemplateFailed = 10,
    InternalError = 11,
};

/// Every failure an instance operation throws.
class VelmoLLMException : public std::runtime_error {
public:
    VelmoLLMException(const std::string& message, ErrorCode code) : std::runtime_error(message), m_code(code) {}
    ErrorCode code() const { return m_code; }

private:
    ErrorCode m_code;
};

/// Starts the library once per process; later calls return true at once.
bool init();
/// Stops the library; a no-op when not started. Never throws.
void shutdown();
bool isInitialized();
/// Keeps the message as the last error (any thread) and logs it.
void setError(ErrorCode code, const std::string& message);
/// A copy of the last error message, empty when none.
std::string getLastError();

enum class LogLevel { output = 0, error = 1, warning = 2, info = 3, debug = 5 };
/// Lines above the threshold are dropped; init() sets it to 0 (plain output only).
void setLogThreshold(int threshold);
int logThreshold();
bool logEnabled(LogLevel level);
/// printf-style line to standard error, when its level passes the threshold.
void log(LogLevel level, const char* format, ...) __attribute__((format(printf, 2, 3)));

} // namespace velmollm

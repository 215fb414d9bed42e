#include "dictation/TranscriptionRetryPolicy.h"

#include "transcription/K4Errors.h"
#include "transcription/TranscriptionError.h"
#include "util/http/HttpError.h"

#include <gtest/gtest.h>

namespace velm {
namespace {

TEST(TranscriptionRetryPolicyTest, TranscriptionErrorKinds)
{
    // A time-out is not tried again: three attempts kept a dictation waiting
    // three whole time limits before it failed.
    EXPECT_FALSE(isRetryableTranscriptionError(std::make_exception_ptr(TranscriptionError::timeout())));
    EXPECT_FALSE(isRetryableTranscriptionError(
        std::make_exception_ptr(HttpError(HttpError::timedOut, QStringLiteral("timed out")))));
    EXPECT_TRUE(isRetryableTranscriptionError(std::make_exception_ptr(TranscriptionError::network(nullptr))));
    EXPECT_FALSE(isRetryableTranscriptionError(std::make_exception_ptr(TranscriptionError::jsonParsing())));
    EXPECT_FALSE(isRetryableTranscriptionError(
        std::make_exception_ptr(TranscriptionError::invalidAnswer(QStringLiteral("its text is not a string")))));
    EXPECT_FALSE(isRetryableTranscriptionError(
        std::make_exception_ptr(TranscriptionError::answerError(200, QStringLiteral("quota exceeded")))));
    EXPECT_FALSE(isRetryableTranscriptionError(std::make_exception_ptr(std::runtime_error("other"))));
    // The K4 service's no-retry wrapper wins over the retryable error inside it.
    const auto http = std::make_exception_ptr(HttpError(HttpError::networkConnectionLost, QStringLiteral("lost")));
    EXPECT_TRUE(isRetryableTranscriptionError(http));
    EXPECT_FALSE(isRetryableTranscriptionError(std::make_exception_ptr(K4TranscriptionNoRetryError(http))));
}

} // namespace
} // namespace velm

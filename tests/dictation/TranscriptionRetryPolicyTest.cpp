#include "dictation/TranscriptionRetryPolicy.h"

#include "transcription/K4Errors.h"
#include "transcription/TranscriptionError.h"
#include "util/http/HttpError.h"

#include <gtest/gtest.h>

namespace velm {
namespace {

TEST(TranscriptionRetryPolicyTest, TranscriptionErrorKinds)
{
    EXPECT_TRUE(isRetryableTranscriptionError(std::make_exception_ptr(TranscriptionError::timeout())));
    EXPECT_TRUE(isRetryableTranscriptionError(std::make_exception_ptr(TranscriptionError::network(nullptr))));
    EXPECT_FALSE(isRetryableTranscriptionError(std::make_exception_ptr(TranscriptionError::jsonParsing())));
    EXPECT_FALSE(isRetryableTranscriptionError(std::make_exception_ptr(std::runtime_error("other"))));
    // The K4 service's no-retry wrapper wins over the retryable error inside it.
    const auto http = std::make_exception_ptr(HttpError(HttpError::timedOut, QStringLiteral("timed out")));
    EXPECT_TRUE(isRetryableTranscriptionError(http));
    EXPECT_FALSE(isRetryableTranscriptionError(std::make_exception_ptr(K4TranscriptionNoRetryError(http))));
}

} // namespace
} // namespace velm

#pragma once

#include <string>

namespace velmollm::testing {

/// Writes a tiny llama-architecture GGUF model: a character vocabulary with
/// byte fallback, one layer whose attention and feed-forward weights are
/// zero, an identity embedding and an output matrix that maps each token to
/// its successor. The model therefore answers "Hi, Bob!" and then the end
/// token after a colon or a line feed, and repeats any other last token.
/// Returns false when the file cannot be written.
bool writeTinyGguf(const std::string& path);

/// The answer the tiny model gives after ':' or '\n'.
inline constexpr const char* kTinyAnswer = "Hi, Bob!";

} // namespace velmollm::testing

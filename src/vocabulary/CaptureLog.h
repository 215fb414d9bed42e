#pragma once

#include <QString>

#include <source_location>

namespace velm {

/// Every step of the vocabulary capture: debug level, "[VocabCapture] " in
/// front, the caller's file and line. Never pass dictated or field text here:
/// only lengths, decisions and the single words being judged.
void captureLog(const QString& message, std::source_location where = std::source_location::current());

/// The one line that reports a learnt word: default level, prefix in its text.
void captureLogLearned(const QString& message, std::source_location where = std::source_location::current());

} // namespace velm

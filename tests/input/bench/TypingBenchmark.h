#pragma once

namespace velm::bench {

/// Types a German sentence with characters the German layout has no key for
/// into a line edit, under the German layout; prints its BENCH figure. False
/// when the text did not land.
bool benchTypingMissingCharacters(int runs);

} // namespace velm::bench

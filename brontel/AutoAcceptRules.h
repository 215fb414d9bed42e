#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brontel {

// Whether a remembered rule accepts a permission target. Forms, in order:
// "*" (every target), "domain:<host>" (a URL with that host), "//<glob>" (an
// absolute-path glob) and anything else (a prefix). A prefix accepts a target
// only where a word ends (after a bare program name only a blank), never a
// target that chains or substitutes another command or redirects input or
// output after it, and an empty rule accepts nothing. Paths are compared with
// "//" and "." segments folded, and a path rule never accepts a target with a
// ".." segment. `toolName` does not take part: the caller has already
// picked that tool's rules.
bool matchesAutoAcceptRules(const std::vector<std::string>& rules, const std::string& target,
                            const std::string& toolName);

// Whole-path glob: "**" spans folders (a "/" right after it belongs to it),
// "*" stays within one folder, "?" is one character.
bool globMatch(std::string_view pattern, std::string_view path);

// The host of an absolute URL with an authority ("scheme://host..."), if any.
std::optional<std::string> urlHost(std::string_view url);

} // namespace brontel

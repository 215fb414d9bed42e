#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// JSON reading and writing as the agents and the application expect it.
namespace brontel::json {

using Json = nlohmann::json;

// Deepest nesting of arrays and objects parse() accepts; no agent payload or
// file of ours comes near it.
constexpr std::size_t kMaxDepth = 512;

// The most a parsed value may take on the heap, whatever the size or layout
// of its text. A payload of text (a file's content, a transcript's messages)
// at the whole input bound takes a quarter of it; small records take about
// twelve times their compact text, so a few megabytes of them fit
// (brontel/bench/payload-memory.sh measures the peak by shape).
constexpr std::size_t kParseBudget = 64 * 1024 * 1024;

// Why parse() gave nothing.
enum class Refusal { NotJson, TooDeep, TooCostly };
// The reason in a few words, for the log; nothing of the text itself.
std::string describe(Refusal refusal);

// Parses without throwing; nothing for text that is not JSON, nests deeper
// than kMaxDepth or would take more than kParseBudget once parsed, with the
// reason in `why` when given.
std::optional<Json> parse(std::string_view text, Refusal* why = nullptr);
// Parses and requires an object at the top level.
std::optional<Json> parseObject(std::string_view text);

// Compact, keys sorted at every level, UTF-8, every "/" written as "\/".
std::string compact(const Json& value);
// Pretty-printed with sorted keys (for files people read).
std::string pretty(const Json& value);

// Per-key fallback reading: the value when the key holds the right type.
std::optional<std::string> keyString(const Json& object, std::string_view key);
std::optional<bool> keyBool(const Json& object, std::string_view key);

// Strict reading: a missing or null key leaves `out` absent and succeeds; a
// present value of another type fails.
bool strictString(const Json& object, std::string_view key, std::optional<std::string>& out);
bool strictBool(const Json& object, std::string_view key, std::optional<bool>& out);
bool strictStringMap(const Json& object, std::string_view key,
                     std::optional<std::map<std::string, std::string>>& out);
// A value that must be an object whose values are all strings.
std::optional<std::map<std::string, std::string>> stringMap(const Json& value);
// A list of lists of strings.
std::optional<std::vector<std::vector<std::string>>> listOfStringLists(const Json& value);

}  // namespace brontel::json

#include "brontel/Json.h"

namespace brontel::json {
namespace {

const Json* member(const Json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

// True when arrays and objects nest deeper than `limit` anywhere in `text`.
// Counted before parsing: the parser would build every level first, and an
// unclosed run of brackets costs it tens of bytes a level.
bool nestsDeeperThan(std::string_view text, std::size_t limit) {
    std::size_t depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char ch : text) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (ch == '\\') {
                escaped = true;
            } else if (ch == '"') {
                inString = false;
            }
        } else if (ch == '"') {
            inString = true;
        } else if (ch == '[' || ch == '{') {
            if (++depth > limit) return true;
        } else if ((ch == ']' || ch == '}') && depth > 0) {
            --depth;
        }
    }
    return false;
}

}  // namespace

std::optional<Json> parse(std::string_view text) {
    if (nestsDeeperThan(text, kMaxDepth)) return std::nullopt;
    Json value = Json::parse(text.begin(), text.end(), nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

std::optional<Json> parseObject(std::string_view text) {
    auto value = parse(text);
    if (!value || !value->is_object()) return std::nullopt;
    return value;
}

std::string compact(const Json& value) {
    const std::string dumped = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    // Outside strings compact JSON never holds a "/", so every one is inside a string.
    std::string out;
    out.reserve(dumped.size() + 16);
    for (char ch : dumped) {
        if (ch == '/') out += '\\';
        out += ch;
    }
    return out;
}

std::string pretty(const Json& value) {
    return value.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::optional<std::string> keyString(const Json& object, std::string_view key) {
    const Json* value = member(object, key);
    if (value == nullptr || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

std::optional<bool> keyBool(const Json& object, std::string_view key) {
    const Json* value = member(object, key);
    if (value == nullptr || !value->is_boolean()) return std::nullopt;
    return value->get<bool>();
}

bool strictString(const Json& object, std::string_view key, std::optional<std::string>& out) {
    out.reset();
    const Json* value = member(object, key);
    if (value == nullptr) return true;
    if (!value->is_string()) return false;
    out = value->get<std::string>();
    return true;
}

bool strictBool(const Json& object, std::string_view key, std::optional<bool>& out) {
    out.reset();
    const Json* value = member(object, key);
    if (value == nullptr) return true;
    if (!value->is_boolean()) return false;
    out = value->get<bool>();
    return true;
}

bool strictStringMap(const Json& object, std::string_view key,
                     std::optional<std::map<std::string, std::string>>& out) {
    out.reset();
    const Json* value = member(object, key);
    if (value == nullptr) return true;
    out = stringMap(*value);
    return out.has_value();
}

std::optional<std::map<std::string, std::string>> stringMap(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    std::map<std::string, std::string> out;
    for (const auto& [key, item] : value.items()) {
        if (!item.is_string()) return std::nullopt;
        out.emplace(key, item.get<std::string>());
    }
    return out;
}

std::optional<std::vector<std::vector<std::string>>> listOfStringLists(const Json& value) {
    if (!value.is_array()) return std::nullopt;
    std::vector<std::vector<std::string>> out;
    for (const Json& list : value) {
        if (!list.is_array()) return std::nullopt;
        std::vector<std::string> strings;
        for (const Json& item : list) {
            if (!item.is_string()) return std::nullopt;
            strings.push_back(item.get<std::string>());
        }
        out.push_back(std::move(strings));
    }
    return out;
}

}  // namespace brontel::json

#include "brontel/Json.h"

namespace brontel::json {
namespace {

const Json* member(const Json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

// Walks the text as the parser will, without building anything, and tallies
// what the parsed value will hold: a payload of many tiny values (millions
// of "{}") takes tens of times its size once parsed. Stops at the first
// value past kMaxDepth or past kParseBudget; the parser would build every
// level and value first.
class ParseCost final : public nlohmann::json_sax<Json> {
public:
    // The bound the text went past, if any.
    std::optional<Refusal> exceeded() const { return m_exceeded; }

    bool null() override { return scalar(); }
    bool boolean(bool) override { return scalar(); }
    bool number_integer(number_integer_t) override { return scalar(); }
    bool number_unsigned(number_unsigned_t) override { return scalar(); }
    bool number_float(number_float_t, const string_t&) override { return scalar(); }
    bool string(string_t& value) override { return add(slot() + kHeapString + heapText(value.size())); }
    bool binary(binary_t& value) override { return add(slot() + kHeapString + heapText(value.size())); }
    bool start_object(std::size_t) override { return open(true, kMap); }
    bool key(string_t& value) override { return add(kMember + heapText(value.size())); }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(false, kVector); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    // Bytes a parsed value takes on the heap, malloc's own header and
    // rounding included (64-bit glibc): a value's 16-byte slot in an array,
    // with the spare room the array keeps while it grows (in an object the
    // member's tree node holds it); a map or vector of its own per object or
    // array; a string of its own, its text past the 15 bytes kept inline.
    static constexpr std::size_t kSlot = 32;
    static constexpr std::size_t kMap = 64;
    static constexpr std::size_t kMember = 96;
    static constexpr std::size_t kVector = 32;
    static constexpr std::size_t kHeapString = 48;
    static std::size_t heapText(std::size_t size) { return size > 15 ? size + 17 : 0; }

    std::size_t slot() const { return m_inObject.empty() || !m_inObject.back() ? kSlot : 0; }
    bool scalar() { return add(slot()); }
    bool open(bool object, std::size_t cost) {
        if (m_inObject.size() >= kMaxDepth) return exceed(Refusal::TooDeep);
        const std::size_t total = slot() + cost;
        m_inObject.push_back(object);
        return add(total);
    }
    bool close() {
        if (!m_inObject.empty()) m_inObject.pop_back();
        return true;
    }
    bool add(std::size_t cost) {
        m_cost += cost;
        return m_cost <= kParseBudget || exceed(Refusal::TooCostly);
    }
    bool exceed(Refusal refusal) {
        m_exceeded = refusal;
        return false;
    }

    std::size_t m_cost = 0;
    // Per open container, whether it is an object.
    std::vector<bool> m_inObject;
    std::optional<Refusal> m_exceeded;
};

}  // namespace

std::string describe(Refusal refusal) {
    switch (refusal) {
    case Refusal::NotJson: return "not JSON";
    case Refusal::TooDeep: return "nested deeper than " + std::to_string(kMaxDepth) + " levels";
    case Refusal::TooCostly:
        return "would take more than " + std::to_string(kParseBudget / (1024 * 1024)) + " MiB once parsed";
    }
    return "not JSON";
}

std::optional<Json> parse(std::string_view text, Refusal* why) {
    const auto refuse = [why](Refusal refusal) -> std::optional<Json> {
        if (why != nullptr) *why = refusal;
        return std::nullopt;
    };
    ParseCost cost;
    const bool wellFormed =
        Json::sax_parse(text.begin(), text.end(), &cost, nlohmann::json::input_format_t::json, true);
    if (const auto bound = cost.exceeded()) return refuse(*bound);
    if (!wellFormed) return refuse(Refusal::NotJson);
    Json value = Json::parse(text.begin(), text.end(), nullptr, false);
    if (value.is_discarded()) return refuse(Refusal::NotJson);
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

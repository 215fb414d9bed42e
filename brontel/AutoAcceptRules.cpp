#include "brontel/AutoAcceptRules.h"

#include "brontel/Text.h"

#include <array>

namespace brontel {
namespace {

enum class TokenKind { Literal, AnyNoSlash, AnyRun, One };

struct Token {
    TokenKind kind;
    char32_t literal = 0;
};

// The characters "." does not match.
bool isLineTerminator(char32_t c) { return text::isLineBreak(c); }

std::vector<Token> tokenize(const std::u32string& pattern) {
    std::vector<Token> tokens;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char32_t c = pattern[i];
        if (c == U'*' && i + 1 < pattern.size() && pattern[i + 1] == U'*') {
            tokens.push_back({TokenKind::AnyRun});
            ++i;
            if (i + 1 < pattern.size() && pattern[i + 1] == U'/') ++i;
        } else if (c == U'*') {
            tokens.push_back({TokenKind::AnyNoSlash});
        } else if (c == U'?') {
            tokens.push_back({TokenKind::One});
        } else {
            tokens.push_back({TokenKind::Literal, c});
        }
    }
    return tokens;
}

bool tokenAccepts(const Token& token, char32_t c) {
    switch (token.kind) {
    case TokenKind::Literal: return token.literal == c;
    case TokenKind::AnyNoSlash: return c != U'/';
    case TokenKind::AnyRun:
    case TokenKind::One: return !isLineTerminator(c);
    }
    return false;
}

// After the prefix, these would run another command, or point the command
// at other files than the ones the user approved: a redirection (">", ">>",
// "<", "<<", "&>", "2>") writes or reads wherever it names.
bool chainsAnotherCommand(std::string_view rest) {
    static constexpr std::array<std::string_view, 9> kChains = {";", "&", "|", "\n", "\r", "`", "$(", "<", ">"};
    for (std::string_view chain : kChains) {
        if (rest.find(chain) != std::string_view::npos) return true;
    }
    return false;
}

bool isWordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}

// The prefix ends where a word of the target ends: "npm" accepts "npm test",
// never "npmx" nor "npm-x" (another program); a path accepts what lies inside
// it. A rule that ends in a separator ("src/", "git ") accepts whatever follows.
bool endsAtWordBoundary(std::string_view rule, std::string_view rest) {
    if (rest.empty() || rule.empty() || !isWordChar(rule.back())) return true;
    const char next = rest.front();
    return next == ' ' || next == '\t' || next == '/';
}

bool isSchemeChar(char c, bool first) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
    return !first && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.');
}

}  // namespace

bool globMatch(std::string_view pattern, std::string_view path) {
    const std::vector<Token> tokens = tokenize(text::decode(pattern));
    const std::u32string chars = text::decode(path);
    // matched[j]: the tokens so far match the first j characters.
    std::vector<char> matched(chars.size() + 1, 0);
    matched[0] = 1;
    for (const Token& token : tokens) {
        std::vector<char> next(chars.size() + 1, 0);
        const bool repeats = token.kind == TokenKind::AnyNoSlash || token.kind == TokenKind::AnyRun;
        for (std::size_t j = 0; j <= chars.size(); ++j) {
            if (repeats) {
                next[j] = matched[j] || (j > 0 && next[j - 1] && tokenAccepts(token, chars[j - 1]));
            } else {
                next[j] = j > 0 && matched[j - 1] && tokenAccepts(token, chars[j - 1]);
            }
        }
        matched = std::move(next);
    }
    return matched[chars.size()] != 0;
}

std::optional<std::string> urlHost(std::string_view url) {
    std::size_t pos = 0;
    while (pos < url.size() && isSchemeChar(url[pos], pos == 0)) ++pos;
    if (pos == 0 || url.substr(pos, 3) != "://") return std::nullopt;
    for (char c : url) {
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return std::nullopt;
    }
    std::string_view authority = url.substr(pos + 3);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    std::string_view host;
    if (authority.starts_with('[')) {
        const auto close = authority.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        host = authority.substr(1, close - 1);
    } else {
        host = authority.substr(0, authority.find(':'));
    }
    if (host.empty()) return std::nullopt;
    return std::string(host);
}

bool matchesAutoAcceptRules(const std::vector<std::string>& rules, const std::string& target,
                            const std::string& /*toolName*/) {
    for (const std::string& rule : rules) {
        if (rule == "*") return true;
    }
    if (target.empty() || rules.empty()) return false;
    for (const std::string& rule : rules) {
        if (rule.empty()) continue;
        if (rule.starts_with("domain:")) {
            const auto host = urlHost(target);
            if (host && *host == std::string_view(rule).substr(7)) return true;
        } else if (rule.starts_with("//")) {
            if (globMatch(std::string_view(rule).substr(1), target)) return true;
        } else if (target.starts_with(rule)) {
            const std::string_view rest = std::string_view(target).substr(rule.size());
            if (endsAtWordBoundary(rule, rest) && !chainsAnotherCommand(rest)) return true;
        }
    }
    return false;
}

}  // namespace brontel

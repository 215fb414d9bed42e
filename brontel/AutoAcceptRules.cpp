/*
 * Decides whether remembered rules accept a permission target. matchesAutoAcceptRules sorts each
 * rule by its form and sends it to urlHost, to the glob matcher or to the prefix matcher, and the
 * first rule that accepts ends the search. Path rules and targets are brought to one spelling
 * before they are compared, and a ".." segment in the target refuses them outright. Prefix rules
 * also look at the text after the prefix: it must start at a boundary and must not contain shell
 * operators.
 */
#include "brontel/AutoAcceptRules.h"

#include "brontel/Text.h"

#include <array>

namespace brontel {
namespace {

// AnyNoSlash stands for "*", AnyRun for "**" and One for "?".
enum class TokenKind { Literal, AnyNoSlash, AnyRun, One };

// `literal` has a meaning only for the kind Literal; the other kinds leave it 0.
struct Token {
    TokenKind kind;
    char32_t literal = 0;
};

// The characters "." does not match.
bool isLineTerminator(char32_t c)
{
    return text::isLineBreak(c);
}

std::vector<Token> tokenize(const std::u32string& pattern)
{
    std::vector<Token> tokens;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char32_t c = pattern[i];
        // "**" must be tested before "*", or it would become two tokens that both stop at "/".
        if (c == U'*' && i + 1 < pattern.size() && pattern[i + 1] == U'*') {
            tokens.push_back({TokenKind::AnyRun});
            ++i;
            if (i + 1 < pattern.size() && pattern[i + 1] == U'/')
                ++i;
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

// Tests a single character; how often a token may repeat is left to globMatch. AnyRun and One
// accept "/" too, but no line break.
bool tokenAccepts(const Token& token, char32_t c)
{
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
bool chainsAnotherCommand(std::string_view rest)
{
    // Single characters cover the longer operators too: "&" also finds "&&", "|" finds "||" and
    // "<" finds "<<". The search ignores quoting, so a quoted ";" refuses the target as well.
    static constexpr std::array<std::string_view, 9> kChains = {";", "&", "|", "\n", "\r", "`", "$(", "<", ">"};
    for (std::string_view chain : kChains) {
        if (rest.find(chain) != std::string_view::npos)
            return true;
    }
    return false;
}

bool isWordChar(char c)
{
    // Bytes from 0x80 up belong to multi-byte UTF-8 characters, so a rule that ends in an accented
    // letter still needs a boundary after it.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// A bare program name ("npm", "git status") accepts what follows a blank:
// never "npmx", "npm-x" nor "npm/../x" (other programs). A rule that ends in
// a separator ("git ", "npm run test:") accepts whatever follows.
bool endsAtWordBoundary(std::string_view rule, std::string_view rest)
{
    if (rest.empty() || rule.empty() || !isWordChar(rule.back()))
        return true;
    return isBlank(rest.front());
}

// A path rule ("/home/u/proj", "src/") accepts what lies inside that folder.
bool endsAtPathBoundary(std::string_view rule, std::string_view rest)
{
    if (rest.empty() || rule.empty() || !isWordChar(rule.back()))
        return true;
    // With the rule "/home/u/proj", the target "/home/u/proj/a" leaves "/a" and passes, while
    // "/home/u/project" leaves "ect" and fails.
    return rest.front() == '/' || isBlank(rest.front());
}

// The end of the text counts as an edge, so a trailing ".." is found too.
bool isSegmentEdge(std::string_view text, std::size_t pos)
{
    return pos >= text.size() || text[pos] == '/' || isBlank(text[pos]);
}

// Whether ".." stands as a whole path segment anywhere in the text.
bool hasParentSegment(std::string_view text)
{
    for (std::size_t pos = text.find(".."); pos != std::string_view::npos; pos = text.find("..", pos + 1)) {
        // A blank also starts a segment, because a target may be a command with several paths:
        // "cat ../x" has a parent segment, "a..b" has none.
        const bool startsSegment = pos == 0 || text[pos - 1] == '/' || isBlank(text[pos - 1]);
        if (startsSegment && isSegmentEdge(text, pos + 2))
            return true;
    }
    return false;
}

// One spelling per path: runs of "/" become one and "." segments go, a
// trailing "/" stays. Only for comparison; a target is never rewritten.
std::string normalizedPath(std::string_view path)
{
    // An absolute path has an empty first piece, so `out` starts empty and the loop adds the
    // leading "/". For example "/a//./b/" becomes "/a/b/".
    const std::vector<std::string> pieces = text::split(path, '/');
    std::string out = pieces.front();
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        const bool last = i + 1 == pieces.size();
        if (pieces[i].empty() || pieces[i] == ".") {
            if (last && !out.ends_with('/'))
                out += '/';
            continue;
        }
        if (!out.ends_with('/'))
            out += '/';
        out += pieces[i];
    }
    return out;
}

bool matchesPathGlob(std::string_view pattern, std::string_view target)
{
    // Whatever "**" or "?" would span, a ".." could climb out of the folder.
    if (hasParentSegment(target))
        return false;
    // The pattern is normalized as well; otherwise a doubled "/" in a rule could never match a
    // folded target.
    return globMatch(normalizedPath(pattern), normalizedPath(target));
}

bool matchesPrefix(const std::string& rule, const std::string& target)
{
    // A rule without "/" is a command prefix and is compared with the raw target. One with "/" is
    // compared as a path, after folding.
    if (rule.find('/') == std::string::npos) {
        if (!target.starts_with(rule))
            return false;
        const std::string_view rest = std::string_view(target).substr(rule.size());
        return endsAtWordBoundary(rule, rest) && !chainsAnotherCommand(rest);
    }
    if (hasParentSegment(target))
        return false;
    const std::string folder = normalizedPath(rule);
    const std::string path = normalizedPath(target);
    if (!path.starts_with(folder))
        return false;
    // `rest` comes from the folded path, because the prefix length is that of the folded rule and
    // doesn't fit the raw target.
    const std::string_view rest = std::string_view(path).substr(folder.size());
    return endsAtPathBoundary(folder, rest) && !chainsAnotherCommand(rest);
}

// The first character must be a letter; digits, "+", "-" and "." count only after it.
bool isSchemeChar(char c, bool first)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
        return true;
    return !first && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.');
}

} // namespace

bool globMatch(std::string_view pattern, std::string_view path)
{
    // Decoding first makes "?" stand for one character, not for one byte of its UTF-8 form.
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
                // A repeating token either takes nothing (matched[j]) or extends its own run by
                // one character (next[j - 1]). For "a*" against "ab", the row 0,1,0 after "a"
                // becomes 0,1,1, so the whole text matches; against "a/b" the run stops at "/".
                // The work grows with tokens times characters, without backtracking.
                next[j] = matched[j] || (j > 0 && next[j - 1] && tokenAccepts(token, chars[j - 1]));
            } else {
                next[j] = j > 0 && matched[j - 1] && tokenAccepts(token, chars[j - 1]);
            }
        }
        matched = std::move(next);
    }
    return matched[chars.size()] != 0;
}

std::optional<std::string> urlHost(std::string_view url)
{
    std::size_t pos = 0;
    while (pos < url.size() && isSchemeChar(url[pos], pos == 0))
        ++pos;
    if (pos == 0 || url.substr(pos, 3) != "://")
        return std::nullopt;
    // A blank or control character anywhere refuses the target, so a URL followed by more words
    // never meets a domain rule.
    for (char c : url) {
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F)
            return std::nullopt;
    }
    std::string_view authority = url.substr(pos + 3);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    // Whatever stands before the last "@" is user information, not the host: the authority
    // "u@host:8443" gives "host".
    if (const auto at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    std::string_view host;
    // A bracketed IPv6 address contains colons itself, so it ends at "]" instead of at the first
    // ":". "[::1]:80" gives "::1".
    if (authority.starts_with('[')) {
        const auto close = authority.find(']');
        if (close == std::string_view::npos)
            return std::nullopt;
        host = authority.substr(1, close - 1);
    } else {
        host = authority.substr(0, authority.find(':'));
    }
    if (host.empty())
        return std::nullopt;
    return std::string(host);
}

bool matchesAutoAcceptRules(const std::vector<std::string>& rules, const std::string& target,
                            const std::string& /*toolName*/)
{
    // Runs before the check for an empty target, so "*" accepts even a request that offers nothing
    // to compare.
    for (const std::string& rule : rules) {
        if (rule == "*")
            return true;
    }
    if (target.empty() || rules.empty())
        return false;
    for (const std::string& rule : rules) {
        if (rule.empty())
            continue;
        if (rule.starts_with("domain:")) {
            const auto host = urlHost(target);
            if (host && *host == std::string_view(rule).substr(7))
                return true;
        } else if (rule.starts_with("//")) {
            if (matchesPathGlob(std::string_view(rule).substr(1), target))
                return true;
        } else if (matchesPrefix(rule, target)) {
            return true;
        }
    }
    return false;
}

} // namespace brontel

/*
 * Checks the exact output of the text helpers, the JSON writers and the log. The text and JSON
 * tests are plain calls compared with literals, while two of the log tests write a real file in a
 * temporary folder. The log is set up through static calls that outlive a test, so those two turn
 * stderr off and name a file before logging, then undo both once the last entry is written.
 */
#include "BrontelTestSupport.h"

#include "brontel/Json.h"
#include "brontel/Log.h"
#include "brontel/PermissionResponse.h"
#include "brontel/Text.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace brontel::test {
namespace {

TEST(BrontelText, TrimsWhiteSpaceAndLineBreaksIncludingUnicodeSpaces) {
    EXPECT_EQ(text::trim(" \t always \r\n"), "always");
    EXPECT_EQ(text::trim("\xE3\x80\x80yes\xC2\xA0"), "yes");  // ideographic and no-break spaces
    EXPECT_EQ(text::trim("   "), "");
    EXPECT_EQ(text::trimLineBreaks("\n  answer  \n"), "  answer  ");
}

TEST(BrontelText, LowerCasesOnlyWhatMattersForKeywords) {
    EXPECT_EQ(text::lowerForMatch("ALLOW"), "allow");
    // The Kelvin sign is a three-byte character whose lower case is a plain ASCII k, so it folds
    // to match the keyword, while the accented capital below keeps its bytes.
    EXPECT_EQ(text::lowerForMatch("GRO\xE2\x84\xAA"), "grok");  // Kelvin sign
    EXPECT_EQ(text::lowerForMatch("\xC3\x89t\xC3\xA9"), "\xC3\x89t\xC3\xA9");
}

TEST(BrontelText, CountsAndCutsWholeCharacters) {
    // The characters take 1, 2, 3 and 4 bytes: ten bytes but a count of four, and a prefix of two
    // characters is three bytes long.
    const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";  // a é € 😀
    EXPECT_EQ(text::charCount(text), 4u);
    EXPECT_EQ(text::prefixChars(text, 2), "a\xC3\xA9");
    EXPECT_EQ(text::prefixChars(text, 10), text);
    EXPECT_FALSE(text::isValidUtf8("\xE2\x82"));
    EXPECT_TRUE(text::isValidUtf8(text));
}

TEST(BrontelText, SplitsLinesAtEveryLineBreakCharacter) {
    // CR and LF each end a line, hence the empty string between a and b. The literal is split
    // before c because the hex escape would otherwise swallow it as one more digit.
    EXPECT_EQ(text::splitLines("a\r\nb\xE2\x80\xA8" "c"), (std::vector<std::string> {"a", "", "b", "c"}));
    EXPECT_EQ(text::split("a//b", '/'), (std::vector<std::string> {"a", "", "b"}));
}

TEST(BrontelText, ShortSummaryKeepsOnlyTheFirstWord) {
    EXPECT_EQ(text::shortSummary("git"), "git");
    const std::string summary = text::shortSummary("curl -H 'Authorization: Bearer s3cret' https://x");
    EXPECT_EQ(summary.rfind("curl\xE2\x80\xA6(", 0), 0u);
    EXPECT_EQ(summary.find("s3cret"), std::string::npos);
}

TEST(BrontelJson, CompactOutputSortsKeysEscapesSlashesAndKeepsUtf8) {
    const json::Json value = {{"b", "/tmp/x"}, {"a", {{"z", 1}, {"y", "\xC3\xA9\n"}}}};
    // Inside the raw string, \n is a backslash and an n: the newline is escaped, while é stays as
    // its two UTF-8 bytes.
    EXPECT_EQ(json::compact(value), R"({"a":{"y":"é\n","z":1},"b":"\/tmp\/x"})");
}

TEST(BrontelJson, DecisionsHaveTheExactAgentForm) {
    EXPECT_EQ(permissionDecisionJson(PermissionResponse::allow()),
              R"({"hookSpecificOutput":{"decision":{"behavior":"allow","message":""},"hookEventName":"PermissionRequest"}})");
    EXPECT_EQ(permissionDecisionJson(PermissionResponse::deny("see /tmp/x")),
              R"({"hookSpecificOutput":{"decision":{"behavior":"deny","message":"see \/tmp\/x"},"hookEventName":"PermissionRequest"}})");
    EXPECT_EQ(stopDecisionJson("line one\nline two"), R"({"decision":"block","reason":"line one\nline two"})");
}

TEST(BrontelLog, EventSummaryNeverHoldsCommandsOrFileContents) {
    const std::string event =
        R"({"hook_event_name":"PermissionRequest","session_id":"s1","tool_name":"Write",)"
        R"("tool_input":{"file_path":"/home/u/.env","content":"API_KEY=sk-live-123"},"cwd":"/home/u/p"})";
    const std::string summary = summarizeEvent(event);
    EXPECT_EQ(summary.rfind("Input (" + std::to_string(event.size()) + " bytes): {", 0), 0u);
    EXPECT_NE(summary.find(R"(hook_event_name="PermissionRequest")"), std::string::npos);
    EXPECT_NE(summary.find(R"(tool_name="Write")"), std::string::npos);
    EXPECT_NE(summary.find("tool_input=<object>"), std::string::npos);
    // The working directory is a plain top-level string, not part of the nested tool input, and
    // must still not show up in the summary.
    for (const char* secret : {"sk-live-123", ".env", "/home/u/p"}) EXPECT_EQ(summary.find(secret), std::string::npos);

    EXPECT_EQ(summarizeEvent(""), "Input (0 bytes): ");
    EXPECT_EQ(summarizeEvent("\xFF\xFE"), "Input (2 bytes): (binary)");
    EXPECT_EQ(summarizeEvent("rm -rf /"), "Input (8 bytes): (not JSON, 8 chars)");
}

TEST(BrontelLog, FileIsPrivateAndRotatedWhenFull) {
    TempFolder folder;
    const fs::path file = folder.path() / "debug.log";
    Log::setStderr(false);
    Log::setFile(file);
    log("first entry");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NE(readText(file).find("] first entry\n"), std::string::npos);

    // Growing the file to the cap makes the next entry find it full, without logging that many
    // bytes.
    fs::resize_file(file, Log::kMaxFileBytes);
    log("after the cap");
    Log::setFile({});
    Log::setStderr(true);
    // The old file keeps exactly its former size, so the new entry went only into the fresh one.
    EXPECT_EQ(fs::file_size(folder.path() / "debug.log.1"), Log::kMaxFileBytes);
    const std::string fresh = readText(file);
    EXPECT_NE(fresh.find("] after the cap\n"), std::string::npos);
    EXPECT_LT(fresh.size(), 200u);
}

TEST(BrontelLog, EntryHasUtcTimeAndProcessId) {
    TempFolder folder;
    const fs::path file = folder.path() / "debug.log";
    Log::setStderr(false);
    Log::setFile(file);
    log("hello");
    Log::setFile({});
    Log::setStderr(true);
    const std::string entry = readText(file);
    // The sample prefix is 24 characters and "] hello\n" is 8, so a four-digit process id gives an
    // entry of 36.
    ASSERT_EQ(entry.size(), std::string("[2026-01-02T03:04:05Z] [").size() + std::to_string(::getpid()).size() + 8);
    EXPECT_EQ(entry[0], '[');
    EXPECT_EQ(entry[20], 'Z');
    EXPECT_EQ(entry.substr(23), "[" + std::to_string(::getpid()) + "] hello\n");
}

}  // namespace
}  // namespace brontel::test

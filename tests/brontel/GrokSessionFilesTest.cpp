/*
 * Checks how the last assistant message of a session is recovered from the JSONL files below a
 * home folder. Each test builds a temporary home, writes chat_history.jsonl or updates.jsonl into
 * a session folder and asks SessionFiles for the text, either from one source or through the
 * complete lookup with its pauses. The later tests cover reading just the end of a long file,
 * where the cut may split a line or a UTF-8 character.
 */
#include "BrontelTestSupport.h"

#include "brontel/Files.h"
#include "brontel/GrokSessionFiles.h"

#include <gtest/gtest.h>

namespace brontel::test {
namespace {

struct GrokHome {
    TempFolder folder;
    // Built from folder.path(), so it must stay declared after folder; members are initialised in
    // the order of their declaration.
    Grok::SessionFiles files {folder.path()};
    // Counts the pauses that the lookup asks for; the callback returns at once, so no test really
    // waits.
    int pauses = 0;

    fs::path session(const std::string& group, const std::string& id = "s1") {
        return folder.path() / "sessions" / group / id;
    }
    std::string last(const std::optional<std::string>& promptId = std::nullopt) {
        return files.lastAssistantMessage("s1", promptId, std::nullopt, [this](double) { ++pauses; });
    }
};

TEST(BrontelGrokSessionFiles, ChatHistoryTakesTheLastAssistantText) {
    GrokHome home;
    // The same session id also exists in a group without a chat history, so the search must look
    // for the wanted file and not stop at the first folder with that id.
    writeText(home.session("other") / "updates.jsonl", "");
    // The second line is the last usable one. After it come a user entry, whose type outweighs its
    // role, an empty text, a list without objects and a line that is no object; each is passed
    // over.
    writeText(home.session("g1") / "chat_history.jsonl",
              "{\"type\":\"assistant\",\"content\":[{\"type\":\"text\",\"text\":\"Hel\"},{\"image\":1},{\"text\":\"lo\"}]}\n"
              "{\"role\":\"assistant\",\"content\":\"By role\"}\n"
              "{\"type\":\"user\",\"role\":\"assistant\",\"content\":\"not assistant\"}\n"
              "{\"type\":\"assistant\",\"content\":\"\"}\n"
              "{\"type\":\"assistant\",\"content\":[\"not an object\"]}\n"
              "[1,2]\n");
    EXPECT_EQ(home.files.lastFromChatHistory("s1"), "By role");
    EXPECT_EQ(home.last(), "By role");
    EXPECT_EQ(home.pauses, 0);
    writeText(home.session("g1") / "chat_history.jsonl",
              "{\"type\":\"assistant\",\"content\":[{\"type\":\"text\",\"text\":\"Hel\"},{\"image\":1},{\"text\":\"lo\"}]}\n");
    // The text parts of one message are joined, "Hel" and "lo", and the image part between them is
    // skipped.
    EXPECT_EQ(home.files.lastFromChatHistory("s1"), "Hello");
}

TEST(BrontelGrokSessionFiles, UpdatesAreAssembledPerPrompt) {
    GrokHome home;
    // Builds one update line. The prompt id sits beside the update or, with innerMeta, inside it;
    // both places have to be understood.
    const auto chunk = [](const std::string& prompt, const std::string& text, bool innerMeta = false) {
        json::Json update = {{"sessionUpdate", "agent_message_chunk"}, {"content", {{"type", "text"}, {"text", text}}}};
        json::Json params = {{"update", update}};
        if (innerMeta) {
            params["update"]["_meta"] = {{"promptId", prompt}};
        } else {
            params["_meta"] = {{"promptId", prompt}};
        }
        return json::compact({{"params", params}}) + "\n";
    };
    // The chunks of two prompts are interleaved, so they must be collected by prompt: p1 gives
    // "One " and "more", p2 gives "Two " and "again". The tool call also has text but is no
    // message chunk.
    writeText(home.session("g1") / "updates.jsonl",
              chunk("p1", "One ") + chunk("p2", "Two ") + chunk("p1", "more") + chunk("p2", "again", true) +
                  "{\"params\":{\"update\":{\"sessionUpdate\":\"tool_call\",\"content\":{\"text\":\"x\"}}}}\n");
    EXPECT_EQ(home.files.lastFromUpdates("s1", std::nullopt, std::nullopt), "Two again");
    EXPECT_EQ(home.files.lastFromUpdates("s1", std::string("p1"), std::nullopt), "One more");
    // An unknown prompt id falls back to the most recent prompt, as if none had been given.
    EXPECT_EQ(home.files.lastFromUpdates("s1", std::string("p9"), std::nullopt), "Two again");

    const fs::path transcript = home.folder.path() / "transcript.jsonl";
    writeText(transcript, chunk("", "From transcript"));
    EXPECT_EQ(home.files.lastFromUpdates("s1", std::nullopt, transcript.string()), "From transcript");
    // A transcript that exists takes precedence over the session's own file; one that is missing
    // is ignored.
    EXPECT_EQ(home.files.lastFromUpdates("s1", std::nullopt, (home.folder.path() / "missing").string()), "Two again");
    EXPECT_EQ(home.last(), "Two again");
}

TEST(BrontelGrokSessionFiles, TailCutInsideACharacterKeepsTheLastMessage) {
    GrokHome home;
    const std::string last = "{\"type\":\"assistant\",\"content\":\"Fini \xE2\x9C\x93\"}\n";
    std::string accents;
    // Each character takes two bytes, so this makes 80,000 bytes of text ahead of the last
    // message.
    for (int i = 0; i < 40000; ++i) accents += "\xC3\xA9";
    // Pad so that the cut falls on the second byte of an accented character.
    std::string content;
    // One byte of padding moves the cut by one byte within the two-byte characters, so one of the
    // two attempts must hit a second byte, recognised by its top bits 10.
    for (const char* pad : {"", "x"}) {
        content = "{\"type\":\"user\",\"content\":\"" + accents + pad + "\"}\n" + last;
        if ((static_cast<unsigned char>(content[content.size() - Grok::kChatHistoryTailBytes]) & 0xC0) == 0x80) break;
    }
    ASSERT_EQ(static_cast<unsigned char>(content[content.size() - Grok::kChatHistoryTailBytes]) & 0xC0, 0x80);
    writeText(home.session("g1") / "chat_history.jsonl", content);
    EXPECT_EQ(home.files.lastFromChatHistory("s1"), "Fini \xE2\x9C\x93");

    const auto tail = files::readTail(home.session("g1") / "chat_history.jsonl", Grok::kChatHistoryTailBytes);
    // The tail begins after the first line end, so the broken character goes with its incomplete
    // line and does not make the text invalid.
    EXPECT_EQ(tail, last);
}

TEST(BrontelGrokSessionFiles, ShortFileIsReadWhole) {
    TempFolder folder;
    writeText(folder.path() / "f", "first\nsecond");
    EXPECT_EQ(files::readTail(folder.path() / "f", 100), "first\nsecond");
    // The last 8 bytes are "t\nsecond"; the remainder of the cut line, "t", is dropped.
    EXPECT_EQ(files::readTail(folder.path() / "f", 8), "second");
    EXPECT_FALSE(files::readTail(folder.path() / "missing", 8).has_value());
    writeText(folder.path() / "bad", "ok\n\xFF\n");
    // Invalid UTF-8 inside a complete line is not forgiven: there is no result at all, not even
    // the good line before it.
    EXPECT_FALSE(files::readTail(folder.path() / "bad", 100).has_value());
}

TEST(BrontelGrokSessionFiles, NothingFoundAfterTwoPauses) {
    GrokHome home;
    EXPECT_EQ(home.last(), "");
    // The lookup pauses twice before it gives up, which allows for files that are written late.
    EXPECT_EQ(home.pauses, 2);
    // A session id becomes part of a path, so ids that would lead to another folder are refused.
    EXPECT_FALSE(home.files.findSessionFile("..", "chat_history.jsonl").has_value());
    EXPECT_FALSE(home.files.findSessionFile("a/b", "chat_history.jsonl").has_value());
}

}  // namespace
}  // namespace brontel::test

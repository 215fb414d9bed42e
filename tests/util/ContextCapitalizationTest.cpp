/*
 * Covers how dictated text is fitted to the place where it is pasted. CursorContext::make reads
 * the characters around a selection, capitalizationChange turns the last visible one into a case
 * decision, and fitTextForPaste combines that decision with the spacing rules. The remaining tests
 * cover the conditions for pasting early and the store that carries a prefetched context from one
 * step to the next. Most tests are tables, with the input or case name streamed into the failure
 * message.
 */
#include "util/ContextCapitalization.h"
#include "util/CursorContext.h"
#include "util/PasteContext.h"
#include "util/PasteContextStore.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

using namespace velm;

namespace {

/// Names are the words listed here, whatever their case in the text.
class ListedNames final : public NameTagger {
public:
    // The lookup is an exact, case-sensitive match of the whole string, so a name is found only if
    // the code under test passes that word by itself.
    explicit ListedNames(std::set<QString> names = {}) : m_names(std::move(names)) {}
    bool containsName(const QString& text) const override
    {
        ++calls;
        return m_names.count(text) > 0;
    }
    // Mutable because containsName is const. It lets a test prove that the name check was skipped.
    mutable int calls = 0;

private:
    std::set<QString> m_names;
};

std::optional<QString> character(const char* text)
{
    // A null pointer means no character, while "" gives a present but empty string. The tables use
    // both.
    return text ? std::optional<QString>(QString::fromUtf8(text)) : std::nullopt;
}

} // namespace

TEST(ContextCapitalization, WordOrPunctuationCharacters)
{
    struct Case {
        const char* character;
        bool expected;
    };
    // The result does not follow Unicode categories alone: the bullet U+2022 is punctuation there
    // yet expected false, while the symbol ~ is expected true. An e with a combining accent counts
    // as one character.
    const Case cases[] = {
        {"a", true},       {"Z", true},      {"7", true},         {"é", true},       {"e\u0301", true},
        {"\u4E2D", true},  {",", true},      {")", true},         {"~", true},       {"\u2014", true},
        {"\u201D", true},  {"\u2026", true}, {" ", false},        {"\t", false},     {"\n", false},
        {"\u00A0", false}, {"😀", false},     {"👍🏽", false}, {"\u00A9", false}, {"\u2022", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isWordOrPunctuation(QString::fromUtf8(c.character)), c.expected) << c.character;
}

TEST(ContextCapitalization, ChangeFollowsTheLastCharacterBeforeTheInsertionPoint)
{
    struct Case {
        const char* last;
        bool lineBreak;
        CapitalizationChange expected;
    };
    // The rows show the precedence. A missing or empty character gives none, and so does a line
    // break, even after a comma. Next, a sentence end gives none, other word or punctuation
    // characters give lowercase, and what is left, such as an emoji or a bullet, gives uppercase.
    const Case cases[] = {
        {nullptr, false, CapitalizationChange::none},
        {"", false, CapitalizationChange::none},
        {",", true, CapitalizationChange::none},
        {".", false, CapitalizationChange::none},
        {"!", false, CapitalizationChange::none},
        {"?", false, CapitalizationChange::none},
        {",", false, CapitalizationChange::lowercase},
        {":", false, CapitalizationChange::lowercase},
        {")", false, CapitalizationChange::lowercase},
        {"\u201D", false, CapitalizationChange::lowercase},
        {"d", false, CapitalizationChange::lowercase},
        {"😀", false, CapitalizationChange::uppercase},
        {"👨‍👩‍👧", false, CapitalizationChange::uppercase},
        {"\u2022", false, CapitalizationChange::uppercase},
        // Only the first character of a longer text counts.
        {".x", false, CapitalizationChange::none},
    };
    for (const Case& c : cases)
        EXPECT_EQ(capitalizationChange(character(c.last), c.lineBreak), c.expected) << (c.last ? c.last : "nil");
}

TEST(ContextCapitalization, FirstWordAndItsRange)
{
    struct Case {
        const char* text;
        const char* word;
        qsizetype location;
    };
    // A null word marks text made of white space alone, or no text, where no word may be returned.
    const Case cases[] = {
        {"hello world", "hello", 0},
        {"  hello", "hello", 2},
        {"\n\nnext line", "next", 2},
        {"\t word\tmore", "word", 2},
        {"one\ntwo", "one", 0},
        {"😀 smile", "😀", 0},
        {"e\u0301cole now", "e\u0301cole", 0},
        {"", nullptr, 0},
        {"   \t ", nullptr, 0},
        {" \n \r\n ", nullptr, 0},
    };
    for (const Case& c : cases) {
        const auto first = firstWord(QString::fromUtf8(c.text));
        if (!c.word) {
            EXPECT_FALSE(first.has_value()) << c.text;
            // Leaves before the checks below, which dereference the optional.
            continue;
        }
        ASSERT_TRUE(first.has_value()) << c.text;
        EXPECT_EQ(first->word, QString::fromUtf8(c.word));
        EXPECT_EQ(first->range, (TextRange{c.location, QString::fromUtf8(c.word).size()}));
    }
}

TEST(ContextCapitalization, ReplacingSubrangeClampsToTheText)
{
    EXPECT_EQ(replacingSubrange({2, 3}, "XY", "abcdefg"), "abXYfg");
    // The range {5, 10} ends past the 7 characters, so only "fg" is replaced.
    EXPECT_EQ(replacingSubrange({5, 10}, "!", "abcdefg"), "abcde!");
    // This range ends at -2, wholly before the text, so nothing is removed and the new text goes
    // in front.
    EXPECT_EQ(replacingSubrange({-3, 1}, ">", "ab"), ">ab");
    // Here the range covers -1 up to 1. Only the part inside the text, the "a", is removed.
    EXPECT_EQ(replacingSubrange({-1, 2}, ">", "ab"), ">b");
    EXPECT_EQ(replacingSubrange({9, 1}, ".", "ab"), "ab.");
    // A tooltip's last space becomes a no-break space.
    EXPECT_EQ(replacingSubrange({7, 1}, QString(QChar(0x00A0)), "Hold to talk"),
              "Hold to" + QString(QChar(0x00A0)) + "talk");
}

TEST(ContextCapitalization, ApplyFitsTheFirstLetter)
{
    // "Sam's" is listed with its apostrophe because the word is looked up whole, not cut at the
    // punctuation.
    const ListedNames names({"Paris", "Sam's"});
    struct Case {
        const char* text;
        const char* last;
        bool lineBreak;
        const char* expected;
    };
    const Case cases[] = {
        {"Then we go", ",", false, "then we go"}, {"Sure.", ".", false, "Sure."},
        {"And more", ",", true, "And more"},      {"I think so", "d", false, "I think so"},
        {"I'm here", "d", false, "i'm here"},     {"Paris is nice", "t", false, "Paris is nice"},
        {"Sam's car", "s", false, "Sam's car"},   {"hello", "😀", false, "Hello"},
        {"  hello", "😀", false, "  Hello"},       {"\n hello there", "😀", false, "\n Hello there"},
        {"élan vital", "😀", false, "Élan vital"}, {"e\u0301lan", "😀", false, "E\u0301lan"},
        {"ßtraße", "😀", false, "SStraße"},        {"Élan", "a", false, "élan"},
        {"123 items", "😀", false, "123 items"},   {"hello", nullptr, false, "hello"},
        {"Hello", nullptr, false, "Hello"},       {"", ",", false, ""},
        {"  \n ", "😀", false, "  \n "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(applyContextCapitalization(QString::fromUtf8(c.text), character(c.last), c.lineBreak, names),
                  QString::fromUtf8(c.expected))
            << c.text;
}

TEST(ContextCapitalization, NameCheckRunsOnlyWhenLowerCasingOverTheFirstWordAlone)
{
    ListedNames names;
    applyContextCapitalization("Then we go", QString(","), false, names);
    EXPECT_EQ(names.calls, 1);
    // Upper-casing, no change and a lone "I" are each settled without the tagger, so the count
    // stays at 1 after these three calls.
    applyContextCapitalization("then we go", QString("😀"), false, names);
    applyContextCapitalization("Then we go", QString("."), false, names);
    applyContextCapitalization("I said", QString(","), false, names);
    EXPECT_EQ(names.calls, 1);
}

TEST(ContextCapitalization, AppendSpaceAfterSentenceEnd)
{
    struct Case {
        const char* text;
        CapitalizationChange change;
        bool nextBlank;
        const char* expected;
    };
    // The space needs all three conditions: a lowercase change, a next character that is not
    // blank, and a final . ! or ?. A closing quote after the full stop is enough to prevent it.
    const Case cases[] = {
        {"done.", CapitalizationChange::lowercase, false, "done. "},
        {"done!", CapitalizationChange::lowercase, false, "done! "},
        {"done?", CapitalizationChange::lowercase, false, "done? "},
        {"done.", CapitalizationChange::lowercase, true, "done."},
        {"done.", CapitalizationChange::none, false, "done."},
        {"done.", CapitalizationChange::uppercase, false, "done."},
        {"done", CapitalizationChange::lowercase, false, "done"},
        {"done.\"", CapitalizationChange::lowercase, false, "done.\""},
        {"", CapitalizationChange::lowercase, false, ""},
        {"  \n", CapitalizationChange::lowercase, false, "  \n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(appendSpaceAfterSentenceEnd(QString::fromUtf8(c.text), c.change, c.nextBlank),
                  QString::fromUtf8(c.expected))
            << c.text;
}

TEST(PasteContext, BlankCharacters)
{
    EXPECT_TRUE(isBlank(""));
    EXPECT_TRUE(isBlank(" \t\r\n"));
    // Includes characters with no width, U+200B and U+FEFF, which Unicode does not class as
    // spaces, so an ordinary space test would not be enough.
    EXPECT_TRUE(isBlank(QString::fromUtf8("\u00A0\u200B\uFEFF\u2028")));
    EXPECT_FALSE(isBlank("X"));
    EXPECT_FALSE(isBlank(QString::fromUtf8("😀")));
}

TEST(PasteContext, FittingAppliesTheRulesInOrder)
{
    // No names are listed, so every capital in the table is open to lowering.
    const ListedNames names;
    // The arguments are the character before, the character after, the last one that is not white
    // space, and whether a line break lies between that one and the caret.
    auto cursor = [](const char* before, const char* after, const char* last, bool newline) {
        return CursorContext{character(before), character(after), character(last), newline};
    };
    struct Case {
        const char* name;
        const char* text;
        std::optional<CursorContext> cursor;
        bool hasElement;
        bool autocapitalize;
        const char* expected;
    };
    // Take "done." between "d" and "X". The "d" calls for lowercase, which also permits a trailing
    // space after the full stop because "X" is visible, and touching the "d" adds a leading one: "
    // done. ". Switching autocapitalisation off keeps the capital but leaves both spaces. Without
    // an element the leading space goes while the case change stays. With no cursor, or an empty
    // one, the text is returned untouched.
    const Case cases[] = {
        {"after a comma and space", "Then we go", cursor(" ", nullptr, ",", false), true, true, "then we go"},
        {"after a sentence end", "Sure.", cursor(".", nullptr, ".", false), true, true, " Sure."},
        {"new line under a greeting", "And more", cursor("\n", nullptr, ",", true), true, true, "And more"},
        {"touching a word before a visible character", "done.", cursor("d", "X", "d", false), true, true, " done. "},
        {"touching a word at the end of the field", "done.", cursor("d", nullptr, "d", false), true, true, " done. "},
        {"blank next character", "done.", cursor("d", " ", "d", false), true, true, " done."},
        {"no-break space next", "done.", cursor("d", "\u00A0", "d", false), true, true, " done."},
        {"without autocapitalisation", "Then we go.", cursor("d", "X", "d", false), true, false, " Then we go. "},
        {"no element: no leading space", "Then", cursor("d", nullptr, "d", false), false, true, "then"},
        {"after an emoji", "hello", cursor("😀", nullptr, "😀", false), true, true, " Hello"},
        // As a typist: no space after an opening bracket or quote.
        {"after an opening bracket", "see below", cursor("(", nullptr, "(", false), true, true, "see below"},
        {"after an opening quote", "hi", cursor("“", nullptr, "“", false), true, true, "hi"},
        {"after a closing bracket", "then", cursor(")", nullptr, ")", false), true, true, " then"},
        {"no cursor context", "Then we go.", std::nullopt, true, true, "Then we go."},
        {"empty cursor context", "Then we go.", CursorContext{}, true, true, "Then we go."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fitTextForPaste(QString::fromUtf8(c.text), c.cursor, c.hasElement, c.autocapitalize, names),
                  QString::fromUtf8(c.expected))
            << c.name;
}

TEST(PasteContext, EarlyPasteEligibility)
{
    // The base case that each row below alters. The first field is unset, and the check that
    // follows shows that an unset switch counts as on.
    const EarlyPasteConditions allowed{std::nullopt,          true, false, false, false, false, false,
                                       QString("AXTextArea"), false};
    EXPECT_TRUE(isEarlyPasteEligible(allowed));

    struct Case {
        const char* name;
        std::function<void(EarlyPasteConditions&)> change;
        bool expected;
    };
    const Case cases[] = {
        {"switch on", [](auto& c) { c.earlyPasteEnabled = true; }, true},
        {"switch off", [](auto& c) { c.earlyPasteEnabled = false; }, false},
        {"manual paste", [](auto& c) { c.pastesAutomatically = false; }, false},
        {"language model", [](auto& c) { c.usesLanguageModel = true; }, false},
        {"velm mode", [](auto& c) { c.isVelmMode = true; }, false},
        {"simulated keypresses", [](auto& c) { c.simulateKeypressesEnabled = true; }, false},
        {"agent session", [](auto& c) { c.agentSessionActive = true; }, false},
        {"agent activation", [](auto& c) { c.agentActivationPending = true; }, false},
        {"web area", [](auto& c) { c.focusedRole = QString("AXWebArea"); }, true},
        {"button", [](auto& c) { c.focusedRole = QString("AXButton"); }, false},
        {"button, window closes",
         [](auto& c) {
             c.focusedRole = QString("AXButton");
             // A window that closes after the paste makes the focused role irrelevant, so the
             // button that was refused in the row above is accepted.
             c.closesAfterPaste = true;
         },
         true},
        {"no element", [](auto& c) { c.focusedRole.reset(); }, false},
    };
    for (const Case& c : cases) {
        // A fresh copy for each row keeps one row's change from leaking into the next.
        EarlyPasteConditions conditions = allowed;
        c.change(conditions);
        EXPECT_EQ(isEarlyPasteEligible(conditions), c.expected) << c.name;
    }
}

TEST(CursorContext, CharactersAroundTheSelection)
{
    struct Case {
        const char* name;
        const char* text;
        TextRange selection;
        CursorContext expected;
    };
    // Positions are UTF-16 units while the results are whole characters: the family emoji spans 8
    // units, so the caret after it is at 8. In "Dear Sam,\n" at 10, the line break is the
    // character before, the comma is the last visible one, and the flag is set because the break
    // lies between them. If only white space precedes the caret the flag stays false, even with a
    // line break there. A caret inside a character reports no character before and the whole one
    // after.
    const Case cases[] = {
        {"caret after a comma and space", "Hello, ", {7, 0}, {QString(" "), std::nullopt, QString(","), false}},
        {"caret at the start", "abc", {0, 0}, {std::nullopt, QString("a"), std::nullopt, false}},
        {"caret at the end", "abc", {3, 0}, {QString("c"), std::nullopt, QString("c"), false}},
        {"selection", "one two three", {4, 3}, {QString(" "), QString(" "), QString("e"), false}},
        {"new line between", "Dear Sam,\n", {10, 0}, {QString("\n"), std::nullopt, QString(","), true}},
        {"CR LF is one character", "a.\r\n", {4, 0}, {QString("\r\n"), std::nullopt, QString("."), true}},
        {"paragraph separator", "a.\u2029 ", {4, 0}, {QString(" "), std::nullopt, QString("."), true}},
        {"after an emoji (two UTF-16 units)", "hi 😀", {5, 0}, {QString("😀"), std::nullopt, QString("😀"), false}},
        {"after a family emoji",
         "👨‍👩‍👧x",
         {8, 0},
         {QString("👨‍👩‍👧"), QString("x"), QString("👨‍👩‍👧"), false}},
        {"after a combining mark", "cafe\u0301", {5, 0}, {QString("e\u0301"), std::nullopt, QString("e\u0301"), false}},
        {"inside a surrogate pair", "a😀b", {2, 0}, {std::nullopt, QString("😀"), QString("a"), false}},
        {"inside a combined character", "xe\u0301y", {2, 0}, {std::nullopt, QString("e\u0301"), QString("x"), false}},
        {"only white space before", "  \n ", {4, 0}, {QString(" "), std::nullopt, std::nullopt, false}},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(CursorContext::make(text, c.selection), c.expected) << c.name;
    }
}

TEST(CursorContext, NothingWithoutValueOrValidSelection)
{
    EXPECT_EQ(CursorContext::make(std::nullopt, TextRange{0, 0}), CursorContext{});
    EXPECT_EQ(CursorContext::make(QString("abc"), std::nullopt), CursorContext{});
    // The selection would end at 7 in a text of 3. It gives an empty context instead of being
    // clamped, unlike the ranges in replacingSubrange.
    EXPECT_EQ(CursorContext::make(QString("abc"), TextRange{2, 5}), CursorContext{});
    EXPECT_EQ(CursorContext::make(QString("abc"), TextRange{-1, 0}), CursorContext{});
}

namespace {
// The store is a template over this type and holds it through a shared_ptr, so the tests compare
// pointers to see that the same object comes back.
struct Element {
    int id = 0;
};
} // namespace

TEST(PasteContextStore, CyclesOncePerDictation)
{
    PasteContextStore<Element> store;
    EXPECT_FALSE(store.read().context.has_value());
    EXPECT_FALSE(store.read().eligible);
    EXPECT_FALSE(store.read().autocapitalize);

    auto element = std::make_shared<Element>(Element{7});
    const CursorContext cursor{QString("a"), std::nullopt, QString("a"), false};
    // The two flags are the eligibility and the autocapitalisation choice, in that order.
    store.store(PrefetchedPasteContext<Element>{element, cursor}, true, true);
    auto state = store.read();
    ASSERT_TRUE(state.context.has_value());
    EXPECT_EQ(state.context->element, element);
    EXPECT_EQ(state.context->cursor, cursor);
    EXPECT_TRUE(state.eligible);
    EXPECT_TRUE(state.autocapitalize);
    EXPECT_TRUE(store.read().context.has_value()) << "read changes nothing";

    // Recording an early paste uses up the context and the eligibility, so the same dictation
    // cannot be offered for a second one. The autocapitalisation choice remains for whatever
    // follows.
    store.recordEarlyPaste(" done.", element);
    state = store.read();
    EXPECT_FALSE(state.context.has_value());
    EXPECT_FALSE(state.eligible);
    EXPECT_TRUE(state.autocapitalize);

    auto early = store.takeEarlyPaste();
    ASSERT_TRUE(early.has_value());
    EXPECT_EQ(early->text, " done.");
    EXPECT_EQ(early->element, element);
    // Taking empties the slot, so each recorded paste is handed out once.
    EXPECT_FALSE(store.takeEarlyPaste().has_value());

    // A context without an element is still a context: has_value() is true although the pointer
    // inside is null.
    store.store(PrefetchedPasteContext<Element>{nullptr, cursor}, true, false);
    auto taken = store.takeContext();
    ASSERT_TRUE(taken.has_value());
    EXPECT_FALSE(taken->element);
    EXPECT_FALSE(store.takeContext().has_value());
    EXPECT_TRUE(store.read().eligible) << "taking the context keeps the eligibility";

    store.store(std::nullopt, false, true);
    // Leaves a recorded paste in the store, so that the reset below has something to clear.
    store.recordEarlyPaste("x", nullptr);
    store.reset();
    state = store.read();
    EXPECT_FALSE(state.context.has_value());
    EXPECT_FALSE(state.eligible);
    EXPECT_TRUE(state.autocapitalize) << "reset keeps the autocapitalisation choice";
    EXPECT_FALSE(store.takeEarlyPaste().has_value());
}

TEST(PasteContextStore, OperationsAreAtomicAcrossThreads)
{
    PasteContextStore<Element> store;
    std::atomic<bool> torn{false};
    std::thread writer([&] {
        for (int i = 0; i < 20000; ++i) {
            // Odd rounds set context and eligibility, even rounds clear both. A snapshot must
            // therefore show both or neither, and one without the other means that read() saw a
            // half-finished write. The stored CursorContext is empty, but the context holding it
            // is present.
            if (i % 2)
                store.store(PrefetchedPasteContext<Element>{nullptr, CursorContext{}}, true, true);
            else
                store.recordEarlyPaste("x", nullptr);
        }
    });
    // Many rounds on both sides, because an overlap of one read with one write is a matter of
    // chance.
    for (int i = 0; i < 20000; ++i) {
        const auto state = store.read();
        // An early paste consumes context and eligibility together.
        if (state.eligible != state.context.has_value())
            torn = true;
    }
    writer.join();
    EXPECT_FALSE(torn);
}

// Gathering the prompt context: switches, the character budget, privacy,
// and the stored JSON form.
#include "ProcessingTestHelpers.h"

#include "processing/Prompt.h"
#include "processing/PromptRenderer.h"
#include "support/EventLoop.h"

#include <QJsonDocument>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace velm::test {
namespace {

// Answers from public members that a test can change between two gatherings. The defaults describe
// a browser page with a typed-in field and one noun.
class FakeScreen final : public ScreenContextSource {
public:
    QCoro::Task<std::optional<WorkspaceApplication>> currentApplication() override
    {
        // A copy: co_return moves from what it is given.
        auto copy = application;
        co_return copy;
    }
    std::optional<FocusedElementInfo> focusedElement() override { return element; }
    QCoro::Task<QStringList> fetchUITrees() override
    {
        // Counted so that a test can prove the trees were not even read, which an empty noun list
        // alone would not show.
        ++treeReads;
        auto copy = nouns;
        co_return copy;
    }
    std::optional<WorkspaceApplication> application = WorkspaceApplication{
        QStringLiteral("Browser"), QStringLiteral("https://site.example/a"), QStringLiteral("site.example")};
    std::optional<FocusedElementInfo> element =
        FocusedElementInfo{QStringLiteral("Input field"), QStringLiteral("typed"), false};
    QStringList nouns{QStringLiteral("Ann")};
    int treeReads = 0;
};

// Fills in every user detail, so a detail missing from a context was withheld by the renderer. The
// login name is the one the tests expect as the computer name.
class FakeUser final : public UserInfoSource {
public:
    QCoro::Task<UserInfo> info() override
    {
        UserInfo user;
        user.fullName = QStringLiteral("Jo Doe");
        user.email = QStringLiteral("jo@example.com");
        user.phone = QStringLiteral("+49 1");
        user.localeID = QStringLiteral("de_DE");
        user.timeZoneID = QStringLiteral("Europe/Berlin");
        user.loginName = QStringLiteral("jo");
        co_return user;
    }
};

// Knows no application, so the contexts gathered here come without application details beyond
// those of the screen source.
class FakeApps final : public AppInfoSource {
public:
    QCoro::Task<std::optional<AppInfo>> appInfo(QString) override { co_return std::nullopt; }
};

// The renderer holds pointers to the three fakes and a lambda with `this`, so it is declared after
// them and a fixture must not be copied or moved. The lambda reads `captured` at each call, so
// later changes to it take effect.
struct Fixture {
    FakeScreen screen;
    FakeUser user;
    FakeApps apps;
    CapturedTexts captured{QStringLiteral("clip"), QStringLiteral("sel")};
    // The clock is left empty and the formatter ignores its argument, so the time text is fixed.
    // It has a narrow no-break space before PM.
    PromptRenderer renderer{PromptRenderer::Dependencies{
        &screen,
        &user,
        &apps,
        [this] { return captured; },
        {},
        [](const QDateTime&) { return QStringLiteral("17 December 2026 at 3:04\u202FPM"); }}};

    // Drives `renderPrompt` to its end on this thread. A timeout is recorded as a failure and
    // yields a default context, so the checks that follow still run.
    PromptContext gather(const Mode& mode, std::optional<int> limit = std::nullopt)
    {
        std::optional<PromptContext> result;
        [](PromptRenderer& r, Mode m, std::optional<int> l, std::optional<PromptContext>& out) -> QCoro::Task<> {
            out = co_await r.renderPrompt(m, l);
        }(renderer, mode, limit, result);
        EXPECT_TRUE(waitUntil([&] { return result.has_value(); }, 2000));
        return result.value_or(PromptContext());
    }
};

// The clipboard and selection switches are on unless a test turns them off. The language model ID
// must not be empty, or the context would shrink to the application name.
Mode modeOf(ModeType type, bool application, bool clipboard = true, bool selection = true)
{
    Mode mode;
    mode.type = type;
    mode.language = QStringLiteral("en");
    mode.languageModelID = QStringLiteral("gpt-4o");
    mode.contextFromActiveApplication = application;
    mode.contextFromClipboard = clipboard;
    mode.contextFromSelection = selection;
    return mode;
}

TEST(PromptContextTest, SystemTimeFormatIsMadeAtTheFirstPromptAndKept)
{
    Fixture f;
    // The opposite of the fixture's renderer: a fixed clock and no formatter, so the renderer has
    // to make its own format.
    PromptRenderer renderer{
        PromptRenderer::Dependencies{&f.screen,
                                     &f.user,
                                     &f.apps,
                                     {},
                                     [] { return QDateTime(QDate(2026, 12, 17), QTime(15, 4), QTimeZone::utc()); },
                                     {}}};
    const auto gather = [&renderer] {
        std::optional<PromptContext> result;
        [](PromptRenderer& r, std::optional<PromptContext>& out) -> QCoro::Task<> {
            auto rendering = r.renderPrompt(modeOf(ModeType::message, false), std::nullopt);
            out = co_await rendering;
        }(renderer, result);
        EXPECT_TRUE(waitUntil([&] { return result.has_value(); }, 2000));
        return result.value_or(PromptContext()).systemContext.time;
    };
    const QString first = gather();
    // Looks only for the year, as the rest of the text depends on the system's format.
    EXPECT_TRUE(first.contains(QLatin1String("2026"))) << first.toStdString();
    // The clock returns the same moment again, so only a change of format could make the texts
    // differ.
    EXPECT_EQ(gather(), first);
}

TEST(PromptContextTest, ModeWithoutLanguageModelGetsOnlyTheApplicationName)
{
    Fixture f;
    Mode voice = modeOf(ModeType::voice, true);
    // Comparing whole contexts shows that all other fields keep their defaults, even though the
    // application switch is on in both modes.
    PromptContext expected;
    expected.applicationContext.name = QStringLiteral("Browser");
    EXPECT_EQ(f.gather(voice), expected);
    // Either condition is enough: the voice mode above still has a model ID, and this message mode
    // lacks only the ID.
    Mode noModel = modeOf(ModeType::message, true);
    noModel.languageModelID.clear();
    EXPECT_EQ(f.gather(noModel), expected);
}

TEST(PromptContextTest, ApplicationContextOnlyWhenTheSwitchAllowsIt)
{
    Fixture f;
    // A velm mode with the switch off shares nothing of the application,
    // the user or the login name.
    for (const ModeType type : {ModeType::velm, ModeType::message}) {
        // With the switch off the name is still gathered, but `includeInPrompt` is false. Time,
        // time zone and locale do not depend on the switch.
        const PromptContext context = f.gather(modeOf(type, false));
        EXPECT_FALSE(context.applicationContext.includeInPrompt);
        EXPECT_EQ(context.applicationContext.name, QStringLiteral("Browser"));
        EXPECT_FALSE(context.applicationContext.url);
        EXPECT_TRUE(context.applicationContext.nouns.isEmpty());
        EXPECT_FALSE(context.applicationContext.focusedElementContent);
        EXPECT_FALSE(context.userContext.fullName);
        EXPECT_FALSE(context.systemContext.computerName);
        EXPECT_EQ(context.systemContext.timezone, QStringLiteral("Europe/Berlin"));
        EXPECT_EQ(context.systemContext.locale, QStringLiteral("de_DE"));
        // The formatter's narrow no-break space comes out as an ordinary space.
        EXPECT_EQ(context.systemContext.time, QStringLiteral("17 December 2026 at 3:04 PM"));
    }
    // Covers both modes of the loop, since the counter belongs to the one fixture they share.
    EXPECT_EQ(f.screen.treeReads, 0);

    const PromptContext on = f.gather(modeOf(ModeType::velm, true));
    EXPECT_TRUE(on.applicationContext.includeInPrompt);
    EXPECT_EQ(on.applicationContext.url, QStringLiteral("https://site.example/a"));
    EXPECT_EQ(on.applicationContext.focusedElementContent, QStringLiteral("typed"));
    EXPECT_EQ(on.userContext.email, QStringLiteral("jo@example.com"));
    EXPECT_EQ(on.systemContext.computerName, QStringLiteral("jo"));
    // The examples come from the built-in prompt, as `modeOf` sets none.
    EXPECT_EQ(on.modeContext.examples, Prompt::velmo().examples);

    // A password field's text is never taken.
    f.screen.element->isSecureText = true;
    // The switch is on here, so only the secure flag can hold the text back. The field's
    // description is still kept.
    const PromptContext secure = f.gather(modeOf(ModeType::message, true));
    EXPECT_EQ(secure.applicationContext.focusedElementDescription, QStringLiteral("Input field"));
    EXPECT_FALSE(secure.applicationContext.focusedElementContent);

    // Switches for the clipboard and selection, and empty captures.
    const PromptContext without = f.gather(modeOf(ModeType::message, false, false, false));
    EXPECT_FALSE(without.systemContext.clipboard);
    EXPECT_FALSE(without.applicationContext.selectedText);
    // Both switches are on again, yet an empty capture leaves the field absent and does not store
    // an empty text.
    f.captured = {};
    const PromptContext empty = f.gather(modeOf(ModeType::message, false));
    EXPECT_FALSE(empty.systemContext.clipboard);
    EXPECT_FALSE(empty.applicationContext.selectedText);
}

TEST(PromptContextTest, BudgetInCharacters)
{
    // The limit is in tokens and the other numbers are in characters, at two characters to a
    // token: 100 tokens allow 200 characters, and the default of 16000 allows 32000.
    struct Case {
        const char* name;
        std::optional<int> limit;
        int clipboard;
        int selection;
        int focused;
        int expectClipboard;
        int expectSelection;
        int expectFocused; ///< -1: absent
    };
    // The clipboard and selection are each held to the budget on their own, so 150 and 120 both
    // stay although they make 270 of 200. The focused field gets what is left: 200 - 50 = 150 in
    // the third case, nothing in the first two. With a limit of zero, 300 and 300 stay uncut.
    const QList<Case> cases = {
        {"both fit, nothing left for the field", 100, 150, 120, 10, 150, 120, -1},
        {"clipboard cut to the budget", 100, 500, 0, 10, 200, 0, -1},
        {"field gets the rest", 100, 50, 0, 500, 50, 0, 150},
        {"no limit means 16000 tokens", std::nullopt, 40000, 0, 0, 32000, 0, 0},
        {"zero limit cuts nothing and drops the field", 0, 300, 300, 1, 300, 300, -1},
    };
    // "é" as e + combining accent, and an emoji family: one character each.
    const QString character = QStringLiteral("e\u0301");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        // The accented letter takes two UTF-16 units, so 500 of them are 1000 units but must count
        // as 500. A cut by units would miss the expected numbers or split a character.
        f.captured = {character.repeated(c.clipboard), character.repeated(c.selection)};
        f.screen.element->value = QStringLiteral("👨‍👩‍👧").repeated(c.focused);
        const PromptContext context = f.gather(modeOf(ModeType::message, true), c.limit);
        EXPECT_EQ(PromptRenderer::characterCount(context.systemContext.clipboard.value_or(QString())),
                  c.expectClipboard);
        EXPECT_EQ(PromptRenderer::characterCount(context.applicationContext.selectedText.value_or(QString())),
                  c.expectSelection);
        // The fallback "x" counts as one character, so a field that is absent cannot pass where an
        // empty one (0) is expected.
        const auto& focused = context.applicationContext.focusedElementContent;
        if (c.expectFocused < 0)
            EXPECT_FALSE(focused);
        else
            EXPECT_EQ(PromptRenderer::characterCount(focused.value_or(QStringLiteral("x"))), c.expectFocused);
    }
}

TEST(PromptContextTest, JsonRoundTripAndStoredForm)
{
    Fixture f;
    // With the application switch on and a tone set, the round trip covers optional fields that
    // would otherwise be absent.
    Mode mode = modeOf(ModeType::email, true);
    mode.tone = Tone::formal;
    const PromptContext context = f.gather(mode);
    EXPECT_EQ(context.modeContext.tone, Tone::formal);
    const QJsonObject json = context.toJson();
    EXPECT_EQ(PromptContext::fromJson(json), context);

    // The stored form must leave out the clipboard and selection keys altogether; a null or empty
    // value would still fail here.
    const QJsonObject stored = context.storedForm().toJson();
    EXPECT_FALSE(stored.value("systemContext").toObject().contains("clipboard"));
    EXPECT_FALSE(stored.value("applicationContext").toObject().contains("selectedText"));

    // An unset tone writes no key, while the mode type is always written and defaults to "custom".
    const QJsonObject empty = PromptContext().toJson();
    EXPECT_FALSE(empty.value("modeContext").toObject().contains("tone"));
    EXPECT_EQ(empty.value("modeContext").toObject().value("type"), "custom");
    // `toObject` returns a copy, so the changed inner object has to be inserted again to take
    // effect.
    QJsonObject broken = empty;
    QJsonObject app = broken.value("applicationContext").toObject();
    app.remove("includeInPrompt");
    broken.insert("applicationContext", app);
    // A missing `includeInPrompt` is an error and is not read as false, so incomplete JSON does
    // not pass for a valid context.
    EXPECT_THROW(PromptContext::fromJson(broken), Error);
}

} // namespace
} // namespace velm::test

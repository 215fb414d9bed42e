#include "dictation/ResultPaster.h"

#include "input/ModifierFlags.h"
#include "input/PasteConfirmation.h"
#include "support/EventLoop.h"
#include "support/LogCapture.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QDeadlineTimer>
#include <QTimer>

#include <QSet>

#include <deque>
#include <stdexcept>

#include <gtest/gtest.h>

namespace velm {
namespace {

PasteboardItem textItem(const QString& text)
{
    PasteboardItem item;
    item.formats.append({QStringLiteral("text/plain"), text.toUtf8()});
    return item;
}

/// A clipboard whose own-write mark is kept like the real manager's.
class FakeClipboard final : public PasteClipboard {
public:
    std::optional<std::vector<PasteboardItem>> backupItems() override
    {
        ++backups;
        if (items.empty())
            return std::nullopt;
        return items;
    }
    bool setString(const QString& text, bool isTransient) override
    {
        if (refusesWrites)
            return false;
        items = {textItem(text)};
        transient = isTransient;
        own = true;
        writes.push_back(text);
        return true;
    }
    bool isOwnChange() const override { return own; }
    void restoreItems(const std::vector<PasteboardItem>& restored) override
    {
        items = restored;
        own = true;
        ++restores;
    }
    std::optional<QString> primarySelectionText() override { return primary; }
    bool setPrimarySelection(const QString& text) override
    {
        if (!hasPrimary)
            return false;
        primary = text;
        ownsPrimary = !selectionRetaken;
        return true;
    }
    bool ownsPrimarySelection() const override { return ownsPrimary; }
    void restorePrimarySelection(const std::optional<QString>& text) override
    {
        primary = text;
        ++primaryRestores;
    }
    /// The user selects text in a window: the PRIMARY selection is theirs.
    void userSelects(const QString& text)
    {
        primary = text;
        ownsPrimary = false;
    }
    /// The user copies something.
    void userCopies(const QString& text)
    {
        items = {textItem(text)};
        own = false;
    }
    QString text() const { return items.empty() ? QString() : QString::fromUtf8(items[0].formats.value(0).second); }
    std::vector<PasteboardItem> items;
    bool own = false;
    bool hasPrimary = true;
    std::optional<QString> primary;
    bool ownsPrimary = false;
    int primaryRestores = 0;
    bool transient = false;
    int backups = 0;
    int restores = 0;
    std::vector<QString> writes;
    /// A desktop where no route can write the clipboard for us.
    bool refusesWrites = false;
    /// Another program takes PRIMARY back at once whenever we write it.
    bool selectionRetaken = false;
};

class FakeKeys final : public PasteKeys {
public:
    bool postPasteKeystroke() override
    {
        if (throws)
            throw std::runtime_error("the key output went away");
        if (!keysReachTarget)
            return false;
        if (asKeysGo)
            asKeysGo();
        pasted.push_back(terminalPastesPrimary ? clipboard->primary.value_or(QString()) : clipboard->text());
        return true;
    }
    bool pasteReadsPrimarySelection() override { return terminalPastesPrimary; }
    bool focusedWindowIsTerminal() override { return terminal || terminalPastesPrimary; }
    QString pasteKeysName() override
    {
        return terminalPastesPrimary ? QStringLiteral("Shift+Insert") : QStringLiteral("Ctrl+V");
    }
    bool ownWindowFocused() override
    {
        // Asked first when the paste is queued, then when its keys would go.
        if (ownWindowFromSecondAsk && ownWindowAsks++ > 0)
            return true;
        return ownWindow;
    }
    QCoro::Task<TypingResult> typeText(QString text) override
    {
        typed.push_back(text);
        if (dropsCharacters)
            co_return TypingResult{false, 1};
        if (slowCharacter.isEmpty())
            co_return TypingResult{};
        // Like the real typer with a character the layout lacks: it goes
        // through the clipboard, and the target reads the clipboard only
        // after it handled the chord, while the typer waits.
        auto keyGap = QCoro::sleepFor(std::chrono::milliseconds(30));
        co_await keyGap;
        clipboard->setString(slowCharacter, true);
        auto targetReads = QCoro::sleepFor(std::chrono::milliseconds(80));
        co_await targetReads;
        pasted.push_back(clipboard->text());
        auto settle = QCoro::sleepFor(std::chrono::milliseconds(70));
        co_await settle;
        co_return TypingResult{true, 0};
    }
    std::optional<FocusedFieldSnapshot> captureFocusedEditableField() override
    {
        // Right before the chord: what the user does at that very moment.
        if (justBeforeKeys)
            std::exchange(justBeforeKeys, {})();
        if (!watched)
            return std::nullopt;
        return FocusedFieldSnapshot{QStringLiteral("chromium-browser"), nullptr, QStringLiteral("draft"), true};
    }
    QCoro::Task<PasteLanding> pasteLanding(FocusedFieldSnapshot snapshot) override
    {
        ++landingChecks;
        watchedFor.push_back(snapshot.pasted);
        if (lost)
            co_return PasteLanding::missing;
        if (landings.empty())
            co_return PasteLanding::landed;
        const PasteLanding next = landings.front();
        landings.pop_front();
        co_return next;
    }
    std::optional<WindowTiles> captureWindowLook() override
    {
        ++looksTaken;
        if (!frames.empty()) {
            lastFrame = frames.front();
            frames.pop_front();
        }
        if (lastFrame)
            return lastFrame;
        if (!look)
            return std::nullopt;
        return WindowTiles{1, 1, {*look}};
    }
    QCoro::Task<bool> windowLookChanges(WindowLookHistory before, std::optional<quint64> judged) override
    {
        EXPECT_FALSE(before.isEmpty());
        judgedWindow = judged;
        ++lookWatches;
        judgedAgainst = before;
        looksAtJudge = looksTaken;
        co_return lookChanges;
    }
    std::optional<quint64> focusedWindow() override { return window; }
    bool windowGone(quint64 asked) override { return gone && asked == window; }
    void followWindow(quint64 asked) override
    {
        followed.insert(asked);
        ended.remove(asked);
    }
    bool windowEnded(quint64 asked) override { return followed.contains(asked) && ended.contains(asked); }
    /// Windows followed, and those of them that ended since.
    QSet<quint64> followed;
    QSet<quint64> ended;
    /// The server's owners: 1 is ours, 2 another program's.
    std::optional<quint64> selectionOwner(bool primary) override
    {
        if (!ownersKnown)
            return std::nullopt;
        return (primary ? clipboard->ownsPrimary : clipboard->own) ? 1 : 2;
    }
    int pasteSettleMs() const override { return settleMs; }
    bool userHoldsKeys() override
    {
        if (heldPolls > 0) {
            --heldPolls;
            return true;
        }
        return keysHeldForever;
    }
    PasteShortfall keysCannotLand() override { return cannotLand; }
    FakeClipboard* clipboard = nullptr;
    int settleMs = 0;
    /// What the focused window shows; none: it cannot be seen.
    std::optional<quint64> look;
    /// The window shows something new after the paste chord.
    bool lookChanges = true;
    int lookWatches = 0;
    /// The window the last paste's looks were judged in.
    std::optional<quint64> judgedWindow;
    /// The window's whole looks to come, in turn; the last one stays.
    std::deque<WindowTiles> frames;
    std::optional<WindowTiles> lastFrame;
    int looksTaken = 0;
    int looksAtJudge = 0;
    /// What the last paste into an unreadable field was judged against.
    std::optional<WindowLookHistory> judgedAgainst;
    /// The focused field can be read back (and shows the paste unless told otherwise).
    bool watched = true;
    bool lost = false;
    std::deque<PasteLanding> landings;
    /// The text each landing check looked for.
    std::vector<QString> watchedFor;
    int landingChecks = 0;
    /// Polls during which the user still holds the stop chord.
    int heldPolls = 0;
    bool keysHeldForever = false;
    /// False where the desktop lets no keys reach other windows.
    bool keysReachTarget = true;
    /// What the desktop says would stop keys from landing anywhere.
    PasteShortfall cannotLand = PasteShortfall::none;
    /// The focused window is a terminal that pastes PRIMARY with Shift+Insert.
    bool terminalPastesPrimary = false;
    /// The focused window is a terminal that pastes the clipboard.
    bool terminal = false;
    /// The focused window is one of the application's own.
    bool ownWindow = false;
    /// One of ours takes the focus after the paste was queued.
    bool ownWindowFromSecondAsk = false;
    int ownWindowAsks = 0;
    /// The key output fails with an exception.
    bool throws = false;
    /// The typer can neither type nor paste a character.
    bool dropsCharacters = false;
    /// A character the typer has to paste; none types everything as keys.
    QString slowCharacter;
    std::vector<QString> pasted;
    std::vector<QString> typed;
    /// The window with the keyboard focus.
    std::optional<quint64> window = 7;
    /// The focused window is named still but no longer exists.
    bool gone = false;
    /// The server can be asked who owns the selections.
    bool ownersKnown = true;
    /// Runs once, right before the paste chord would go.
    std::function<void()> justBeforeKeys;
    /// Runs as each paste chord goes, before the target reads the clipboard.
    std::function<void()> asKeysGo;
};

class ResultPasterTest : public ::testing::Test {
protected:
    ResultPasterTest()
    {
        m_keys.clipboard = &m_clipboard;
        m_settings.restoreClipboardTimeDelay = 0.05;
    }
    void settle(int ms = 150)
    {
        QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    FakeClipboard m_clipboard;
    FakeKeys m_keys;
    PasteSettings m_settings;
    ResultPaster m_paster{m_clipboard, m_keys, [this] { return m_settings; }};
};

TEST_F(ResultPasterTest, SettingsDecideInsertionAndRestore)
{
    struct Case {
        const char* name;
        QString behaviour;
        bool typing;
        bool autoPaste;
        bool pasted;
        bool typed;
        QString clipboardAfter;
    };
    const Case cases[] = {
        {"bypass, auto-paste", "bypass", false, true, true, false, "mine"},
        {"default keeps the text", "default", false, true, true, false, "dictated"},
        {"auto-paste off, typing off", "bypass", false, false, false, false, "dictated"},
        {"typing with bypass", "bypass", true, false, false, true, "mine"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_clipboard.userCopies(QStringLiteral("mine"));
        m_keys.pasted.clear();
        m_keys.typed.clear();
        m_settings.clipboardBehaviour = c.behaviour;
        m_settings.simulateKeypressesEnabled = c.typing;
        m_settings.autoPaste = c.autoPaste;
        m_paster.pasteResult(QStringLiteral("dictated"));
        settle();
        EXPECT_EQ(m_clipboard.writes.back(), QStringLiteral("dictated"));
        EXPECT_TRUE(m_clipboard.transient);
        EXPECT_EQ(m_keys.pasted.size(), c.pasted ? 1u : 0u);
        EXPECT_EQ(m_keys.typed.size(), c.typed ? 1u : 0u);
        EXPECT_EQ(m_clipboard.text(), c.clipboardAfter);
        EXPECT_FALSE(m_paster.hasPendingRestore());
    }
}

TEST_F(ResultPasterTest, TwoQuickDictationsPasteInOrderAndRestoreTheUsersClipboardOnce)
{
    m_clipboard.userCopies(QStringLiteral("mine"));
    m_settings.restoreClipboardTimeDelay = 0.2;
    m_paster.pasteResult(QStringLiteral("first"));
    m_paster.pasteResult(QStringLiteral("second"));
    settle(50);
    EXPECT_EQ(m_keys.pasted, (std::vector<QString>{QStringLiteral("first"), QStringLiteral("second")}));
    EXPECT_TRUE(m_paster.hasPendingRestore());
    EXPECT_EQ(m_clipboard.backups, 1);
    settle(300);
    EXPECT_EQ(m_clipboard.restores, 1);
    EXPECT_EQ(m_clipboard.text(), QStringLiteral("mine"));
}

TEST_F(ResultPasterTest, ClipboardIsNotWrittenWhileThePasteTargetMayStillReadIt)
{
    m_clipboard.userCopies(QStringLiteral("mine"));
    m_keys.settleMs = 150;
    m_settings.restoreClipboardTimeDelay = 0;
    m_paster.pasteResult(QStringLiteral("first"));
    m_paster.pasteResult(QStringLiteral("second"));
    settle(50);
    // Neither the next text nor the restore replaces "first" yet.
    EXPECT_EQ(m_keys.pasted, std::vector<QString>{QStringLiteral("first")});
    EXPECT_EQ(m_clipboard.text(), QStringLiteral("first"));
    settle(400);
    EXPECT_EQ(m_keys.pasted, (std::vector<QString>{QStringLiteral("first"), QStringLiteral("second")}));
    EXPECT_EQ(m_clipboard.restores, 1);
    EXPECT_EQ(m_clipboard.text(), QStringLiteral("mine"));
}

TEST_F(ResultPasterTest, TextStaysOnTheClipboardWhenNoPasteKeysCanBeSent)
{
    m_clipboard.userCopies(QStringLiteral("mine"));
    m_keys.keysReachTarget = false;
    m_settings.restoreClipboardTimeDelay = 0.05;
    bool delivered = false;
    m_paster.pasteResult(QStringLiteral("dictated"), [&delivered](PasteOutcome) { delivered = true; });
    settle(300);
    EXPECT_TRUE(delivered);
    EXPECT_EQ(m_clipboard.restores, 0) << "the user still has to paste it";
    EXPECT_EQ(m_clipboard.text(), QStringLiteral("dictated"));
    EXPECT_FALSE(m_paster.hasPendingRestore());
}

TEST_F(ResultPasterTest, RefusedClipboardWriteSendsNoPasteKeysThatWouldPasteTheOldContentsAndIsReported)
{
    int refusals = 0;
    QObject::connect(&m_paster, &ResultPaster::clipboardRefusedText, [&refusals] { ++refusals; });
    m_clipboard.userCopies(QStringLiteral("mine"));
    m_paster.pasteResult(QStringLiteral("taken"));
    settle(100);
    EXPECT_EQ(refusals, 0) << "a write the clipboard took is no failure";

    m_clipboard.refusesWrites = true;
    for (const bool autoPaste : {true, false}) {
        SCOPED_TRACE(autoPaste ? "auto-paste" : "left on the clipboard");
        refusals = 0;
        m_clipboard.restores = 0;
        m_keys.pasted.clear();
        m_clipboard.userCopies(QStringLiteral("mine"));
        m_settings.autoPaste = autoPaste;
        bool delivered = false;
        m_paster.pasteResult(QStringLiteral("dictated"), [&delivered](PasteOutcome) { delivered = true; });
        settle(300);
        EXPECT_TRUE(delivered);
        EXPECT_EQ(refusals, 1) << "the text reached neither the field nor the clipboard";
        EXPECT_TRUE(m_keys.pasted.empty()) << "Ctrl+V would have pasted the old contents";
        EXPECT_EQ(m_clipboard.restores, 0);
        EXPECT_EQ(m_clipboard.text(), QStringLiteral("mine"));
        EXPECT_FALSE(m_paster.hasPendingRestore());
    }
}

TEST_F(ResultPasterTest, SecondPasteWithoutRestoreCancelsThePendingOne)
{
    m_clipboard.userCopies(QStringLiteral("mine"));
    m_settings.restoreClipboardTimeDelay = 0.2;
    m_paster.pasteResult(QStringLiteral("first"));
    settle(30);
    m_settings.clipboardBehaviour = QStringLiteral("default");
    m_paster.pasteResult(QStringLiteral("second"));
    settle(300);
    EXPECT_EQ(m_clipboard.restores, 0);
    EXPECT_EQ(m_clipboard.text(), QStringLiteral("second"));
}

TEST_F(ResultPasterTest, RestoreIsSkippedWhenNothingWasSavedOrTheUserCopied)
{
    m_clipboard.items.clear();
    m_paster.pasteResult(QStringLiteral("dictated"));
    settle();
    EXPECT_FALSE(m_paster.hasPendingRestore());
    EXPECT_EQ(m_clipboard.text(), QStringLiteral("dictated"));

    m_clipboard.userCopies(QStringLiteral("mine"));
    m_settings.restoreClipboardTimeDelay = 0.1;
    m_paster.pasteResult(QStringLiteral("again"));
    settle(20);
    m_clipboard.userCopies(QStringLiteral("copied meanwhile"));
    settle(200);
    EXPECT_EQ(m_clipboard.restores, 0);
    EXPECT_EQ(m_clipboard.text(), QStringLiteral("copied meanwhile"));
}

TEST_F(ResultPasterTest, TypingThatGoesThroughTheClipboardNeverPastesTheUsersClipboard)
{
    struct Case {
        const char* name;
        QString behaviour;
        QString clipboardAfter;
        int restores;
    };
    const Case cases[] = {
        {"bypass puts the user's clipboard back once", "bypass", "mine", 1},
        {"default leaves the dictated text", "default", "Grüße", 0},
    };
    m_keys.slowCharacter = QStringLiteral("ü");
    m_settings.simulateKeypressesEnabled = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_clipboard.userCopies(QStringLiteral("mine"));
        m_clipboard.restores = 0;
        m_keys.pasted.clear();
        m_settings.clipboardBehaviour = c.behaviour;
        bool delivered = false;
        m_paster.pasteResult(QStringLiteral("Grüße"), [&](PasteOutcome) { delivered = true; });
        settle(60);
        EXPECT_FALSE(delivered); // Still typing.
        ASSERT_TRUE(test::waitUntil([&] { return m_paster.isIdle() && !m_paster.hasPendingRestore(); }));
        EXPECT_TRUE(delivered);
        EXPECT_EQ(m_keys.pasted, std::vector<QString>{QStringLiteral("ü")});
        EXPECT_EQ(m_clipboard.restores, c.restores);
        EXPECT_EQ(m_clipboard.text(), c.clipboardAfter);
        EXPECT_FALSE(m_paster.hasPendingRestore());
        EXPECT_TRUE(m_paster.isIdle());
    }
}

TEST_F(ResultPasterTest, LostPasteInAWatchedFieldIsSentOnceMore)
{
    struct Case {
        bool watched;
        bool lost;
        std::size_t pastes;
    };
    for (const Case& c : {Case{true, true, 2}, Case{true, false, 1}, Case{false, true, 1}}) {
        ASSERT_TRUE(test::waitUntil([&] { return m_paster.isIdle(); }));
        m_keys.pasted.clear();
        m_keys.watched = c.watched;
        m_keys.lost = c.lost;
        m_paster.pasteResult(QStringLiteral("text"));
        ASSERT_TRUE(test::waitUntil([&] { return m_paster.isIdle(); }));
        EXPECT_EQ(m_keys.pasted.size(), c.pastes) << c.watched << c.lost;
    }
}

TEST_F(ResultPasterTest, EveryStateOfThePasterEndsInKeysSentOrTheUserTold)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::size_t pastes;
        PasteDelivery delivery;
        PasteShortfall shortfall;
        QString clipboardAfter;
    };
    const QString mine = QStringLiteral("mine");
    const QString dictated = QStringLiteral("dictated");
    const Case cases[] = {
        {"a readable field shows the paste", [] {}, 1, PasteDelivery::pasted, PasteShortfall::none, mine},
        {"a restore pending from the previous dictation",
         [this] {
             m_settings.restoreClipboardTimeDelay = 5;
             m_paster.pasteResult(QStringLiteral("previous"));
             ASSERT_TRUE(test::waitUntil([&] { return m_paster.hasPendingRestore(); }));
             m_keys.pasted.clear();
             m_settings.restoreClipboardTimeDelay = 0.05;
         },
         1, PasteDelivery::pasted, PasteShortfall::none, mine},
        {"a paste still settling",
         [this] {
             m_keys.settleMs = 100;
             m_paster.pasteResult(QStringLiteral("previous"));
             ASSERT_TRUE(test::waitUntil([&] { return !m_keys.pasted.empty(); }));
             m_keys.pasted.clear();
         },
         1, PasteDelivery::pasted, PasteShortfall::none, mine},
        {"the stop chord still held for a while", [this] { m_keys.heldPolls = 5; }, 1, PasteDelivery::pasted,
         PasteShortfall::none, mine},
        {"keys held down until the wait ends", [this] { m_keys.keysHeldForever = true; }, 0,
         PasteDelivery::leftOnClipboard, PasteShortfall::keysHeld, dictated},
        {"no focused field readable", [this] { m_keys.watched = false; }, 1, PasteDelivery::sent,
         PasteShortfall::unconfirmed, mine},
        {"the field loses the focus before it shows the paste", [this] { m_keys.landings = {PasteLanding::unknown}; },
         1, PasteDelivery::sent, PasteShortfall::unconfirmed, mine},
        {"a terminal that pastes the PRIMARY selection",
         [this] {
             m_keys.watched = false;
             m_keys.terminalPastesPrimary = true;
         },
         1, PasteDelivery::sent, PasteShortfall::unconfirmed, mine},
        {"one of our own windows has the focus", [this] { m_keys.ownWindow = true; }, 0, PasteDelivery::leftOnClipboard,
         PasteShortfall::ownWindow, dictated},
        {"typing into one of our own windows",
         [this] {
             m_settings.simulateKeypressesEnabled = true;
             m_keys.ownWindow = true;
         },
         0, PasteDelivery::leftOnClipboard, PasteShortfall::ownWindow, dictated},
        {"typing drops a character",
         [this] {
             m_settings.simulateKeypressesEnabled = true;
             m_keys.dropsCharacters = true;
         },
         0, PasteDelivery::incomplete, PasteShortfall::charactersDropped, dictated},
        {"the first chord lost, the second lands",
         [this] {
             m_keys.landings = {PasteLanding::missing, PasteLanding::landed};
         },
         2, PasteDelivery::pasted, PasteShortfall::none, mine},
        {"the field got something else: no second chord to add to it",
         [this] { m_keys.landings = {PasteLanding::otherText}; }, 1, PasteDelivery::leftOnClipboard,
         PasteShortfall::otherText, dictated},
        {"both chords lost", [this] { m_keys.lost = true; }, 2, PasteDelivery::leftOnClipboard, PasteShortfall::missing,
         dictated},
        // The user is told the text waits on the clipboard: it must.
        {"another program takes the clipboard as the keys go and the field gets its text",
         [this] {
             m_keys.asKeysGo = [this] { m_clipboard.userCopies(QStringLiteral("theirs")); };
             m_keys.landings = {PasteLanding::otherText};
         },
         1, PasteDelivery::leftOnClipboard, PasteShortfall::otherText, dictated},
        {"another program takes the clipboard as the keys go and both chords are lost",
         [this] {
             m_keys.asKeysGo = [this] { m_clipboard.userCopies(QStringLiteral("theirs")); };
             m_keys.lost = true;
         },
         2, PasteDelivery::leftOnClipboard, PasteShortfall::missing, dictated},
        {"another program takes the clipboard as the keys go into a field seen only through its window",
         [this] {
             m_keys.asKeysGo = [this] { m_clipboard.userCopies(QStringLiteral("theirs")); };
             m_keys.watched = false;
             m_keys.look = 1;
             m_keys.lookChanges = false;
         },
         1, PasteDelivery::leftOnClipboard, PasteShortfall::windowUnchanged, dictated},
        {"another program takes the clipboard as the keys go and it refuses our text since",
         [this] {
             m_keys.asKeysGo = [this] {
                 m_clipboard.userCopies(QStringLiteral("theirs"));
                 m_clipboard.refusesWrites = true;
             };
             m_keys.landings = {PasteLanding::otherText};
         },
         1, PasteDelivery::refused, PasteShortfall::none, QStringLiteral("theirs")},
        {"no keys reach the desktop", [this] { m_keys.keysReachTarget = false; }, 0, PasteDelivery::leftOnClipboard,
         PasteShortfall::keysUnavailable, dictated},
        {"the clipboard refused", [this] { m_clipboard.refusesWrites = true; }, 0, PasteDelivery::refused,
         PasteShortfall::none, mine},
        {"no window has the keyboard focus", [this] { m_keys.cannotLand = PasteShortfall::noFocusedWindow; }, 0,
         PasteDelivery::leftOnClipboard, PasteShortfall::noFocusedWindow, dictated},
        {"typing with no window focused",
         [this] {
             m_settings.simulateKeypressesEnabled = true;
             m_keys.cannotLand = PasteShortfall::noFocusedWindow;
         },
         0, PasteDelivery::leftOnClipboard, PasteShortfall::noFocusedWindow, dictated},
        {"typing where no key can be sent",
         [this] {
             m_settings.simulateKeypressesEnabled = true;
             m_keys.cannotLand = PasteShortfall::keysUnavailable;
         },
         0, PasteDelivery::leftOnClipboard, PasteShortfall::keysUnavailable, dictated},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeClipboard clipboard;
        FakeKeys keys;
        keys.clipboard = &clipboard;
        clipboard.userCopies(mine);
        clipboard.userSelects(QStringLiteral("selected"));
        m_keys = keys;
        m_keys.clipboard = &m_clipboard;
        m_clipboard = clipboard;
        m_settings = PasteSettings{};
        m_settings.restoreClipboardTimeDelay = 0.05;
        m_paster.setKeyReleaseWaitMs(200);
        c.arrange();
        std::vector<PasteOutcome> outcomes;
        m_paster.pasteResult(dictated, [&outcomes](PasteOutcome outcome) { outcomes.push_back(outcome); });
        ASSERT_TRUE(test::waitUntil([&] { return !outcomes.empty() && m_paster.isIdle(); }));
        ASSERT_TRUE(test::waitUntil([&] { return !m_paster.hasPendingRestore(); }));
        ASSERT_EQ(outcomes.size(), 1u);
        EXPECT_EQ(m_keys.pasted.size(), c.pastes);
        EXPECT_EQ(outcomes[0].delivery, c.delivery);
        EXPECT_EQ(outcomes[0].shortfall, c.shortfall);
        EXPECT_EQ(m_clipboard.text(), c.clipboardAfter);
        if (!m_keys.watchedFor.empty()) {
            EXPECT_EQ(m_keys.watchedFor.back(), dictated) << "the landing is judged by the dictated text";
        }
        if (c.shortfall == PasteShortfall::noFocusedWindow || c.shortfall == PasteShortfall::keysUnavailable ||
            c.shortfall == PasteShortfall::ownWindow) {
            EXPECT_TRUE(m_keys.typed.empty()) << "keys typed into nowhere";
        }
        // The PRIMARY selection is the user's again wherever the clipboard is.
        if (m_keys.terminalPastesPrimary) {
            EXPECT_EQ(m_clipboard.primary, std::optional<QString>(QStringLiteral("selected")));
        }
        const bool told = outcomes[0].delivery == PasteDelivery::leftOnClipboard ||
                          outcomes[0].delivery == PasteDelivery::refused ||
                          outcomes[0].delivery == PasteDelivery::incomplete;
        EXPECT_TRUE(told || (!m_keys.pasted.empty() && m_keys.pasted.back() == dictated))
            << "neither were the keys sent with the text on the clipboard nor was the user told";
    }
}

TEST_F(ResultPasterTest, APasteThatFailsMidwayEndsInAnOutcomeAndTheNextPasteStillRuns)
{
    std::vector<PasteOutcome> outcomes;
    m_keys.throws = true;
    m_paster.pasteResult(QStringLiteral("first"), [&](PasteOutcome outcome) { outcomes.push_back(outcome); });
    m_paster.pasteResult(QStringLiteral("second"), [&](PasteOutcome outcome) { outcomes.push_back(outcome); });
    ASSERT_TRUE(test::waitUntil([&] { return outcomes.size() == 2 && m_paster.isIdle(); }));
    EXPECT_EQ(outcomes[0].delivery, PasteDelivery::leftOnClipboard) << "the failed paste is told, not dropped";
    m_keys.throws = false;
    m_paster.pasteResult(QStringLiteral("third"), [&](PasteOutcome outcome) { outcomes.push_back(outcome); });
    ASSERT_TRUE(test::waitUntil([&] { return outcomes.size() == 3 && m_paster.isIdle(); }));
    EXPECT_EQ(outcomes[2].delivery, PasteDelivery::pasted);
    EXPECT_EQ(m_keys.pasted.back(), QStringLiteral("third"));
}

// A text left for the user names the keys that paste it where it was meant
// to go, and those keys do paste it: a terminal that pastes the PRIMARY
// selection with Shift+Insert gets the whole text there too; a selection that
// refused the text is told as such, not as keys that cannot be sent.
TEST_F(ResultPasterTest, ATextLeftForTheUserNamesTheKeysThatPasteItWhereItWasMeantToGo)
{
    struct Case {
        const char* name;
        std::function<void(FakeClipboard&, FakeKeys&)> arrange;
        PasteShortfall shortfall;
        QString keys;
        bool primaryHoldsText;
    };
    const Case cases[] = {
        {"typing into xterm drops a character",
         [this](FakeClipboard&, FakeKeys& keys) {
             m_settings.simulateKeypressesEnabled = true;
             keys.terminalPastesPrimary = true;
             keys.dropsCharacters = true;
         },
         PasteShortfall::charactersDropped, QStringLiteral("Shift+Insert"), true},
        {"typing into xterm with the keys held",
         [this](FakeClipboard&, FakeKeys& keys) {
             m_settings.simulateKeypressesEnabled = true;
             keys.terminalPastesPrimary = true;
             keys.keysHeldForever = true;
         },
         PasteShortfall::keysHeld, QStringLiteral("Shift+Insert"), true},
        {"xterm's selection refuses the text",
         [](FakeClipboard& clipboard, FakeKeys& keys) {
             keys.terminalPastesPrimary = true;
             clipboard.hasPrimary = false;
         },
         PasteShortfall::selectionRefused, QString(), false},
        {"one of our windows takes the focus from xterm",
         [](FakeClipboard&, FakeKeys& keys) {
             keys.terminalPastesPrimary = true;
             keys.ownWindowFromSecondAsk = true;
         },
         PasteShortfall::ownWindow, QStringLiteral("Shift+Insert"), true},
        {"one of our windows takes the focus from a toolkit field",
         [](FakeClipboard&, FakeKeys& keys) { keys.ownWindowFromSecondAsk = true; }, PasteShortfall::ownWindow,
         QStringLiteral("Ctrl+V"), false},
        {"one of our windows had the focus all along", [](FakeClipboard&, FakeKeys& keys) { keys.ownWindow = true; },
         PasteShortfall::ownWindow, QString(), false},
        {"no window focused", [](FakeClipboard&, FakeKeys& keys) { keys.cannotLand = PasteShortfall::noFocusedWindow; },
         PasteShortfall::noFocusedWindow, QString(), false},
    };
    const QString dictated = QStringLiteral("dictated é");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeClipboard clipboard;
        clipboard.userCopies(QStringLiteral("mine"));
        clipboard.userSelects(QStringLiteral("selected"));
        FakeKeys keys;
        m_settings = PasteSettings{};
        c.arrange(clipboard, keys);
        m_clipboard = clipboard;
        m_keys = keys;
        m_keys.clipboard = &m_clipboard;
        m_paster.setKeyReleaseWaitMs(200);
        std::vector<PasteOutcome> outcomes;
        m_paster.pasteResult(dictated, [&outcomes](PasteOutcome outcome) { outcomes.push_back(outcome); });
        ASSERT_TRUE(test::waitUntil([&] { return !outcomes.empty() && m_paster.isIdle(); }));
        EXPECT_EQ(outcomes[0].shortfall, c.shortfall);
        EXPECT_EQ(outcomes[0].pasteKeys, c.keys);
        EXPECT_EQ(m_clipboard.text(), dictated) << "the whole text waits on the clipboard";
        EXPECT_EQ(m_clipboard.primary == std::optional(dictated), c.primaryHoldsText);
    }
}

// Whatever made the text (a language model's answer, a mode's script), no
// terminal sequence of it reaches the clipboard or the field.
TEST_F(ResultPasterTest, ControlCharactersOfTheTextNeverReachTheClipboardOrTheField)
{
    for (const bool typing : {false, true}) {
        SCOPED_TRACE(typing ? "typed" : "pasted");
        m_keys.pasted.clear();
        m_keys.typed.clear();
        m_clipboard.writes.clear();
        m_settings.simulateKeypressesEnabled = typing;
        m_paster.pasteResult(QStringLiteral("ls\x1b[201~\r\nrm x\x1b]0;t\x07 \u009b2J\tend"));
        ASSERT_TRUE(test::waitUntil([&] { return m_paster.isIdle(); }));
        const QString clean = QStringLiteral("ls[201~\nrm x]0;t 2J\tend");
        if (typing) {
            ASSERT_EQ(m_keys.typed.size(), 1u);
            EXPECT_EQ(m_keys.typed[0], clean);
        } else {
            ASSERT_EQ(m_keys.pasted.size(), 1u);
            EXPECT_EQ(m_keys.pasted[0], clean);
        }
        for (const QString& written : m_clipboard.writes)
            EXPECT_EQ(written, clean);
    }
}

// Into a terminal a line break would run the line before it in the shell
// (and urxvt holds a paste with one for a confirmation that swallows the
// next keys): the text goes as one line there, typed or pasted, and keeps its
// lines elsewhere.
TEST_F(ResultPasterTest, ATextOfSeveralLinesGoesIntoATerminalAsOneLine)
{
    struct Case {
        const char* name;
        bool terminal;
        bool pastesPrimary;
        bool typing;
        QString arrives;
        bool autoPaste = true;
    };
    const QString dictated = QStringLiteral("echo one\n\techo two \r\n");
    const Case cases[] = {
        {"pasted into xterm", true, true, false, QStringLiteral("echo one echo two")},
        {"pasted into a VTE terminal", true, false, false, QStringLiteral("echo one echo two")},
        {"typed into xterm", true, true, true, QStringLiteral("echo one echo two")},
        {"pasted into a toolkit field", false, false, false, QStringLiteral("echo one\n\techo two \n")},
        {"typed into a toolkit field", false, false, true, QStringLiteral("echo one\n\techo two \n")},
        // Only on the clipboard, for the user to paste anywhere: its lines stay.
        {"left on the clipboard over a terminal", true, false, false, QStringLiteral("echo one\n\techo two \n"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_keys.pasted.clear();
        m_keys.typed.clear();
        m_keys.terminal = c.terminal;
        m_keys.terminalPastesPrimary = c.pastesPrimary;
        m_keys.watched = false;
        m_settings.simulateKeypressesEnabled = c.typing;
        m_settings.autoPaste = c.autoPaste;
        m_paster.pasteResult(dictated);
        ASSERT_TRUE(test::waitUntil([&] { return m_paster.isIdle(); }));
        if (!c.autoPaste) {
            EXPECT_TRUE(m_keys.pasted.empty());
            EXPECT_EQ(m_clipboard.text(), c.arrives);
            continue;
        }
        const std::vector<QString>& received = c.typing ? m_keys.typed : m_keys.pasted;
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(received[0], c.arrives);
    }
}

// A break written as CR, VT, FF, NEL or a Unicode separator is a break like
// a line feed: one space in a terminal, a line feed in a field, typed or
// pasted; never nothing, which would glue two words.
TEST_F(ResultPasterTest, EveryKindOfLineBreakIsABreakWhereverTheTextGoes)
{
    const char16_t* breaks[] = {u"\r", u"\v", u"\f", u"\u0085", u"\u2028", u"\u2029"};
    for (const char16_t* lineBreak : breaks) {
        for (const bool terminal : {false, true}) {
            for (const bool typing : {false, true}) {
                SCOPED_TRACE(QString::number(lineBreak[0], 16).toStdString() + (terminal ? " terminal" : " field") +
                             (typing ? " typed" : " pasted"));
                m_keys.pasted.clear();
                m_keys.typed.clear();
                m_keys.terminal = terminal;
                m_keys.watched = false;
                m_settings.simulateKeypressesEnabled = typing;
                m_paster.pasteResult(QStringLiteral("echo one") + QString::fromUtf16(lineBreak) +
                                     QStringLiteral("echo two"));
                ASSERT_TRUE(test::waitUntil([&] { return m_paster.isIdle(); }));
                const std::vector<QString>& received = typing ? m_keys.typed : m_keys.pasted;
                ASSERT_EQ(received.size(), 1u);
                EXPECT_EQ(received[0],
                          terminal ? QStringLiteral("echo one echo two") : QStringLiteral("echo one\necho two"));
            }
        }
    }
}

// A field that cannot be read back is judged by its window: keys after
// which nothing in it changed did not land (a read-only field), and the text
// waits on the clipboard for the user, told; a window that changed, or one
// that cannot be seen, gets the keys on trust. A terminal's window shows what
// its program likes, so it is not judged that way.
TEST_F(ResultPasterTest, AFieldThatCannotBeReadBackIsJudgedByItsWindow)
{
    struct Case {
        const char* name;
        std::optional<quint64> look;
        bool changes;
        bool terminal;
        PasteDelivery delivery;
        PasteShortfall shortfall;
        int watches;
    };
    const Case cases[] = {
        {"nothing changed", 7, false, false, PasteDelivery::leftOnClipboard, PasteShortfall::windowUnchanged, 1},
        {"the window changed", 7, true, false, PasteDelivery::sent, PasteShortfall::unconfirmed, 1},
        {"the window cannot be seen", std::nullopt, false, false, PasteDelivery::sent, PasteShortfall::unconfirmed, 0},
        {"a terminal", 7, false, true, PasteDelivery::sent, PasteShortfall::unconfirmed, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_clipboard.userCopies(QStringLiteral("mine"));
        m_keys.watched = false;
        m_keys.look = c.look;
        m_keys.lookChanges = c.changes;
        m_keys.lookWatches = 0;
        m_keys.terminal = c.terminal;
        std::optional<PasteOutcome> outcome;
        m_paster.pasteResult(QStringLiteral("dictated"), [&](PasteOutcome told) { outcome = told; });
        ASSERT_TRUE(test::waitUntil([&] { return m_paster.isIdle() && !m_paster.hasPendingRestore(); }));
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->delivery, c.delivery);
        EXPECT_EQ(outcome->shortfall, c.shortfall);
        EXPECT_EQ(m_keys.lookWatches, c.watches);
        if (c.watches > 0) {
            EXPECT_EQ(m_keys.judgedWindow, m_keys.window) << "judged in another window than the paste's";
        }
        EXPECT_EQ(m_keys.pasted.size(), 1u) << "the keys go once, never again on a guess";
        m_keys.pasted.clear();
        EXPECT_EQ(m_clipboard.text(),
                  c.delivery == PasteDelivery::sent ? QStringLiteral("mine") : QStringLiteral("dictated"));
    }
}

// The focused window is looked at while the recording runs: what changed by
// itself then (a caret blinking) is what a paste into a field that cannot be
// read back is judged against, and the keys go once the window shows nothing
// the recording did not, with no looks of their own to wait for. A window
// drawn anew once the stop key is let go (its focus back from the shortcut's
// grab) shows so for a moment, and so may the recording's first looks after
// the start key: those looks do not count. A tile the
// recording window hid, another window watched or a watch while keys were
// held tell nothing, and the keys wait for looks of their own.
TEST_F(ResultPasterTest, AWindowWatchedWhileTheRecordingRanIsJudgedByWhatItShowedThen)
{
    // Three tiles in a row: a field with its caret in tile 1, a label in tile 2.
    const auto tiles = [](quint64 a, quint64 b, quint64 c) {
        WindowTiles look{3, 1, {}};
        for (quint64 state : {a, b, c})
            look.tiles.push_back(state == 0 ? std::nullopt : std::optional(state));
        return look;
    };
    struct Case {
        const char* name;
        std::vector<WindowTiles> recording;
        bool watchesAnother;
        int heldPolls;
        std::vector<WindowTiles> atTheKeys;
        std::vector<QSet<quint64>> judged;
        bool waitsForLooks;
    };
    const Case cases[] = {
        {"a caret blinking", {tiles(1, 2, 9), tiles(1, 3, 9)}, false, 0, {tiles(1, 2, 9)}, {{1}, {2, 3}, {9}}, false},
        {"the focus drawn again", {tiles(1, 2, 9)}, false, 0, {tiles(4, 5, 8), tiles(1, 2, 9)}, {{1}, {2}, {9}},
         false},
        {"the focus drawn late after the start key",
         {tiles(4, 5, 8), tiles(1, 2, 9), tiles(1, 2, 9)},
         false,
         0,
         {tiles(4, 5, 8), tiles(1, 2, 9)},
         {{1}, {2}, {9}},
         false},
        {"a tile under the recording window", {tiles(1, 2, 0)}, false, 0, {tiles(1, 2, 9)}, {{1}, {2}, {9}}, true},
        {"another window watched", {tiles(1, 3, 9)}, true, 0, {tiles(1, 2, 9)}, {{1}, {2}, {9}}, true},
        {"keys held all along", {tiles(4, 5, 8)}, false, 1000, {tiles(1, 2, 9)}, {{1}, {2}, {9}}, true},
    };
    quint64 window = 60;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_keys.window = window++;
        m_keys.watched = false;
        m_keys.lookChanges = true;
        m_keys.judgedAgainst.reset();
        m_keys.lastFrame.reset();
        m_keys.frames.assign(c.recording.begin(), c.recording.end());
        m_keys.frames.push_front(c.recording.front()); // the look that tells the window can be seen
        m_keys.heldPolls = c.heldPolls;
        const quint64 target = *m_keys.window;
        if (c.watchesAnother)
            m_keys.window = 99;
        m_paster.watchFocusedWindow();
        m_keys.window = target;
        if (c.watchesAnother || c.heldPolls > 0) {
            while (!m_keys.frames.empty())
                m_keys.captureWindowLook(); // how the window went on, seen by no watch
        } else {
            ASSERT_TRUE(test::waitUntil([&] { return m_keys.frames.empty(); }));
        }
        m_keys.heldPolls = 0;
        m_keys.frames.assign(c.atTheKeys.begin(), c.atTheKeys.end());
        const int looksBefore = m_keys.looksTaken;
        std::optional<PasteOutcome> outcome;
        m_paster.pasteResult(QStringLiteral("dictated"), [&](PasteOutcome told) { outcome = told; });
        ASSERT_TRUE(test::waitUntil([&] { return bool(m_keys.judgedAgainst); }));
        const int looksAtKeys = m_keys.looksAtJudge - looksBefore;
        ASSERT_TRUE(test::waitUntil([&] { return m_paster.isIdle() && !m_paster.hasPendingRestore(); }));
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->delivery, PasteDelivery::sent);
        ASSERT_EQ(m_keys.judgedAgainst->tileCount(), c.judged.size());
        for (size_t i = 0; i < c.judged.size(); ++i)
            EXPECT_EQ(m_keys.judgedAgainst->states(i), c.judged[i]) << "tile " << i;
        // Looks of its own span kBeforeLooksMinMs, a poll apart: three or more.
        if (c.waitsForLooks)
            EXPECT_GE(looksAtKeys, 3);
        else
            EXPECT_LE(looksAtKeys, int(c.atTheKeys.size()));
        m_keys.pasted.clear();
    }
    m_keys.lastFrame.reset();
    m_keys.window = 7;
}

// The recording looks at the focused window only where its field cannot be
// read back: a look of a large window costs the GUI thread milliseconds each
// time, and a readable field is judged by its text.
TEST_F(ResultPasterTest, TheRecordingLooksAtAWindowOnlyWhereItsFieldCannotBeRead)
{
    for (const bool readable : {true, false}) {
        SCOPED_TRACE(readable ? "a readable field" : "a field that cannot be read");
        m_keys.watched = readable;
        m_keys.look = 1;
        m_keys.looksTaken = 0;
        m_paster.watchFocusedWindow();
        if (readable) {
            test::spinFor(3 * ResultPaster::kWatchPollMs);
            EXPECT_LE(m_keys.looksTaken, 1) << "the window was looked at while the recording ran";
        } else {
            EXPECT_TRUE(test::waitUntil([&] { return m_keys.looksTaken >= 3; }));
        }
        m_paster.endWindowWatch();
    }
    m_keys.watched = true;
    m_keys.look.reset();
}

// After a paste into a field that cannot be read back, a key of the user's
// (a Return, an End) may move its caret with nothing new in sight: while the
// caret blinks off, a line broken looks as the paste left it. The next text
// joins the last one only once the window showed each of its looks from
// before the key again, a caret blinking on after it only where the paste
// left it; a window that drew nothing since the key is as it was.
TEST_F(ResultPasterTest, AKeyOfTheUsersEndsTheJoinUnlessTheWindowShowsItChangedNothing)
{
    // Four tiles by two: the field's first line in the top row.
    const auto grid = [](std::vector<quint64> states) {
        WindowTiles look{4, 2, {}};
        for (quint64 state : states)
            look.tiles.push_back(state);
        return look;
    };
    const WindowTiles empty = grid({1, 1, 1, 1, 1, 1, 1, 1});
    // The text in tiles 0 and 1, its caret in tile 1.
    const WindowTiles caretOn = grid({2, 3, 1, 1, 1, 1, 1, 1});
    const WindowTiles caretOff = grid({2, 4, 1, 1, 1, 1, 1, 1});
    // A Return: the caret at the next line's start, under tile 0.
    const WindowTiles nextLineOn = grid({2, 4, 1, 1, 6, 1, 1, 1});
    const WindowTiles typedOn = grid({2, 5, 7, 1, 1, 1, 1, 1});
    struct Case {
        const char* name;
        std::vector<WindowTiles> beforeKey;
        std::vector<WindowTiles> afterKey;
        bool joins;
    };
    const Case cases[] = {
        {"one line, the blink seen before", {caretOn, caretOff}, {caretOff, caretOn, caretOff}, true},
        {"one line, only the caret on seen", {caretOn}, {caretOn, caretOff, caretOn}, true},
        {"one line, only the caret off seen", {caretOff}, {caretOff, caretOn, caretOff}, true},
        {"a line broken, the blink seen before", {caretOn, caretOff}, {caretOff, nextLineOn, caretOff}, false},
        {"a line broken, only the caret off seen", {caretOff}, {caretOff, nextLineOn, caretOff}, false},
        {"a line broken, drawn after the key came", {caretOn}, {caretOn, nextLineOn, caretOff}, false},
        {"a letter typed", {caretOn, caretOff}, {typedOn}, false},
        {"no caret blinking, nothing drawn", {caretOn}, {caretOn}, true},
    };
    test::LogCapture log;
    quint64 window = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_keys.window = window++;
        m_keys.watched = false;
        m_keys.lookChanges = true;
        m_keys.lastFrame.reset();
        m_keys.frames = {empty};
        m_keys.asKeysGo = [&] { m_keys.frames.assign(c.beforeKey.begin(), c.beforeKey.end()); };
        m_paster.pasteResult(QStringLiteral("dictated"), {});
        ASSERT_TRUE(test::waitUntil([&] { return m_paster.isIdle() && m_keys.frames.empty(); }));
        m_keys.asKeysGo = {};
        const int outcomes = log->count(QStringLiteral("with the user's keys after the last paste"));
        m_paster.userEditedFocusedWindow();
        EXPECT_FALSE(m_paster.windowAsLastPasteLeftIt(*m_keys.window)) << "judged before the window answered the key";
        m_keys.frames.assign(c.afterKey.begin(), c.afterKey.end());
        ASSERT_TRUE(
            test::waitUntil([&] { return log->count(QStringLiteral("with the user's keys after the last paste")) > outcomes; }));
        EXPECT_EQ(m_paster.windowAsLastPasteLeftIt(*m_keys.window), c.joins);
        EXPECT_EQ(m_paster.lastPasteLooksKept(*m_keys.window), c.joins) << "the next text would wait for nothing";
        m_keys.pasted.clear();
    }
    // A key in another window leaves the paste's window as it was.
    m_keys.window = window;
    m_keys.frames = {empty};
    m_keys.asKeysGo = [&] { m_keys.frames = {caretOn, caretOff}; };
    m_paster.pasteResult(QStringLiteral("dictated"), {});
    ASSERT_TRUE(test::waitUntil([&] { return m_paster.isIdle() && m_keys.frames.empty(); }));
    m_keys.asKeysGo = {};
    m_keys.window = window + 1;
    m_paster.userEditedFocusedWindow();
    m_keys.window = window;
    EXPECT_TRUE(m_paster.windowAsLastPasteLeftIt(window));
    // A click may have put the caret anywhere.
    m_paster.userClicked();
    EXPECT_FALSE(m_paster.lastPasteLooksKept(window));
    EXPECT_FALSE(m_paster.windowAsLastPasteLeftIt(window));
    // The window ends, and the desktop gives its name to a new one that
    // shows just the same: it is another window, which no text went into.
    m_keys.frames = {empty};
    m_keys.asKeysGo = [&] { m_keys.frames = {caretOn, caretOff}; };
    m_paster.pasteResult(QStringLiteral("dictated"), {});
    ASSERT_TRUE(test::waitUntil([&] { return m_paster.isIdle() && m_keys.frames.empty(); }));
    m_keys.asKeysGo = {};
    ASSERT_TRUE(m_paster.lastPasteLooksKept(window));
    EXPECT_TRUE(m_keys.followed.contains(window));
    m_keys.ended.insert(window);
    EXPECT_FALSE(m_paster.windowAsLastPasteLeftIt(window)) << "a new window of the same name taken for the old one";
    EXPECT_FALSE(m_paster.lastPasteLooksKept(window));
    m_keys.ended.clear();
    m_keys.lastFrame.reset();
    m_keys.window = 7;
}

// The text goes only to the window (and readable field) that had the focus
// when the recording stopped: another window in front by the time it comes
// (the first closed), or another field focused, gets no keys, and the text
// waits on the clipboard, told, never delivered. So does a text whose window
// lost the focus before its field was read, even once the focus is back or
// where the desktop names no window, or whose window the desktop still names
// after it was destroyed.
TEST_F(ResultPasterTest, TheTextGoesOnlyWhereTheFocusWasAtTheStopKey)
{
    struct Case {
        const char* name;
        std::optional<quint64> focusedWhenKeysGo;
        QString fieldAtStop; ///< The readable field's identity at the stop key; empty: none.
        PasteDelivery delivery;
        PasteShortfall shortfall;
        bool leftBeforeRead = false;
        std::optional<quint64> windowAtStop = 5;
        bool goneWhenKeysGo = false;
    };
    const Case cases[] = {
        {"the same window", 5, QString(), PasteDelivery::sent, PasteShortfall::unconfirmed},
        {"another window in front", 9, QString(), PasteDelivery::leftOnClipboard, PasteShortfall::targetLeft},
        {"no window any more", std::nullopt, QString(), PasteDelivery::leftOnClipboard, PasteShortfall::targetLeft},
        {"another field focused", 5, QStringLiteral(":1.7/field/1"), PasteDelivery::leftOnClipboard,
         PasteShortfall::targetLeft},
        {"left before the read, back since", 5, QString(), PasteDelivery::leftOnClipboard, PasteShortfall::targetLeft,
         true},
        {"left before the read, no window named", std::nullopt, QString(), PasteDelivery::leftOnClipboard,
         PasteShortfall::targetLeft, true, std::nullopt},
        {"the same window named, destroyed since", 5, QString(), PasteDelivery::leftOnClipboard,
         PasteShortfall::targetLeft, false, 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_clipboard.userCopies(QStringLiteral("mine"));
        m_keys.watched = false;
        m_keys.look.reset();
        m_keys.window = c.focusedWhenKeysGo;
        m_keys.gone = c.goneWhenKeysGo;
        m_keys.pasted.clear();
        TargetProfile target;
        target.window = c.windowAtStop;
        target.leftBeforeRead = c.leftBeforeRead;
        target.field = c.fieldAtStop;
        target.readable = !c.fieldAtStop.isEmpty();
        target.chord.name = QStringLiteral("Ctrl+V");
        std::optional<PasteOutcome> outcome;
        m_paster.pasteResultInto(QStringLiteral("dictated"), target, [&](PasteOutcome told) { outcome = told; });
        ASSERT_TRUE(test::waitUntil([&] { return m_paster.isIdle() && !m_paster.hasPendingRestore(); }));
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->delivery, c.delivery);
        EXPECT_EQ(outcome->shortfall, c.shortfall);
        const bool delivered = c.delivery == PasteDelivery::sent;
        EXPECT_EQ(m_keys.pasted.size(), delivered ? 1u : 0u);
        EXPECT_EQ(m_clipboard.text(), delivered ? QStringLiteral("mine") : QStringLiteral("dictated"));
        if (!delivered) {
            EXPECT_EQ(outcome->pasteKeys, QStringLiteral("Ctrl+V")) << "the keys of the window it was meant for";
        }
    }
}

// A field that cannot be read back is looked at for a while before the keys
// go: a click into another window then, or the window closed then, gets no
// keys, and the text waits on the clipboard, told.
TEST_F(ResultPasterTest, TheFocusIsCheckedAgainAfterTheLooksBeforeTheKeys)
{
    struct Case {
        const char* name;
        std::function<void()> duringLooks;
    };
    const Case cases[] = {
        {"a click into another window", [this] { m_keys.window = 9; }},
        {"the window closed, still named", [this] { m_keys.gone = true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_clipboard.userCopies(QStringLiteral("mine"));
        m_keys.watched = false;
        m_keys.look = 1;
        m_keys.window = 5;
        m_keys.gone = false;
        m_keys.pasted.clear();
        m_keys.looksTaken = 0;
        // Once the first look before the keys was taken.
        m_keys.justBeforeKeys = [this, &c] {
            QTimer::singleShot(0, [this, &c] {
                ASSERT_TRUE(test::waitUntil([&] { return m_keys.looksTaken > 0; }));
                c.duringLooks();
            });
        };
        TargetProfile target;
        target.window = 5;
        target.chord.name = QStringLiteral("Ctrl+V");
        std::optional<PasteOutcome> outcome;
        m_paster.pasteResultInto(QStringLiteral("dictated"), target, [&](PasteOutcome told) { outcome = told; });
        ASSERT_TRUE(test::waitUntil([&] { return m_paster.isIdle() && !m_paster.hasPendingRestore(); }));
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->delivery, PasteDelivery::leftOnClipboard);
        EXPECT_EQ(outcome->shortfall, PasteShortfall::targetLeft);
        EXPECT_TRUE(m_keys.pasted.empty()) << "the keys went to the window clicked into";
        EXPECT_EQ(m_clipboard.text(), QStringLiteral("dictated"));
    }
    m_keys.window = 7;
    m_keys.gone = false;
    m_keys.look.reset();
}

// The user presses Ctrl+C in the field as the paste reads it, right before
// the chord: their program handles the copy before any key that follows. The
// chord waits until the user let go, so it pastes the dictated text, and the
// user's copy is what the clipboard holds afterwards.
TEST_F(ResultPasterTest, AUsersCopyAsThePasteKeysGoIsNeitherPastedNorLost)
{
    m_clipboard.userCopies(QStringLiteral("mine"));
    m_keys.pasted.clear();
    // The copy still waits in the field's program while the user holds the keys.
    bool copyQueued = false;
    const auto programHandlesCopy = [this, &copyQueued] {
        if (std::exchange(copyQueued, false))
            m_clipboard.userCopies(QStringLiteral("theirs"));
    };
    m_keys.justBeforeKeys = [this, &copyQueued, programHandlesCopy] {
        copyQueued = true;
        m_keys.heldPolls = 3;
        QTimer::singleShot(0, programHandlesCopy);
    };
    // Keys that follow the copy reach the program after it.
    m_keys.asKeysGo = programHandlesCopy;
    std::optional<PasteOutcome> outcome;
    m_paster.pasteResult(QStringLiteral("dictated"), [&](PasteOutcome told) { outcome = told; });
    ASSERT_TRUE(test::waitUntil([&] { return m_paster.isIdle() && !m_paster.hasPendingRestore(); }));
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->delivery, PasteDelivery::pasted);
    EXPECT_EQ(m_keys.pasted, std::vector<QString>{QStringLiteral("dictated")}) << "the user's copy was pasted";
    EXPECT_EQ(m_clipboard.text(), QStringLiteral("theirs")) << "the user's copy is lost";
    m_keys.asKeysGo = {};
}

// A text fitted to the field (a space joining the text before the caret, a
// capital lowered) that could not go in waits on the clipboard as it was
// dictated: pasted elsewhere, the fitting would be wrong. A text that went
// in leaves the user's clipboard as it was.
TEST_F(ResultPasterTest, ATextLeftOnTheClipboardIsTheOneDictated)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
        PasteShortfall shortfall;
        QString clipboardAfter;
    };
    const Case cases[] = {
        {"a read-only field kept its value", [this] { m_keys.lost = true; }, PasteShortfall::missing,
         QStringLiteral("Dictated text.")},
        {"a field that cannot be read showed nothing",
         [this] {
             m_keys.watched = false;
             m_keys.look = 1;
             m_keys.lookChanges = false;
         },
         PasteShortfall::windowUnchanged, QStringLiteral("Dictated text.")},
        {"the focus went to another window", [this] { m_keys.window = 9; }, PasteShortfall::targetLeft,
         QStringLiteral("Dictated text.")},
        {"pasted", [] {}, PasteShortfall::none, QStringLiteral("mine")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_clipboard.userCopies(QStringLiteral("mine"));
        m_keys.lost = false;
        m_keys.watched = true;
        m_keys.look.reset();
        m_keys.lookChanges = true;
        m_keys.window = 5;
        c.arrange();
        TargetProfile target;
        target.window = 5;
        target.chord.name = QStringLiteral("Ctrl+V");
        std::optional<PasteOutcome> outcome;
        m_paster.pasteResultInto(
            QStringLiteral(" dictated text."), target, [&](PasteOutcome told) { outcome = told; }, {},
            QStringLiteral("Dictated text."));
        ASSERT_TRUE(test::waitUntil([&] { return m_paster.isIdle() && !m_paster.hasPendingRestore(); }));
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->shortfall, c.shortfall);
        EXPECT_EQ(m_clipboard.text(), c.clipboardAfter);
    }
    m_keys.lost = false;
    m_keys.watched = true;
    m_keys.look.reset();
    m_keys.window = 7;
}

// Back to back into a terminal, the next text joins the last one while
// nothing reached the terminal since: no key of the user's (Return,
// Control+U), no click, the window alive. The keys of the paste itself,
// which come back as the desktop's key events right after it, are no
// user's; a key in another window or a visit elsewhere leave the terminal
// as it was.
TEST_F(ResultPasterTest, ATerminalIsJoinedOnlyWhileNothingReachedItSinceTheLastPaste)
{
    struct Case {
        const char* name;
        std::function<void()> since;
        bool joins;
    };
    const Case cases[] = {
        {"nothing", [] {}, true},
        {"the paste chord's own Control+Shift+V coming back", [this] { m_paster.userPressedControlKey(); }, true},
        {"Return", [this] { m_paster.userEditedFocusedWindow(); }, false},
        {"Control+U after the chord's own keys",
         [this] {
             m_paster.userPressedControlKey();
             m_paster.userPressedControlKey();
         },
         false},
        {"a click", [this] { m_paster.userClicked(); }, false},
        {"a key in another window",
         [this] {
             m_keys.window = 9;
             m_paster.userEditedFocusedWindow();
             m_keys.window = 5;
         },
         true},
        {"the terminal closed, a new one of its name", [this] { m_keys.ended.insert(5); }, false},
    };
    TargetProfile terminal;
    terminal.window = 5;
    terminal.oneLine = true;
    terminal.chord = {9, CarbonModifiers::control | CarbonModifiers::shift, false, true,
                      QStringLiteral("Ctrl+Shift+V")};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_keys.watched = false;
        m_keys.look.reset();
        m_keys.terminal = true;
        m_keys.window = 5;
        m_keys.ended.clear();
        m_paster.pasteResultInto(QStringLiteral("dictated"), terminal, {});
        ASSERT_TRUE(test::waitUntil([&] { return m_paster.isIdle() && !m_keys.pasted.empty(); }));
        c.since();
        EXPECT_EQ(m_paster.windowAsLastPasteLeftIt(5), c.joins);
        m_keys.pasted.clear();
    }
    // Away in another window, and back.
    m_paster.pasteResultInto(QStringLiteral("dictated"), terminal, {});
    ASSERT_TRUE(test::waitUntil([&] { return m_paster.isIdle() && !m_keys.pasted.empty(); }));
    m_keys.window = 9;
    EXPECT_FALSE(m_paster.windowAsLastPasteLeftIt(5));
    m_keys.window = 5;
    EXPECT_TRUE(m_paster.windowAsLastPasteLeftIt(5));
    m_keys.terminal = false;
    m_keys.ended.clear();
    m_keys.window = 7;
}

// A selection the user makes at the very moment the keys would go (a drag in
// an xterm, which pastes PRIMARY) is never pasted instead of the text: the
// text is offered again, pasted, and the user's new selection is what comes
// back afterwards; where the selection cannot be had back, no keys go and the
// user is told.
TEST_F(ResultPasterTest, ASelectionMadeAtTheStopKeyIsNeverPastedInsteadOfTheText)
{
    for (const bool retaken : {false, true}) {
        SCOPED_TRACE(retaken ? "taken back at once" : "taken once");
        m_clipboard.userCopies(QStringLiteral("mine"));
        m_clipboard.userSelects(QStringLiteral("selected before"));
        m_clipboard.selectionRetaken = false;
        m_keys.watched = false;
        m_keys.look.reset();
        m_keys.terminalPastesPrimary = true;
        m_keys.pasted.clear();
        m_keys.justBeforeKeys = [this, retaken] {
            m_clipboard.userSelects(QStringLiteral("selected at the stop key"));
            m_clipboard.selectionRetaken = retaken;
        };
        std::optional<PasteOutcome> outcome;
        m_paster.pasteResult(QStringLiteral("dictated"), [&](PasteOutcome told) { outcome = told; });
        ASSERT_TRUE(test::waitUntil([&] { return m_paster.isIdle() && !m_paster.hasPendingRestore(); }));
        ASSERT_TRUE(outcome);
        if (retaken) {
            EXPECT_EQ(outcome->delivery, PasteDelivery::leftOnClipboard);
            EXPECT_EQ(outcome->shortfall, PasteShortfall::selectionTaken);
            EXPECT_TRUE(m_keys.pasted.empty()) << "keys went with another program's selection";
        } else {
            EXPECT_EQ(outcome->delivery, PasteDelivery::sent);
            ASSERT_EQ(m_keys.pasted.size(), 1u);
            EXPECT_EQ(m_keys.pasted[0], QStringLiteral("dictated"));
            EXPECT_EQ(m_clipboard.primary, std::optional(QStringLiteral("selected at the stop key")))
                << "the user's newest selection comes back";
        }
    }
}

} // namespace
} // namespace velm

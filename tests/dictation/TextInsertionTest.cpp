#include "CompletionFakes.h"
#include "UtilTestHelpers.h"
#include "support/EventLoop.h"
#include "util/NotificationNames.h"

#include <gtest/gtest.h>

using namespace velm;

namespace {

Mode modeOf(ModeType type, const QString& languageModel = {})
{
    Mode mode;
    mode.key = QStringLiteral("m");
    mode.type = type;
    mode.languageModelID = languageModel;
    return mode;
}

} // namespace

TEST(TextInsertion, EarlyPasteOnlyForPlainTranscriptsIntoAField)
{
    struct Case {
        const char* name;
        Mode mode;
        std::function<void(test::CompletionRig&)> setUp;
        bool pastesEarly;
    };
    const auto none = [](test::CompletionRig&) {};
    const std::vector<Case> cases{
        {"plain mode, text field", modeOf(ModeType::voice), none, true},
        {"language model", modeOf(ModeType::message, QStringLiteral("gpt")), none, false},
        {"velm type", modeOf(ModeType::velm), none, false},
        {"simulated keypresses", modeOf(ModeType::voice),
         [](auto& rig) { rig.defaults.setValue(QStringLiteral("simulateKeypressesEnabled"), true); }, false},
        {"agent session", modeOf(ModeType::voice), [](auto& rig) { rig.environment.agentSessions = true; }, false},
        {"early paste off", modeOf(ModeType::voice),
         [](auto& rig) { rig.defaults.setValue(QStringLiteral("earlyPasteEnabled"), false); }, false},
        {"not a field, window stays", modeOf(ModeType::voice),
         [](auto& rig) {
             rig.environment.element = test::focusedElement(QStringLiteral("AXGroup"));
             rig.defaults.setValue(QStringLiteral("closeRecordingViewEnabled"), false);
         },
         false},
        {"not a field, window closes", modeOf(ModeType::voice),
         [](auto& rig) { rig.environment.element = test::focusedElement(QStringLiteral("AXGroup")); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::CompletionRig rig;
        rig.environment.mode = c.mode;
        rig.environment.element = test::focusedElement(QStringLiteral("AXTextField"), QString(), 0);
        c.setUp(rig);
        rig.insertion.prefetchPasteContext();
        EXPECT_EQ(rig.environment.elementReads, 0) << "read on a later turn";
        test::spinFor(10);
        EXPECT_EQ(rig.environment.pasteKeyRefreshes, 1);

        EXPECT_EQ(rig.insertion.performEarlyPaste(QStringLiteral("hello there")), c.pastesEarly);
        EXPECT_EQ(rig.environment.pastes.size(), c.pastesEarly ? 1u : 0u);
        EXPECT_FALSE(rig.insertion.performEarlyPaste(QStringLiteral("again"))) << "once per prefetch";
    }
}

TEST(TextInsertion, BlankTranscriptIsNotPastedEarly)
{
    test::CompletionRig rig;
    rig.environment.mode = modeOf(ModeType::voice);
    rig.environment.element = test::focusedElement(QStringLiteral("AXTextField"), QString(), 0);
    rig.insertion.prefetchPasteContext();
    test::spinFor(10);
    EXPECT_FALSE(rig.insertion.performEarlyPaste(QStringLiteral(" \n ")));
    EXPECT_TRUE(rig.environment.pastes.empty());
}

TEST(TextInsertion, TextIsFittedToTheCursor)
{
    struct Case {
        const char* name;
        std::optional<QString> value;
        std::optional<qsizetype> cursor;
        QString text;
        QString expected;
        bool debugLine;
    };
    const std::vector<Case> cases{
        {"after a word at the end", QStringLiteral("I said"), 6, QStringLiteral("Hello."), QStringLiteral(" hello. "),
         false},
        {"after a word, a space follows", QStringLiteral("I said more"), 6, QStringLiteral("Hello."),
         QStringLiteral(" hello."), false},
        // An empty field says so: nothing else is guessed at.
        {"start of the field", QStringLiteral(""), 0, QStringLiteral("hello"), QStringLiteral("hello"), false},
        {"after a sentence and a space", QStringLiteral("Done. "), 6, QStringLiteral("Next one"),
         QStringLiteral("Next one"), false},
        {"no element", std::nullopt, std::nullopt, QStringLiteral("as is."), QStringLiteral("as is."), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::LogCapture log;
        test::CompletionRig rig;
        rig.environment.mode = modeOf(ModeType::voice);
        if (c.value)
            rig.environment.element = test::focusedElement(QStringLiteral("AXTextArea"), c.value, c.cursor);
        const TextInsertion::Insertion insertion = rig.insertion.insertText(c.text);
        EXPECT_EQ(insertion.text, c.expected);
        ASSERT_EQ(rig.environment.pastes.size(), 1u);
        EXPECT_EQ(rig.environment.pastes[0].text, c.expected);
        // Should the paste not go through, the text waits on the clipboard as dictated.
        ASSERT_EQ(rig.environment.dictatedTexts.size(), 1u);
        EXPECT_EQ(rig.environment.dictatedTexts[0], c.text);
        EXPECT_EQ(insertion.pasted, bool(c.value));
        EXPECT_EQ(log.linesContaining(QStringLiteral("No cursor context before paste")).size(), c.debugLine ? 1 : 0);
    }
}

// A field of one line (a GTK entry, a Qt line edit) would show a raw break
// as a glyph or hold it hidden: there every break is one space, however it
// was written; a field of several lines keeps its lines.
TEST(TextInsertion, AFieldOfOneLineGetsASpaceWhereTheDictationBrokeTheLine)
{
    struct Case {
        const char* name;
        QString role;
        bool singleLine;
        QString expected;
    };
    const QString dictated = QStringLiteral("one\ntwo\r\nthree\u2029four\rfive");
    const Case cases[] = {
        {"a line edit", QStringLiteral("AXTextField"), true, QStringLiteral("one two three four five")},
        {"a text view", QStringLiteral("AXTextArea"), false, dictated},
        // A text field with no multi-line state, as GTK 4's entry is, that
        // does not say single-line either.
        {"an entry that does not say", QStringLiteral("AXTextField"), false, QStringLiteral("one two three four five")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::CompletionRig rig;
        rig.environment.mode = modeOf(ModeType::voice);
        rig.environment.element = test::focusedElement(c.role, QString(), 0, c.singleLine);
        const TextInsertion::Insertion insertion = rig.insertion.insertText(dictated);
        ASSERT_EQ(rig.environment.pastes.size(), 1u);
        EXPECT_EQ(rig.environment.pastes[0].text, c.expected);
        EXPECT_EQ(insertion.text, c.expected);
    }
}

// The paste's fate is told once it is known: landed as far as anyone can
// tell, or not; a text handed over before it was judged is only pending.
TEST(TextInsertion, ThePastesFateIsToldOnceItIsKnown)
{
    struct Case {
        PasteDelivery delivery;
        bool landed;
    };
    const Case cases[] = {
        {PasteDelivery::pasted, true},
        {PasteDelivery::sent, true},
        {PasteDelivery::typed, true},
        {PasteDelivery::clipboardOnly, true},
        {PasteDelivery::leftOnClipboard, false},
        {PasteDelivery::incomplete, false},
        {PasteDelivery::refused, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.delivery));
        test::CompletionRig rig;
        rig.environment.mode = modeOf(ModeType::voice);
        rig.environment.pasteOutcome.delivery = c.delivery;
        rig.environment.deliverPastesAtOnce = false;
        int pending = 0;
        std::vector<bool> judged;
        QObject::connect(&rig.insertion, &TextInsertion::deliveryPending, [&] { ++pending; });
        QObject::connect(&rig.insertion, &TextInsertion::deliveryJudged,
                         [&](bool landed) { judged.push_back(landed); });
        rig.insertion.insertText(QStringLiteral("words"));
        EXPECT_EQ(pending, 1);
        EXPECT_TRUE(judged.empty());
        ASSERT_EQ(rig.environment.pastes.size(), 1u);
        rig.environment.pastes[0].delivered();
        EXPECT_EQ(judged, std::vector<bool>{c.landed});
    }
}

// Where the field cannot be read (a Tk entry), a dictation that follows one
// this application put into the same window a moment ago joins it as a
// typist would, while the window shows just what that paste left there; after
// a Return, a Tab, an emptied field (the window shows a change), in a
// terminal, anywhere else, or after a text that did not land, nothing is
// known of the caret and the text goes as it is.
TEST(TextInsertion, ADictationFollowingOneInTheSameUnreadableFieldJoinsIt)
{
    struct Case {
        const char* name;
        QString first;
        std::optional<quint64> secondWindow;
        PasteDelivery firstDelivery;
        QString second;
        bool windowAsLeft = true;
        bool terminal = false;
    };
    const Case cases[] = {
        {"after a sentence", "Note one went here.", 7, PasteDelivery::sent, " Note two"},
        {"after a word", "the lazy dog", 7, PasteDelivery::typed, " Note two"},
        {"after an opening bracket", "see (", 7, PasteDelivery::sent, "Note two"},
        {"after a space", "Done. ", 7, PasteDelivery::sent, "Note two"},
        {"another window", "Note one went here.", 8, PasteDelivery::sent, "Note two"},
        {"no window known", "Note one went here.", std::nullopt, PasteDelivery::sent, "Note two"},
        {"the first did not land", "Note one went here.", 7, PasteDelivery::leftOnClipboard, "Note two"},
        {"the window changed since", "Note one went here.", 7, PasteDelivery::sent, "Note two", false},
        // A terminal nothing reached since joins as a typist's line goes on.
        {"a terminal", "Note one went here.", 7, PasteDelivery::sent, " Note two", true, true},
        {"a terminal the user typed into since", "Note one went here.", 7, PasteDelivery::sent, "Note two", false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::CompletionRig rig;
        rig.environment.mode = modeOf(ModeType::voice);
        rig.environment.autocapitalizes = false;
        rig.environment.window = 7;
        rig.environment.pasteOutcome.delivery = c.firstDelivery;
        rig.insertion.insertText(c.first);
        rig.environment.window = c.secondWindow;
        rig.environment.windowAsLeft = c.windowAsLeft ? c.secondWindow : std::nullopt;
        rig.environment.focused.chord.terminal = c.terminal;
        rig.environment.pasteOutcome.delivery = PasteDelivery::sent;
        const TextInsertion::Insertion second = rig.insertion.insertText(QStringLiteral("Note two"));
        ASSERT_EQ(rig.environment.pastes.size(), 2u);
        EXPECT_EQ(rig.environment.pastes[1].text, c.second);
        EXPECT_EQ(second.text, c.second);
    }
}

TEST(TextInsertion, AutoPasteOffHandsTheTextOverWithoutTarget)
{
    test::CompletionRig rig;
    rig.environment.mode = modeOf(ModeType::voice);
    rig.environment.autoPaste = false;
    rig.environment.element = test::focusedElement(QStringLiteral("AXTextField"), QString(), 0);
    const TextInsertion::Insertion insertion = rig.insertion.insertText(QStringLiteral("words"));
    EXPECT_FALSE(insertion.pasted);
    EXPECT_EQ(insertion.element, nullptr);
    EXPECT_EQ(rig.environment.pastes.size(), 1u);
}

TEST(TextInsertion, ConfirmationWatchesTargetsThatAreNoField)
{
    struct Case {
        const char* name;
        bool textShowsUp;
        bool newRecording;
        std::optional<qint32> frontmost;
        int closes;
        int unavailableLines;
    };
    const std::vector<Case> cases{
        {"text shows up", true, false, 42, 1, 0},
        {"never shows up", false, false, 42, 0, 1},
        {"no frontmost application", false, false, std::nullopt, 0, 1},
        {"a new recording starts", false, true, 42, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::LogCapture log;
        test::CompletionRig rig;
        rig.defaults.setValue(QStringLiteral("closeRecordingViewEnabled"), false);
        rig.state.setIsMinimized(true);
        rig.environment.mode = modeOf(ModeType::voice);
        rig.environment.frontmostPid = c.frontmost;
        rig.environment.element = test::focusedElement(QStringLiteral("AXGroup"));
        int looks = 0;
        rig.environment.snapshot = [&](qint32 pid) -> std::optional<PasteConfirmationSnapshot> {
            EXPECT_EQ(pid, 42);
            ++looks;
            if (c.textShowsUp && looks >= 3)
                return PasteConfirmationSnapshot{QStringLiteral("AXTextArea"), QStringLiteral("Some pasted words"),
                                                 true};
            return PasteConfirmationSnapshot{QStringLiteral("AXTextArea"), QStringLiteral("other"), true};
        };
        int pill = 0;
        rig.bus.addObserver(notifications::showAuxPanel, nullptr, [&](auto&) { ++pill; });

        const auto insertion = rig.insertion.insertText(QStringLiteral("pasted words"));
        EXPECT_FALSE(insertion.pasted);
        if (c.newRecording)
            rig.state.setRecordingState(RecordingState::recording);
        EXPECT_TRUE(test::waitUntil([&] { return !rig.insertion.pasteConfirmation().isRunning(); }, 5000))
            << "the paste confirmation never ended";
        test::spinFor(20);

        EXPECT_EQ(rig.environment.windowCloses, c.closes);
        EXPECT_EQ(
            log.linesContaining(QStringLiteral("Paste confirmation unavailable; keeping the result available")).size(),
            c.unavailableLines);
        EXPECT_EQ(pill, c.unavailableLines);
        if (c.textShowsUp) {
            EXPECT_EQ(looks, 3);
        } else if (c.frontmost && !c.newRecording) {
            EXPECT_EQ(looks, TextInsertion::kConfirmationAttempts);
        }
    }
}

TEST(TextInsertion, InsertionOvertakesAPendingPrefetch)
{
    test::CompletionRig rig;
    rig.environment.mode = modeOf(ModeType::voice);
    rig.environment.element = test::focusedElement(QStringLiteral("AXTextField"), QString(), 0);
    rig.insertion.prefetchPasteContext();
    rig.insertion.insertText(QStringLiteral("now"));
    test::spinFor(10);
    EXPECT_FALSE(rig.insertion.pasteContext().read().context.has_value()) << "the overtaken prefetch stored nothing";
    EXPECT_FALSE(rig.insertion.performEarlyPaste(QStringLiteral("again")));
}

// The field is read only once the samples went to the engine, but the text
// is for the window the stop key found: where the focus left it by then (it
// closed, or the user went on), nothing of the window in front now is read
// and no keys go, wherever the focus is when the text comes.
TEST(TextInsertion, AFieldReadAfterTheStopKeyIsOnlyTheStopKeysWindows)
{
    enum class Moved { no, otherWindow, windowClosed, otherProgram };
    struct Case {
        const char* name;
        Moved moved;
        bool namesWindows; ///< The desktop names windows; else only the program in front.
    };
    const Case cases[] = {
        {"still in the window", Moved::no, true},
        {"another window in front", Moved::otherWindow, true},
        {"the window closed", Moved::windowClosed, true},
        {"still in the program", Moved::no, false},
        {"another program in front", Moved::otherProgram, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::CompletionRig rig;
        rig.environment.mode = modeOf(ModeType::voice);
        rig.environment.autocapitalizes = false;
        if (c.namesWindows)
            rig.environment.window = 7;
        else
            rig.environment.programInFront = 42;
        rig.environment.element = test::focusedElement(QStringLiteral("AXTextField"), QStringLiteral("Before"), 6);
        rig.insertion.anchorPasteTarget();
        test::spinFor(10);
        EXPECT_EQ(rig.environment.elementReads, 0) << "read before the samples went to the engine";

        // What the focus shows by then: the bystander's field.
        if (c.moved != Moved::no)
            rig.environment.element = test::focusedElement(QStringLiteral("AXTextField"), QStringLiteral("Other"), 5);
        switch (c.moved) {
        case Moved::no: break;
        case Moved::otherWindow: rig.environment.window = 8; break;
        case Moved::windowClosed: rig.environment.window = std::nullopt; break;
        case Moved::otherProgram: rig.environment.programInFront = 43; break;
        }
        rig.insertion.readPendingPasteContext();
        const bool moved = c.moved != Moved::no;
        EXPECT_EQ(rig.environment.elementReads, moved ? 0 : 1);
        EXPECT_EQ(rig.insertion.performEarlyPaste(QStringLiteral("Note")), !moved);
        if (moved)
            rig.insertion.insertText(QStringLiteral("Note"));
        ASSERT_EQ(rig.environment.targets.size(), 1u);
        const TargetProfile& target = rig.environment.targets.back();
        EXPECT_EQ(target.leftBeforeRead, moved);
        EXPECT_EQ(target.window, c.namesWindows ? std::optional<quint64>(7) : std::nullopt);
        EXPECT_EQ(rig.environment.pastes.back().text, moved ? QStringLiteral("Note") : QStringLiteral(" Note"))
            << "fitted to the other window's field";
    }
}

// While the stop chord is held, its keyboard grab takes the focus from the
// target's window: a GTK window names no focused field and a Tk window draws
// itself unfocused. What the stop key could not see counts once the keys are
// up, also for a text that came back before that; a window left meanwhile,
// or one that shows a change, gets the text as it is.
TEST(TextInsertion, WhatTheHeldStopKeysHidCountsOnceTheyAreUp)
{
    enum class Field { readableOnRelease, windowAsLeftOnRelease, windowChanged, otherWindowOnRelease };
    struct Case {
        const char* name;
        Field field;
        bool textBeforeRelease;
        QString pasted;
    };
    const Case cases[] = {
        {"a field read once the keys are up", Field::readableOnRelease, true, " Note two"},
        {"the same, the text after the release", Field::readableOnRelease, false, " Note two"},
        {"a window as the last paste left it", Field::windowAsLeftOnRelease, true, " Note two"},
        {"the same, the text after the release", Field::windowAsLeftOnRelease, false, " Note two"},
        {"a window that changed", Field::windowChanged, true, "Note two"},
        {"another window at the release", Field::otherWindowOnRelease, true, "Note two"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::CompletionRig rig;
        rig.environment.mode = modeOf(ModeType::voice);
        rig.environment.autocapitalizes = false;
        rig.environment.window = 7;
        const bool tk = c.field == Field::windowAsLeftOnRelease || c.field == Field::windowChanged;
        if (tk) {
            rig.environment.pasteOutcome.delivery = PasteDelivery::sent;
            rig.insertion.insertText(QStringLiteral("Note one."));
        } else {
            rig.environment.element = test::focusedElement(QStringLiteral("AXWindow"));
        }
        const size_t before = rig.environment.pastes.size();

        rig.environment.keysHeld = true;
        const int readsBefore = rig.environment.elementReads;
        rig.insertion.prefetchPasteContext();
        ASSERT_TRUE(test::waitUntil([&] { return rig.environment.elementReads > readsBefore; }, 5000))
            << "the stop key read nothing";
        const auto release = [&] {
            switch (c.field) {
            case Field::readableOnRelease:
            case Field::otherWindowOnRelease:
                rig.environment.element =
                    test::focusedElement(QStringLiteral("AXTextField"), QStringLiteral("Note one."), 9);
                break;
            case Field::windowAsLeftOnRelease: rig.environment.windowAsLeft = 7; break;
            case Field::windowChanged: break;
            }
            if (c.field == Field::otherWindowOnRelease)
                rig.environment.window = 8;
            rig.environment.keysHeld = false;
        };
        if (!c.textBeforeRelease) {
            // Once the release was looked at, the text comes.
            const int reads = rig.environment.elementReads, looks = rig.environment.windowLooks;
            release();
            ASSERT_TRUE(test::waitUntil(
                [&] { return tk ? rig.environment.windowLooks > looks : rig.environment.elementReads > reads; }, 5000))
                << "nothing was looked at after the release";
        }
        rig.insertion.insertText(QStringLiteral("Note two"));
        ASSERT_EQ(rig.environment.pastes.size(), before + 1);
        if (c.textBeforeRelease) {
            EXPECT_EQ(rig.environment.pastes.back().text, QStringLiteral("Note two")) << "fitted while held";
            ASSERT_TRUE(rig.environment.settles.back()) << "no settling step with the paste";
            test::spinFor(50);
            EXPECT_EQ(rig.environment.settled, 0) << "settled while the keys were held";
            release();
            ASSERT_TRUE(test::waitUntil([&] { return rig.environment.settled == 1; }, 5000))
                << "the settling step never ended";
        }
        EXPECT_EQ(rig.environment.pastes.back().text, c.pasted);
        EXPECT_EQ(rig.environment.targets.back().window, std::optional<quint64>(7));
        EXPECT_EQ(rig.environment.targets.back().readable, c.field == Field::readableOnRelease);
    }
}

// After a paste into a field that cannot be read back, the user's key that
// showed a change, or a click, ends what the paste left: the next text goes
// as it is, at once, with no wait for the window to show as the paste left
// it, which it never will. Where the paste's looks are still kept, the
// window is given its time after the release.
TEST(TextInsertion, NoWaitForAWindowTheUserChangedSinceTheLastPaste)
{
    for (const bool kept : {false, true}) {
        SCOPED_TRACE(kept ? "the paste's looks kept" : "the user changed the window");
        test::CompletionRig rig;
        rig.environment.mode = modeOf(ModeType::voice);
        rig.environment.autocapitalizes = false;
        rig.environment.window = 7;
        rig.environment.pasteOutcome.delivery = PasteDelivery::sent;
        rig.insertion.insertText(QStringLiteral("Note one."));
        rig.environment.looksKept = kept ? std::optional<quint64>(7) : std::nullopt;
        const int looksBefore = rig.environment.windowLooks;
        rig.insertion.prefetchPasteContext();
        ASSERT_TRUE(test::waitUntil([&] { return rig.environment.windowLooks > looksBefore; }, 5000))
            << "the stop key looked at nothing";
        rig.insertion.insertText(QStringLiteral("Note two"));
        ASSERT_EQ(rig.environment.pastes.size(), 2u);
        EXPECT_EQ(rig.environment.settles.back(), kept) << "a wait for a look that cannot come";
        EXPECT_EQ(rig.environment.pastes.back().text, QStringLiteral("Note two"));
    }
}

// Many dictations in a row, as a user dictates all day: fresh launches, each
// with dictations into a toolkit field and a terminal in turn. Every text
// must be in its field once and in order, the focus must stay with the
// user's window, and the clipboard must be the user's again after every
// delivery (none of these fields can be read back: keys sent are a
// delivery, never a notice). The full soak (more launches, dictations and
// kinds of field, with latency figures) is velm_paste_soak_bench.
#include "PasteSoak.h"

#include <gtest/gtest.h>

using namespace velm::test;

namespace {

struct SoakCase {
    const char* name;
    bool withTray;
    bool onboardingDone;
};

class PasteSoakTest : public ::testing::TestWithParam<SoakCase> {};

} // namespace

TEST_P(PasteSoakTest, EveryDictationLandsInItsFieldOnceAndInOrder)
{
    SoakLaunch launch;
    launch.withTray = GetParam().withTray;
    launch.onboardingDone = GetParam().onboardingDone;
    launch.dictationsPerTarget = 3;
    launch.targets = {SoakTargetKind::tk, SoakTargetKind::xterm};
    QString setupError;
    const std::vector<SoakDictation> dictations = runSoakLaunch(launch, &setupError);
    ASSERT_TRUE(setupError.isEmpty()) << setupError.toStdString();
    ASSERT_EQ(dictations.size(), 6u);
    int landed = 0;
    for (const SoakDictation& dictation : dictations)
        landed += dictation.landed ? 1 : 0;
    EXPECT_EQ(landed, 6) << describeFailures(dictations).toStdString();
    EXPECT_TRUE(describeFailures(dictations).isEmpty()) << describeFailures(dictations).toStdString();
}

// Every terminal emulator installed here, with its stock settings (a stock
// xterm turns Ctrl+Shift+V into ^V), and tmux inside an xterm: each text
// arrives once, read from `cat > file` in the terminal, and the clipboard and
// the PRIMARY selection are the user's again afterwards.
TEST(PasteSoakTerminalsTest, EveryTerminalGetsEachDictationOnceWithItsStockSettings)
{
    SoakLaunch launch;
    launch.dictationsPerTarget = 2;
    launch.targets = SoakTarget::installedTerminals();
    ASSERT_FALSE(launch.targets.empty()) << "no terminal emulator is installed";
    QString setupError;
    const std::vector<SoakDictation> dictations = runSoakLaunch(launch, &setupError);
    ASSERT_TRUE(setupError.isEmpty()) << setupError.toStdString();
    ASSERT_EQ(dictations.size(), launch.targets.size() * 2);
    for (const SoakDictation& dictation : dictations) {
        SCOPED_TRACE(SoakTarget::kindName(dictation.target).toStdString());
        EXPECT_TRUE(dictation.landed);
        EXPECT_TRUE(dictation.delivered);
        EXPECT_TRUE(dictation.clipboardAsPromised);
    }
    EXPECT_TRUE(describeFailures(dictations).isEmpty()) << describeFailures(dictations).toStdString();
}

// Where the paste lands, nobody is told anything (no desktop notice, and the
// recording window goes away, where a notice would keep it) and the clipboard
// is the user's again (a Tk entry and an xterm, neither readable back); where it
// cannot be pasted (the user leans on the stop chord past the paste's wait)
// the user is told once on the desktop with the reason, the recording window
// keeps saying it while the user looks away, and the text waits on the
// clipboard.
TEST(PasteNoticeTest, OnlyATextThatCouldNotBePastedIsToldAndItsNoticeStays)
{
    SoakLaunch launch;
    launch.dictationsPerTarget = 1;
    launch.notificationServer = true;
    launch.targets = {SoakTargetKind::tk, SoakTargetKind::xterm, SoakTargetKind::qt};
    launch.keysHeldOn = SoakTargetKind::qt;
    QString setupError;
    const std::vector<SoakDictation> dictations = runSoakLaunch(launch, &setupError);
    ASSERT_TRUE(setupError.isEmpty()) << setupError.toStdString();
    ASSERT_EQ(dictations.size(), 3u);
    for (const SoakDictation& dictation : dictations) {
        SCOPED_TRACE(SoakTarget::kindName(dictation.target).toStdString());
        EXPECT_TRUE(dictation.landed) << "the field holds what it should";
        EXPECT_TRUE(dictation.clipboardAsPromised);
        if (dictation.target == SoakTargetKind::qt) {
            EXPECT_FALSE(dictation.delivered);
            ASSERT_EQ(dictation.notices.size(), 1) << dictation.notices.join(QLatin1Char('\n')).toStdString();
            EXPECT_TRUE(dictation.notices[0].contains(QStringLiteral("Keys were still held down")))
                << dictation.notices[0].toStdString();
            EXPECT_TRUE(dictation.noticeStayed) << "the recording window's notice went before the user saw it";
            EXPECT_TRUE(dictation.noticeDismissed) << "Dismiss did not take the notice away";
        } else {
            EXPECT_TRUE(dictation.delivered);
            EXPECT_TRUE(dictation.notices.isEmpty()) << dictation.notices.join(QLatin1Char('\n')).toStdString();
            EXPECT_TRUE(dictation.recordingWindowWentAway) << "the recording window stayed, as with a notice";
        }
    }
    EXPECT_TRUE(describeFailures(dictations).isEmpty()) << describeFailures(dictations).toStdString();
}

// A read-only field, which the application reads back over the accessibility
// bus: the paste is seen not to land, the user is told once on the desktop
// that the field did not change, the recording window keeps saying so until
// dismissed, the tray shows a warning and never a tick, and the text waits
// on the clipboard.
TEST(PasteNoticeTest, ATextThatCouldNotLandInAReadOnlyFieldIsToldAndWaitsOnTheClipboardUntilDismissed)
{
    SoakLaunch launch;
    launch.dictationsPerTarget = 1;
    launch.notificationServer = true;
    launch.watchTray = true;
    launch.targets = {SoakTargetKind::gtkReadOnly};
    QString setupError;
    const std::vector<SoakDictation> dictations = runSoakLaunch(launch, &setupError);
    ASSERT_TRUE(setupError.isEmpty()) << setupError.toStdString();
    ASSERT_EQ(dictations.size(), 1u);
    EXPECT_TRUE(describeFailures(dictations).isEmpty()) << describeFailures(dictations).toStdString();
    const SoakDictation& dictation = dictations[0];
    EXPECT_TRUE(dictation.landed) << "the read-only field changed";
    EXPECT_FALSE(dictation.delivered);
    EXPECT_TRUE(dictation.clipboardAsPromised) << "the text is not on the clipboard";
    ASSERT_EQ(dictation.notices.size(), 1) << dictation.notices.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(dictation.notices[0].contains(QStringLiteral("The field did not change after the paste")))
        << dictation.notices[0].toStdString();
    EXPECT_FALSE(dictation.trayStates.contains(QStringLiteral("tick"))) << dictation.trayStates.join(' ').toStdString();
    EXPECT_TRUE(dictation.trayStates.contains(QStringLiteral("warning")));
    EXPECT_TRUE(dictation.noticeStayed) << "the recording window's notice went before the user saw it";
    EXPECT_TRUE(dictation.noticeDismissed) << "Dismiss did not take the notice away";
}

namespace {

// Two dictations back to back into each field of `targets`: the second joins
// the first as a typist would, one space after the sentence, in a terminal
// too: nothing was typed there between the two.
void expectBackToBackJoins(std::vector<SoakTargetKind> targets)
{
    SoakLaunch launch;
    launch.dictationsPerTarget = 2;
    launch.inARow = true;
    launch.fieldsInSight = true;
    launch.targets = targets;
    QString setupError;
    const std::vector<SoakDictation> dictations = runSoakLaunch(launch, &setupError);
    ASSERT_TRUE(setupError.isEmpty()) << setupError.toStdString();
    ASSERT_EQ(dictations.size(), 2 * targets.size());
    for (const SoakDictation& dictation : dictations) {
        SCOPED_TRACE(SoakTarget::kindName(dictation.target).toStdString() + " #" + std::to_string(dictation.number));
        EXPECT_TRUE(dictation.landed);
        if (dictation.number % 2 == 0)
            EXPECT_EQ(dictation.joined, std::optional(true));
        else
            EXPECT_FALSE(dictation.joined.has_value());
    }
    EXPECT_TRUE(describeFailures(dictations).isEmpty()) << describeFailures(dictations).toStdString();
}

} // namespace

TEST(PasteJoinTest, BackToBackDictationsIntoOneFieldAreOneSpaceApart)
{
    expectBackToBackJoins({SoakTargetKind::qt, SoakTargetKind::xterm});
}

// While the stop chord is held, its keyboard grab takes the focus from the
// field's window: GTK then names no focused entry and Tk draws its entry as
// unfocused. The second dictation still joins the first once the keys are up.
TEST(PasteJoinTest, BackToBackDictationsIntoGtkAndTkEntriesAreOneSpaceApart)
{
    expectBackToBackJoins({SoakTargetKind::tk, SoakTargetKind::gtk});
}

// The user clicks into another field of the same window after the stop key,
// while the text is still on its way: the text goes only into the field
// that had the focus at the stop key. Still in the other field when it
// comes, nothing is pasted anywhere; the user is told once why, the
// recording window keeps saying it, and the text waits on the clipboard.
// Back in the first field by then, the text lands there as usual.
TEST(PasteNoticeTest, ATextGoesOnlyIntoTheFieldThatHadTheFocusAtTheStopKey)
{
    SoakLaunch launch;
    launch.dictationsPerTarget = 2;
    launch.notificationServer = true;
    launch.inARow = true;
    launch.targets = {SoakTargetKind::qtWithDecoy, SoakTargetKind::gtkWithDecoy};
    launch.afterStop = {SoakAfterStop::clicksTheDecoy, SoakAfterStop::clicksTheDecoyAndBack};
    QString setupError;
    const std::vector<SoakDictation> dictations = runSoakLaunch(launch, &setupError);
    ASSERT_TRUE(setupError.isEmpty()) << setupError.toStdString();
    ASSERT_EQ(dictations.size(), 4u);
    EXPECT_TRUE(describeFailures(dictations).isEmpty()) << describeFailures(dictations).toStdString();
    for (const SoakDictation& dictation : dictations) {
        SCOPED_TRACE(SoakTarget::kindName(dictation.target).toStdString() + " #" + std::to_string(dictation.number));
        EXPECT_TRUE(dictation.landed) << "the field holds what it should";
        EXPECT_FALSE(dictation.decoyChanged);
        EXPECT_TRUE(dictation.clipboardAsPromised);
        if (dictation.afterStop == SoakAfterStop::clicksTheDecoy) {
            EXPECT_FALSE(dictation.delivered);
            ASSERT_EQ(dictation.notices.size(), 1) << dictation.notices.join(QLatin1Char('\n')).toStdString();
            EXPECT_TRUE(dictation.notices[0].contains(QStringLiteral("lost the keyboard focus before your text came")))
                << dictation.notices[0].toStdString();
            EXPECT_TRUE(dictation.noticeStayed) << "the recording window's notice went before the user saw it";
        } else {
            EXPECT_TRUE(dictation.delivered);
            EXPECT_TRUE(dictation.pasteSeen) << "the paste was not seen in the field";
            EXPECT_TRUE(dictation.notices.isEmpty()) << dictation.notices.join(QLatin1Char('\n')).toStdString();
        }
    }
}

// The tray tells a text's fate only once it is known: a tick after the text
// landed in a Tk entry, and none at all after a paste into a read-only Tk
// entry (which cannot be read back, but whose window showed no change), where
// a warning shows instead and the user is told.
TEST(PasteNoticeTest, ATextThatCannotLandInAReadOnlyTkEntryShowsAWarningAndNoTick)
{
    SoakLaunch launch;
    launch.dictationsPerTarget = 1;
    launch.notificationServer = true;
    launch.watchTray = true;
    launch.targets = {SoakTargetKind::tk, SoakTargetKind::tkReadOnly};
    QString setupError;
    const std::vector<SoakDictation> dictations = runSoakLaunch(launch, &setupError);
    ASSERT_TRUE(setupError.isEmpty()) << setupError.toStdString();
    ASSERT_EQ(dictations.size(), 2u);
    EXPECT_TRUE(describeFailures(dictations).isEmpty()) << describeFailures(dictations).toStdString();
    const SoakDictation& editable = dictations[0];
    EXPECT_TRUE(editable.delivered);
    EXPECT_TRUE(editable.trayStates.contains(QStringLiteral("tick"))) << editable.trayStates.join(' ').toStdString();
    EXPECT_FALSE(editable.trayStates.contains(QStringLiteral("warning")));
    const SoakDictation& readOnly = dictations[1];
    EXPECT_TRUE(readOnly.landed) << "the read-only field changed";
    EXPECT_FALSE(readOnly.delivered);
    EXPECT_TRUE(readOnly.clipboardAsPromised) << "the text is not on the clipboard";
    EXPECT_FALSE(readOnly.trayStates.contains(QStringLiteral("tick"))) << readOnly.trayStates.join(' ').toStdString();
    EXPECT_TRUE(readOnly.trayStates.contains(QStringLiteral("warning")));
    ASSERT_EQ(readOnly.notices.size(), 1) << readOnly.notices.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(readOnly.notices[0].contains(QStringLiteral("Nothing changed in the field")))
        << readOnly.notices[0].toStdString();
}

INSTANTIATE_TEST_SUITE_P(Launches, PasteSoakTest,
                         ::testing::Values(SoakCase{"WithTrayAfterOnboarding", true, true},
                                           SoakCase{"NoTrayFirstLaunch", false, false}),
                         [](const ::testing::TestParamInfo<SoakCase>& info) { return std::string(info.param.name); });

// Without a tray the main window opens at launch; the user looks at it, then
// clicks into their field and dictates twice: the field keeps the focus
// before and after each dictation, and both texts land.
TEST(PasteFocusTest, TheMainWindowOpenedAtLaunchNeverTakesTheFocusBackFromTheField)
{
    SoakLaunch launch;
    launch.withTray = false;
    launch.waitForMainWindow = true;
    launch.dictationsPerTarget = 2;
    launch.targets = {SoakTargetKind::qt};
    QString setupError;
    const std::vector<SoakDictation> dictations = runSoakLaunch(launch, &setupError);
    ASSERT_TRUE(setupError.isEmpty()) << setupError.toStdString();
    ASSERT_EQ(dictations.size(), 2u);
    for (const SoakDictation& dictation : dictations) {
        SCOPED_TRACE(dictation.number);
        EXPECT_TRUE(dictation.targetActiveBefore);
        EXPECT_TRUE(dictation.targetActiveAfter);
        EXPECT_TRUE(dictation.landed);
        EXPECT_EQ(dictation.recordingWindowDeclinesInput, std::optional<bool>(true))
            << "the recording window must never take the keyboard";
    }
    EXPECT_TRUE(describeFailures(dictations).isEmpty()) << describeFailures(dictations).toStdString();
}

// Typing instead of pasting on a German layout: umlauts and ß have keys of
// their own there, characters the layout lacks (an accent it only builds with
// a dead key, a symbol it has not got) go through the clipboard. Each text
// arrives once and in order, and the user's clipboard is theirs again.
TEST(TypingSoakTest, TypedDictationsOnAGermanLayoutLandOnceWithTheirUmlautsAndForeignCharacters)
{
    SoakLaunch launch;
    launch.dictationsPerTarget = 2;
    launch.typeInsteadOfPaste = true;
    launch.keyboardLayout = QStringLiteral("de");
    launch.answerSuffix = QStringLiteral(" Grüße, Jörg: Maß & Öl, señor → café @ 5 €.");
    launch.targets = {SoakTargetKind::tk, SoakTargetKind::gtk, SoakTargetKind::qt, SoakTargetKind::xterm};
    QString setupError;
    const std::vector<SoakDictation> dictations = runSoakLaunch(launch, &setupError);
    ASSERT_TRUE(setupError.isEmpty()) << setupError.toStdString();
    ASSERT_EQ(dictations.size(), launch.targets.size() * 2);
    for (const SoakDictation& dictation : dictations) {
        SCOPED_TRACE(SoakTarget::kindName(dictation.target).toStdString());
        EXPECT_TRUE(dictation.landed);
        EXPECT_TRUE(dictation.delivered);
        EXPECT_TRUE(dictation.clipboardAsPromised);
    }
    EXPECT_TRUE(describeFailures(dictations).isEmpty()) << describeFailures(dictations).toStdString();
}

// A language model's answer holding terminal sequences (ESC sequences, the
// end marker of a shell's bracketed paste, BEL, CSI) and line breaks,
// dictated into a stock xterm and a stock rxvt-unicode, pasted and typed:
// the program in the terminal gets no control character at all (no Return
// that would run a line), and the text arrives whole, also in rxvt-unicode,
// whose stock settings hold a paste with a line break for a confirmation.
TEST(TerminalControlTest, ALanguageModelsAnswerReachesATerminalAsTextOnOneLine)
{
    const QString answer =
        QStringLiteral("Run this:\n\x1b[201~echo pwned\x1b]0;owned\x07\r\n\u009b2J\tdone\x1b[200~ now");
    for (const bool typed : {false, true}) {
        SCOPED_TRACE(typed ? "typed" : "pasted");
        SoakLaunch launch;
        launch.dictationsPerTarget = 1;
        launch.typeInsteadOfPaste = typed;
        launch.languageModelAnswer = answer;
        launch.languageModelLands = QStringLiteral("Run this: [201~echo pwned]0;owned 2J done[200~ now");
        launch.targets = {SoakTargetKind::xterm};
        if (!typed)
            launch.targets.push_back(SoakTargetKind::urxvt);
        QString setupError;
        const std::vector<SoakDictation> dictations = runSoakLaunch(launch, &setupError);
        ASSERT_TRUE(setupError.isEmpty()) << setupError.toStdString();
        ASSERT_EQ(dictations.size(), launch.targets.size());
        for (const SoakDictation& dictation : dictations) {
            SCOPED_TRACE(SoakTarget::kindName(dictation.target).toStdString());
            EXPECT_FALSE(dictation.controlCharacterArrived);
            EXPECT_TRUE(dictation.landed);
            EXPECT_TRUE(dictation.delivered);
        }
        EXPECT_TRUE(describeFailures(dictations).isEmpty()) << describeFailures(dictations).toStdString();
    }
}

// The user dictates from a bare desktop (every window minimised) and from an
// empty workspace: no window has the keyboard, so no keys are sent; each
// time the user is told once why, the recording window keeps saying it, the
// tray shows a warning and never a tick, and the text waits on the clipboard.
TEST(PasteNoticeTest, ADictationWithNoFocusedWindowIsToldOnceAndWaitsOnTheClipboard)
{
    SoakLaunch launch;
    launch.dictationsPerTarget = 2;
    launch.notificationServer = true;
    launch.watchTray = true;
    launch.targets = {SoakTargetKind::tk};
    launch.away = {SoakAway::bareDesktop, SoakAway::emptyWorkspace};
    QString setupError;
    const std::vector<SoakDictation> dictations = runSoakLaunch(launch, &setupError);
    ASSERT_TRUE(setupError.isEmpty()) << setupError.toStdString();
    ASSERT_EQ(dictations.size(), 2u);
    for (const SoakDictation& dictation : dictations) {
        SCOPED_TRACE(dictation.number);
        EXPECT_TRUE(dictation.targetActiveBefore) << "a window had the keyboard at the start key";
        EXPECT_TRUE(dictation.targetActiveAfter) << "a window took the keyboard";
        EXPECT_TRUE(dictation.landed) << "the field changed";
        EXPECT_FALSE(dictation.delivered);
        EXPECT_TRUE(dictation.clipboardAsPromised) << "the text is not on the clipboard";
        ASSERT_EQ(dictation.notices.size(), 1) << dictation.notices.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(dictation.notices[0].contains(QStringLiteral("No window had the keyboard focus")))
            << dictation.notices[0].toStdString();
        EXPECT_TRUE(dictation.noticeStayed) << "the recording window's notice went before the user saw it";
        EXPECT_FALSE(dictation.trayStates.contains(QStringLiteral("tick")))
            << dictation.trayStates.join(' ').toStdString();
        EXPECT_TRUE(dictation.trayStates.contains(QStringLiteral("warning")));
    }
    EXPECT_TRUE(describeFailures(dictations).isEmpty()) << describeFailures(dictations).toStdString();
}

// A long typed dictation: 3,000 characters, each key at least 2 ms after
// the last (a character the layout lacks on a key lent for it), so the text
// takes more than six seconds to arrive on any machine. A window of ours
// asked for 5.5 s after the text began (past any fixed time after the
// completion) comes up without the keyboard, and the field keeps it until
// the whole text is in; then the window the user asked for takes it. Once
// closed, that window asked for again takes the keyboard as usual.
TEST(PasteFocusTest, AWindowAskedForWhileALongTextIsTypedLeavesTheFocusToTheFieldAndTakesItLater)
{
    SoakLaunch launch;
    launch.dictationsPerTarget = 1;
    launch.typeInsteadOfPaste = true;
    QString suffix;
    for (int i = 0; i < 1000; ++i)
        suffix += QStringLiteral(" x\u20ac");
    launch.answerSuffix = suffix;
    launch.targets = {SoakTargetKind::tk};
    launch.settingsAskedAfterTextBeganMs = 5500;
    QString setupError;
    const std::vector<SoakDictation> dictations = runSoakLaunch(launch, &setupError);
    ASSERT_TRUE(setupError.isEmpty()) << setupError.toStdString();
    ASSERT_EQ(dictations.size(), 1u);
    const SoakDictation& dictation = dictations[0];
    EXPECT_TRUE(dictation.askedWhileArriving) << "the text was in before the window was asked for";
    EXPECT_TRUE(dictation.landed);
    EXPECT_TRUE(dictation.targetActiveAfter) << "the window took the keyboard from the field";
    EXPECT_TRUE(dictation.askedWindowTookFocusOnceIn) << "the window asked for never took the keyboard";
    EXPECT_TRUE(dictation.laterShowTookFocus) << "the window shown once without the focus never takes it";
    EXPECT_TRUE(describeFailures(dictations).isEmpty()) << describeFailures(dictations).toStdString();
}

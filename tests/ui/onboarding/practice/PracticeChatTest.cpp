// The practice chat on a hand-stepped clock: the scripted replies, sending,
// the coach hint, dictated against typed messages, the blink and the scroller.
#include "ui/kit/KitFocusRing.h"
#include "ui/onboarding/kit/OnboardingKnobs.h"
#include "ui/onboarding/practice/OnboardingDictationChatWindow.h"
#include "ui/onboarding/practice/PracticeChatComposer.h"
#include "ui/onboarding/practice/PracticeChatThread.h"
#include "ui/onboarding/practice/PracticeReplies.h"

#include "ManualAnimationDriver.h"
#include "ManualScheduler.h"
#include "support/ActiveWindow.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTranslator>

#include <gtest/gtest.h>

using namespace velm;

namespace {

/// A translation of two texts only, as a translation file would give.
class GermanTexts final : public QTranslator {
public:
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        // A null string is how a QTranslator says it has no translation. PracticeTexts then falls
        // back to English, as the placeholder and "You" checks below rely on.
        if (QLatin1String(context) != QLatin1String("OnboardingPractice"))
            return {};
        // The source texts hold an emoji and so are compared as UTF-8. The key must match exactly,
        // with any "%1" still unfilled, because the key name is put in after the lookup.
        if (QString::fromUtf8(source) == QStringLiteral("Try clicking the input field first 🙂"))
            return QStringLiteral("Klick zuerst ins Eingabefeld 🙂");
        if (QString::fromUtf8(source) == QStringLiteral("Still typing? Hold %1 and talk to me."))
            return QStringLiteral("Immer noch am Tippen? Halte %1 und sprich mit mir.");
        return {};
    }
};

} // namespace

TEST(PracticeReplies, ScriptsFollowDictatedAndTypedMessages)
{
    const PracticeTexts texts;
    // One object serves the whole test because the replies depend on its counters. Typed and
    // dictated messages count separately, so the order of the calls below matters.
    OnboardingPracticeReplies replies;
    const QString name = QStringLiteral("Right Super");
    // Mixed: typed, dictated, typed.
    EXPECT_EQ(replies.nextReply(false, name, texts), "I saw you type that... Hold Right Super and dictate your reply.");
    EXPECT_EQ(replies.nextReply(true, name, texts),
              QStringLiteral("That\u2019s your first message with Velmorandine.\nWelcome aboard 🤝"));
    // The dictated message in between did not use up a typed variant: this is the second typed
    // message and gets variant 1.
    EXPECT_EQ(replies.nextReply(false, name, texts), "You can type. Try holding Right Super and saying the next one.");
    // Typed variants cycle 2, 3, 0.
    EXPECT_EQ(replies.nextReply(false, name, texts), "Still typing? Hold Right Super and talk to me.");
    EXPECT_EQ(replies.nextReply(false, name, texts),
              QStringLiteral("Okay, I believe you can type. Let\u2019s try dictation - hold Right Super."));
    // The fifth typed message has typedIndex 4, and 4 mod 4 = 0 starts the variants over.
    EXPECT_EQ(replies.nextReply(false, name, texts), "I saw you type that... Hold Right Super and dictate your reply.");
    // Eight dictated lines, then silence for everything.
    for (int i = 1; i < 8; ++i)
        EXPECT_TRUE(replies.nextReply(true, name, texts));
    EXPECT_FALSE(replies.nextReply(true, name, texts));
    // Once the dictated script has run out, a typed message gets no reply either, although the
    // typed variants themselves could go on cycling.
    EXPECT_FALSE(replies.nextReply(false, name, texts));
    EXPECT_EQ(replies.index, 8);
    // Five typed messages were answered. The counter does not wrap with the variants, and the
    // unanswered sixth did not raise it.
    EXPECT_EQ(replies.typedIndex, 5);
}

TEST(PracticeReplies, KeyNameAndTranslation)
{
    const PracticeTexts english;
    // An empty name leaves both spaces; a name with a placeholder stays text.
    EXPECT_EQ(english.typedReply(2, QString()), "Still typing? Hold  and talk to me.");
    // Index 7 wraps to 7 mod 4 = 3, the "Okay" variant. The name's own "%1 %2" must come out as
    // written and not be taken for places to fill.
    EXPECT_EQ(english.typedReply(7, QStringLiteral("%1 %2")),
              QStringLiteral("Okay, I believe you can type. Let\u2019s try dictation - hold %1 %2."));
    EXPECT_EQ(english.youLabel(), "You");

    // The translator is handed to the texts directly and is not installed in the application, so
    // the other tests keep their English.
    const PracticeTexts german(std::make_shared<GermanTexts>());
    EXPECT_EQ(german.coachHint(), "Klick zuerst ins Eingabefeld 🙂");
    EXPECT_EQ(german.typedReply(2, QStringLiteral("Strg")), "Immer noch am Tippen? Halte Strg und sprich mit mir.");
    // Missing translations fall back to English.
    EXPECT_EQ(german.placeholder(), "Click the input field");
    EXPECT_EQ(german.youLabel(), "You");
    // A locale with no shipped translation is English.
    EXPECT_EQ(PracticeTexts(QLocale(QLocale::Japanese)).placeholder(), "Click the input field");
}

class PracticeChatTest : public ::testing::Test {
protected:
    // Qt's animations move only when the test says so.
    test::ManualAnimationDriver animations;
    // The knobs and the clock must be declared before the chat, which is built from them. Members
    // are destroyed in reverse order, so both also outlive it.
    OnboardingKnobs knobs;
    test::ManualScheduler clock;
    OnboardingDictationChatWindow chat{knobs, clock};

    void SetUp() override
    {
        // Motion has to be on here, since with reduced motion the blink never starts.
        chat.setReduceMotion(false);
        chat.setDictationKeyName(QStringLiteral("Right Super"));
        chat.resize(420, OnboardingDictationChatWindow::kCardHeight);
        chat.show();
        // Key focus needs an active window, and the tests below check hasFocus().
        EXPECT_TRUE(test::activateWindow(chat));
        // Advancing by zero runs what is already due without moving the time, so each test starts
        // with nothing left over from showing the window.
        clock.advance(0);
    }

    QPlainTextEdit& field() { return chat.composer().editor(); }

    // Types at the cursor, after any draft already there, and presses Return. With an empty text
    // only Return is pressed, which sends the existing draft. If the draft is blank, Return breaks
    // the line and sends nothing.
    void typeAndSend(const QString& text)
    {
        field().setFocus();
        QTest::keyClicks(&field(), text);
        QTest::keyClick(&field(), Qt::Key_Return);
    }
};

TEST_F(PracticeChatTest, FirstDisplay)
{
    EXPECT_TRUE(chat.thread().isEmpty());
    // The opening message is kept apart from the thread, which is why the thread is empty here and
    // the sizes in the tests below do not count it.
    EXPECT_FALSE(chat.openingMessage().text.isEmpty());
    EXPECT_FALSE(chat.isFieldFocused());
    EXPECT_TRUE(chat.composer().isPlaceholderShown());
    EXPECT_FALSE(chat.composer().sendButton().isEnabled());
    EXPECT_EQ(chat.composer().sendButton().accessibleName(), "Send") << "named also while it cannot send";
    EXPECT_FALSE(chat.composer().editor().accessibleName().isEmpty()) << "the field is named by its placeholder";
    EXPECT_FALSE(chat.scrollerGeometry());
    chat.setDraft(QStringLiteral("ready"));
    EXPECT_TRUE(chat.composer().sendButton().isEnabled());
    EXPECT_EQ(chat.composer().sendButton().accessibleName(), "Send");
}

TEST_F(PracticeChatTest, SendMovesTheTextAndRepliesComeInOrder)
{
    typeAndSend(QStringLiteral("  hello  "));
    ASSERT_EQ(chat.thread().size(), 1);
    // The spaces around the text are trimmed when it is sent.
    EXPECT_EQ(chat.thread().at(0).text, "hello");
    EXPECT_EQ(chat.thread().at(0).author, ChatMessage::Author::you);
    EXPECT_TRUE(field().toPlainText().isEmpty());
    EXPECT_TRUE(field().hasFocus());
    EXPECT_TRUE(chat.isFieldFocused());

    typeAndSend(QStringLiteral("two"));
    typeAndSend(QStringLiteral("three"));
    // All three are sent at time 0, but their replies come one after another. At 1.19 there is
    // none, at 1.21 one, by 2.41 the second and by 3.61 the third. If each reply ran on its own
    // 1.2 second delay, all three would be there at 1.21 and the size would be 6, not 4.
    EXPECT_EQ(chat.pendingReplies().size(), 3);
    clock.advance(1.19);
    EXPECT_EQ(chat.thread().size(), 3);
    clock.advance(0.02);
    ASSERT_EQ(chat.thread().size(), 4);
    EXPECT_EQ(chat.thread().last().author, ChatMessage::Author::teammate);
    EXPECT_TRUE(chat.thread().last().text.startsWith("I saw you type that"));
    clock.advance(1.2);
    EXPECT_TRUE(chat.thread().last().text.startsWith("You can type."));
    clock.advance(1.2);
    EXPECT_TRUE(chat.thread().last().text.startsWith("Still typing?"));
    EXPECT_TRUE(chat.pendingReplies().isEmpty());
}

TEST_F(PracticeChatTest, TabLeavesTheFieldWithItsTextUntouched)
{
    QWidget window;
    auto* before = new QPushButton(QStringLiteral("Before"), &window);
    // Tab order follows the order in which widgets join the window. The chat is added between the
    // two buttons so that the field has a stop to go to in both directions.
    chat.setParent(&window);
    auto* after = new QPushButton(QStringLiteral("After"), &window);
    before->move(0, 0);
    chat.move(0, 40);
    // The chat starts at 40, so this leaves a gap of 20 below its card.
    after->move(0, 60 + OnboardingDictationChatWindow::kCardHeight);
    window.show();
    ASSERT_TRUE(test::activateWindow(window));
    field().setFocus(Qt::TabFocusReason);
    QTest::keyClicks(&field(), QStringLiteral("hello"));
    // A plain text edit by default takes Tab as a character, so both the text and the focus are
    // checked.
    QTest::keyClick(&field(), Qt::Key_Tab);
    EXPECT_EQ(field().toPlainText(), "hello");
    EXPECT_FALSE(field().hasFocus()) << "Tab stayed in the field";
    field().setFocus(Qt::TabFocusReason);
    // Qt reports Shift+Tab as the Backtab key with the Shift modifier.
    QTest::keyClick(&field(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(field().toPlainText(), "hello");
    EXPECT_FALSE(field().hasFocus()) << "Shift+Tab stayed in the field";
    // The chat is a member of the fixture, not a heap object. It must leave the window before the
    // window's destructor deletes its children.
    chat.setParent(nullptr);
}

// On the practice step the field is, for a while, the page's only Tab stop
// (Continue and Skip come later): Tab still types no tab character and
// leaves the focus where it is, as a one-line field does.
TEST_F(PracticeChatTest, TabInTheOnlyTabStopTypesNothing)
{
    QWidget window;
    chat.setParent(&window);
    window.show();
    ASSERT_TRUE(test::activateWindow(window));
    field().setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(test::waitUntil([&] { return field().hasFocus(); }));
    // The focus widget is looked up again for each key, so a key follows the focus if the one
    // before moved it. The second Tab shows that the first left nothing behind that changes the
    // outcome.
    for (const auto& [key, modifiers] :
         {std::pair{Qt::Key_Tab, Qt::KeyboardModifiers()}, std::pair{Qt::Key_Tab, Qt::KeyboardModifiers()},
          std::pair{Qt::Key_Backtab, Qt::KeyboardModifiers(Qt::ShiftModifier)}})
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    QTest::keyClicks(&field(), QStringLiteral("hello"));
    EXPECT_EQ(field().toPlainText().toStdString(), "hello");
    chat.setParent(nullptr);
}

TEST_F(PracticeChatTest, WhitespaceAndShiftReturnBreakTheLine)
{
    field().setFocus();
    QTest::keyClicks(&field(), QStringLiteral("   "));
    EXPECT_FALSE(chat.canSend());
    // A draft of spaces cannot be sent, so Return falls back to a line break.
    QTest::keyClick(&field(), Qt::Key_Return);
    EXPECT_TRUE(chat.thread().isEmpty());
    EXPECT_TRUE(field().toPlainText().contains('\n'));
    field().clear();
    QTest::keyClicks(&field(), QStringLiteral("a"));
    // Here the draft could be sent, and only the Shift modifier turns Return into a line break.
    QTest::keyClick(&field(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_TRUE(chat.thread().isEmpty());
    EXPECT_EQ(field().toPlainText(), "a\n");
}

TEST_F(PracticeChatTest, CoachHintIsNotRepeatedTwiceInARow)
{
    chat.setCoachBeat(1);
    chat.setCoachBeat(2);
    // The second beat adds nothing because the hint is already the last message.
    ASSERT_EQ(chat.thread().size(), 1);
    typeAndSend(QStringLiteral("hi"));
    chat.setCoachBeat(3);
    // The hint, "hi" and the hint again make three. The clock has not moved, so the reply to "hi"
    // is still pending and not counted.
    EXPECT_EQ(chat.thread().size(), 3);
    EXPECT_EQ(chat.thread().last().text, PracticeTexts().coachHint());
}

TEST_F(PracticeChatTest, DictatedOnlyWhileTheLandedTextIsUnchanged)
{
    // Typed before any dictation landed: typed, even if it matches later.
    field().setFocus();
    chat.setDraft(QStringLiteral("good morning"));
    chat.send();
    // A dictation lands: sent unchanged, it counts as dictated.
    chat.setDictationLanded(true);
    chat.setDraft(QStringLiteral("hello team"));
    // The beat marks the draft as it stands now as the landed text, so the draft has to be set
    // first.
    chat.setDictationBeat(1);
    EXPECT_EQ(chat.dictatedDraft(), std::optional<QString>("hello team"));
    chat.send();
    // Edited by one character: typed. A second landing makes it dictated again.
    chat.setDraft(QStringLiteral("second one"));
    chat.setDictationBeat(2);
    // The draft is now "second one!", which no longer equals the landed text, so dictatedDraft()
    // is empty and the message counts as typed.
    QTest::keyClicks(&field(), QStringLiteral("!"));
    EXPECT_FALSE(chat.dictatedDraft());
    chat.send();
    chat.setDraft(QStringLiteral("third one"));
    chat.setDictationBeat(3);
    chat.send();
    // Four replies at 1.2 seconds apart are all in by 4.8.
    clock.advance(5);
    QStringList replies;
    for (const ChatMessage& m : chat.thread())
        if (m.author == ChatMessage::Author::teammate)
            replies << m.text;
    ASSERT_EQ(replies.size(), 4);
    // The four messages were typed, dictated, typed and dictated, so each script moves on by one
    // at every other reply: typed 0, dictated 0, typed 1, dictated 1.
    EXPECT_TRUE(replies[0].startsWith("I saw you type that"));
    EXPECT_TRUE(replies[1].startsWith(QStringLiteral("That\u2019s your first message")));
    EXPECT_TRUE(replies[2].startsWith("You can type."));
    EXPECT_TRUE(replies[3].startsWith("Nice, you"));
}

TEST_F(PracticeChatTest, BlinkLastsOneSecondAndANewerOneWins)
{
    chat.setDraft(QStringLiteral("landed"));
    chat.setDictationBeat(1);
    EXPECT_FALSE(chat.isAuroraBlinkOn()); // on the next turn
    clock.advance(0);
    EXPECT_TRUE(chat.isAuroraBlinkOn());
    EXPECT_NE(chat.composer().blink(), nullptr);
    clock.advance(0.5);
    // A change of this counter starts a blink without any dictation. The first blink began at 0
    // and would end at 1.0; this one begins at 0.5 and ends at 1.5. At 1.1 the blink must still be
    // on, and at 1.6 it must be off.
    knobs.setPasteBlinkTick(knobs.pasteBlinkTick() + 1);
    clock.advance(0);
    clock.advance(0.6); // the first blink's end is stale now
    EXPECT_TRUE(chat.isAuroraBlinkOn());
    clock.advance(0.5);
    EXPECT_FALSE(chat.isAuroraBlinkOn());
    EXPECT_EQ(chat.composer().blink(), nullptr);

    chat.setReduceMotion(true);
    chat.setDictationBeat(2);
    clock.advance(0);
    EXPECT_FALSE(chat.isAuroraBlinkOn());
}

TEST_F(PracticeChatTest, ScrollerGeometryAndHiding)
{
    // Thumb at least 20, 18 below the top when scrolled to the top.
    auto top = OnboardingDictationChatWindow::scrollerGeometry(218, 2000, 0, 32, 10);
    ASSERT_TRUE(top);
    EXPECT_DOUBLE_EQ(top->top, 18);
    // The track is 218 - 18 - 46 = 154. A thumb in proportion to 218 of 2000 would be about 17
    // high, so the minimum of 20 applies.
    EXPECT_DOUBLE_EQ(top->height, 20);
    // 1782 is 2000 - 218, the furthest the content can scroll. The thumb then ends at the bottom
    // of the track, with its top at 18 + 154 - 20 = 152.
    auto bottom = OnboardingDictationChatWindow::scrollerGeometry(218, 2000, 1782, 32, 10);
    EXPECT_DOUBLE_EQ(bottom->top, 18 + (218 - 18 - 46) - 20);
    EXPECT_FALSE(OnboardingDictationChatWindow::scrollerGeometry(218, 218.5, 0, 32, 10)); // fits
    EXPECT_FALSE(OnboardingDictationChatWindow::scrollerGeometry(88, 2000, 0, 32, 10));   // track 24 or less

    for (int i = 0; i < 12; ++i)
        typeAndSend(QStringLiteral("message %1").arg(i));
    // Twelve replies 1.2 seconds apart take 14.4 seconds. A reply still to come would count as a
    // newly added message and could keep the scroller hidden below.
    clock.advance(20); // every reply has come in
    QScrollBar* bar = chat.scrollArea().verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_FALSE(chat.isScrollerShown());
    bar->setValue(bar->maximum() / 2);
    EXPECT_TRUE(chat.isScrollerShown());
    clock.advance(0.5);
    // Each movement starts the wait again. One second after the first movement the scroller is
    // still up, as only 0.5 has passed since this one; at 0.81 after it, the scroller is gone.
    bar->setValue(bar->maximum() / 3); // keeps it up
    clock.advance(0.5);
    EXPECT_TRUE(chat.isScrollerShown());
    clock.advance(0.31);
    EXPECT_FALSE(chat.isScrollerShown());
    // Right after a message is added, movement does not show it.
    typeAndSend(QStringLiteral("more"));
    bar->setValue(0);
    EXPECT_FALSE(chat.isScrollerShown());
}

TEST_F(PracticeChatTest, LongAndMixedTextGrowsTheFieldToSixLinesAtMost)
{
    const int oneLine = chat.fieldHeight();
    EXPECT_EQ(oneLine, 32);
    // Right-to-left letters, a combining accent and a joined emoji, repeated until the text has to
    // wrap.
    const QString mixed = QStringLiteral("שלום עולם e\u0301 👩‍👩‍👧 ");
    chat.setDraft(mixed.repeated(40));
    const int grown = chat.composer().preferredHeight();
    // A single word with no place to break must wrap inside the word, or the field would stay one
    // line high.
    chat.setDraft(QString(10000, QLatin1Char('x')));
    const int capped = chat.composer().preferredHeight();
    // Nine short lines made by line breaks must stop at the same height as wrapped text.
    chat.setDraft(QStringLiteral("a\nb\nc\nd\ne\nf\ng\nh\ni"));
    EXPECT_EQ(chat.composer().preferredHeight(), capped);
    EXPECT_GT(grown, oneLine);
    EXPECT_LE(grown, capped);
    const qreal line = QFontMetricsF(field().font()).lineSpacing();
    EXPECT_LE(capped, 6 * line + 18 + 1);
    // Nothing is typed, so Return alone sends the nine-line draft. The send() after it finds an
    // empty draft, and the message keeps its inner line breaks.
    typeAndSend(QString());
    chat.send();
    EXPECT_EQ(chat.thread().last().text, QStringLiteral("a\nb\nc\nd\ne\nf\ng\nh\ni"));
}

TEST(PracticeChatThreadAccessibility, TheMessagesAreListItemsNamedByTheirText)
{
    PracticeChatThread thread;
    thread.resize(360, 200);
    const QDateTime now = QDateTime::currentDateTime();
    thread.setOpening(ChatMessage::make(ChatMessage::Author::teammate, "Say hello", now));
    thread.setMessages({ChatMessage::make(ChatMessage::Author::you, "Hello there", now),
                        ChatMessage::make(ChatMessage::Author::teammate, "Nice to meet you", now)});
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&thread);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::List);
    QStringList names;
    for (int i = 0; i < accessible->childCount(); ++i) {
        QAccessibleInterface* item = accessible->child(i);
        EXPECT_EQ(item->role(), QAccessible::ListItem);
        EXPECT_TRUE(item->rect().isValid());
        names << item->text(QAccessible::Name);
    }
    // The opening message is set separately but is read out first, ahead of the messages.
    EXPECT_EQ(names, (QStringList{"Say hello", "Hello there", "Nice to meet you"}));
}

// Rows keep their laid-out text between frames; a narrower thread, a larger
// font or a changed text lays them out again.
TEST(PracticeChatThreadLayout, RowsFollowWidthFontAndText)
{
    PracticeChatThread thread;
    QFont font = thread.font();
    font.setPixelSize(11);
    thread.setFont(font);
    thread.resize(600, 200);
    const QDateTime now = QDateTime::currentDateTime();
    const QString longText = QStringLiteral("A practice message long enough to need several lines in a narrow thread.");
    ChatMessage message = ChatMessage::make(ChatMessage::Author::you, longText, now);
    thread.setOpening(ChatMessage::make(ChatMessage::Author::teammate, "Say hello", now));
    thread.setMessages({message});
    // Drawing the thread makes the rows lay out their text. Without this first frame there would
    // be no kept layout for the later changes to replace.
    thread.grab();
    // Row 0 is the opening message, so the long message is row 1.
    const qreal wide = thread.rowRects().at(1).height();
    // The thread sets its own height to fit its content at the current width, whatever height it
    // was given.
    EXPECT_EQ(thread.height(), thread.contentHeight(600));

    thread.resize(160, thread.height());
    thread.grab();
    const qreal narrow = thread.rowRects().at(1).height();
    EXPECT_GT(narrow, wide);
    EXPECT_EQ(thread.height(), thread.contentHeight(160));

    // The font size is not what the rows use; a new family or style is.
    font.setItalic(true);
    // The extra 3 pixels after each letter make the text wrap into more lines at the same width,
    // so a stale layout would show in the row height.
    font.setLetterSpacing(QFont::AbsoluteSpacing, 3);
    thread.setFont(font);
    thread.grab();
    EXPECT_GT(thread.rowRects().at(1).height(), narrow);

    message.text = QStringLiteral("Short.");
    // The thread has to be given the changed message again. The row must then shrink although the
    // width and font are the same.
    thread.setMessages({message});
    thread.grab();
    EXPECT_LT(thread.rowRects().at(1).height(), narrow);
    EXPECT_EQ(thread.rowTexts().at(1), QStringLiteral("Short."));
    EXPECT_EQ(thread.height(), thread.contentHeight(160));
}

namespace velm {
namespace {

// The practice field reached by Tab shows a focus ring, like every other
// stop of the onboarding.
TEST(PracticeChatComposerFocus, TheFieldReachedByTabShowsARing)
{
    QWidget window;
    auto* composer = new PracticeChatComposer(&window);
    composer->resize(360, 60);
    window.resize(400, 100);
    window.show();
    ASSERT_TRUE(test::activateWindow(window));
    QPlainTextEdit& field = composer->editor();
    KitFocusRing* ring = KitFocusRing::of(&field);
    ASSERT_NE(ring, nullptr);
    // If activating the window already gave the field the focus, setting it again would be no
    // change and the Tab reason would not reach the field. Clearing it first makes the next call a
    // real focus change.
    field.clearFocus();
    field.setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(test::waitUntil([&] { return ring->isShown(); }));
}

} // namespace
} // namespace velm

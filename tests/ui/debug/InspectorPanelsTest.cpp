/*
 * Checks what the inspector shows for given debug information: how long texts are cut, how numbers
 * and times are written, and which labels appear. The panel tests fill a DebugInfo by hand, pass
 * it to show(), and look up labels by object name, so those names are part of what the tests rely
 * on. The last two tests use the full stage, because the actions write to the clipboard and the
 * defaults and the tab's header follows a real manager. No window is put on screen.
 */
#include "DebugWindowFixture.h"

#include "ui/debug/DebugTextCuts.h"
#include "ui/debug/DebugWindowManager.h"
#include "ui/debug/InspectorPanels.h"
#include "ui/debug/InspectorTab.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

namespace velm {
namespace {

QString repeated(const QString& character, int count)
{
    return character.repeated(count);
}

// Finds a label by its object name. A missing one is reported as a failure, and a shared empty
// label is returned so that the caller's chained calls do not go through null. That label is
// created on first use, since a widget needs the application object to exist.
QLabel& label(QWidget& root, const char* name)
{
    auto* found = root.findChild<QLabel*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    static QLabel missing;
    return found ? *found : missing;
}

bool shown(QLabel& label)
{
    // The panels are never shown, so isVisible() would be false for every label. isHidden() tells
    // only whether the label itself was hidden, which is what the panels decide.
    return !label.isHidden();
}

TEST(DebugTextCuts, CutInUserPerceivedCharacters)
{
    const QString e = QString::fromUtf8("e\xCC\x81"); // e and a combining accent: one character, two units
    struct Case {
        QString text;
        QString (*cut)(const QString&);
        QString expected;
    };
    // Each limit is tried at its edge. Selections and content keep 500 characters, values 100;
    // selections lose their end without a mark, values get trailing dots, and content keeps its
    // end behind leading dots. With the accented character, 501 characters are 1002 units and must
    // be cut to 1000, so counting units would fail.
    const Case cases[] = {
        {repeated("a", 500), debugtext::selectionShown, repeated("a", 500)},
        {repeated("a", 501), debugtext::selectionShown, repeated("a", 500)},
        {repeated(e, 501), debugtext::selectionShown, repeated(e, 500)},
        {repeated("v", 100), debugtext::valueShown, repeated("v", 100)},
        {repeated("v", 101), debugtext::valueShown, repeated("v", 100) + "..."},
        {repeated("c", 500), debugtext::contentShown, repeated("c", 500)},
        {"x" + repeated("c", 500), debugtext::contentShown, "..." + repeated("c", 500)},
        {"x" + repeated(e, 500), debugtext::contentShown, "..." + repeated(e, 500)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.cut(c.text), c.expected) << c.text.size();
    EXPECT_EQ(debugtext::characterCount(repeated(e, 3)), 3);
    // The limit itself is still allowed: 10000 characters are not oversized, 10001 are.
    EXPECT_FALSE(debugtext::contentIsOversized(repeated("c", 10000)));
    EXPECT_TRUE(debugtext::contentIsOversized(repeated("c", 10001)));
}

TEST(DebugTextCuts, FrameValuesAreTruncatedTowardZero)
{
    // Truncation drops the fraction, so -3.7 becomes -3, where rounding down would give -4, and
    // 20.99 becomes 20.
    EXPECT_EQ(debugtext::frameBadge(QRectF(12.9, -3.7, 100.5, 20.99)), QStringLiteral("x=12, y=-3, w=100, h=20"));
    // Converting NaN or 1e300 to an integer is undefined in C++, so such values must show as a
    // question mark instead of being converted.
    EXPECT_EQ(debugtext::frameBadge(QRectF(qQNaN(), 1e300, 0, 0)), QStringLiteral("x=?, y=?, w=0, h=0"));
    // The literal is split because a hex escape takes every hex digit that follows: written
    // together, the 2 would be read as part of the escape. The joined text is "@4±2".
    EXPECT_EQ(debugtext::rangeBadge(4, 2), QString::fromUtf8("@4\xC2\xB1"
                                                             "2"));
}

TEST(DebugTextCuts, TimesOfDayFollowTheLocale)
{
    const QDateTime time = QDateTime(QDate(2026, 12, 19), QTime(15, 4, 5));
    const QString english = debugtext::timeOfDay(time, QLocale(QLocale::English, QLocale::UnitedStates));
    // Only the start and the end are compared, since the kind of space before PM depends on the
    // locale data in use.
    EXPECT_TRUE(english.startsWith(QStringLiteral("3:04:05"))) << english.toStdString();
    EXPECT_TRUE(english.endsWith(QStringLiteral("PM"))) << english.toStdString();
    EXPECT_EQ(debugtext::timeOfDay(time, QLocale(QLocale::German, QLocale::Germany)), QStringLiteral("15:04:05"));
}

TEST(InspectorPanels, SelectedTextShowsItsCountFirst500AndTheRangeBadge)
{
    SelectedTextPanel panel;
    DebugInfo info;
    // A range of length 0 is a bare cursor: its badge shows although there is no selected text to
    // count.
    info.selectedRange = DebugInfo::Range{4, 0};
    panel.show(info);
    EXPECT_FALSE(shown(label(panel, "selectedCount"))) << "an empty selection has no count";
    EXPECT_TRUE(shown(label(panel, "rangeBadge")));
    EXPECT_EQ(label(panel, "rangeBadge").toolTip(), QStringLiteral("Position: 4, Length: 0"));

    // The tag's 3 characters and 498 letters make 501, one over the limit, so the box keeps the
    // tag and 497 letters while the count and the tooltip give the full length.
    info.selectedText = "<b>" + repeated("s", 498);
    info.textBeforeCursor = "q";
    panel.show(info);
    EXPECT_EQ(label(panel, "selectedCount").text(), QStringLiteral("501 chars"));
    EXPECT_EQ(label(panel, "selectedBox").text(), "<b>" + repeated("s", 497));
    EXPECT_EQ(label(panel, "selectedBox").textFormat(), Qt::PlainText) << "text from elsewhere is never rich text";
    EXPECT_EQ(label(panel, "selectedBox").toolTip(), QStringLiteral("501 characters selected"));
    EXPECT_EQ(label(panel, "textBeforeCursor").text(), QString::fromUtf8("q\xE2\x86\x92"));
}

TEST(InspectorPanels, FocusedElementAndContentFollowTheirCutsAndTheRedBadge)
{
    FocusedElementPanel element;
    FocusedContentPanel content;
    DebugInfo info;
    // These optionals hold a null string, which differs from holding nothing. The role shows for
    // any present value, while the title must also have text.
    info.focusedElementRole = QString();
    info.focusedElementTitle = QString();
    info.focusedElementIsInput = true;
    info.focusedElementFrame = QRectF(12.9, -3.7, 40, 10);
    // One value feeds both panels: 10001 characters exceed the element panel's cut of 100, the
    // content panel's cut of 500 and the limit that turns the count badge red.
    info.focusedElementValue = repeated("v", 10001);
    element.show(info);
    content.show(info);
    EXPECT_TRUE(shown(label(element, "focusedRole"))) << "a present empty role still shows";
    EXPECT_FALSE(shown(label(element, "focusedTitle"))) << "an empty title takes no space";
    EXPECT_TRUE(shown(label(element, "focusedIsInput")));
    EXPECT_EQ(label(element, "frameBadge").text(), QStringLiteral("x=12, y=-3, w=40, h=10"));
    EXPECT_EQ(label(element, "focusedValue").text(), repeated("v", 100) + "...");
    EXPECT_EQ(label(element, "focusedValue").toolTip(), QStringLiteral("10001 characters"));
    EXPECT_EQ(label(content, "contentCount").text(), QStringLiteral("10001 chars"));
    EXPECT_EQ(label(content, "contentCount").property("badgeBackground").value<QColor>().red(), 255);
    EXPECT_EQ(label(content, "contentBox").text(), "..." + repeated("v", 500));

    info.focusedElementValue = repeated("v", 10000);
    content.show(info);
    // Exactly 10000 characters must get the ordinary badge. The red one has an alpha of 76 out of
    // 255, about 0.30, so the bound of 0.25 below also tells the two apart.
    EXPECT_NE(label(content, "contentCount").property("badgeBackground").value<QColor>(), QColor(255, 0, 0, 76));
    EXPECT_LT(label(content, "contentCount").property("badgeBackground").value<QColor>().alphaF(), 0.25);
}

TEST(InspectorPanels, ClipboardShowsCountDotAndContentOrEmpty)
{
    ClipboardPanel panel;
    DebugInfo info;
    info.clipboardChangeCount = 17;
    panel.show(info);
    EXPECT_EQ(label(panel, "clipboardCount").text(), QStringLiteral("#17"));
    EXPECT_FALSE(shown(label(panel, "clipboardDot")));
    EXPECT_TRUE(shown(label(panel, "clipboardEmpty")));
    // One character over the cut. As all are the same letter, this fixes the length shown but not
    // which end is kept.
    info.clipboardContent = repeated("k", 501);
    info.clipboardLastUpdated = QDateTime::currentDateTime();
    panel.show(info);
    EXPECT_TRUE(shown(label(panel, "clipboardDot")));
    EXPECT_TRUE(label(panel, "clipboardDot").toolTip().startsWith(QStringLiteral("Updated at ")));
    EXPECT_EQ(label(panel, "clipboardBox").text(), repeated("k", 500));
    EXPECT_EQ(label(panel, "clipboardBox").toolTip(), QStringLiteral("501 characters"));
}

TEST(InspectorPanels, ActiveApplicationShowsTheAddressAloneWithoutAName)
{
    ActiveApplicationPanel panel;
    DebugInfo info;
    info.activeApplicationURL = "https://example.org/a";
    panel.show(info);
    EXPECT_TRUE(shown(label(panel, "applicationURL")));
    // The name may be hidden itself or sit in a hidden container; isVisibleTo() covers the second
    // case without the panel being on screen.
    EXPECT_TRUE(label(panel, "applicationName").isHidden() || !label(panel, "applicationName").isVisibleTo(&panel));
    info.activeApplicationName = "Browser";
    info.activeApplicationDomain = "example.org";
    info.activeAppTextInputFormat = "plain";
    panel.show(info);
    EXPECT_EQ(label(panel, "applicationName").text(), QStringLiteral("Browser"));
    EXPECT_EQ(label(panel, "applicationDomain").text(), QStringLiteral("(example.org)"));
    EXPECT_EQ(label(panel, "applicationFormat").text(), QStringLiteral("(plain)"));
    // The category was never set, so its label stays hidden even though the name, domain and
    // format beside it are filled.
    EXPECT_FALSE(shown(label(panel, "applicationCategory")));
}

using DebugActionsFixture = test::DebugWindowFixture;

TEST_F(DebugActionsFixture, CopyResetAndTheCaptureSwitchAct)
{
    QString feedback;
    // The panel writes its result into the caller's string, so feedback must outlive it; the
    // checks read both this string and the panel's label.
    DebugActionsPanel panel({defaults, &toasts, &reader.clipboard, QStringLiteral("DEVICE-ID")}, feedback);
    panel.copyDeviceIdentifier();
    EXPECT_EQ(reader.pasteboard.text(), QStringLiteral("DEVICE-ID"));
    EXPECT_EQ(feedback, QStringLiteral("copied"));
    EXPECT_EQ(label(panel, "debugActionFeedback").text(), QStringLiteral("copied"));

    reader.pasteboard.failWrites = true;
    panel.copyDeviceIdentifier();
    EXPECT_EQ(feedback, QStringLiteral("copy failed")) << "a refused write is not reported as copied";

    auto* toggle = panel.findChild<QAbstractButton*>(QStringLiteral("autoVocabCapture"));
    ASSERT_NE(toggle, nullptr);
    EXPECT_FALSE(toggle->isChecked());
    toggle->click();
    // The click has to reach the stored defaults, not just the button's look.
    EXPECT_TRUE(defaults.boolValue(QStringLiteral("autoVocabCaptureEnabled")));

    // One toast is dismissed first so that the reset has something to clear.
    toasts.dismiss(QStringLiteral("vocabulary-intro"));
    panel.resetToasts();
    EXPECT_TRUE(toasts.dismissed().isEmpty());
    EXPECT_EQ(defaults.stringValue(QStringLiteral("dismissedOnboardingToasts")), QString());
}

TEST_F(DebugActionsFixture, TheInspectorHeaderFollowsMonitoringAndTheSlider)
{
    DebugWindowManager manager(reader, [this] { return clock.now; });
    // The tab receives the manager, the slider value and the feedback from outside, so all three
    // are declared before it and outlive it.
    double slider = 1.0;
    QString feedback;
    InspectorTab tab(manager, slider, {defaults, &toasts, &reader.clipboard, QStringLiteral("ID")}, feedback);
    EXPECT_EQ(tab.startStopButton().text(), QStringLiteral("Start"));
    EXPECT_EQ(label(tab, "refreshRateLabel").text(), QStringLiteral("1.0s"));
    EXPECT_FALSE(shown(label(tab, "snapshotError")));
    EXPECT_FALSE(shown(label(tab, "snapshotTime")));

    tab.startStopButton().click();
    EXPECT_TRUE(manager.isEnabled());
    EXPECT_EQ(tab.startStopButton().text(), QStringLiteral("Stop"));
    // The event loop has not turned since the click, so the time label appears with monitoring
    // itself and does not wait for a first snapshot.
    EXPECT_TRUE(shown(label(tab, "snapshotTime")));

    // During a drag only the label follows; its end restarts the timer.
    tab.moveSlider(0.55);
    // The nearby grid points are 0.35 and 0.6, and 0.55 lies closer to 0.6.
    EXPECT_EQ(label(tab, "refreshRateLabel").text(), QStringLiteral("0.6s")) << "on the grid from 0.1 in 0.25 steps";
    EXPECT_EQ(manager.timerInterval(), 1000);
    tab.applySlider();
    EXPECT_EQ(manager.timerInterval(), 600);

    reader.enabled = false;
    // Asks for a snapshot directly instead of waiting for the 600 ms timer.
    ASSERT_TRUE(test::takeSnapshot(manager));
    EXPECT_TRUE(shown(label(tab, "snapshotError")));
    EXPECT_EQ(label(tab, "snapshotError").text(), QStringLiteral("Accessibility permission not granted"));

    tab.startStopButton().click();
    EXPECT_FALSE(manager.isEnabled());
    // The steps from 0.1 reach 4.85 and then 5.1, so 5.0 is not on the grid; as the expected rate
    // shows, it is still kept exactly.
    tab.moveSlider(5.0);
    tab.applySlider();
    EXPECT_EQ(manager.refreshRate(), 5.0);
    EXPECT_FALSE(manager.isEnabled()) << "the slider starts nothing while monitoring is off";
}

} // namespace
} // namespace velm

/*
 * Queries the kit's controls through Qt's accessibility interfaces, sends them actions and
 * synthetic keys, and checks both what the interface reports and what the control then did.
 * Actions are mostly checked by their effects: a click signal, a changed selection, a cleared
 * text. The same interface pointer is read again after a change, so roles, states and action lists
 * have to follow the live control. Tests about keyboard focus first show and activate a real
 * window, and poll with a time limit for effects that may come late. Two later parts turn to the
 * audit helper, which walks a widget tree and returns its findings as strings.
 */
#include "ui/kit/KitAccessibility.h"
#include "ui/kit/ExpandingSearchField.h"
#include "ui/kit/FavoriteStarButton.h"
#include "ui/kit/GlassIconButton.h"
#include "ui/kit/InfoButton.h"
#include "ui/kit/KeyableWindow.h"
#include "ui/kit/KitFocusRing.h"
#include "ui/kit/MeetingModalCloseButton.h"
#include "ui/kit/VelmoSegmentedPicker.h"
#include "ui/kit/VelmoToggleSwitch.h"

#include "support/AccessibilityAudit.h"
#include "support/EventLoop.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QGuiApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace velm;
using velm::test::waitUntil;

namespace {

// One row of the button table. `make` gets the parent that will own whatever it builds, and
// returns the button to examine, which may be a part of the widget it created.
struct ButtonCase {
    const char* what;
    std::function<QAbstractButton*(QWidget* parent)> make;
    QAccessible::Role role;
    QString name;
    QString action;
};

// A null result is recorded with EXPECT because ASSERT returns without a value and cannot be used
// in a function that returns one. The test therefore goes on after a null, so callers that
// dereference the result repeat the check with ASSERT_NE. The interface belongs to Qt's cache and
// must not be deleted here.
QAccessibleInterface* accessible(QObject* object)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
    EXPECT_NE(iface, nullptr);
    return iface;
}

} // namespace

TEST(KitAccessibility, PaintedButtonsHaveRoleNameAndAction)
{
    const QList<ButtonCase> cases = {
        {"icon-only circle", [](QWidget* p) { return new GlassCircleButton(QStringLiteral("xmark"), p); },
         QAccessible::Button, QStringLiteral("Close"), QAccessibleActionInterface::pressAction()},
        {"circle of a captioned button",
         [](QWidget* p) {
             // Hands back the inner circle, while the outer button stays with the parent and goes
             // with it. The expected name is the caption, "Select all", and not the icon's name,
             // "checklist".
             return (new GlassIconButton(QStringLiteral("checklist"), QStringLiteral("Select all"),
                                         GlassIconButton::LabelEdge::leading, p))
                 ->circle();
         },
         QAccessible::Button, QStringLiteral("Select all"), QAccessibleActionInterface::pressAction()},
        {"info button", [](QWidget* p) { return new InfoButton(QStringLiteral("What this does"), 200, {}, p); },
         QAccessible::Button, QStringLiteral("What this does"), QAccessibleActionInterface::pressAction()},
        {"star", [](QWidget* p) { return new FavoriteStarButton(p); }, QAccessible::CheckBox,
         QStringLiteral("Favorite"), QAccessibleActionInterface::toggleAction()},
        {"modal close", [](QWidget* p) { return new MeetingModalCloseButton(p); }, QAccessible::Button,
         QStringLiteral("Close"), QAccessibleActionInterface::pressAction()},
        {"toggle",
         [](QWidget* p) {
             auto* toggle = new VelmoToggleSwitch(p);
             toggle->setText(QStringLiteral("Sounds"));
             return toggle;
         },
         QAccessible::CheckBox, QStringLiteral("Sounds"), QAccessibleActionInterface::toggleAction()},
    };
    for (const ButtonCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh host for each row, so one row's control is destroyed before the next is built.
        QWidget host;
        QAbstractButton* button = c.make(&host);
        QAccessibleInterface* iface = accessible(button);
        ASSERT_NE(iface, nullptr);
        EXPECT_EQ(iface->role(), c.role);
        EXPECT_EQ(iface->text(QAccessible::Name), c.name);
        EXPECT_TRUE(iface->state().focusable) << "reachable by Tab";
        ASSERT_NE(iface->actionInterface(), nullptr);
        // Fatal, so that a wrong click count below can only mean the action misbehaved, not that
        // it was never offered.
        ASSERT_TRUE(iface->actionInterface()->actionNames().contains(c.action));
        // The spy has to exist before the action runs. Exactly one click is expected of checkable
        // controls too, whose action is a toggle.
        QSignalSpy clicks(button, &QAbstractButton::clicked);
        iface->actionInterface()->doAction(c.action);
        EXPECT_EQ(clicks.size(), 1) << "the action is a click";
    }
}

// A window's only Tab stop, focused when the window came up: Tab leaves the
// focus on it, and the ring shows, since the keyboard is in use.
TEST(KitAccessibility, TabOnTheOnlyStopShowsItsRing)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* only = new GlassCircleButton(QStringLiteral("xmark"), &window);
    layout->addWidget(only);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // This reason stands for focus that arrives with the window, not by a key, so the ring must
    // still be hidden when it is checked below.
    only->setFocus(Qt::ActiveWindowFocusReason);
    ASSERT_TRUE(waitUntil([&] { return only->hasFocus(); }, 2000));
    KitFocusRing* ring = KitFocusRing::of(only);
    ASSERT_NE(ring, nullptr);
    EXPECT_FALSE(ring->isShown());
    // With no other stop to go to, the key moves nothing; the ring has to appear although the
    // focus stays where it is.
    QTest::keyClick(only, Qt::Key_Tab);
    EXPECT_TRUE(waitUntil([&] { return ring->isShown(); }, 2000));
    EXPECT_TRUE(only->hasFocus());
}

// The state is read from one interface before and after the action, so a checked flag stored when
// the interface was made would fail the last line.
TEST(KitAccessibility, ToggleReportsCheckedStateAndItsChange)
{
    VelmoToggleSwitch toggle;
    QAccessibleInterface* iface = accessible(&toggle);
    ASSERT_NE(iface, nullptr);
    EXPECT_TRUE(iface->state().checkable);
    EXPECT_FALSE(iface->state().checked);
    iface->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(toggle.isChecked());
    EXPECT_TRUE(iface->state().checked);
}

TEST(KitAccessibility, SegmentedPickerIsAListOfSelectableItems)
{
    VelmoSegmentedPicker picker;
    picker.setAccessibleName(QStringLiteral("Processing"));
    // Each option pairs a value with its label. Selection and disabling go by value, while
    // accessible children go by position from zero: child(1) is "Cloud" with value 2.
    picker.setOptions({{1, QStringLiteral("Local")}, {2, QStringLiteral("Cloud")}, {3, QStringLiteral("Custom")}});
    picker.setDisabledOptions({3});
    picker.setSelection(1);
    QAccessibleInterface* iface = accessible(&picker);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::List);
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("Processing"));
    EXPECT_EQ(iface->text(QAccessible::Value), QStringLiteral("Local"));
    ASSERT_EQ(iface->childCount(), 3);

    struct Expected {
        QString name;
        bool selected;
        bool disabled;
    };
    const QList<Expected> items = {{QStringLiteral("Local"), true, false},
                                   {QStringLiteral("Cloud"), false, false},
                                   {QStringLiteral("Custom"), false, true}};
    for (int i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        QAccessibleInterface* item = iface->child(i);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->role(), QAccessible::ListItem);
        // Parent and index must agree in both directions, since assistive tools walk the tree up
        // as well as down.
        EXPECT_EQ(item->parent(), iface);
        EXPECT_EQ(iface->indexOfChild(item), i);
        EXPECT_EQ(item->text(QAccessible::Name), items[i].name);
        EXPECT_EQ(item->state().selected, items[i].selected);
        EXPECT_EQ(item->state().disabled, items[i].disabled);
        // A segment offers actions exactly when it is enabled; the one already selected still
        // offers some.
        EXPECT_EQ(item->actionInterface()->actionNames().isEmpty(), items[i].disabled);
    }

    // Created after setSelection(1), so it counts only what the actions below cause.
    QSignalSpy chosen(&picker, &VelmoSegmentedPicker::selectionChosen);
    iface->child(1)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.at(0).at(0), QVariant(2));
    EXPECT_TRUE(iface->child(1)->state().selected);
    // Sent even though this item lists no actions: a client may call it regardless, and the count
    // must stay at 1.
    iface->child(2)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(chosen.size(), 1) << "a disabled segment cannot be chosen";
}

// With B disabled, the selection goes from 1 to 3 on Right, stays at 3 on the next Right, and
// returns to 1 on Left. Four key presses give three signals in all, so one press chooses nothing.
TEST(KitAccessibility, SegmentedPickerKeysChooseSkippingDisabledOnes)
{
    VelmoSegmentedPicker picker;
    picker.setOptions({{1, QStringLiteral("A")}, {2, QStringLiteral("B")}, {3, QStringLiteral("C")}});
    picker.setDisabledOptions({2});
    picker.setSelection(1);
    QSignalSpy chosen(&picker, &VelmoSegmentedPicker::selectionChosen);
    QTest::keyClick(&picker, Qt::Key_Right);
    EXPECT_EQ(picker.selection(), QVariant(3));
    QTest::keyClick(&picker, Qt::Key_Right);
    EXPECT_EQ(picker.selection(), QVariant(3)) << "no wrap";
    QTest::keyClick(&picker, Qt::Key_Left);
    EXPECT_EQ(picker.selection(), QVariant(1));
    QTest::keyClick(&picker, Qt::Key_Space);
    EXPECT_EQ(chosen.size(), 3);
}

TEST(KitAccessibility, DecorativeCaptionStaysOutOfTheTree)
{
    GlassIconButton button(QStringLiteral("checklist"), QStringLiteral("Select all"),
                           GlassIconButton::LabelEdge::leading);
    QAccessibleInterface* iface = accessible(&button);
    ASSERT_NE(iface, nullptr);
    for (int i = 0; i < iface->childCount(); ++i)
        EXPECT_NE(iface->child(i)->object(), button.caption()) << "the caption repeats the name";
    // Fixes the count as well, since the loop above would also pass with no children at all.
    EXPECT_EQ(iface->childCount(), 1);
    // The caption can still be queried directly, and then has to report itself invisible.
    EXPECT_TRUE(accessible(button.caption())->state().invisible);
}

TEST(KitAccessibility, OurWindowsAreFramesOrDialogsNamedByTheirTitles)
{
    // The application installs the factory before its first window.
    KitAccessibility::install();
    // The expected name is kept apart from the title because they differ in three rows: an empty
    // title gives the application's name, "Notes[*]" loses Qt's placeholder for unsaved changes,
    // and a title equal to the object name gives way to the name of a child.
    struct Case {
        const char* name;
        std::function<QWidget*()> make;
        const char* title;
        QAccessible::Role role;
        QString accessibleName;
    };
    const QString application = QGuiApplication::applicationDisplayName();
    const Case cases[] = {
        {"a window of ours with a title", [] { return new KeyableWindow; }, "Recording", QAccessible::Window,
         QStringLiteral("Recording")},
        {"a window of ours without a title", [] { return new KeyableWindow; }, "", QAccessible::Window, application},
        {"a tool window", [] { return new KeyableWindow(nullptr, Qt::Tool | Qt::FramelessWindowHint); },
         "Meeting detected", QAccessible::Window, QStringLiteral("Meeting detected")},
        {"a dialog of ours", [] { return new KeyableWindow(nullptr, Qt::Dialog); }, "Merge with Ann?",
         QAccessible::Dialog, QStringLiteral("Merge with Ann?")},
        {"a plain widget window", [] { return new QWidget; }, "Settings", QAccessible::Window,
         QStringLiteral("Settings")},
        {"a modified document's title", [] { return new QWidget; }, "Notes[*]", QAccessible::Window,
         QStringLiteral("Notes")},
        {"a title that is only the window's identifier",
         [] {
             auto* window = new KeyableWindow;
             (new QWidget(window))->setAccessibleName(QStringLiteral("Recorder"));
             return window;
         },
         "RecordingWindow", QAccessible::Window, QStringLiteral("Recorder")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QWidget> window(c.make());
        // Set on every window, but it matters to the last row, whose title is this same string.
        window->setObjectName(QStringLiteral("RecordingWindow"));
        window->setWindowTitle(QString::fromUtf8(c.title));
        window->resize(200, 100);
        QAccessibleInterface* node = accessible(window.get());
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->role(), c.role);
        EXPECT_EQ(node->text(QAccessible::Name), c.accessibleName);
        // The message runs the audit a second time, but only if the check fails, as gtest
        // evaluates streamed text only then.
        EXPECT_TRUE(test::auditTopLevelWindow(window.get()).isEmpty())
            << test::auditTopLevelWindow(window.get()).join('\n').toStdString();
    }
    // The same control as a child is no window.
    QWidget parent;
    auto* child = new KeyableWindow(&parent, Qt::Widget);
    EXPECT_NE(accessible(child)->role(), QAccessible::Window);
}

TEST(KitAccessibility, FocusRingShowsForKeyboardFocusOnlyAndReturnClicks)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* first = new GlassCircleButton(QStringLiteral("xmark"), &window);
    auto* second = new VelmoToggleSwitch(&window);
    layout->addWidget(first);
    layout->addWidget(second);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    KitFocusRing* ring = KitFocusRing::of(first);
    ASSERT_NE(ring, nullptr);
    first->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(waitUntil([&] { return first->hasFocus(); }, 2000));
    EXPECT_FALSE(ring->isShown()) << "a click shows no ring";

    // Qt ignores setFocus on a widget that already has the focus, so without this the Tab reason
    // would never reach the control.
    first->clearFocus();
    first->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return ring->isShown(); }, 2000));
    // Around the control, 2 points wide, outside its shape.
    const QRect controlInRing(ring->mapFrom(&window, first->mapTo(&window, QPoint(0, 0))), first->size());
    // The rectangle is mapped by way of the window, the common ancestor of ring and control. Equal
    // rectangles contain each other, so it is the second check that demands a path reaching beyond
    // the control.
    EXPECT_TRUE(ring->ringPath().boundingRect().contains(QRectF(controlInRing)));
    EXPECT_FALSE(QRectF(controlInRing).contains(ring->ringPath().boundingRect()));
    EXPECT_EQ(KitFocusRing::kWidth, 2);

    QSignalSpy clicks(first, &QAbstractButton::clicked);
    QTest::keyClick(first, Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return clicks.size() == 1; }, 2000)) << "Return presses";

    second->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return second->hasFocus(); }, 2000));
    // Each control has a ring of its own: the first one's must be gone and the second one's shown.
    EXPECT_FALSE(ring->isShown()) << "the ring goes with the focus";
    EXPECT_TRUE(KitFocusRing::of(second)->isShown());
    QTest::keyClick(second, Qt::Key_Space);
    EXPECT_TRUE(waitUntil([&] { return second->isChecked(); }, 2000)) << "Space toggles";
}

namespace {

/// A painted control that acts on a click and tells nobody else.
class SilentClickTarget final : public QWidget {
public:
    using QWidget::QWidget;
    // Lets the test prove that the audit finds the control without pressing it.
    int clicks = 0;

protected:
    void mouseReleaseEvent(QMouseEvent*) override { ++clicks; }
};

/// A label of our own: Qt's handlers, no click of its own.
class PlainCaption final : public QLabel {
public:
    using QLabel::QLabel;
};

} // namespace

// Only the first widget should be reported. The others are near misses: the same class but
// transparent to the mouse, a label subclass without a handler of its own, and a button that has
// both role and action.
TEST(AccessibilityAudit, APaintedControlThatActsOnAClickNeedsARoleAndAnAction)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* silent = new SilentClickTarget(&window);
    silent->setFixedSize(40, 20);
    auto* through = new SilentClickTarget(&window);
    through->setFixedSize(40, 20);
    through->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(silent);
    layout->addWidget(through);
    layout->addWidget(new PlainCaption(QStringLiteral("Caption"), &window));
    layout->addWidget(new FavoriteStarButton(&window));
    window.show();
    QApplication::processEvents();
    const QStringList findings = test::auditAccessibleTree(&window);
    // Fatal because first() below needs a non-empty list.
    ASSERT_EQ(findings.size(), 1) << findings.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(findings.first().contains(QStringLiteral(": acts on a click without a role (")) &&
                findings.first().endsWith(QStringLiteral("SilentClickTarget)")))
        << findings.first().toStdString();
    EXPECT_EQ(silent->clicks, 0) << "the audit pressed the control";
    // The second argument excuses findings that match it. The pattern starts at "::" because an
    // unnamed namespace has no portable spelling.
    EXPECT_TRUE(test::auditAccessibleTree(&window, {QStringLiteral("::SilentClickTarget)")}).isEmpty());
}

// One node is followed through the field's states: a button while closed, a grouping once open,
// and a "Clear" action only while there is text.
TEST(KitAccessibility, TheSearchFieldOpensAndClearsThroughItsActions)
{
    QWidget window;
    auto* search = new ExpandingSearchField(QStringLiteral("Search history"), 220, &window);
    window.resize(260, 40);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(search);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->role(), QAccessible::Button);
    EXPECT_EQ(node->text(QAccessible::Name), "Search");
    ASSERT_TRUE(node->actionInterface());
    node->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(search->isExpanded());
    EXPECT_TRUE(waitUntil([&] { return search->lineEdit()->hasFocus(); }, 2000)) << "the text did not take the focus";
    EXPECT_EQ(node->role(), QAccessible::Grouping);
    // filter matches substrings, so an action that merely has "Clear" in its name would fail here
    // too.
    EXPECT_TRUE(node->actionInterface()->actionNames().filter("Clear").isEmpty()) << "nothing to clear yet";
    QTest::keyClicks(search->lineEdit(), "standup");
    ASSERT_TRUE(node->actionInterface()->actionNames().contains("Clear"));
    node->actionInterface()->doAction("Clear");
    EXPECT_TRUE(search->text().isEmpty());
}

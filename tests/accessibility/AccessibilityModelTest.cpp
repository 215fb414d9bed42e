// Tests of the parts that need no desktop: the UI tree model, the Edit-menu
// rule, the time-bounded operation and the text helpers.
#include "accessibility/AxManager.h"
#include "accessibility/VLUITree.h"
#include "platform/WorkspaceApplication.h"
#include "platform/fake/ScriptedAccessibleElement.h"
#include "support/EventLoop.h"
#include "util/Timeout.h"

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

using namespace velm;

namespace {

/// A snapshot with a role and frame, made through a scripted element.
VLUIElementPtr element(const QString& role, QRectF frame, const QString& subrole = {})
{
    // Answers only role, position, size and, when not empty, subrole. Every other attribute fails
    // with noValue, as on an element that lacks it.
    class Geometry final : public AccessibleElement {
    public:
        Geometry(QString role, QRectF frame, QString subrole)
            : m_role(std::move(role)), m_frame(frame), m_subrole(std::move(subrole))
        {
        }
        AccessibilityRead<QString> stringAttribute(const QString&) override { return {}; }
        AccessibilityRead<bool> boolAttribute(const QString&) override { return {}; }
        std::optional<TextRange> selectedTextRange() override { return std::nullopt; }
        void setMessagingTimeout(double) override {}
        AccessibilityRead<AccessibilityValue> attributeValue(const QString& name) override
        {
            if (name == QLatin1String("AXRole"))
                return {m_role};
            if (name == QLatin1String("AXPosition"))
                return {m_frame.topLeft()};
            if (name == QLatin1String("AXSize"))
                return {m_frame.size()};
            if (name == QLatin1String("AXSubrole") && !m_subrole.isEmpty())
                return {m_subrole};
            return AccessibilityRead<AccessibilityValue>::failure(AccessibilityError::noValue);
        }

    private:
        QString m_role;
        QRectF m_frame;
        QString m_subrole;
    };
    // Each call wraps a new Geometry, so two snapshots with equal role and frame still stand for
    // different elements.
    return VLUIElement::makeBasic(std::make_shared<Geometry>(role, frame, subrole));
}

} // namespace

TEST(VLUITree, ChildrenParentsAndFlatteningOrder)
{
    VLUITree tree(element("AXWindow", {0, 0, 100, 100}));
    const auto a = element("AXGroup", {0, 0, 10, 10});
    const auto b = element("AXGroup", {10, 0, 10, 10});
    const auto c = element("AXButton", {0, 0, 5, 5});
    ASSERT_TRUE(tree.add(a, tree.rootId));
    ASSERT_TRUE(tree.add(b, tree.rootId));
    ASSERT_TRUE(tree.add(c, a->id));
    // A parent id that is not in the tree makes add return false.
    EXPECT_FALSE(tree.add(element("AXButton", {}), "unknown parent"));

    QStringList order;
    for (const auto& item : tree.descendants(tree.root()))
        order.append(item == tree.root() ? "root" : item == a ? "A" : item == b ? "B" : "C");
    // A parent comes before its children and later siblings come first: B was added after A but is
    // listed before it, and C follows its parent A.
    EXPECT_EQ(order, QStringList({"root", "B", "A", "C"}));
    EXPECT_EQ(tree.parent(tree.rootId), nullptr);
    EXPECT_EQ(tree.parent(c->id), a);
    // A known leaf gives an empty list, while an unknown id gives no list at all.
    EXPECT_EQ(tree.children(c->id)->size(), 0);
    EXPECT_FALSE(tree.children("unknown").has_value());
    // The element points back to its tree by address, so the tree has to stay in place while its
    // elements use that pointer.
    EXPECT_EQ(c->uiTree, &tree);
}

TEST(VLUITree, SameAccessibleElementIsAddedOnce)
{
    VLUITree tree(element("AXWindow", {0, 0, 100, 100}));
    const auto first = element("AXButton", {0, 0, 10, 10});
    ASSERT_TRUE(tree.add(first, tree.rootId));
    auto again = element("AXButton", {0, 0, 10, 10});
    // The two snapshots are separate objects with their own ids; the shared `ref` alone marks them
    // as the same element.
    again->ref = first->ref; // a second snapshot of the same element
    EXPECT_FALSE(tree.add(again, tree.rootId));
    // Two entries are the window and the first button; the refused snapshot added nothing.
    EXPECT_EQ(tree.size(), 2);
}

TEST(VLUITree, Visibility)
{
    struct Case {
        const char* name;
        const char* parentRole;
        QRectF parentFrame;
        const char* role;
        QRectF frame;
        bool visible;
    };
    // The scrolled-out button starts at y 60, below the scroll area's bottom edge at 50, although
    // it lies inside the 100 high window. The popover reaches from 90 to 140 and still counts as
    // visible. In web areas thin shapes at an edge are hidden: a 1 wide line at the left is, a 1.5
    // wide column is not, and a rule 1 high stays when it spans the parent's full 100. The last
    // row shows that a 1 wide line outside web areas is kept.
    const Case cases[] = {
        {"outside the window", "AXGroup", {0, 0, 100, 100}, "AXButton", {200, 200, 10, 10}, false},
        {"inside the window", "AXGroup", {0, 0, 100, 100}, "AXButton", {10, 10, 10, 10}, true},
        {"scrolled out of its scroll area", "AXScrollArea", {0, 0, 50, 50}, "AXButton", {0, 60, 10, 10}, false},
        {"popover beyond the window", "AXGroup", {0, 0, 100, 100}, "AXPopover", {90, 90, 50, 50}, true},
        {"empty group", "AXGroup", {0, 0, 100, 100}, "AXGroup", {5, 5, 0, 0}, true},
        {"web sliver at the top", "AXWebArea", {0, 0, 100, 100}, "AXGroup", {0, 0, 50, 0.5}, false},
        {"web rule as wide as its parent", "AXWebArea", {0, 0, 100, 100}, "AXGroup", {0, 0, 100, 1}, true},
        {"web line at the left edge", "AXWebArea", {0, 0, 100, 100}, "AXGroup", {0, 10, 1, 50}, false},
        {"web column 1.5 wide at the left edge", "AXWebArea", {0, 0, 100, 100}, "AXGroup", {0, 10, 1.5, 50}, true},
        {"line in a window outside web areas", "AXGroup", {0, 0, 100, 100}, "AXGroup", {0, 0, 1, 50}, true},
    };
    for (const Case& c : cases) {
        // Every case gets its own three-level tree of window, parent and child, so no earlier row
        // can affect the result.
        VLUITree tree(element("AXWindow", {0, 0, 100, 100}));
        const auto parent = element(c.parentRole, c.parentFrame);
        ASSERT_TRUE(tree.add(parent, tree.rootId));
        const auto child = element(c.role, c.frame);
        ASSERT_TRUE(tree.add(child, parent->id));
        EXPECT_EQ(tree.isVisible(child->id), c.visible) << c.name;
    }
}

TEST(EditMenuRule, MatchesByIdentifierOrByLetterAndExactTitle)
{
    struct Case {
        const char* name;
        std::optional<QString> identifier;
        std::optional<QString> commandLetter;
        std::optional<QString> title;
        bool matches;
    };
    // A matching identifier is enough by itself, whatever the title says. Otherwise the upper-case
    // letter and a complete known title are both needed: "x-menu-7" does not match, but C with
    // "Kopieren" does, while C with "Copy Link" does not.
    const Case cases[] = {
        {"identifier wins over the title", QString("copy:"), std::nullopt, QString("Whatever"), true},
        {"letter and title without identifier", std::nullopt, QString("C"), QString("Copy"), true},
        {"German title", QString("x-menu-7"), QString("C"), QString("Kopieren"), true},
        {"title only begins with Copy", std::nullopt, QString("C"), QString("Copy Link"), false},
        {"lower-case letter", std::nullopt, QString("c"), QString("Copy"), false},
        {"no letter", std::nullopt, std::nullopt, QString("Copy"), false},
    };
    for (const Case& c : cases) {
        ScriptedAccessibleElement item;
        // Attributes without a value are left unset, so the rule meets a missing attribute and not
        // an empty string.
        if (c.identifier)
            item.setAttribute("AXIdentifier", *c.identifier);
        if (c.commandLetter)
            item.setAttribute("AXMenuItemCmdChar", *c.commandLetter);
        if (c.title)
            item.setAttribute("AXTitle", *c.title);
        EXPECT_EQ(AxManager::matchesMenuItem(item, SystemMenuItem::copy), c.matches) << c.name;
    }
    EXPECT_EQ(systemMenuItemFromRawValue("paste:"), SystemMenuItem::paste);
    // The lookup is case-sensitive, so a capital P finds nothing.
    EXPECT_EQ(systemMenuItemFromRawValue("Paste:"), std::nullopt);
    EXPECT_EQ(localizedTitles(SystemMenuItem::cut).size(), 33); // duplicates across languages collapse
}

namespace {

// `done` is needed because an empty value without an error is also a valid result and could not be
// told from an operation that is still running.
struct Outcome {
    std::optional<QString> value;
    std::exception_ptr error;
    bool done = false;
};

/// Runs `runWithTimeout(seconds, operation)` to its end on the event loop.
template <typename Operation> std::shared_ptr<Outcome> race(double seconds, Operation operation)
{
    // Shared with the coroutine, which may still write to it after the wait below has given up.
    auto outcome = std::make_shared<Outcome>();
    // State is passed as parameters, which live in the coroutine frame; captures would be gone
    // once this temporary lambda is destroyed.
    [](std::shared_ptr<Outcome> out, double limit, Operation op) -> QCoro::Task<void> {
        try {
            out->value = co_await runWithTimeout(limit, std::move(op));
        } catch (...) {
            out->error = std::current_exception();
        }
        out->done = true;
    }(outcome, seconds, std::move(operation));
    EXPECT_TRUE(test::waitUntil([&] { return outcome->done; }, 10000));
    return outcome;
}

// The type behind an exception_ptr can only be seen by rethrowing it. A null pointer and every
// other exception type give false.
bool isTimeout(const std::exception_ptr& error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const TimeoutError&) {
        return true;
    } catch (...) {
    }
    return false;
}

} // namespace

TEST(RunWithTimeout, ReturnsValueErrorOrTimeoutAtTheBound)
{
    // An operation that returns no value has still finished, so it must not be reported as a
    // timeout.
    const auto none = race(1.0, [](std::stop_token) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; });
    EXPECT_FALSE(none->error);
    EXPECT_EQ(none->value, std::nullopt);

    const auto failed = race(1.0, [](std::stop_token) -> QCoro::Task<std::optional<QString>> {
        // Suspends first, so the exception is thrown after the operation has been resumed by the
        // event loop and not during its first run.
        co_await QCoro::sleepFor(std::chrono::milliseconds(10));
        throw std::runtime_error("script failed");
    });
    EXPECT_TRUE(failed->error);
    EXPECT_FALSE(isTimeout(failed->error));

    // An operation that ignores its stop request does not hold the caller:
    // the call ends at its bound, not when the operation ends.
    auto ended = std::make_shared<bool>(false);
    // The bound is 200 ms and the operation sleeps for 1500 ms. An elapsed time under 1000 ms
    // therefore shows that the call returned at its bound, with room on both sides for a slow
    // machine.
    QElapsedTimer timer;
    timer.start();
    const auto late = race(0.2, [ended](std::stop_token) -> QCoro::Task<std::optional<QString>> {
        co_await QCoro::sleepFor(std::chrono::milliseconds(1500));
        *ended = true;
        co_return QString("late");
    });
    EXPECT_TRUE(isTimeout(late->error));
    EXPECT_LT(timer.elapsed(), 1000);
    // Still false here, which shows that the operation was left behind and had not finished.
    // Waiting for it afterwards keeps it from running on into a later test.
    EXPECT_FALSE(*ended);
    // The abandoned operation still ends safely on its own.
    EXPECT_TRUE(test::waitUntil([&] { return *ended; }, 5000));
}

TEST(WorkspaceApplication, AddressAndHost)
{
    EXPECT_EQ(WorkspaceApplication::make("Files", std::nullopt),
              (WorkspaceApplication{"Files", std::nullopt, std::nullopt}));
    EXPECT_EQ(WorkspaceApplication::make("Chromium", QString("https://example.org/a?b")).domain,
              QString("example.org"));
    // An address without a host gives an empty domain, whereas no address at all gives no domain,
    // as in the first check.
    EXPECT_EQ(WorkspaceApplication::make("Chromium", QString("about:blank")).domain, QString(""));
    EXPECT_EQ(WorkspaceApplication::make("Chromium", QString("file:///tmp/x.html")).domain, QString(""));
    EXPECT_EQ(WorkspaceApplication::make("Chromium", QString("not a url at all")).domain, QString(""));
}

TEST(ContextWords, MentionsAndFrequentUnknownWords)
{
    // A mention starts with @ and keeps its trailing punctuation, as in "@anna:"; a word that
    // merely ends in @ is left out.
    EXPECT_EQ(AxManager::mentions("ping @anna: and @bob, not me@"), QStringList({"@anna:", "@bob,"}));
    // "zxq" and "qqfrob" both appear three times as plain words, but only "zxq" is expected:
    // "ZXQ-9" supplies its fourth occurrence, so case and the suffix do not keep it apart. "the"
    // also appears four times and is dropped as a known word.
    const QStringList words =
        AxManager::frequentUnknownWords("ZXQ-9 zxq zxq zxq the the the the build build build qqfrob qqfrob qqfrob");
    EXPECT_TRUE(words.contains("zxq"));
    EXPECT_FALSE(words.contains("the"));
    EXPECT_FALSE(words.contains("qqfrob")); // three times only
}

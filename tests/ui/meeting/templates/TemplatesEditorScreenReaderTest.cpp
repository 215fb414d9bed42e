// The summary templates editor worked over a real accessibility bus, as a
// screen reader's user does: the template's name is pressed into a rename
// whose field and buttons are named, and the icon button opens a grid of
// named radio buttons, the current icon checked, one pressed to choose it.
#include "support/AtspiClient.h"
#include "support/EventLoop.h"
#include "support/ScreenReaderDesktop.h"
#include "support/SkipOrFail.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace templates_reader {

using velm::test::AtspiClient;
using velm::test::AtspiNode;
using velm::test::ScreenReaderDesktop;

// Role numbers as the accessibility bus reports them. The first two are both accepted for the
// rename's field, the third is what an icon cell must have.
constexpr unsigned kTextRole = 61, kEntryRole = 79, kRadioButtonRole = 44;

// Runs the editor as an application of its own and sees it only through the bus, so a name, role
// or state that the editor does not export cannot be found here. Lookups start from a freshly read
// root each time they are tried.
class TemplatesEditorScreenReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // This check comes before the desktop is started, as the start depends on both tools.
        if (!ScreenReaderDesktop::toolsInstalled())
            SKIP_OR_FAIL_UNDER_CI("Xvfb and dbus-daemon are needed for the accessibility bus");
        ASSERT_TRUE(m_data.isValid());
        const QString error = m_desktop.start();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        reader = &m_desktop.reader();
        // The word compared is the one the application prints after showing its window, so no test
        // body runs before then. The temporary folder goes along as the first argument and becomes
        // the home of the template store.
        ASSERT_EQ(m_desktop.launch(QStringLiteral(VELM_TEMPLATES_EDITOR_ACCESSIBLE_APP), {m_data.path()}), "ready");
    }

    std::optional<AtspiNode> root() const { return m_desktop.application(); }
    /// The showing control named `name` with an action, waited for.
    std::optional<AtspiNode> control(const QString& name) const
    {
        // The result of the wait is dropped on purpose: after 20 seconds without a match `found`
        // is still empty, and the caller's assertion reports it with its own message.
        std::optional<AtspiNode> found;
        velm::test::waitUntil(
            [&] {
                // The application may not be on the bus yet, or its tree may change between two
                // tries, so the root is read again on each one.
                const std::optional<AtspiNode> from = root();
                found = from ? reader->findControl(*from, name) : std::nullopt;
                return found.has_value();
            },
            20000);
        return found;
    }
    bool press(const AtspiNode& node) const
    {
        // Presses by the first action the node offers, whatever its name. The emptiness check must
        // stay in front, since first() on an empty list is not allowed.
        const QStringList actions = reader->actionNames(node);
        return !actions.isEmpty() && reader->doAction(node, actions.first());
    }

    // Borrowed from `m_desktop`, and null until SetUp has started the desktop.
    AtspiClient* reader = nullptr;

private:
    // Declared before the desktop, so it is destroyed after it: the folder is still there while
    // the desktop is taken down.
    QTemporaryDir m_data;
    ScreenReaderDesktop m_desktop;
};

TEST_F(TemplatesEditorScreenReaderTest, TheRenameAndTheIconGridAreNamedAndWorkedByTheirActions)
{
    ASSERT_TRUE(reader->isConnected()) << "no accessibility bus";
    const std::optional<AtspiNode> name = control(QStringLiteral("Template name"));
    ASSERT_TRUE(name) << "the editor shows no template name";
    ASSERT_TRUE(press(*name));
    // The rename: a text field and its confirm button, both named.
    std::optional<AtspiNode> field;
    // The name alone would not do here: the control just pressed is called "Template name" too.
    // The role tells the field from it, and the showing state rules out a field that is in the
    // tree but not on screen.
    EXPECT_TRUE(velm::test::waitUntil(
        [&] {
            const std::optional<AtspiNode> from = root();
            field = from ? reader->find(*from,
                                        [&](const AtspiNode& node) {
                                            const unsigned role = reader->role(node);
                                            return (role == kTextRole || role == kEntryRole) &&
                                                   reader->hasState(node, AtspiClient::State::showing) &&
                                                   reader->name(node) == QLatin1String("Template name");
                                        })
                         : std::nullopt;
            return field.has_value();
        },
        20000))
        << "the rename's text field is not named \"Template name\"";
    const std::optional<AtspiNode> save = control(QStringLiteral("Save name"));
    ASSERT_TRUE(save) << "the rename's confirm button is not named \"Save name\"";
    ASSERT_TRUE(press(*save));

    // The icon grid: radio buttons named for their icons, the current one checked.
    const std::optional<AtspiNode> icon = control(QStringLiteral("Template icon"));
    ASSERT_TRUE(icon);
    ASSERT_TRUE(press(*icon));
    const std::optional<AtspiNode> star = control(QStringLiteral("Star"));
    ASSERT_TRUE(star) << "the open icon grid has no \"Star\" on the bus";
    EXPECT_EQ(reader->role(*star), kRadioButtonRole);
    // "Star" serves only as a way in: its parent is the grid, and the other cells are read as that
    // parent's children.
    const std::optional<AtspiNode> grid = reader->parent(*star);
    ASSERT_TRUE(grid);
    // The grid carries the same name as the button that opens it.
    EXPECT_EQ(reader->name(*grid), QStringLiteral("Template icon"));
    int checked = 0;
    QStringList unnamed;
    QString other; // an icon not chosen now
    // One pass counts the checked cells, collects the paths of nameless ones for the failure
    // message, and keeps the first named cell that is not checked as the icon to choose.
    for (const AtspiNode& cell : reader->children(*grid)) {
        const bool on = reader->hasState(cell, AtspiClient::State::checked);
        checked += on ? 1 : 0;
        if (reader->name(cell).trimmed().isEmpty())
            unnamed << cell.path;
        else if (!on && other.isEmpty())
            other = reader->name(cell);
    }
    // Two checked cells would break the radio group; none is accepted.
    EXPECT_LE(checked, 1);
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(u", ").toStdString();
    ASSERT_FALSE(other.isEmpty());
    const std::optional<AtspiNode> choice = control(other);
    ASSERT_TRUE(choice);
    ASSERT_TRUE(press(*choice));
    // The grid counts as closed once the chosen name is gone from the tree. The test of `from`
    // keeps a missing application from passing as a closed grid.
    EXPECT_TRUE(velm::test::waitUntil(
        [&] {
            const std::optional<AtspiNode> from = root();
            return from && !reader->findControl(*from, other);
        },
        20000))
        << "choosing an icon left the grid open";
    const std::optional<AtspiNode> reopen = control(QStringLiteral("Template icon"));
    ASSERT_TRUE(reopen);
    ASSERT_TRUE(press(*reopen));
    const std::optional<AtspiNode> chosen = control(other);
    ASSERT_TRUE(chosen);
    // control() waits for the name and not for the state, so the check mark is polled separately.
    EXPECT_TRUE(velm::test::waitUntil([&] { return reader->hasState(*chosen, AtspiClient::State::checked); }, 20000))
        << "the chosen icon \"" << other.toStdString() << "\" is not checked in the grid";
}

} // namespace templates_reader

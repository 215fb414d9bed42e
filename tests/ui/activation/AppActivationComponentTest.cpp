/*
 * Tests the component that lets a mode choose its applications and websites, from the chips
 * through the search field to the results panel, and then the search field alone. The fixture
 * feeds it from a rig of published applications and records the lists it emits after edits. Tests
 * that call the component directly need no window; the one that types must first show it and wait
 * for the focus. Return goes to the open panel's focused row, or to the field's own submission
 * when no handler is set.
 */
#include "ui/activation/AppActivationComponent.h"
#include "ui/activation/ActivationChipView.h"

#include "ActivationTestRig.h"
#include "support/EventLoop.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace velm;

namespace {

QStringList ids(const QList<ActivationItem>& items)
{
    QStringList list;
    for (const ActivationItem& item : items)
        list << item.id();
    return list;
}

QStringList appNames(const QList<ActivationApp>& apps)
{
    QStringList list;
    for (const ActivationApp& app : apps)
        list << app.name;
    return list;
}

class Components : public ::testing::Test {
protected:
    // Builds the new component before the assignment destroys the old one, so earlier references
    // end here. The lists are taken by value, which lets a caller pass those of the component
    // about to be replaced. The recorded edits are not reset and run on across components.
    AppActivationComponent& component(QStringList apps = {}, QStringList sites = {})
    {
        made = std::make_unique<AppActivationComponent>(
            AppActivationComponent::Dependencies{rig.source, rig.icons, nullptr, nullptr}, apps, sites);
        QObject::connect(made.get(), &AppActivationComponent::activationAppsEdited,
                         [this](const QStringList& list) { editedApps << list; });
        QObject::connect(made.get(), &AppActivationComponent::activationSitesEdited,
                         [this](const QStringList& list) { editedSites << list; });
        return *made;
    }
    /// Shows the component in a window and waits until its field has the focus.
    void focus(AppActivationComponent& shown)
    {
        // Adding the component to the layout makes the window its parent, although made owns it as
        // well; TearDown resolves this. A failed assertion here leaves this helper but not the
        // calling test.
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        layout->addWidget(&shown);
        ASSERT_TRUE(test::showActive(*window));
        ASSERT_TRUE(test::waitUntil([&] { return shown.isSearchFocused(); }, 3000));
    }
    void TearDown() override
    {
        // A window deletes its children. Without detaching the component first, resetting the
        // window would delete it and resetting made would delete it a second time.
        if (made)
            made->setParent(nullptr);
        window.reset();
        made.reset();
    }

    test::ActivationRig rig;
    std::unique_ptr<AppActivationComponent> made;
    std::unique_ptr<QWidget> window;
    // Holds one entry per edit signal, each with the whole list after the edit, so the last entry
    // is the current state and the size counts the edits.
    QList<QStringList> editedApps;
    QList<QStringList> editedSites;
};

} // namespace

TEST_F(Components, ChipsKeepTheModesOrderThenTheOrderOfAdding)
{
    AppActivationComponent& shown = component({"Firefox", "Gedit", "Firefox"}, {"s.com"});
    // The second Firefox gives no chip of its own, and applications come before sites at the
    // start.
    EXPECT_EQ(ids(shown.chosenItems()), (QStringList{"app-Firefox", "app-Gedit", "site-s.com"}));
    EXPECT_EQ(
        shown.explanationText(),
        QStringLiteral("This mode activates automatically whenever you're in one of the apps or websites below."));
    // Later additions go to the end in the order they were made, so the site t.com stands before
    // the application Zed instead of joining the other group.
    shown.addWebsite(QStringLiteral("t.com"));
    shown.addApp(QStringLiteral("Zed"));
    EXPECT_EQ(ids(shown.chosenItems()),
              (QStringList{"app-Firefox", "app-Gedit", "site-s.com", "site-t.com", "app-Zed"}));
    // Removing takes every copy of the value.
    shown.removeItem(ActivationItem::app(QStringLiteral("Firefox")));
    EXPECT_EQ(shown.activationApps(), (QStringList{"Gedit", "Zed"}));
    EXPECT_EQ(ids(shown.chosenItems()), (QStringList{"app-Gedit", "site-s.com", "site-t.com", "app-Zed"}));
    // Chips show the display name, unknown names as they are.
    ASSERT_EQ(shown.chips().size(), 4);
    EXPECT_EQ(shown.chips().first()->displayName(), QStringLiteral("Text Editor"));
    EXPECT_EQ(shown.chips().first()->removeButton()->accessibleName(), QStringLiteral("Remove Text Editor"));
    EXPECT_EQ(editedApps.last(), (QStringList{"Gedit", "Zed"}));
    EXPECT_EQ(editedSites.last(), (QStringList{"s.com", "t.com"}));

    // Values held already, and empty domains, change nothing.
    const qsizetype edits = editedApps.size() + editedSites.size();
    shown.addApp(QStringLiteral("Zed"));
    shown.addWebsite(QStringLiteral("t.com"));
    shown.addWebsite(QString());
    EXPECT_EQ(editedApps.size() + editedSites.size(), edits);

    // A component made again starts from the lists: applications first.
    AppActivationComponent& again = component(shown.activationApps(), shown.activationSites());
    EXPECT_EQ(ids(again.chosenItems()), (QStringList{"app-Gedit", "app-Zed", "site-s.com", "site-t.com"}));

    // A chip's remove button removes its item.
    again.chips().first()->removeButton()->click();
    // The removal is polled for, since it need not be complete when click returns.
    ASSERT_TRUE(test::waitUntil([&] { return again.activationApps() == QStringList{"Zed"}; }));
}

TEST_F(Components, ClearAllFromSixItems)
{
    AppActivationComponent& shown = component({"A", "B", "C"}, {"a.com", "b.com"});
    // Three applications and two sites make five items, one short of the button's threshold; c.com
    // is the sixth. The component is never shown here, so isVisible would be false either way,
    // while isHidden tells whether the button itself was hidden.
    EXPECT_TRUE(shown.clearAllButton()->isHidden());
    shown.addWebsite(QStringLiteral("c.com"));
    EXPECT_FALSE(shown.clearAllButton()->isHidden());
    shown.clearAllButton()->click();
    EXPECT_TRUE(shown.activationApps().isEmpty());
    EXPECT_TRUE(shown.activationSites().isEmpty());
    EXPECT_TRUE(shown.chosenItems().isEmpty());
    EXPECT_EQ(shown.explanationText(),
              QStringLiteral("Add apps or websites to automatically switch to this mode when you're using them."));
}

TEST_F(Components, CategoriesAddTheirApplicationsAndSites)
{
    AppActivationComponent& shown = component({"Zed"}, {"notion.so"});
    // In the rig's catalogue, Gedit and Zed are both labelled as text editors. Zed and notion.so
    // are held already, so only Gedit and docs.google.com are appended, and the existing entries
    // keep their places.
    shown.addCategory(QStringLiteral("text-editing"));
    EXPECT_EQ(shown.activationApps(), (QStringList{"Zed", "Gedit"}));
    EXPECT_EQ(shown.activationSites(), (QStringList{"notion.so", "docs.google.com"}));
    // Everything held already: nothing changes.
    const qsizetype edits = editedApps.size() + editedSites.size();
    shown.addCategory(QStringLiteral("text-editing"));
    shown.addCategory(QStringLiteral("no-such-category"));
    EXPECT_EQ(editedApps.size() + editedSites.size(), edits);
}

TEST_F(Components, SearchPanelAndSubmit)
{
    // Nine tools on top of the rig's five applications give the search more matches than the
    // picker needs for one page, and none of them has a catalogue entry.
    QList<ActivationApp> many = test::ActivationRig::apps();
    for (int index = 0; index < 9; ++index)
        many << test::ActivationRig::app(QStringLiteral("Tool %1").arg(index));
    rig.source.publish(many, test::ActivationRig::catalogue(), test::ActivationRig::topNames());
    AppActivationComponent& shown = component({"Thunderbird"});
    focus(shown);
    // Showing read the fixture again; wait for it.
    ASSERT_TRUE(test::waitUntil([&] { return !rig.source.isReading(); }));
    // The rig's readers return just its five applications, so the read started by showing replaces
    // the longer list. Publishing again before that read has ended would let it overwrite the
    // tools.
    rig.source.publish(many, test::ActivationRig::catalogue(), test::ActivationRig::topNames());

    EXPECT_EQ(shown.searchState(), ActivationSearchState::focused);
    // Top names are found ignoring case; unknown ones are dropped.
    EXPECT_EQ(appNames(shown.offeredTopApps()), (QStringList{"Slack"}));
    QStringList offered;
    for (const ActivationCategory& category : shown.filteredCategories())
        offered << category.id;
    // Messaging, Mail and Coding through installed apps; the four with sites always.
    EXPECT_EQ(offered, (QStringList{"mail", "messaging", "ai-chat", "text-editing", "coding", "social"}));
    shown.openPanel();
    ASSERT_TRUE(shown.resultsPanel());

    QTest::keyClicks(shown.searchField(), QStringLiteral("tool"));
    EXPECT_EQ(shown.searchState(), ActivationSearchState::searching);
    // Matching ignores case, so "tool" finds Tool 0 to Tool 8. The limit applies to the panel's
    // rows, while filteredApps keeps all nine.
    EXPECT_EQ(shown.filteredApps().size(), 9);
    ASSERT_TRUE(shown.resultsPanel());
    EXPECT_EQ(shown.resultsPanel()->rows().size(), AppActivationComponent::kMaxFilteredApps);
    // Return confirms the panel's focused first row.
    QTest::keyClick(shown.searchField(), Qt::Key_Return);
    EXPECT_EQ(shown.activationApps(), (QStringList{"Thunderbird", "Tool 0"}));
    // A confirmed choice clears the text and closes the panel but leaves the focus in the field,
    // so the next search can be typed at once.
    EXPECT_TRUE(shown.searchField()->text().isEmpty());
    EXPECT_FALSE(shown.panel());
    EXPECT_TRUE(shown.isSearchFocused());

    // A category found by its name adds its applications and sites.
    QTest::keyClicks(shown.searchField(), QStringLiteral("text"));
    ASSERT_TRUE(shown.resultsPanel());
    EXPECT_EQ(shown.resultsPanel()->rows().first(),
              (ActivationPanelRow{ActivationPanelRow::Kind::category, QStringLiteral("text-editing")}));
    QTest::keyClick(shown.searchField(), Qt::Key_Return);
    // Gedit comes before Zed because the category's applications are added in the order in which
    // they were published.
    EXPECT_EQ(shown.activationApps(), (QStringList{"Thunderbird", "Tool 0", "Gedit", "Zed"}));
    EXPECT_EQ(shown.activationSites(), (QStringList{"docs.google.com", "notion.so"}));

    // Held applications are never found again; submitting adds the first match.
    QTest::keyClicks(shown.searchField(), QStringLiteral("e"));
    EXPECT_FALSE(appNames(shown.filteredApps()).contains(QStringLiteral("Thunderbird")));
    // With the panel closed there is no focused row to confirm, so submitSearch takes the first
    // match itself. Gedit and Thunderbird also contain an "e" but are held, which leaves Firefox.
    shown.closePanel();
    shown.submitSearch();
    EXPECT_EQ(shown.activationApps().last(), QStringLiteral("Firefox"));

    // An address becomes its query domain.
    QTest::keyClicks(shown.searchField(), QStringLiteral("https://www.Example.com/"));
    EXPECT_EQ(shown.searchState(), ActivationSearchState::urlDetected);
    ASSERT_TRUE(shown.resultsPanel());
    QTest::keyClick(shown.searchField(), Qt::Key_Return);
    EXPECT_EQ(shown.activationSites(), (QStringList{"docs.google.com", "notion.so", "example.com"}));

    // No match: Return does nothing and the text stays.
    QTest::keyClicks(shown.searchField(), QStringLiteral("qqq"));
    ASSERT_TRUE(shown.resultsPanel());
    EXPECT_TRUE(shown.resultsPanel()->showsNoMatches());
    const QStringList before = shown.activationApps();
    QTest::keyClick(shown.searchField(), Qt::Key_Return);
    EXPECT_EQ(shown.activationApps(), before);
    EXPECT_EQ(shown.searchField()->text(), QStringLiteral("qqq"));

    // Escape gives the focus up and closes the panel.
    QTest::keyClick(shown.searchField(), Qt::Key_Escape);
    // Losing the focus may take a turn of the event loop, so it is waited for before the panel and
    // the state are checked.
    ASSERT_TRUE(test::waitUntil([&] { return !shown.isSearchFocused(); }));
    EXPECT_FALSE(shown.panel());
    EXPECT_EQ(shown.searchState(), ActivationSearchState::idle);
}

TEST(ActivationSearchFields, KeysGoToTheHandlerOrSubmit)
{
    // The field works with this handler, so the handler is declared first and outlives it. Its
    // actions start out unset, which is the first half of the test.
    ActivationArrowKeyHandler handler;
    ActivationSearchField field(handler);
    ASSERT_TRUE(test::showActive(field));
    QSignalSpy submitted(&field, &ActivationSearchField::submitted);
    QSignalSpy blurred(&field, &ActivationSearchField::blurred);
    QTest::keyClicks(&field, QStringLiteral("abc"));
    // Position 1 lies inside "abc", so a jump of the caret to either end would be noticed.
    field.setCursorPosition(1);
    QTest::keyClick(&field, Qt::Key_Return);
    QTest::keyClick(&field, Qt::Key_Down);
    QTest::keyClick(&field, Qt::Key_Up);
    // With no confirm action set, Return emits submitted.
    EXPECT_EQ(submitted.count(), 1);
    EXPECT_EQ(field.cursorPosition(), 1); // the arrows never move the caret

    QStringList calls;
    handler.onArrowDown = [&] { calls << "down"; };
    handler.onArrowUp = [&] { calls << "up"; };
    handler.onConfirm = [&] { calls << "confirm"; };
    handler.onEscape = [&] { calls << "escape"; };
    QTest::keyClick(&field, Qt::Key_Down);
    QTest::keyClick(&field, Qt::Key_Up);
    QTest::keyClick(&field, Qt::Key_Return);
    QTest::keyClick(&field, Qt::Key_Escape);
    // Escape is missing from the calls although onEscape is set: the field gives up its focus
    // instead, which the blurred signal shows. Return now goes to onConfirm, so submitted stays at
    // 1.
    EXPECT_EQ(calls, (QStringList{"down", "up", "confirm"}));
    EXPECT_EQ(submitted.count(), 1);
    EXPECT_EQ(blurred.count(), 1);
    EXPECT_FALSE(field.hasFocus());
    EXPECT_EQ(field.placeholderText(), QStringLiteral("App name or website URL"));
    EXPECT_FALSE(field.accessibleName().isEmpty());
}

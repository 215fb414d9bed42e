/*
 * Drives the results panel without its search field: a test builds a panel for one search state,
 * then calls the actions the panel installed in a shared key handler, as the field would on a key
 * press. Rows are compared as kind and text, and selections are observed through signals. The
 * fixture holds one panel at a time, so building the next one ends the life of the previous one.
 */
#include "ui/activation/ActivationResultsPanel.h"
#include "ui/activation/ActivationSearchField.h"

#include "ActivationTestRig.h"

#include <QAbstractButton>
#include <QApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace velm;
using Row = ActivationPanelRow;
using Kind = ActivationPanelRow::Kind;

namespace {

class ResultsPanels : public ::testing::Test {
protected:
    // Fills the inputs from the rig, always offering the mail and ai-chat categories except in the
    // case below. The assignment to made destroys the earlier panel, so a reference from a
    // previous call must not be used again. Installing the key handlers comes last, which leaves
    // the shared handler acting on the new panel.
    ActivationResultsPanel& panel(ActivationSearchState state, const QString& text = {},
                                  QList<ActivationApp> filtered = {}, QList<ActivationApp> top = {})
    {
        ActivationResultsPanel::Inputs inputs;
        inputs.searchState = state;
        inputs.apps = rig.source.apps();
        inputs.catalogue = rig.source.catalogue();
        for (const char* id : {"mail", "ai-chat"})
            inputs.filteredCategories << *ActivationCategory::withId(QString::fromLatin1(id));
        // A text search without applications stands for no match at all, so the categories go too:
        // "zz  q" gives no rows, while "a" with two applications keeps both categories and has
        // four.
        if (state == ActivationSearchState::searching && !text.isEmpty() && filtered.isEmpty())
            inputs.filteredCategories.clear();
        inputs.filteredApps = std::move(filtered);
        inputs.topApps = std::move(top);
        inputs.searchText = text;
        made = std::make_unique<ActivationResultsPanel>(std::move(inputs), handler, rig.icons, nullptr, 300);
        made->installKeyHandlers();
        return *made;
    }

    // The panel is given the handler and the rig's icons. Members are destroyed in reverse order,
    // so the panel goes before them.
    test::ActivationRig rig;
    ActivationArrowKeyHandler handler;
    std::unique_ptr<ActivationResultsPanel> made;
};

} // namespace

TEST_F(ResultsPanels, RowsOfEachState)
{
    const ActivationApp slack = test::ActivationRig::app(QStringLiteral("Slack"));
    const ActivationApp zed = test::ActivationRig::app(QStringLiteral("Zed"));
    EXPECT_TRUE(panel(ActivationSearchState::idle).rows().isEmpty());
    {
        // Laid out as shown: every row in view, as wide as the panel.
        ActivationResultsPanel& shown = panel(ActivationSearchState::focused);
        shown.show();
        QApplication::processEvents();
        const QAbstractButton* mail = shown.rowButton({Kind::category, "mail"});
        EXPECT_TRUE(shown.rect().contains(mail->mapTo(&shown, mail->rect().bottomRight())));
        EXPECT_GT(mail->width(), 250);
    }
    EXPECT_EQ(panel(ActivationSearchState::focused, {}, {}, {slack}).rows(),
              (QList<Row>{{Kind::category, "mail"}, {Kind::category, "ai-chat"}, {Kind::app, "Slack"}}));
    EXPECT_EQ(
        panel(ActivationSearchState::searching, QStringLiteral("a"), {slack, zed}).rows(),
        (QList<Row>{{Kind::category, "mail"}, {Kind::category, "ai-chat"}, {Kind::app, "Slack"}, {Kind::app, "Zed"}}));
    ActivationResultsPanel& address =
        panel(ActivationSearchState::urlDetected, QStringLiteral("HTTP://WWW.Docs.io/a/"));
    EXPECT_EQ(address.rows(), (QList<Row>{{Kind::website, "docs.io/a"}}));
    EXPECT_EQ(address.rowButton({Kind::website, "docs.io/a"})->accessibleName(),
              QStringLiteral("Add website docs.io/a"));

    ActivationResultsPanel& none = panel(ActivationSearchState::searching, QStringLiteral("zz  q"));
    EXPECT_TRUE(none.rows().isEmpty());
    EXPECT_TRUE(none.showsNoMatches());
    // The two spaces inside the search text must survive into the message.
    EXPECT_EQ(none.noMatchesText(), QStringLiteral("No matches for \u201Czz  q\u201D"));
    QSignalSpy apps(&none, &ActivationResultsPanel::appSelected);
    handler.onConfirm();
    EXPECT_EQ(apps.count(), 0);
    EXPECT_LE(none.height(), ActivationResultsPanel::kMaxHeight);
}

TEST_F(ResultsPanels, KeyboardFocusHoverAndConfirm)
{
    const ActivationApp slack = test::ActivationRig::app(QStringLiteral("Slack"));
    ActivationResultsPanel& shown = panel(ActivationSearchState::focused, {}, {}, {slack});
    QSignalSpy apps(&shown, &ActivationResultsPanel::appSelected);
    QSignalSpy categories(&shown, &ActivationResultsPanel::categorySelected);
    const Row mail{Kind::category, "mail"};
    const Row chat{Kind::category, "ai-chat"};
    const Row slackRow{Kind::app, "Slack"};
    // A new panel starts with the keyboard focus on its first row, so Return works without an
    // arrow key.
    EXPECT_EQ(shown.focusedRow(), mail);

    handler.onArrowUp(); // no wrap-around at the top
    EXPECT_EQ(shown.focusedRow(), mail);
    // From mail, three steps down go to ai-chat, to Slack, and then stay on Slack.
    handler.onArrowDown();
    handler.onArrowDown();
    handler.onArrowDown(); // nor at the bottom
    EXPECT_EQ(shown.focusedRow(), slackRow);
    handler.onConfirm();
    ASSERT_EQ(apps.count(), 1);
    // Taking the entry out empties the spy, so a later count of 1 means one new signal.
    EXPECT_EQ(apps.takeFirst().at(0).toString(), QStringLiteral("Slack"));

    // The mouse takes over: the keyboard focus goes, the hovered row lights up.
    shown.setHovered(chat, true);
    EXPECT_FALSE(shown.focusedRow());
    EXPECT_TRUE(shown.isHighlighted(chat));
    // Return now picks the first row, not the hovered one.
    handler.onConfirm();
    ASSERT_EQ(categories.count(), 1);
    EXPECT_EQ(categories.takeFirst().at(0).toString(), QStringLiteral("mail"));
    // Down starts again from the top while the hovered row stays lit.
    handler.onArrowDown();
    EXPECT_EQ(shown.focusedRow(), mail);
    EXPECT_TRUE(shown.isHighlighted(chat));
    EXPECT_TRUE(shown.isHighlighted(mail));
    shown.setHovered(chat, false);
    EXPECT_FALSE(shown.hoveredRow());
    // Up from no focus starts at the last row.
    shown.setHovered(chat, true);
    handler.onArrowUp();
    EXPECT_EQ(shown.focusedRow(), slackRow);

    // A click on a row selects it.
    shown.rowButton(chat)->click();
    ASSERT_EQ(categories.count(), 1);
    EXPECT_EQ(categories.takeFirst().at(0).toString(), QStringLiteral("ai-chat"));
    EXPECT_EQ(shown.rowButton(slackRow)->accessibleName(), QStringLiteral("App Slack"));

    // The actions outlive the panel harmlessly.
    made.reset();
    handler.onArrowDown();
    handler.onConfirm();
}

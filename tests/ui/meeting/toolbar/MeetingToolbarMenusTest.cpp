/*
 * Checks the toolbar's two menus in two halves: first the plain data behind them, then the widget
 * that shows it. Row lists, display names and positions come from static functions that take their
 * inputs as arguments, so tables of cases can pin order, labels, check marks and sizes without a
 * window. The second half turns those rows into entries for one shared menu widget, then clicks,
 * types, drags, grabs and queries it. The widget registers row frames in a drag state that the
 * test declares first, so the state outlives the menu.
 */
#include "ui/meeting/toolbar/MeetingActionsMenu.h"
#include "ui/meeting/toolbar/MeetingMenuPlacement.h"
#include "ui/meeting/toolbar/MeetingTemplateMenu.h"

#include "support/GlyphContrast.h"

#include <gtest/gtest.h>

namespace velm {
namespace {

using Kind = MeetingTemplateMenu::RowKind;
using Action = MeetingToolbarAction;

// The prompt is the same for every template, since these tests vary the key, name and icon.
// Without an icon argument the icon name is empty, which rows() is expected to turn into the
// document symbol.
MeetingTemplate makeTemplate(const QString& key, const QString& name, const QString& icon = {})
{
    MeetingTemplate entry;
    entry.key = key;
    entry.name = name;
    entry.iconName = icon;
    entry.prompt = QStringLiteral("Write the notes.");
    return entry;
}

// Reduces rows to their kinds so that one comparison covers both the order and the number of rows.
QList<Kind> kinds(const QList<MeetingTemplateMenu::Row>& rows)
{
    QList<Kind> result;
    for (const auto& row : rows)
        result.append(row.kind);
    return result;
}

TEST(MeetingTemplateMenuTest, RowsFollowTheCommandsTheWindowOffers)
{
    const QList<MeetingTemplate> starred{makeTemplate("a", "Alpha", "star"), makeTemplate("b", "Beta")};
    // Heights follow from the row count: three rows give 3 × 31 + 5 = 98, and a fourth without a
    // separator gives 129. Regenerate also brings the separator, so four rows then come to 135.
    // The full menu of six rows is 6 × 31 + 5 + 6 = 197, which the last case writes as (2 + 2) ×
    // 31 + 5 + 68.
    const struct {
        const char* name;
        MeetingTemplateMenu::Commands commands;
        QList<Kind> kinds;
        qreal height;
    } cases[] = {
        {"none", {false, false, false}, {Kind::defaultSummary, Kind::starredTemplate, Kind::starredTemplate}, 98},
        {"view only",
         {true, false, false},
         {Kind::defaultSummary, Kind::starredTemplate, Kind::starredTemplate, Kind::allTemplates},
         129},
        {"regenerate only",
         {false, false, true},
         {Kind::defaultSummary, Kind::starredTemplate, Kind::starredTemplate, Kind::regenerate},
         135},
        {"all",
         {true, true, true},
         {Kind::defaultSummary, Kind::starredTemplate, Kind::starredTemplate, Kind::allTemplates, Kind::newTemplate,
          Kind::regenerate},
         (2 + 2) * 31 + 5 + 68},
    };
    for (const auto& c : cases) {
        const auto rows = MeetingTemplateMenu::rows(starred, std::nullopt, c.commands);
        EXPECT_EQ(kinds(rows), c.kinds) << c.name;
        EXPECT_DOUBLE_EQ(MeetingTemplateMenu::contentSize(rows).height(), c.height) << c.name;
        // Counts the rows that open the second section. One is expected if either new template or
        // regenerate is offered, and still just one when both are; viewing all templates alone
        // adds none.
        int separators = 0;
        for (const auto& row : rows) {
            separators += row.secondSection ? 1 : 0;
            // Rows that pick a summary or a template register a frame; the command rows must not,
            // so that press-and-drag finds choices and passes over commands.
            EXPECT_EQ(row.registersFrame, row.kind == Kind::defaultSummary || row.kind == Kind::starredTemplate)
                << c.name;
        }
        EXPECT_EQ(separators, c.commands.newTemplate || c.commands.regenerate ? 1 : 0) << c.name;
    }
    // Without starred templates and with every command: 200 × 135.
    const auto empty = MeetingTemplateMenu::rows({}, std::nullopt, {true, true, true});
    // Four rows and one separator: 4 × 31 + 5 + 6 = 135.
    EXPECT_EQ(MeetingTemplateMenu::contentSize(empty), QSizeF(200, 135));
}

TEST(MeetingTemplateMenuTest, OnlyTheSelectedRowIsChecked)
{
    const QList<MeetingTemplate> starred{makeTemplate("a", "Alpha", "star"), makeTemplate("b", QString(200, 'x'))};
    // An empty optional means the default summary and checks row 0. A key that is set but matches
    // no starred template checks nothing. That holds for a set but empty key as well, although row
    // 0's own key is empty, so comparing keys alone would not be enough to place the check mark.
    const struct {
        std::optional<QString> selected;
        QList<bool> checked;
    } cases[] = {
        {std::nullopt, {true, false, false}},
        {QStringLiteral("b"), {false, false, true}},
        {QStringLiteral("gone"), {false, false, false}},
        {QString(), {false, false, false}},
    };
    for (const auto& c : cases) {
        const auto rows = MeetingTemplateMenu::rows(starred, c.selected, {});
        QList<bool> checked;
        for (const auto& row : rows)
            checked.append(row.checked);
        EXPECT_EQ(checked, c.checked) << c.selected.value_or("<none>").toStdString();
    }
    const auto rows = MeetingTemplateMenu::rows(starred, std::nullopt, {});
    EXPECT_EQ(rows[0].key, QString());
    // A symbol that can be drawn is kept as given, while the second template's empty icon name
    // becomes the document symbol.
    EXPECT_EQ(rows[1].icon, QStringLiteral("star"));
    EXPECT_EQ(rows[2].icon, QStringLiteral("doc.text"));
    // The 200-character name comes through uncut: rows() does no shortening of its own.
    EXPECT_EQ(rows[2].label.size(), 200);
    // A symbol this build cannot draw gives way to the document symbol.
    const auto unknown =
        MeetingTemplateMenu::rows({makeTemplate("c", "Gamma", "sparkles.tv.not.a.symbol")}, std::nullopt, {});
    EXPECT_EQ(unknown[1].icon, QStringLiteral("doc.text"));
    // The default row's empty key chooses the default summary, never an empty key.
    EXPECT_EQ(MeetingTemplateMenu::choiceForKey(QString()), std::nullopt);
    EXPECT_EQ(MeetingTemplateMenu::choiceForKey("a"), std::optional<QString>("a"));
}

TEST(MeetingTemplateMenuTest, DisplayFallsBackToTheStoredNameThenSummary)
{
    const auto found = makeTemplate("a", "Alpha", "");
    // The key decides first: without one, or with an empty one, the name is Summary even if a
    // stored name or a found template is passed along. With a key, the found template's current
    // name beats the stored one, the stored one stands in for a template that is gone, and Summary
    // is left when that is empty too.
    const struct {
        std::optional<QString> key;
        std::optional<MeetingTemplate> found;
        QString stored;
        QString name;
    } cases[] = {
        {QStringLiteral("a"), found, QStringLiteral("Old"), QStringLiteral("Alpha")},
        {QStringLiteral("gone"), std::nullopt, QStringLiteral("Old"), QStringLiteral("Old")},
        {QStringLiteral("gone"), std::nullopt, QString(), QStringLiteral("Summary")},
        {std::nullopt, std::nullopt, QStringLiteral("Old"), QStringLiteral("Summary")},
        {QString(), found, QStringLiteral("Old"), QStringLiteral("Summary")},
    };
    for (const auto& c : cases) {
        const auto display = MeetingTemplateMenu::display(c.key, c.found, c.stored);
        EXPECT_EQ(display.name, c.name);
        // The found template has an empty icon name and the other cases have no template or no
        // usable key, so they all end at the document symbol.
        EXPECT_EQ(display.icon, QStringLiteral("doc.text"));
    }
    EXPECT_EQ(MeetingTemplateMenu::accessibleName("Alpha"), QStringLiteral("Change template, Alpha selected"));
    EXPECT_TRUE(MeetingTemplateMenu::toolTip("Alpha", true).startsWith(QStringLiteral("Generating ")));
    EXPECT_TRUE(MeetingTemplateMenu::toolTip("Alpha", false).startsWith(QStringLiteral("Showing Alpha")));
}

TEST(MeetingActionsMenuTest, AgentRowFollowsThePreferenceAndTheConnectedAgents)
{
    using C = AgentMCPClient;
    // Before detection has run the preference is taken at its word, so codex is returned with
    // nothing connected. Afterwards it counts only if that agent is connected; otherwise a fixed
    // order picks one. The set has no order of its own, so the cases pin it: grokBot comes before
    // codex and cursor, and claudeDesktop before cursor.
    const struct {
        const char* name;
        QString preferred;
        bool refreshed;
        QSet<C> connected;
        std::optional<C> agent;
        QString label;
    } cases[] = {
        {"trusted before detection", "codex", false, {}, C::codex, "Talk with ChatGPT"},
        {"preferred not connected", "codex", true, {C::cursor}, C::cursor, "Talk with Cursor"},
        {"preferred connected", "cursor", true, {C::grokBot, C::cursor}, C::cursor, "Talk with Cursor"},
        {"unknown text ignored", "emacs", true, {C::claudeDesktop, C::cursor}, C::claudeDesktop, "Talk with Claude"},
        {"fallback order", "", true, {C::cursor, C::codex, C::grokBot}, C::grokBot, "Talk with Grok Bot"},
        {"none at all", "", true, {}, std::nullopt, "Talk with an agent"},
        {"none before detection", "", false, {}, std::nullopt, "Talk with an agent"},
    };
    for (const auto& c : cases) {
        const auto agent = MeetingActionsMenu::agentForHandOff(c.preferred, {c.refreshed, c.connected});
        EXPECT_EQ(agent, c.agent) << c.name;
        const auto rows = MeetingActionsMenu::rows(agent, false, true);
        EXPECT_EQ(rows[0].action, Action::askAgent);
        EXPECT_EQ(rows[0].label, c.label) << c.name;
        EXPECT_EQ(rows[0].agentLogo, agent.has_value()) << c.name;
        // With no agent there is no logo to draw, and the row takes a general symbol instead.
        if (!agent) {
            EXPECT_EQ(rows[0].icon, QStringLiteral("bubble.left.and.bubble.right"));
        }
    }
}

TEST(MeetingActionsMenuTest, CopyRowsNeedASummaryAndInfoIsCheckedOnItsTab)
{
    // Both switches are crossed to show that they do not affect each other: neither changes the
    // number or order of the rows, copying governs the two copy rows alone, and info governs one
    // check mark.
    for (bool copyEnabled : {true, false}) {
        for (bool info : {true, false}) {
            const auto rows = MeetingActionsMenu::rows(std::nullopt, info, copyEnabled);
            ASSERT_EQ(rows.size(), 5);
            const QList<Action> order{Action::askAgent, Action::info, Action::copySummary, Action::copyTranscript,
                                      Action::deleteRecording};
            for (int i = 0; i < rows.size(); ++i) {
                EXPECT_EQ(rows[i].action, order[i]);
                const bool copy = order[i] == Action::copySummary || order[i] == Action::copyTranscript;
                EXPECT_EQ(rows[i].enabled, copy ? copyEnabled : true);
                EXPECT_EQ(rows[i].checked, order[i] == Action::info && info);
            }
        }
    }
}

TEST(MeetingMenuPlacementTest, MenusOpenFourPointsBelowTheButtonAndStayOnScreen)
{
    // The size passed in includes a margin of inset on every side, so the menu the user sees is
    // 200 × 160 and starts inset to the right of and below the returned point. The checks add the
    // inset back before they compare.
    const qreal inset = 20;
    const QSizeF size(200 + 2 * inset, 160 + 2 * inset);
    const QRectF screen(0, 0, 1440, 900);
    // Centring puts the visible left at the button's middle less 100: 600 + 14 - 100 = 514. Near
    // the right edge that would be 1334, which is cut to 1440 - 8 - 200 = 1232; near the left edge
    // it would be -84, which is raised to 8. On the 150-wide screen the limits cross, 8 against
    // -58, and the right one has the last word. Without a screen nothing is clamped.
    const struct {
        const char* name;
        QRectF button;
        std::optional<QRectF> screen;
        qreal visibleLeft;
    } cases[] = {
        {"centred", QRectF(600, 10, 28, 28), screen, 614 - 100},
        {"near the right edge", QRectF(1420, 10, 28, 28), screen, 1440 - 8 - 200},
        {"near the left edge", QRectF(2, 10, 28, 28), screen, 8},
        {"narrow screen: the right limit wins", QRectF(50, 10, 28, 28), QRectF(0, 0, 150, 900), 150 - 8 - 200},
        {"no screen", QRectF(1420, 10, 28, 28), std::nullopt, 1434 - 100},
    };
    for (const auto& c : cases) {
        const QPointF topLeft = MeetingMenuPlacement::actionsMenuTopLeft(c.button, size, inset, c.screen);
        EXPECT_DOUBLE_EQ(topLeft.x() + inset, c.visibleLeft) << c.name;
        // QRectF::bottom() is the true edge, 10 + 28 = 38, so the visible top is 42. The integer
        // QRect would give one less.
        EXPECT_DOUBLE_EQ(topLeft.y() + inset, c.button.bottom() + 4) << c.name;
    }
    // The template menu lines up with its button's left edge instead of its middle. It is given no
    // screen, so no clamping takes part.
    const QPointF templateTopLeft = MeetingMenuPlacement::templateMenuTopLeft(QRectF(400, 10, 40, 28), inset);
    EXPECT_EQ(templateTopLeft + QPointF(inset, inset), QPointF(400, 42));
}

} // namespace
} // namespace velm

#include "ui/meeting/toolbar/MeetingMenuContent.h"
#include "ui/pickers/PickerDragState.h"

#include <QAccessible>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

namespace velm {
namespace {

// The signal's first argument is the option chosen, so the result lists the choices in the order
// they were made.
QList<QVariant> chosenOptions(const QSignalSpy& spy)
{
    QList<QVariant> options;
    for (const auto& call : spy)
        options.append(call.at(0));
    return options;
}

TEST(MeetingMenuContentTest, ClicksAndKeysChooseEnabledRowsOnly)
{
    PickerDragState drag;
    // Copying is switched off here, which dims rows 2 and 3 and leaves 0, 1 and 4 to choose from.
    MeetingMenuContent menu(MeetingMenuContent::entries(MeetingActionsMenu::rows(std::nullopt, false, false)), drag,
                            QStringLiteral("More"));
    menu.show();
    ASSERT_EQ(menu.rowCount(), 5);
    // Five rows, and the separator that sets deleting apart from the rest.
    EXPECT_EQ(menu.size(), QSize(240, 160 + 6 + 40));
    EXPECT_GT(menu.rowRect(4).top() - menu.rowRect(3).bottom(), 5);
    QSignalSpy chosen(&menu, &MeetingMenuContent::chosen);
    for (int i = 0; i < menu.rowCount(); ++i) {
        // The row's padding is part of its hit area.
        const QPoint inPadding = menu.rowRect(i).topLeft().toPoint() + QPoint(3, 1);
        // The dimmed rows are clicked too; the list expected below has three entries because the
        // two copy rows must stay silent.
        QTest::mouseClick(&menu, Qt::LeftButton, {}, inPadding);
    }
    EXPECT_EQ(chosenOptions(chosen), (QList<QVariant>{QVariant::fromValue(MeetingToolbarAction::askAgent),
                                                      QVariant::fromValue(MeetingToolbarAction::info),
                                                      QVariant::fromValue(MeetingToolbarAction::deleteRecording)}));

    // The keyboard passes over the two dimmed copy rows and stops at the ends.
    chosen.clear();
    menu.focusFirst();
    EXPECT_EQ(menu.focusedRow(), 0);
    // Four steps from row 0 go to 1, then to 4 across the dimmed 2 and 3, and the last two stay at
    // 4 instead of wrapping to the top. One step back crosses the same gap to 1.
    for (int step : {1, 1, 1, 1})
        menu.moveFocus(step);
    EXPECT_EQ(menu.focusedRow(), 4);
    menu.moveFocus(-1);
    EXPECT_EQ(menu.focusedRow(), 1);
    menu.chooseRow(menu.focusedRow().value());
    // chooseRow() takes an index directly, so it has to refuse a dimmed row itself. The list below
    // holds the info choice alone.
    menu.chooseRow(2);
    EXPECT_EQ(chosenOptions(chosen), QList<QVariant>{QVariant::fromValue(MeetingToolbarAction::info)});

    // Only rows that can be chosen register for press-and-drag.
    QList<QVariant> registered;
    for (const auto& frame : drag.rowFrames())
        registered.append(frame.first);
    EXPECT_EQ(registered.size(), 3);
    EXPECT_FALSE(registered.contains(QVariant::fromValue(MeetingToolbarAction::copySummary)));
}

// Deleting is drawn in the destructive red, in both appearances; the other
// rows keep the label ink.
TEST(MeetingMenuContentTest, TheDeleteRowIsDrawnInRed)
{
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        PickerDragState drag;
        MeetingMenuContent menu(MeetingMenuContent::entries(MeetingActionsMenu::rows(std::nullopt, false, true)), drag,
                                QStringLiteral("More"));
        // The two passes differ in the palette's window colour alone, so the menu has to take its
        // appearance from there. The palette is set before the menu is shown and grabbed.
        QPalette palette = menu.palette();
        palette.setColor(QPalette::Window, scheme == ColorScheme::dark ? QColor(0x1E, 0x1E, 0x1E) : Qt::white);
        menu.setPalette(palette);
        menu.show();
        const QImage picture = menu.grab().toImage();
        const auto reddish = [&](int row) {
            // Rounding the row outwards can take it past the picture's edge, where pixelColor()
            // has no valid pixel, so it is cut to the picture first. QRect's bottom() and right()
            // name the last pixel inside, hence the <= in the loops.
            const QRect area = menu.rowRect(row).toAlignedRect().intersected(picture.rect());
            int red = 0;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x) {
                    // White or grey has equal channels and scores nothing. A pixel of (200, 110,
                    // 110) counts, as its red is above 120 and leads both others by 90.
                    const QColor c = picture.pixelColor(x, y);
                    // Red dominates; a red bright enough to read on dark grey carries some green and blue.
                    red += c.red() > 120 && c.red() - c.green() > 70 && c.red() - c.blue() > 70;
                }
            return red;
        };
        EXPECT_GT(reddish(4), 20) << "delete, " << (scheme == ColorScheme::dark ? "dark" : "light");
        // Counting red pixels would also pass a red too close to the background to read, so the
        // contrast of the label is measured as well.
        EXPECT_GE(test::glyphContrast(picture, menu.rowRect(4).toAlignedRect()), 4.5)
            << "\"Delete recording\", " << (scheme == ColorScheme::dark ? "dark" : "light");
        // Not one pixel of the info and copy rows may count as red. Row 0 is not measured.
        for (int row = 1; row < 4; ++row)
            EXPECT_EQ(reddish(row), 0) << row;
    }
}

TEST(MeetingMenuContentTest, DragHighlightAndPointerShareOneLitRow)
{
    PickerDragState drag;
    // A lambda called on the spot fills the template and leaves its icon name and prompt unset.
    const QList<MeetingTemplate> starred{[] {
        MeetingTemplate entry;
        entry.key = QStringLiteral("a");
        entry.name = QStringLiteral("Alpha");
        return entry;
    }()};
    MeetingMenuContent menu(
        MeetingMenuContent::entries(MeetingTemplateMenu::rows(starred, QStringLiteral("a"), {true, true, true})), drag,
        QStringLiteral("Templates"));
    menu.show();
    // Default, Alpha, All templates | New template, Regenerate: 5 rows, one separator.
    EXPECT_EQ(menu.height() - 40, 5 * 31 + 5 + 6);
    EXPECT_GT(menu.rowRect(3).top() - menu.rowRect(2).bottom(), 5);
    // Rows 0 and 1 registered their frames in that order, so at(1) is Alpha's, and a drag to its
    // centre has to light row 1.
    drag.updateHighlight(drag.rowFrames().at(1).second.center());
    EXPECT_EQ(menu.litRow(), 1);
    // A manage row registers nothing: a drag over it lights nothing.
    drag.updateHighlight(menu.rowRect(4).center());
    EXPECT_EQ(menu.litRow(), std::nullopt);
    // The pointer over it lights it (sent as the window system would, so no
    // earlier pointer position can swallow the move).
    const QPointF over = menu.rowRect(4).center();
    // No button is held, so this is plain hovering and not a drag. The event carries the position
    // both within the menu and on the screen.
    QMouseEvent move(QEvent::MouseMove, over, menu.mapToGlobal(over), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&menu, &move);
    EXPECT_EQ(menu.litRow(), 4);
}

TEST(MeetingMenuContentTest, AssistiveTechnologiesSeeAMenuOfItems)
{
    PickerDragState drag;
    // With info as the open tab and copying off, there is one checked item and two dimmed ones to
    // look for.
    MeetingMenuContent menu(MeetingMenuContent::entries(MeetingActionsMenu::rows(AgentMCPClient::cursor, true, false)),
                            drag, QStringLiteral("More"));
    menu.show();
    QSignalSpy chosen(&menu, &MeetingMenuContent::chosen);
    // Qt's accessibility cache owns the interface, so the test must not delete it.
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&menu);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::PopupMenu);
    EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("More"));
    ASSERT_EQ(face->childCount(), 5);
    const struct {
        int index;
        const char* name;
        bool checked;
        bool disabled;
    } items[] = {
        {0, "Talk with Cursor", false, false},
        {1, "Recording info", true, false},
        {2, "Copy summary", false, true},
        {4, "Delete recording", false, false},
    };
    for (const auto& item : items) {
        QAccessibleInterface* child = face->child(item.index);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->role(), QAccessible::MenuItem);
        EXPECT_EQ(child->text(QAccessible::Name), QString::fromUtf8(item.name));
        // The members of the state are one-bit fields; turning them into bool lets them be
        // compared with the table's flags.
        EXPECT_EQ(bool(child->state().checked), item.checked) << item.name;
        EXPECT_EQ(bool(child->state().disabled), item.disabled) << item.name;
    }
    // A press sent through the accessibility interface follows the same rule as a click: the
    // delete item is chosen, and the dimmed copy item emits nothing.
    face->child(4)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    face->child(2)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(chosenOptions(chosen), QList<QVariant>{QVariant::fromValue(MeetingToolbarAction::deleteRecording)});
}

} // namespace
} // namespace velm

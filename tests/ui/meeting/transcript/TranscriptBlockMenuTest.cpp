/*
 * Checks the block menu and the speaker naming without a transcript view. The menu tests fill a
 * QMenu from an options value, compare its items as text, trigger them to see which callbacks run,
 * and show one on screen to follow its mask while a compositor starts. The naming tests take the
 * state object through begin, finish and the name shown afterwards. Times are passed in as plain
 * numbers, so the three-second limit is tested without waiting.
 */
#include "ui/meeting/transcript/TranscriptBlockMenu.h"
#include "ui/meeting/transcript/TranscriptBlockMenuStyle.h"
#include "ui/meeting/transcript/TranscriptSpeakerNaming.h"

#include "support/EventLoop.h"
#include "ui/kit/CompositorStatus.h"
#include "ui/kit/SettableCompositorWatch.h"

#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

using namespace velm;
using namespace Qt::StringLiterals;

namespace {

/// The menu as text: "-" for a separator, "[x]" before a checked item,
/// "#" before a section title.
QStringList shape(const QMenu& menu)
{
    QStringList items;
    for (const QAction* action : menu.actions()) {
        // A section title is a separator action that carries a text, so the text alone tells the
        // two apart.
        if (action->isSeparator())
            items.append(action->text().isEmpty() ? QStringLiteral("-") : QStringLiteral("#") + action->text());
        else
            items.append((action->isChecked() ? QStringLiteral("[x] ") : QString()) + action->text());
    }
    return items;
}

// The gap between 0 and 2 shows whether an item passes on the speaker's index or merely its place
// in the list. The ampersand needs care because Qt reads a single one in an action's text as a
// shortcut mark, hence the doubled "R&&D" in the expected items.
const QList<TranscriptSpeakerChoice> kChoices{{0, "Ada"}, {2, "R&D"}};

} // namespace

TEST(TranscriptBlockMenu, ItemsPerState)
{
    // Going by the expected items, the first flag leaves only Copy, whatever the second says, and
    // the second adds the reassign section, where the block's own speaker is checked. The last
    // flag adds "Assign speakers…", but not for speaker -1, where it is set and the item is still
    // absent.
    const struct {
        const char* name;
        TranscriptBlockMenu::Options options;
        QStringList items;
    } cases[] = {
        {"live or ended: copy and rename",
         {0, "Ada", false, false, kChoices, true},
         {"Copy", "-", "Rename \"Ada\"…", "-", "Assign speakers…"}},
        {"read only", {0, "Ada", true, true, kChoices, true}, {"Copy"}},
        {"review",
         {2, "R&D", false, true, kChoices, true},
         {"Copy", "-", "#Reassign this block to", "Ada", "[x] R&&D", "New speaker…", "-", "Rename \"R&&D\"…", "-",
          "Assign speakers…"}},
        {"unattributed: no rename, no assigning",
         {-1, "Speaker", false, true, kChoices, true},
         {"Copy", "-", "#Reassign this block to", "Ada", "R&&D", "New speaker…"}},
        {"no choices",
         {1, "Bo", false, true, {}, false},
         {"Copy", "-", "#Reassign this block to", "New speaker…", "-", "Rename \"Bo\"…"}},
    };
    for (const auto& c : cases) {
        QMenu menu;
        TranscriptBlockMenu::fill(menu, c.options, {});
        EXPECT_EQ(shape(menu), c.items) << c.name;
    }
}

TEST(TranscriptBlockMenu, ItemsCallTheirActions)
{
    QStringList calls;
    TranscriptBlockMenu::Actions actions;
    actions.copy = [&] { calls.append("copy"); };
    actions.reassign = [&](qint64 speaker) { calls.append(QStringLiteral("reassign %1").arg(speaker)); };
    actions.newSpeaker = [&] { calls.append("new"); };
    actions.rename = [&] { calls.append("rename"); };
    actions.relabelAll = [&] { calls.append("assign"); };
    QMenu menu;
    TranscriptBlockMenu::fill(menu, {0, "Ada", false, true, kChoices, true}, actions);
    // Triggering in menu order makes the list of calls pin the order as well as the arguments. The
    // block already belongs to speaker 0, yet choosing Ada still calls reassign.
    for (QAction* action : menu.actions())
        if (!action->isSeparator())
            action->trigger();
    EXPECT_EQ(calls, (QStringList{"copy", "reassign 0", "reassign 2", "new", "rename", "assign"}));
}

TEST(TranscriptBlockMenu, IsRoundedWithAndWithoutACompositor)
{
    // The status object takes ownership, and the raw pointer is kept only to switch the compositor
    // on later. The status is declared before the menu, so it outlives the menu that is given its
    // address.
    auto* watch = new SettableCompositorWatch(false);
    CompositorStatus compositor{std::unique_ptr<CompositorWatch>(watch)};
    QMenu menu;
    TranscriptBlockMenuStyle::apply(menu, &compositor);
    TranscriptBlockMenu::Options options{2, "R&D", false, true, kChoices, true};
    TranscriptBlockMenu::fill(menu, options, {});
    menu.popup(QPoint(40, 40));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    EXPECT_TRUE(menu.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(menu.testAttribute(Qt::WA_TranslucentBackground));

    // No compositor: the window is cut to the rounded outline, its corners
    // left to what lies beneath, its middle and edges kept.
    const QRect whole = menu.rect();
    // An empty region contains no point, so the two corner checks below would pass on a mask not
    // yet set. Waiting for a filled one gives them meaning.
    ASSERT_TRUE(test::waitUntil([&] { return !menu.mask().isEmpty(); }));
    EXPECT_FALSE(menu.mask().contains(whole.topLeft()));
    EXPECT_FALSE(menu.mask().contains(whole.bottomRight()));
    EXPECT_TRUE(menu.mask().contains(whole.center()));
    EXPECT_TRUE(menu.mask().contains(QPoint(whole.center().x(), whole.top() + 1)));

    // A compositor starting while it is shown draws the corners see-through: no mask.
    watch->setComposited(true);
    ASSERT_TRUE(test::waitUntil([&] { return menu.mask().isEmpty(); }));
    menu.hide();
}

TEST(TranscriptBlockMenu, CleanedNameKeepsOneLineWithoutControlsAndHandsACleanNameBackUncopied)
{
    // Blanks go at both ends while an inner tab stays, a line break ends the name, control and
    // direction characters are dropped, and half a surrogate pair becomes U+FFFD. In the case
    // starting with U+200F the blank is leading only once that mark is gone, so trimming has to
    // take the removal into account.
    const struct {
        QString typed;
        QString cleaned;
    } cases[] = {
        {u"Ana"_s, u"Ana"_s},
        {QString(), QString()},
        {u"  Ana\t"_s, u"Ana"_s},
        {u"Ana\tMaria"_s, u"Ana\tMaria"_s},
        {u"Ana\nBob"_s, u"Ana"_s},
        {u"Ana\u2028Bob"_s, u"Ana"_s},
        {u"A\u202Eb\u0007c\u2066d"_s, u"Abcd"_s},
        {u"\U0001F600 Bob"_s, u"\U0001F600 Bob"_s},
        {u"\u200F \U0001F600\u0001"_s, u"\U0001F600"_s},
        {QStringLiteral("A") + QChar(0xD800) + QStringLiteral("B"), u"A\uFFFDB"_s},
        {QStringLiteral("A") + QChar(0xDC00), u"A\uFFFD"_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TranscriptBlockMenu::cleanedName(c.typed), c.cleaned) << c.typed.toStdString();

    // A transcript labels every row's speaker: a name with nothing to take
    // out is not rebuilt.
    QString clean = u"Ana Maria \U0001F600"_s;
    clean.detach(); // its own data, not the literal's
    // A rebuilt string would compare equal too; only the shared buffer shows that nothing was
    // copied.
    EXPECT_TRUE(TranscriptBlockMenu::cleanedName(clean).isSharedWith(clean));
}

TEST(TranscriptSpeakerNaming, NamingFlows)
{
    // An empty optional means that nothing is to be changed. In the last case the override and the
    // bell are dropped and the text ends at the line break, which leaves "Eve Adams". The blank
    // after \x07 also ends that escape: an A right behind it would be read as another hex digit.
    const struct {
        const char* name;
        bool newSpeaker;
        qint64 speakerIndex;
        bool commit;
        const char* draft;
        bool canReassign;
        std::optional<QString> rename;
        std::optional<QString> created;
    } cases[] = {
        {"commit trims", false, 1, true, "  Grace \t", true, "Grace", std::nullopt},
        {"only spaces", false, 1, true, "   ", true, std::nullopt, std::nullopt},
        {"escape", false, 1, false, "Grace", true, std::nullopt, std::nullopt},
        {"new speaker", true, -1, true, "Lin", true, std::nullopt, "Lin"},
        {"new speaker without reassigning", true, -1, true, "Lin", false, std::nullopt, std::nullopt},
        {"line breaks and overrides", false, 0, true, "Eve\u202E\x07 Adams\nsecond line", true, "Eve Adams",
         std::nullopt},
    };
    for (const auto& c : cases) {
        TranscriptSpeakerNaming naming;
        if (c.newSpeaker)
            naming.beginNewSpeaker();
        else
            naming.beginRename(c.speakerIndex);
        ASSERT_TRUE(naming.isEditing()) << c.name;
        const TranscriptSpeakerNaming::Outcome outcome =
            naming.finish(c.commit, QString::fromUtf8(c.draft), c.canReassign, 0);
        EXPECT_EQ(outcome.rename, c.rename) << c.name;
        EXPECT_EQ(outcome.newSpeaker, c.created) << c.name;
        EXPECT_FALSE(naming.isEditing()) << c.name;
        // The focus leaving after Escape or Return finds the naming ended.
        const TranscriptSpeakerNaming::Outcome later = naming.finish(true, QStringLiteral("Late"), true, 0);
        EXPECT_FALSE(later.rename || later.newSpeaker) << c.name;
    }
    TranscriptSpeakerNaming unattributed;
    // Speaker -1 stands for no speaker, so no naming begins, in line with the menu, which offers
    // no rename there.
    unattributed.beginRename(-1);
    EXPECT_FALSE(unattributed.isEditing());
}

TEST(TranscriptSpeakerNaming, RenamedNameShowsUntilTheMeetingsNameArrives)
{
    TranscriptSpeakerNaming naming;
    naming.beginRename(1);
    naming.finish(true, QStringLiteral("Grace"), true, 100);
    EXPECT_EQ(naming.shownName(QStringLiteral("Speaker 2"), 100), "Grace");
    // The name was typed at 100 and is held for three seconds, with the end excluded: 102.9 still
    // shows it, 103 does not.
    EXPECT_EQ(naming.shownName(QStringLiteral("Speaker 2"), 102.9), "Grace");
    EXPECT_EQ(naming.shownName(QStringLiteral("Speaker 2"), 103), "Speaker 2"); // never arrived
    naming.beginRename(1);
    naming.finish(true, QStringLiteral("Grace"), true, 200);
    naming.speakerNameChanged();
    // At 200.5 the typed name would still be held, so only the call above can have released it.
    EXPECT_EQ(naming.shownName(QStringLiteral("Grace H."), 200.5), "Grace H.");
}

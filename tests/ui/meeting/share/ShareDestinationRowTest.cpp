/*
 * Checks the path from a list of installed applications to a launched one: search filtering, the
 * choice of a frequent application, the row of buttons, and clicks and drops on them. The test
 * class writes desktop entries to a temporary folder and publishes the same four applications
 * through an ActivationAppSource. MeetingNoteApps looks entries up in that folder and hands
 * launches to CountingLauncher, which records paths and starts nothing. Opening finishes after the
 * click or drop returns, so tests wait on the event loop before reading the outcome.
 */
#include "ui/meeting/share/ShareDestinationRow.h"
#include "meeting/share/MeetingNoteDestination.h"
#include "platform/ApplicationLauncher.h"
#include "platform/linux/DesktopFileApplications.h"
#include "support/EventLoop.h"
#include "support/TempDir.h"
#include "ui/activation/ActivationAppSource.h"
#include "ui/meeting/paper/MeetingNoteDragData.h"
#include "ui/meeting/share/NoteAppButton.h"
#include "ui/meeting/share/ShareAppSearch.h"

#include <QDir>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace velm::test {
namespace {

// Stands in for the desktop's launcher. A refused launch is not added to the list, so the list
// holds successful launches alone, in order.
class CountingLauncher final : public ApplicationLauncher {
public:
    bool fail = false;
    QStringList launched;
    bool launch(const QString& desktopFile, QString* error) override
    {
        if (fail) {
            // The error pointer is optional, so it is tested before it is written.
            if (error)
                *error = QStringLiteral("refused");
            return false;
        }
        launched << desktopFile;
        return true;
    }
    QString defaultHandler(const QString&) override { return {}; }
};

ActivationApp app(const QString& name, const QString& path)
{
    ActivationApp made;
    // Each call makes a new random id, so two values built from the same name and path still
    // differ in id. Compare names or paths instead.
    made.id = QUuid::createUuid();
    made.name = name;
    made.displayName = name;
    made.desktopFilePath = path;
    // completeBaseName() cuts just the last suffix: "com.slack.Slack.desktop" gives
    // "com.slack.Slack", where baseName() would stop at "com".
    made.desktopFileId = QFileInfo(path).completeBaseName();
    return made;
}

/// Desktop entries in a temporary application folder: Slack, a text editor
/// and two other applications.
class ShareDestinationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir().mkpath(folder());
        slack = entry("com.slack.Slack", "Slack");
        editor = entry("org.gnome.TextEditor", "Text Editor");
        zed = entry("dev.zed.Zed", "Zed");
        maps = entry("org.gnome.Maps", "Maps");
        // The order given here is the order that the search test expects back: Maps, Slack, Text
        // Editor, Zed.
        source.publish({app("Maps", maps), app("Slack", slack), app("Text Editor", editor), app("Zed", zed)}, {}, {});
    }
    QString folder() const { return home.filePath("applications"); }
    // Writes a minimal desktop entry and returns its path. That path is also the part after
    // "installed:" in destination ids, so tests build ids from it.
    QString entry(const QString& id, const QString& name)
    {
        return home.write("applications/" + id + ".desktop",
                          "[Desktop Entry]\nType=Application\nName=" + name.toUtf8() + "\nExec=true\n");
    }
    ShareDestinationRow::Dependencies deps(QStringList top = {})
    {
        ShareDestinationRow::Dependencies d{apps, source};
        // The list is captured by value because the row calls this after deps() has returned. The
        // limit passed in is ignored, so the row has to cope with more names than it asked for.
        d.topApplications = [top](int) { return top; };
        d.applicationActive = [] { return false; };
        return d;
    }
    // Sends the enter and drop events straight to the widget, with no window system involved. The
    // drop is sent even when the enter was refused, so the drop handler has to refuse by itself.
    // Success needs both an accepted event and an action other than IgnoreAction.
    static void dropOn(QWidget* target, bool ownNote, QMimeData& data, bool* accepted)
    {
        Q_UNUSED(ownNote);
        QDragEnterEvent enter(QPoint(24, 24), Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(target, &enter);
        QDropEvent drop(QPointF(24, 24), Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(target, &drop);
        *accepted = drop.isAccepted() && drop.dropAction() != Qt::IgnoreAction;
    }

    // Members are built in this order, and apps uses home (through folder()), installed and
    // launcher, so those must stay above it. It is given the folder before SetUp creates it, so
    // entries have to be found by a later lookup.
    TempDir home;
    QString slack, editor, zed, maps;
    DesktopFileApplications installed{QStringList{}};
    CountingLauncher launcher;
    MeetingNoteApps apps{installed, {folder()}, launcher};
    ActivationAppSource source{ActivationAppSource::Readers{}};
};

TEST_F(ShareDestinationTest, SearchFiltersIgnoringCaseInListOrder)
{
    const QList<ActivationApp> list{app("Maps", maps), app("Text Editor", editor), app("Zed", zed)};
    // A lone space is matched literally and not trimmed away: it finds "Text Editor", the one name
    // with a space, while the empty query returns the whole list. "E" also finds "Zed", so a match
    // may lie anywhere in the name.
    const struct {
        const char* query;
        QStringList expected;
    } rows[] = {
        {"", {"Maps", "Text Editor", "Zed"}},
        {"E", {"Text Editor", "Zed"}},
        {"tEXT", {"Text Editor"}},
        {" ", {"Text Editor"}},
        {"zz", {}},
        {"a very long query that matches nothing at all, typed by someone", {}},
    };
    for (const auto& row : rows) {
        QStringList names;
        for (const ActivationApp& found : ShareAppSearch::filter(list, QString::fromLatin1(row.query)))
            names << found.name;
        EXPECT_EQ(names, row.expected) << row.query;
    }
}

TEST_F(ShareDestinationTest, SearchLeavesOutOfferedAppsAndReturnPicksTheFirst)
{
    // Slack is left out by a preset id and Zed by the path of its entry, so both kinds of id must
    // lead to an application in the published list.
    ShareAppSearch search(source, apps, {QStringLiteral("preset:slack"), QStringLiteral("installed:") + zed});
    QSignalSpy picked(&search, &ShareAppSearch::selected);
    search.show();
    ASSERT_TRUE(waitUntil([&] { return !search.showsProgress(); }));
    QStringList offered;
    for (const ActivationApp& shown : search.apps())
        offered << shown.name;
    EXPECT_EQ(offered, (QStringList{"Maps", "Text Editor"}));
    // isVisibleTo() asks about the button relative to its parent, so the answer does not depend on
    // the window being on screen.
    EXPECT_FALSE(search.clearButton().isVisibleTo(&search));

    QTest::keyClicks(&search.field(), QStringLiteral("nothing"));
    EXPECT_TRUE(search.showsNoResults());
    // With no match there is no first result, so Return must emit nothing.
    QTest::keyClick(&search.field(), Qt::Key_Return);
    EXPECT_EQ(picked.size(), 0);

    search.field().clear();
    // Of the two applications left, just "Text Editor" contains a t, so the first result is
    // certain.
    QTest::keyClicks(&search.field(), QStringLiteral("T"));
    EXPECT_TRUE(search.clearButton().isVisibleTo(&search));
    QTest::keyClick(&search.field(), Qt::Key_Return);
    ASSERT_EQ(picked.size(), 1);
    EXPECT_EQ(picked.at(0).at(0).value<ActivationApp>().name, QStringLiteral("Text Editor"));
    search.clearButton().click();
    EXPECT_EQ(search.filteredApps().size(), 2);
}

TEST_F(ShareDestinationTest, SearchShowsProgressWhileNothingIsOffered)
{
    // Nothing is published to this source, which the search must show as still loading and not as
    // an empty result.
    ActivationAppSource empty{ActivationAppSource::Readers{}};
    ShareAppSearch search(empty, apps, {});
    search.show();
    EXPECT_TRUE(search.showsProgress());
}

TEST_F(ShareDestinationTest, FrequentDestinationSkipsSlotsAndUnknownApps)
{
    const QStringList slotIds{QStringLiteral("preset:slack"), QStringLiteral("preset:chatGPT")};
    // Names are tried in order: Slack already has a slot, "Nowhere App" has no desktop entry, Text
    // Editor is taken, and Zed is not needed because one destination is enough.
    const auto frequent = ShareDestinationRow::frequentDestinations(
        {QStringLiteral("Slack"), QStringLiteral("Nowhere App"), QStringLiteral("Text Editor"), QStringLiteral("Zed")},
        apps, slotIds, {});
    ASSERT_EQ(frequent.size(), 1);
    EXPECT_EQ(frequent.first().id, QStringLiteral("installed:") + editor);
    EXPECT_TRUE(ShareDestinationRow::frequentDestinations({QStringLiteral("Slack")}, apps, slotIds, {}).isEmpty());
}

TEST_F(ShareDestinationTest, RowShowsSlotsTheFrequentAppAndMore)
{
    ShareDestinationRow row(deps({QStringLiteral("Slack"), QStringLiteral("Zed")}));
    QSignalSpy changed(&row, &ShareDestinationRow::destinationsChanged);
    row.setNote({QStringLiteral("Weekly planning"), QStringLiteral("## Notes"), std::nullopt});
    // The frequent application arrives after the constructor and setNote() have returned, so the
    // buttons are counted once it is there.
    ASSERT_TRUE(waitUntil([&] { return row.frequent().size() == 1; })) << row.frequent().size();
    EXPECT_EQ(row.frequent().first().name, QStringLiteral("Zed"));
    EXPECT_EQ(row.destinationButtons().size(), 5);
    EXPECT_EQ(row.slotDestination(0).id, QStringLiteral("preset:slack"));
    // The ids already in the row include the frequent one, so a search given this list does not
    // offer Zed a second time.
    EXPECT_TRUE(row.excludedIds().contains(QStringLiteral("installed:") + zed));
    EXPECT_EQ(row.moreButton().accessibleName(), QStringLiteral("Search apps"));
    EXPECT_EQ(row.destinationButtons().first()->accessibleName(), QStringLiteral("Open Slack with a draggable note"));

    const auto menu = row.slotMenuRows(2);
    ASSERT_EQ(menu.size(), 2);
    // No desktop entry for Obsidian exists in the temporary folder, so its row says so and carries
    // false.
    EXPECT_EQ(menu[0], std::make_pair(QStringLiteral("Obsidian (not installed)"), false));
}

TEST_F(ShareDestinationTest, OnlyThePanelsOwnDragIsTakenByAButton)
{
    ShareDestinationRow row(deps());
    row.setNote({QStringLiteral("Weekly planning"), QStringLiteral("## Notes"), std::nullopt});
    row.show();
    NoteAppButton* slackButton = row.destinationButtons().first();
    QMimeData foreign;
    foreign.setText(QStringLiteral("a file from elsewhere"));
    // Starts as true so that the expected false has to come from the drop.
    bool accepted = true;
    dropOn(slackButton, false, foreign, &accepted);
    EXPECT_FALSE(accepted);
    EXPECT_FALSE(slackButton->isDropHighlighted());
    EXPECT_FALSE(row.openingApp());
    EXPECT_FALSE(row.dropTarget().has_value());

    QMimeData own;
    own.setData(QString::fromLatin1(MeetingNoteDragData::kNoteType), MeetingNoteDragData::kMarker);
    row.setDraggingNote(true);
    // An enter event on its own, because dropOn() also sends the drop, after which the highlight
    // is gone and could not be seen.
    QDragEnterEvent over(QPoint(24, 24), Qt::CopyAction, &own, Qt::LeftButton, {});
    QCoreApplication::sendEvent(slackButton, &over);
    EXPECT_TRUE(slackButton->isDropHighlighted());
    dropOn(slackButton, true, own, &accepted);
    EXPECT_FALSE(slackButton->isDropHighlighted());
    EXPECT_TRUE(accepted);
    EXPECT_TRUE(row.openingApp());
    // A second drop while opening is refused.
    dropOn(slackButton, true, own, &accepted);
    EXPECT_FALSE(accepted);
    ASSERT_TRUE(waitUntil([&] { return !row.openingApp(); }));
    // The list holds one path although two drops were made, so the refused drop did not launch
    // Slack later either.
    EXPECT_EQ(launcher.launched, QStringList{slack});
}

TEST_F(ShareDestinationTest, AnAppThatWillNotOpenSaysSo)
{
    launcher.fail = true;
    ShareDestinationRow row(deps());
    QSignalSpy failed(&row, &ShareDestinationRow::openFailed);
    row.setNote({QStringLiteral("Weekly planning"), QStringLiteral("## Notes"), std::nullopt});
    // No event loop runs between the two clicks, so the second one arrives while the first is
    // still opening.
    row.destinationButtons().first()->click();
    row.destinationButtons().first()->click(); // pressed twice: opened once
    ASSERT_TRUE(waitUntil([&] { return failed.size() == 1; })) << failed.size();
    // The message names the application; the launcher's own text, "refused", is not shown.
    EXPECT_EQ(failed.at(0).at(0).toString(), QStringLiteral("Couldn't open Slack."));
    EXPECT_FALSE(row.openingApp());
}

} // namespace
} // namespace velm::test

/*
 * Drives the meeting settings sheet as a user would, by clicks, keys and picker choices, and
 * checks what reaches the mode file, the live meeting and the screen. Tests set up the lookup and
 * the stored mode first, then call start() and open(), or let a SideSheet create the content where
 * focus, closing or covering the page matters. The fake downloads, the live meeting and the
 * scheduler are shared by all sheets of one test, so table cases reset them or compare with an
 * earlier value. Delays run on the manual scheduler, while fades and layout are waited for.
 */
#include "MeetingSettingsSheetFixture.h"

#include "agent/AgentCLIInstaller.h"
#include "agent/AgentMCPManager.h"
#include "cloud/CalendarService.h"
#include "cloud/CalendarServiceSource.h"
#include "platform/linux/UnavailableCalendarStore.h"
#include "support/ActiveWindow.h"
#include "support/EventLoop.h"
#include "support/ReadingOrder.h"
#include "ui/kit/GlassIconButton.h"
#include "ui/kit/KitFocusRing.h"
#include "ui/kit/SideSheet.h"
#include "ui/kit/VelmoSegmentedPicker.h"
#include "ui/meeting/settings/MeetingAgentsConfigurationView.h"
#include "ui/meeting/settings/MeetingsConfigurationView.h"
#include "ui/modelpickers/ProcessingSwitch.h"
#include "ui/modelpickers/ProcessingTierSelector.h"
#include "ui/modelpickers/VelmoModelPicker.h"
#include "ui/modes/DictationSettingsSectionView.h"
#include "ui/modes/ModeEditorSession.h"
#include "ui/pickers/VelmoPicker.h"
#include "ui/settings/ConfigurationToggle.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace velm::test {
namespace {

class MeetingSettingsSheetTest : public MeetingSettingsSheetFixture {
protected:
    // Clicks the middle of the tier's segment, 0 for cloud and 1 for offline, instead of calling
    // the selector, so a pick that the control refuses is tried in the way a user would try it.
    static void pick(MeetingSettingsSheetContent& sheet, ProcessingTier tier)
    {
        VelmoSegmentedPicker& control = sheet.processingSwitch()->control();
        const int index = tier == ProcessingTier::cloud ? 0 : 1;
        QTest::mouseClick(&control, Qt::LeftButton, {}, control.segmentRect(index).center().toPoint());
        QApplication::processEvents();
    }

    // Changes just the two model IDs; key, type and language stay those of `meeting`, so the
    // checks can tell whether a tier change touches them.
    Mode onOfflinePair() const
    {
        Mode offline = meeting;
        offline.voiceModelID = QStringLiteral("cohere-transcribe-q4");
        offline.languageModelID = QStringLiteral("tiny-aya-global-q4_k_m");
        return offline;
    }
};

TEST_F(MeetingSettingsSheetTest, ATierIsAppliedAtOnceWhenPresentAndOnlyAfterItsDownloadOtherwise)
{
    struct Case {
        const char* name;
        Mode stored;
        ProcessingTier picked;
        QHash<QString, double> present;
        // Three states: no value means no download may start, an empty string means it ends well,
        // and other text is the error it ends with.
        std::optional<QString> downloadError; ///< none: nothing is downloaded
        QString voiceAfter;
        QString languageModelAfter;
    };
    const QList<Case> cases{
        {"cloud, nothing to download", onOfflinePair(), ProcessingTier::cloud, {}, std::nullopt, "kv-4", "kl-4"},
        {"offline, present",
         meeting,
         ProcessingTier::offline,
         {{"cohere-transcribe-q4", 1.0}, {"tiny-aya-global-q4_k_m", 1.0}},
         std::nullopt,
         "cohere-transcribe-q4",
         "tiny-aya-global-q4_k_m"},
        {"offline, downloaded",
         meeting,
         ProcessingTier::offline,
         {},
         QString(),
         "cohere-transcribe-q4",
         "tiny-aya-global-q4_k_m"},
        {"offline, download fails", meeting, ProcessingTier::offline, {}, QStringLiteral("disk full"), "kv-4", "kl-4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recreateModes();
        lookup.state = c.present;
        start(c.stored);
        auto sheet = open();
        // The fake is shared by all the cases, so the number is compared with its value before the
        // pick and not with zero.
        const int before = downloads.running;
        pick(*sheet, c.picked);
        if (c.downloadError) {
            // Nothing changes while the models download, and a second pick is refused.
            ASSERT_EQ(downloads.running, before + 1);
            // The tier is reported as downloading while the file still holds the old pair: for the
            // offline cases, kv-4 stays stored until the download ends.
            EXPECT_EQ(factory->selector().downloadingTier(), c.picked);
            EXPECT_EQ(storedMeeting()["voiceModelID"].toString(), c.stored.voiceModelID);
            pick(*sheet, ProcessingTier::cloud);
            EXPECT_EQ(sheet->mode().voiceModelID, c.stored.voiceModelID);
            downloads.end(*c.downloadError);
            // An empty error leaves no failed tier; "disk full" marks the picked one, here
            // offline.
            EXPECT_EQ(factory->selector().failedTier(),
                      c.downloadError->isEmpty() ? std::nullopt : std::optional(c.picked));
        } else {
            EXPECT_EQ(downloads.running, before);
        }
        // Read with no event processing after downloads.end(), so the new pair has to be applied
        // and saved within that call.
        EXPECT_EQ(sheet->mode().voiceModelID, c.voiceAfter);
        const QJsonObject stored = storedMeeting();
        EXPECT_EQ(stored["voiceModelID"].toString(), c.voiceAfter);
        EXPECT_EQ(stored["languageModelID"].toString(), c.languageModelAfter);
        // Still the meeting mode, whatever its models.
        EXPECT_EQ(stored["type"].toString(), "meeting");
        EXPECT_EQ(stored["language"].toString(), "en");
    }
}

TEST_F(MeetingSettingsSheetTest, ADownloadEndingAfterTheSheetClosedIsSavedToTheMeetingModeFile)
{
    start();
    // A recording is needed for the voice change to be handed on, which is counted further down.
    live.set(true);
    auto first = open();
    pick(*first, ProcessingTier::offline);
    ASSERT_EQ(factory->selector().downloadingTier(), ProcessingTier::offline);
    // Destroys the sheet while the download runs. The selector belongs to the factory, so the
    // download and its result do not depend on the sheet.
    first.reset();

    // A sheet opened meanwhile shows the download running, then its result.
    auto second = open();
    // The second sheet did not start the download; it learns of it from the factory they share.
    EXPECT_EQ(second->processingSwitch()->look().status.kind, ProcessingStatusLine::Kind::progress);
    downloads.end();

    const QJsonObject stored = storedMeeting();
    EXPECT_EQ(stored["voiceModelID"].toString(), "cohere-transcribe-q4");
    EXPECT_EQ(stored["languageModelID"].toString(), "tiny-aya-global-q4_k_m");
    // The file, the store and the open sheet are checked one by one, since saving the file alone
    // would leave the other two on the old model.
    EXPECT_EQ(modes().meetingMode()->voiceModelID, "cohere-transcribe-q4");
    EXPECT_EQ(second->mode().voiceModelID, "cohere-transcribe-q4");
    EXPECT_EQ(second->processingSwitch()->look().shownTier, ProcessingTier::offline);
    // The recording meeting is told once.
    ASSERT_EQ(live.handed.size(), 1);
    EXPECT_EQ(live.handed.first().voiceModelID, "cohere-transcribe-q4");

    // A late download that fails leaves the stored mode as it was.
    second->editor().edit([](Mode& mode) { mode.voiceModelID = QStringLiteral("kv-4"); });
    // The edit above put the voice back to kv-4, so picking offline is a real change again and
    // starts another download.
    pick(*second, ProcessingTier::offline);
    second.reset();
    // Taken after the sheet has gone, so it includes the edit back to kv-4. The whole object is
    // compared afterwards, so a failure may not alter any field.
    const QJsonObject beforeFailure = storedMeeting();
    downloads.end(QStringLiteral("network down"));
    EXPECT_EQ(storedMeeting(), beforeFailure);
    EXPECT_EQ(factory->selector().failedTier(), ProcessingTier::offline);
    // The next sheet starts without the old failure.
    auto third = open();
    // Opening a sheet is what clears the failure: it was still reported after the second sheet had
    // closed.
    EXPECT_EQ(factory->selector().failedTier(), std::nullopt);
}

TEST_F(MeetingSettingsSheetTest, OfflineThatCannotRunHereIsNamedSoAndChangesNothing)
{
    // Leaves just the voice model of the offline pair without an engine, which is enough to rule
    // out the whole tier.
    lookup.engineless = {QStringLiteral("cohere-transcribe-q4")};
    start();
    auto sheet = open();
    // The reason is shown as soon as the sheet opens, before anything is picked.
    EXPECT_EQ(sheet->processingSwitch()->look().status.text, DictationSettingsSectionView::offlineUnavailableText());
    pick(*sheet, ProcessingTier::offline);
    EXPECT_EQ(downloads.running, 0);
    EXPECT_TRUE(downloads.requested.isEmpty());
    EXPECT_EQ(storedMeeting()["voiceModelID"].toString(), "kv-4");
}

TEST_F(MeetingSettingsSheetTest, HandPickedModelsOpenTheCustomBlockAndSaveEachChange)
{
    // A voice that belongs to neither tier's pair; storing it is what makes the choice a custom
    // one.
    lookup.voices.append(FakeTierModelLookup::model("my-speech-server", EngineType::cloud, "My server"));
    lookup.ownLanguages = {Language::find("en"), Language::find("sv")};
    struct Case {
        const char* name;
        QString voice;
        bool open;
        // No value means that the status line must not be a custom note at all.
        std::optional<QString> note;
    };
    const QList<Case> cases{
        {"tier voice", "kv-4", false, std::nullopt},
        {"own voice", "my-speech-server", true, MeetingSettingsSheetContent::customModelsNote()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recreateModes();
        Mode stored = meeting;
        stored.voiceModelID = c.voice;
        start(stored);
        auto sheet = open();
        EXPECT_EQ(sheet->showsCustomModels(), c.open);
        EXPECT_EQ(sheet->customModelsBlock()->isVisible(), c.open);
        // Both sides are booleans: the custom note must be there exactly when the case expects
        // one.
        EXPECT_EQ(sheet->processingSwitch()->look().status.kind == ProcessingStatusLine::Kind::customNote,
                  c.note.has_value());
        if (c.note) {
            EXPECT_EQ(sheet->processingSwitch()->look().status.text, *c.note);
        }
        // Choosing a tier neither opens nor closes the block.
        pick(*sheet, ProcessingTier::cloud);
        // In the second case the cloud pick replaces the server's voice, yet the block stays open;
        // what opened it was the mode stored when the sheet was made.
        EXPECT_EQ(sheet->showsCustomModels(), c.open);
    }

    // The last case chose Cloud: the block starts closed and opens on a click.
    auto sheet = open();
    EXPECT_FALSE(sheet->customModelsBlock()->isVisible());
    QTest::mouseClick(sheet->customModelsButton(), Qt::LeftButton);
    ASSERT_TRUE(sheet->customModelsBlock()->isVisible());
    // The keyboard works the disclosure too.
    sheet->customModelsButton()->setFocus();
    // The click opened the block, so the first Space closes it and the second opens it again,
    // leaving it open for the pickers below.
    QTest::keyClick(sheet->customModelsButton(), Qt::Key_Space);
    EXPECT_FALSE(sheet->customModelsBlock()->isVisible());
    QTest::keyClick(sheet->customModelsButton(), Qt::Key_Space);
    ASSERT_TRUE(sheet->customModelsBlock()->isVisible());

    // Earlier steps have written files as well. From zero, three changes must give three writes:
    // none is batched with another and none is written twice.
    files.writes = 0;
    sheet->voiceModelPicker()->setSelection(QStringLiteral("my-speech-server"));
    sheet->languageModelPicker()->setSelection(QStringLiteral("k4-mini"));
    sheet->languagePicker()->choose(QStringLiteral("sv"));
    EXPECT_EQ(files.writes, 3);
    const QJsonObject stored = storedMeeting();
    EXPECT_EQ(stored["voiceModelID"].toString(), "my-speech-server");
    EXPECT_EQ(stored["language"].toString(), "sv");
    EXPECT_EQ(stored["type"].toString(), "meeting");
    // The small local model is not a meeting's: the store leaves it out.
    EXPECT_EQ(stored["languageModelID"].toString(), "");
    // A server voice with no language model matches neither pair, so no tier is shown as chosen.
    EXPECT_EQ(sheet->processingSwitch()->look().shownTier, std::nullopt);
}

TEST_F(MeetingSettingsSheetTest, AVoiceModelChangeReachesTheControllerOnlyWhileAMeetingRecords)
{
    lookup.voices.append(FakeTierModelLookup::model("my-speech-server", EngineType::cloud, "My server"));
    struct Case {
        const char* name;
        bool recording;
        int handed;
    };
    const QList<Case> cases{{"recording", true, 1}, {"idle", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recreateModes();
        start();
        // The fake keeps what it was handed across cases; without this the idle case would still
        // hold the recording case's mode.
        live.handed.clear();
        // An old notice is never shown outside a recording.
        live.set(c.recording, QStringLiteral("Old notice"));
        auto sheet = open();
        EXPECT_EQ(sheet->noticeLabel()->isVisible(), c.recording);
        // The text defaults to empty, so this clears the notice, and the label has to go even
        // while the meeting records.
        live.set(c.recording);
        EXPECT_FALSE(sheet->noticeLabel()->isVisible());

        sheet->voiceModelPicker()->setSelection(QStringLiteral("my-speech-server"));
        // If a language model change were handed on too, the recording case would count 2 instead
        // of 1.
        sheet->languageModelPicker()->setSelection(QStringLiteral("k4-mini")); // not a voice change
        ASSERT_EQ(live.handed.size(), c.handed);
        if (c.handed) {
            EXPECT_EQ(live.handed.first().voiceModelID, "my-speech-server");
        }
        // Saving does not depend on the recording: the idle case stores the new voice although
        // nobody was told of it.
        EXPECT_EQ(storedMeeting()["voiceModelID"].toString(), "my-speech-server");

        // set() emits changed(), so the open sheet has to update its label without being opened
        // again.
        live.set(c.recording, QStringLiteral("The new voice model takes over at the next pause."));
        EXPECT_EQ(sheet->noticeLabel()->isVisible(), c.recording);
        if (c.recording) {
            EXPECT_EQ(sheet->noticeLabel()->text(), "The new voice model takes over at the next pause.");
        }
    }
}

TEST_F(MeetingSettingsSheetTest, TheTitleFadesOnceTheColumnHasMovedMoreThanFourteenPoints)
{
    start();
    // Only 300 high, so that the 900-high filler added below makes the column scroll.
    auto sheet = open(false, 300);
    auto* tall = new QWidget;
    tall->setFixedHeight(900);
    // The layout gives the filler a parent in the sheet, which deletes it; the raw pointer needs
    // no cleanup.
    sheet->agentsSection()->layout()->addWidget(tall);
    QScrollBar* bar = sheet->scrollArea()->verticalScrollBar();
    // The range grows only once the layout has run. A maximum above 100 also makes sure that
    // setValue(100) below is not clamped.
    ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 100; }));
    EXPECT_FALSE(sheet->isTitleHidden());
    EXPECT_EQ(sheet->titleOpacity(), 1.0);

    // The limit itself still shows the title: 14 keeps it and 15 hides it.
    bar->setValue(14);
    EXPECT_FALSE(sheet->isTitleHidden());
    bar->setValue(15);
    EXPECT_TRUE(sheet->isTitleHidden());
    // isTitleHidden() changes together with the scroll value, but the opacity gets there over
    // time, so it is waited for.
    EXPECT_TRUE(waitUntil([&] { return sheet->titleOpacity() == 0.0; }));
    // Scrolling further while the title is hidden must not start the fade again, so the opacity is
    // read at once and has to be 0 still.
    bar->setValue(100);
    EXPECT_TRUE(sheet->isTitleHidden());
    EXPECT_EQ(sheet->titleOpacity(), 0.0);
    bar->setValue(0);
    EXPECT_FALSE(sheet->isTitleHidden());
    EXPECT_TRUE(waitUntil([&] { return sheet->titleOpacity() == 1.0; }));
}

TEST_F(MeetingSettingsSheetTest, OpenedForTheAgentsItScrollsThemUnderTheHeaderAfterADelay)
{
    start();
    // The second round is the counterpart: with the same column and the same delays, a sheet not
    // opened for the agents must stay at the top.
    for (bool toAgents : {true, false}) {
        SCOPED_TRACE(toAgents);
        auto sheet = open(toAgents, 300);
        auto* tall = new QWidget;
        tall->setFixedHeight(900);
        sheet->agentsSection()->layout()->addWidget(tall);
        QScrollBar* bar = sheet->scrollArea()->verticalScrollBar();
        ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 100; }));
        // The scroll must not have begun at 0.3 s and must be under way once 0.35 s have passed.
        delays.advance(0.3);
        EXPECT_EQ(bar->value(), 0);
        delays.advance(0.05);
        if (toAgents) {
            // With a target of 0 the comparison below would hold without any scrolling.
            EXPECT_GT(sheet->agentsScrollTarget(), 0);
            EXPECT_TRUE(waitUntil([&] { return bar->value() == sheet->agentsScrollTarget(); }));
        } else {
            EXPECT_EQ(bar->value(), 0);
        }
    }
}

TEST_F(MeetingSettingsSheetTest, TheBackButtonClosesTheEnclosingSideSheet)
{
    start();
    QWidget page;
    page.resize(900, 600);
    // Declared after `page`, so it is destroyed while the page still exists.
    SideSheet side(&page, [this] { return factory->create(nullptr, false); });
    page.show();
    side.setPresented(true, false);
    ASSERT_TRUE(waitUntil([&] { return side.content() != nullptr; }));
    auto* sheet = qobject_cast<MeetingSettingsSheetContent*>(side.content());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->width(), MeetingSettingsSheetContent::kWidth);
    // Emits the button's signal directly: what is tested is the link from Back to the enclosing
    // sheet, not the handling of the mouse.
    emit sheet->backButton()->circle()->clicked();
    EXPECT_TRUE(waitUntil([&] { return !side.isPresented(); }));
}

TEST_F(MeetingSettingsSheetTest, UnreadableAndUnknownStoredValuesFallBackWithoutLosingThem)
{
    // A file that is not a mode: the sheet stands on the built-in default and
    // the file is kept aside, not overwritten.
    rawMeetingFile = "{ not json";
    // With rawMeetingFile set and no argument, start() writes those bytes as they are.
    start();
    {
        // The inner scope destroys this sheet before recreateModes() is called for the second
        // half.
        auto sheet = open();
        EXPECT_EQ(sheet->mode().key, "system-meeting");
        EXPECT_EQ(sheet->mode().type, ModeType::meeting);
        // Compared with the built-in default and not with the fixture's `meeting`, which was not
        // written in this case.
        EXPECT_EQ(sheet->mode().language, Mode::builtInDefault().language);
        bool keptAside = false;
        for (const QString& name : modeFileNames()) {
            QFile file(QDir(modesDir()).filePath(name));
            // The name of the kept copy is not assumed: each listed file is read, and one with
            // exactly the same bytes is enough.
            keptAside |= file.open(QIODevice::ReadOnly) && file.readAll() == rawMeetingFile;
        }
        EXPECT_TRUE(keptAside);
    }

    // Values this version does not know are shown as unknown and written back.
    recreateModes();
    // Starts from a valid mode and changes two values, so the file parses and just those two are
    // unknown.
    QJsonObject future = meeting.toJson();
    future["language"] = "xx-future";
    future["playbackBehavior"] = "someFutureBehavior";
    rawMeetingFile = QJsonDocument(future).toJson();
    start();
    auto sheet = open();
    EXPECT_EQ(sheet->languagePicker()->labelText(sheet->languagePicker()->selection()), "Unknown");
    sheet->setShowsCustomModels(true);
    // An edit to another field forces the file to be written anew; only then does it show whether
    // the unknown values survive a round trip.
    sheet->languageModelPicker()->setSelection(QStringLiteral("k4-mini"));
    const QJsonObject stored = storedMeeting();
    EXPECT_EQ(stored["languageModelID"].toString(), ""); // the store's rule for meetings
    EXPECT_EQ(stored["language"].toString(), "xx-future");
    EXPECT_EQ(stored["playbackBehavior"].toString(), "someFutureBehavior");

    // A save that fails is said in the sheet until one succeeds.
    files.failWrites = true;
    // A different model is chosen each time, so that there is a change to save: this one fails and
    // shows the label, the next succeeds and removes it.
    sheet->languageModelPicker()->setSelection(QStringLiteral("kl-4"));
    EXPECT_TRUE(sheet->saveErrorLabel()->isVisible());
    EXPECT_TRUE(sheet->saveErrorLabel()->text().startsWith("Could not save this mode"));
    files.failWrites = false;
    sheet->languageModelPicker()->setSelection(QStringLiteral("tiny-aya-global-q4_k_m"));
    EXPECT_FALSE(sheet->saveErrorLabel()->isVisible());
}

// Walked with Tab as a keyboard user meets it in its sheet: Back first, then
// each row's help before its control, in reading order, each stop showing
// its ring, the scrolling pane no stop of its own.
TEST_F(MeetingSettingsSheetTest, TabWalksTheSheetInReadingOrderWithItsRings)
{
    start();
    QWidget page;
    page.resize(900, 640);
    SideSheet side(&page, [this] { return factory->create(nullptr, false); });
    page.show();
    // Without an active window there is no focus widget, and the Tab keys below would have no
    // target.
    ASSERT_TRUE(activateWindow(page));
    side.setPresented(true, false);
    ASSERT_TRUE(waitUntil([&] { return side.content() != nullptr; }));
    auto* sheet = qobject_cast<MeetingSettingsSheetContent*>(side.content());
    ASSERT_NE(sheet, nullptr);
    QApplication::processEvents();
    // The first stop is whatever has the focus once the sheet is up, and is expected to be Back.
    // Its ring is not checked, since no Tab led there.
    QList<QWidget*> stops{QApplication::focusWidget()};
    QStringList names{describeWidget(stops.first())};
    // At most 12 Tabs; the walk ends earlier when the focus is lost or returns to a stop already
    // seen.
    for (int step = 0; step < 12; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        if (!focus || stops.contains(focus))
            break;
        stops << focus;
        names << describeWidget(focus);
        const KitFocusRing* ring = KitFocusRing::of(focus);
        // The ring is tested for null first, so a stop without one fails with its name instead of
        // crashing.
        EXPECT_TRUE(ring && ring->isShown()) << "no ring on " << names.constLast().toStdString();
    }
    // Stops the test before the fixed positions 0 to 2 are read from a list that is too short.
    ASSERT_GE(stops.size(), 5) << names.join(", ").toStdString();
    EXPECT_EQ(stops[0], sheet->backButton()->circle()) << names.join(", ").toStdString();
    EXPECT_EQ(stops[1]->accessibleName(), "Language help") << names.join(", ").toStdString();
    EXPECT_NE(stops[2]->accessibleName().indexOf("Language"), -1) << names.join(", ").toStdString();
    EXPECT_FALSE(stops.contains(sheet->scrollArea()));
    // Holds a text for each break in the order, so the list must be empty and is printed if it is
    // not.
    const QStringList breaks = readingOrderBreaks(stops);
    EXPECT_TRUE(breaks.isEmpty()) << breaks.join('\n').toStdString();
}

/// Whether a screen reader walking down from `root` reaches `inside`.
bool readsInto(QAccessibleInterface* node, const QWidget* inside, int depth = 0)
{
    // An invisible node hides everything below it. The depth limit ends the recursion if the tree
    // is very deep or loops: the root is 0, and nodes down to 64 are still looked at.
    if (!node || !node->isValid() || node->state().invisible || depth > 64)
        return false;
    // Compares the object behind the node, because the caller knows the widget and not its
    // accessible interface.
    if (node->object() == inside)
        return true;
    for (int i = 0; i < node->childCount(); ++i)
        if (readsInto(node->child(i), inside, depth + 1))
            return true;
    return false;
}

TEST_F(MeetingSettingsSheetTest, TabReachesTheModelPickersWhichTellTheChosenModelAndThePageIsCovered)
{
    lookup.voices.append(FakeTierModelLookup::model("my-speech-server", EngineType::cloud, "My server"));
    Mode stored = meeting;
    // A voice outside the tiers makes the sheet open with its custom block showing, so Tab can
    // reach the pickers without a click.
    stored.voiceModelID = QStringLiteral("my-speech-server");
    start(stored);
    QWidget page;
    page.resize(900, 640);
    auto* pageButton = new QPushButton(QStringLiteral("Behind the sheet"), &page);
    SideSheet side(&page, [this] { return factory->create(nullptr, false); });
    page.show();
    ASSERT_TRUE(activateWindow(page));
    QAccessibleInterface* pageNode = QAccessible::queryAccessibleInterface(&page);
    // Shows that the button can be read before the sheet opens; without this, a later "not read"
    // could have another cause.
    ASSERT_TRUE(readsInto(pageNode, pageButton));
    side.setPresented(true, false);
    ASSERT_TRUE(waitUntil([&] { return side.content() != nullptr; }));
    auto* sheet = qobject_cast<MeetingSettingsSheetContent*>(side.content());
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(sheet->customModelsBlock()->isVisible());
    // Both checks start at the page's node: the button must drop out of the tree while the picker,
    // inside the sheet, must be found in it.
    EXPECT_FALSE(readsInto(pageNode, pageButton)) << "the page under the sheet is still read";
    EXPECT_TRUE(readsInto(pageNode, sheet->voiceModelPicker()));

    QList<QWidget*> stops;
    // Tabs until both pickers have had the focus, in either order, and gives up after 40 steps.
    for (int step = 0;
         step < 40 && !(stops.contains(sheet->voiceModelPicker()) && stops.contains(sheet->languageModelPicker()));
         ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        stops << QApplication::focusWidget();
    }
    for (VelmoModelPicker* picker : {sheet->voiceModelPicker(), sheet->languageModelPicker()}) {
        SCOPED_TRACE(picker->id().toStdString());
        EXPECT_TRUE(stops.contains(picker)) << "Tab skips the picker";
        const KitFocusRing* ring = KitFocusRing::of(picker);
        // Focus comes with the Tab reason, as it would from the keyboard, for the ring that is
        // checked next.
        picker->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(waitUntil([&] { return picker->hasFocus(); }));
        EXPECT_TRUE(ring && ring->isShown());
        QTest::keyClick(picker, Qt::Key_Space);
        EXPECT_TRUE(waitUntil([&] { return picker->panel() != nullptr; })) << "Space opened no panel";
        // Closed before the next round, so that an open panel does not get in the way of the other
        // picker's focus and Space key.
        picker->closePanel();
    }

    QAccessibleInterface* voice = QAccessible::queryAccessibleInterface(sheet->voiceModelPicker());
    QAccessibleInterface* llm = QAccessible::queryAccessibleInterface(sheet->languageModelPicker());
    EXPECT_EQ(voice->text(QAccessible::Name), "Voice: My server");
    EXPECT_EQ(llm->text(QAccessible::Name), "LLM: K4-Language");
    // The interface fetched above is asked again after the change, so name and value have to
    // follow the selection and not keep the text from when it was created.
    sheet->voiceModelPicker()->setSelection(QStringLiteral("kv-4"));
    EXPECT_EQ(voice->text(QAccessible::Name), "Voice: Z4-Odiva");
    EXPECT_EQ(voice->text(QAccessible::Value), "Z4-Odiva");

    side.setPresented(false, false);
    // Read with no wait after the call, so the page has to be uncovered by the time setPresented()
    // returns.
    EXPECT_TRUE(readsInto(pageNode, pageButton)) << "the page stays covered after the sheet closed";
}

TEST_F(MeetingSettingsSheetTest, TheTwoPlacesHoldTheNotificationsAndAgentsCardsWhenTheirServicesAreGiven)
{
    UnavailableCalendarStore store;
    CalendarService service({store, defaults});
    ExistingCalendarServiceSource source(service, QStringLiteral("/tmp/calendars"));
    AgentCLIInstaller installer;
    AgentMCPManager::Options options;
    options.hasDesktopEntry = [](const QString&) { return false; };
    // A path with no program behind it, so an installed one is not picked up from the test
    // machine.
    options.cliCandidates = {QStringLiteral("/nonexistent/velmorandine")};
    AgentMCPManager agentManager(defaults, installer, options);
    // Both members must be set before start(), which copies them into the services. The objects
    // are locals of this test and stay owned by it.
    calendar = &source;
    agents = &agentManager;
    start();
    auto sheet = open();
    ASSERT_NE(sheet->meetingsCard(), nullptr);
    ASSERT_NE(sheet->agentsCard(), nullptr);
    EXPECT_TRUE(sheet->meetingsSection()->isAncestorOf(sheet->meetingsCard()));
    EXPECT_TRUE(sheet->agentsSection()->isAncestorOf(sheet->agentsCard()));
    // Models, then Notifications, then Agents, down the column.
    const auto top = [&](QWidget* widget) { return widget->mapTo(sheet.get(), QPoint()).y(); };
    // The cards sit in different sections, so their own y values cannot be compared; `top` maps
    // both to the sheet's coordinates first.
    EXPECT_LT(top(sheet->meetingsCard()), top(sheet->agentsCard()));
    EXPECT_EQ(sheet->meetingsCard()->detectionPicker()->accessibleName(), QStringLiteral("Recording suggestion"));
    EXPECT_EQ(sheet->meetingsCard()->calendarToggle()->accessibleName(), QStringLiteral("Calendar integration"));
    EXPECT_EQ(sheet->agentsCard()->copyButton()->accessibleName(), QStringLiteral("Copy setup prompt"));

    // Without their services the places stay empty.
    calendar = nullptr;
    // The second start() builds a factory without the two services, so the one left in the fixture
    // holds no pointer to this test's locals when they go out of scope.
    agents = nullptr;
    start();
    auto bare = open();
    EXPECT_EQ(bare->meetingsCard(), nullptr);
    EXPECT_EQ(bare->agentsCard(), nullptr);
}

} // namespace
} // namespace velm::test

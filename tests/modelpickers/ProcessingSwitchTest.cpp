/*
 * Checks the processing switch in three layers: the rules that turn inputs into a look, the
 * selector that runs one tier download, and the widget that shows both. A pick carries callbacks
 * into its owner; the selector waits for the downloads and then applies the tier, marks it failed
 * or leaves everything alone. A fake set of downloads lets a test decide when and how the waiting
 * ends, and the results are checked right after that call without running an event loop. The
 * widget never changes the owner's tier: it reports a pick and goes on showing what it was given.
 */
#include "ui/modelpickers/ProcessingSwitch.h"
#include "ui/modelpickers/ProcessingSwitchRules.h"
#include "ui/modelpickers/ProcessingTierSelector.h"

#include "FakeTierDownloads.h"

#include "ui/kit/VelmoSegmentedPicker.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace velm;
using Kind = ProcessingStatusLine::Kind;

namespace {

Model switchLocalModel(const QString& id)
{
    Model model;
    model.id = id;
    model.name = id;
    return model;
}

/// A mode's models as the owner keeps them.
struct FakeOwner {
    QStringList models{"cloud-voice", "cloud-language"};
    // Counted apart from the models, so a test can tell that apply did not run even where the
    // models look unchanged.
    int applied = 0;
    // Both callbacks hold a pointer to this owner, so it must outlive the download. The tier's ids
    // are copied into apply, because the list passed in may be a temporary that is gone by the
    // time the download ends.
    ProcessingTierSelector::Download pick(ProcessingTier tier, const QStringList& tierModels)
    {
        ProcessingTierSelector::Download download;
        download.tier = tier;
        for (const QString& id : tierModels)
            download.models.append(switchLocalModel(id));
        // Reads the models at the time of the call, which is how a change made during the download
        // can be noticed.
        download.currentModelIDs = [this] { return models; };
        download.apply = [this, tierModels] {
            models = tierModels;
            ++applied;
        };
        return download;
    }
};

} // namespace

TEST(ProcessingSwitchRulesTest, TheMeanProgressCountsMissingEntriesAsZeroAndHoldsStrayValues)
{
    struct Case {
        const char* name;
        QStringList ids;
        QHash<QString, double> state;
        double mean;
        QString text;
    } const cases[] = {
        {"two models at 0.5 and 1.0", {"a", "b"}, {{"a", 0.5}, {"b", 1.0}}, 0.75, "Downloading 75%"},
        {"one without an entry, one at 0.6", {"a", "b"}, {{"b", 0.6}}, 0.3, "Downloading 30%"},
        {"rounded down", {"a"}, {{"a", 0.999}}, 0.999, "Downloading 99%"},
        {"no models", {}, {{"a", 1.0}}, 0, "Downloading 0%"},
        {"values outside 0 to 1", {"a", "b"}, {{"a", -3.0}, {"b", 7.0}}, 0.5, "Downloading 50%"},
        {"not a number", {"a"}, {{"a", std::numeric_limits<double>::quiet_NaN()}}, 0, "Downloading 0%"},
    };
    for (const Case& c : cases) {
        // Each progress is held to 0 to 1 before averaging: -3 and 7 count as 0 and 1 and give
        // 0.5. The sum is divided by the number of ids, not of entries, so a lone 0.6 for two
        // models gives 0.3. An empty list gives 0 instead of dividing by zero.
        const double mean = ProcessingSwitchLook::meanProgress(c.ids, c.state);
        EXPECT_NEAR(mean, c.mean, 1e-9) << c.name;
        // The text is made from the mean just returned and rounds down, so 0.999 reads 99% and
        // 100% is not shown too early.
        EXPECT_EQ(ProcessingSwitchLook::progressText(mean), c.text) << c.name;
    }
}

TEST(ProcessingSwitchRulesTest, TheStatusLineTakesTheFirstThatAppliesAndTheControlFollowsTheDownload)
{
    const auto cloud = ProcessingTier::cloud;
    const auto offline = ProcessingTier::offline;
    const QString note = "Custom models, set below";
    // The inputs are filled by position: the owner's tier, the tier being downloaded, its models,
    // the failed tier, progress by id, the custom note, whether the organisation allows cloud, and
    // whether an account key is stored. Values left out keep their defaults, which leave cloud
    // available.
    struct Case {
        const char* name;
        ProcessingSwitchInputs inputs;
        std::optional<ProcessingTier> shown;
        bool enabled;
        bool cloudDisabled;
        Kind status;
        QString text;
    } const cases[] = {
        {"idle, no tier", {}, std::nullopt, true, false, Kind::none, ""},
        {"idle on cloud", {cloud}, cloud, true, false, Kind::none, ""},
        {"downloading offline while on cloud",
         {cloud, offline, {"m"}, std::nullopt, {{"m", 0.4}}, note, false},
         offline,
         false,
         true,
         Kind::progress,
         "Downloading 40%"},
        {"failure before the custom note",
         {std::nullopt, std::nullopt, {}, offline, {}, note, false},
         std::nullopt,
         true,
         true,
         Kind::failure,
         ProcessingSwitchLook::failureText()},
        {"custom note before the organisation note",
         {std::nullopt, std::nullopt, {}, std::nullopt, {}, note, false},
         std::nullopt,
         true,
         true,
         Kind::customNote,
         note},
        {"organisation turned cloud off",
         {offline, std::nullopt, {}, std::nullopt, {}, std::nullopt, false},
         offline,
         true,
         true,
         Kind::organization,
         "Cloud models are turned off for your organization"},
        {"no account key: cloud disabled, with why",
         {offline, std::nullopt, {}, std::nullopt, {}, std::nullopt, true, false},
         offline,
         true,
         true,
         Kind::account,
         ProcessingSwitchLook::accountText()},
        {"organisation note before the account note",
         {offline, std::nullopt, {}, std::nullopt, {}, std::nullopt, false, false},
         offline,
         true,
         true,
         Kind::organization,
         "Cloud models are turned off for your organization"},
    };
    for (const Case& c : cases) {
        // The status is chosen in the order progress, failure, custom note, organisation, account.
        // Several cases set more than one of these on purpose: the download case also has a note
        // and cloud turned off, yet shows 40%. Cloud is still disabled there, so the status text
        // and the disabled tiers are decided separately.
        const ProcessingSwitchLook look = ProcessingSwitchLook::of(c.inputs);
        // During a download the control shows the tier being fetched, offline here, although the
        // owner is still on cloud.
        EXPECT_EQ(look.shownTier, c.shown) << c.name;
        EXPECT_EQ(look.controlEnabled, c.enabled) << c.name;
        EXPECT_EQ(look.disabledTiers.contains(ProcessingTier::cloud), c.cloudDisabled) << c.name;
        // No case here disables offline, not even a failed offline download, so the user can pick
        // it again.
        EXPECT_FALSE(look.disabledTiers.contains(ProcessingTier::offline)) << c.name;
        EXPECT_EQ(look.status.kind, c.status) << c.name;
        EXPECT_EQ(look.status.text, c.text) << c.name;
    }
}

TEST(ProcessingTierSelectorTest, ASuccessfulDownloadAppliesTheTierAndEndsTheDownloadState)
{
    test::FakeTierDownloads downloads;
    ProcessingTierSelector selector;
    FakeOwner owner;
    int changes = 0;
    QObject::connect(&selector, &ProcessingTierSelector::changed, [&] { ++changes; });

    // The coroutine runs up to its first wait inside this call, so the downloading state can be
    // checked on the next line.
    auto running = selector.download(owner.pick(ProcessingTier::offline, {"local-voice"}), downloads);
    EXPECT_EQ(selector.downloadingTier(), ProcessingTier::offline);
    ASSERT_EQ(selector.downloadingModels().size(), 1);
    EXPECT_EQ(downloads.requestedTimeout, 300);

    // One download at a time: a second pick starts nothing.
    auto refused = selector.download(owner.pick(ProcessingTier::cloud, {"other"}), downloads);
    EXPECT_EQ(downloads.running, 1);
    EXPECT_EQ(selector.downloadingTier(), ProcessingTier::offline);

    // Resumes the waiting coroutine before returning, so apply has run and the state is cleared by
    // the next line.
    downloads.end();
    EXPECT_EQ(owner.applied, 1);
    EXPECT_EQ(owner.models, QStringList{"local-voice"});
    EXPECT_EQ(selector.downloadingTier(), std::nullopt);
    EXPECT_TRUE(selector.downloadingModels().isEmpty());
    EXPECT_EQ(selector.failedTier(), std::nullopt);
    // One change for the start and one for the end.
    EXPECT_EQ(changes, 2);
}

TEST(ProcessingTierSelectorTest, AFailureOrTheTimeLimitKeepsTheModelsAndMarksTheTierUntilTheNextPick)
{
    // A time limit arrives as an error like any other, so both texts must lead to the same state.
    for (const QString& error : {QString("verification failed"), QString("timed out after 300 s")}) {
        test::FakeTierDownloads downloads;
        ProcessingTierSelector selector;
        FakeOwner owner;
        auto running = selector.download(owner.pick(ProcessingTier::offline, {"local-voice"}), downloads);
        downloads.end(error);
        // Apply runs after success alone; after an error the owner keeps the two cloud models it
        // had.
        EXPECT_EQ(owner.applied, 0) << error.toStdString();
        EXPECT_EQ(owner.models, (QStringList{"cloud-voice", "cloud-language"})) << error.toStdString();
        EXPECT_EQ(selector.failedTier(), ProcessingTier::offline) << error.toStdString();
        EXPECT_EQ(selector.downloadingTier(), std::nullopt) << error.toStdString();
        // The mark stays after the download has ended and is removed by this call.
        selector.clearFailure();
        EXPECT_EQ(selector.failedTier(), std::nullopt) << error.toStdString();
    }
}

TEST(ProcessingTierSelectorTest, ALateDownloadLeavesModelsTheUserChoseMeanwhile)
{
    test::FakeTierDownloads downloads;
    ProcessingTierSelector selector;
    FakeOwner owner;
    auto running = selector.download(owner.pick(ProcessingTier::offline, {"local-voice"}), downloads);
    // The user picks another model in the picker beside the switch.
    owner.models = {"chosen-voice", "cloud-language"};
    downloads.end();
    EXPECT_EQ(owner.applied, 0);
    EXPECT_EQ(owner.models, (QStringList{"chosen-voice", "cloud-language"}));
    EXPECT_EQ(selector.downloadingTier(), std::nullopt);
    // A skipped apply is not a failure, so no tier is marked.
    EXPECT_EQ(selector.failedTier(), std::nullopt);
}

TEST(ProcessingTierSelectorTest, ASelectorGoneBeforeTheDownloadEndsTouchesNothing)
{
    test::FakeTierDownloads downloads;
    FakeOwner owner;
    // Declared outside the block so that the task outlives the selector, which is destroyed while
    // the coroutine is still waiting.
    QCoro::Task<> running;
    {
        ProcessingTierSelector selector;
        running = selector.download(owner.pick(ProcessingTier::offline, {"local-voice"}), downloads);
    }
    // Resumes the coroutine after its selector is gone. It must notice that before using any
    // member or calling apply; the owner is still alive, so a wrong call would show up in its
    // count.
    downloads.end();
    EXPECT_EQ(owner.applied, 0);
}

TEST(ProcessingSwitchViewTest, TheControlShowsTheDownloadAndAPickGoesToTheOwnerOnly)
{
    test::FakeTierDownloads downloads;
    ProcessingTierSelector selector;
    FakeOwner owner;
    ProcessingSwitch row({selector, downloads, nullptr}, {ProcessingTier::cloud, "Info", std::nullopt});
    QList<ProcessingTier> picks;
    QObject::connect(&row, &ProcessingSwitch::tierPicked, [&](ProcessingTier tier) { picks.append(tier); });
    EXPECT_EQ(row.control().selection(), QVariant(int(ProcessingTier::cloud)));
    // isHidden() reports the label's own hidden state, so it works although the row was never
    // shown; isVisible() would be false either way.
    EXPECT_TRUE(row.statusLabel().isHidden());

    auto running = selector.download(owner.pick(ProcessingTier::offline, {"a", "b"}), downloads);
    EXPECT_EQ(row.control().selection(), QVariant(int(ProcessingTier::offline)));
    EXPECT_FALSE(row.control().isEnabled());
    // The fake's state is written directly, so the signal has to be emitted by hand for the row to
    // read it. The mean of 0.5 and 1.0 gives 75%.
    downloads.state = {{"a", 0.5}, {"b", 1.0}};
    emit downloads.downloadStateChanged();
    EXPECT_EQ(row.look().status.text, "Downloading 75%");

    // After a failure the control is enabled again and falls back from the downloading tier to the
    // owner's, while the status line tells why.
    downloads.end("no space left");
    EXPECT_TRUE(row.control().isEnabled());
    EXPECT_EQ(row.control().selection(), QVariant(int(ProcessingTier::cloud)));
    EXPECT_EQ(row.statusLabel().text(), ProcessingSwitchLook::failureText());

    // A click reports the pick; the control keeps showing the owner's tier.
    emit row.control().selectionChosen(int(ProcessingTier::offline));
    // The signal is emitted as the control would on a click, and it comes out once as a tier.
    EXPECT_EQ(picks, QList<ProcessingTier>{ProcessingTier::offline});
    EXPECT_EQ(row.control().selection(), QVariant(int(ProcessingTier::cloud)));
}

TEST(ProcessingSwitchViewTest, WithoutAnAccountKeyCloudShowsDisabledWithWhyAndCannotBePicked)
{
    test::FakeTierDownloads downloads;
    ProcessingTierSelector selector;
    ProcessingSwitch::Options options{ProcessingTier::offline, "Info", std::nullopt};
    // Set before the row is built, so the disabled state comes from the constructor and not from a
    // later update.
    options.accountKeyStored = false;
    ProcessingSwitch row({selector, downloads, nullptr}, options);
    // Widens the row to at least 400 and keeps its hinted height. The click below needs real
    // segment geometry, so the row is sized and shown first.
    row.resize(row.sizeHint().expandedTo(QSize(400, 0)));
    row.show();
    QList<ProcessingTier> picks;
    QObject::connect(&row, &ProcessingSwitch::tierPicked, [&](ProcessingTier tier) { picks.append(tier); });

    EXPECT_TRUE(row.look().disabledTiers.contains(ProcessingTier::cloud));
    EXPECT_FALSE(row.statusLabel().isHidden());
    EXPECT_EQ(row.statusLabel().text(), ProcessingSwitchLook::accountText());
    EXPECT_TRUE(row.statusLabel().text().contains("Velmorandine account"));

    // A real click on the Cloud segment chooses nothing.
    VelmoSegmentedPicker& control = row.control();
    // Looks up the segment by tier, so the test holds if the order of the tiers changes.
    const int cloudIndex = int(allProcessingTiers().indexOf(ProcessingTier::cloud));
    const QPointF centre = control.segmentRect(cloudIndex).center();
    QMouseEvent press(QEvent::MouseButtonPress, centre, control.mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // The left button is named as the one that changed, but no button is listed as held, which is
    // how Qt describes a release.
    QMouseEvent release(QEvent::MouseButtonRelease, centre, control.mapToGlobal(centre), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    // sendEvent delivers at once, so the checks can follow directly.
    QCoreApplication::sendEvent(&control, &press);
    QCoreApplication::sendEvent(&control, &release);
    EXPECT_TRUE(picks.isEmpty());
    EXPECT_EQ(control.selection(), QVariant(int(ProcessingTier::offline)));

    // The owner's note and the account reason are both told.
    row.setCustomNote(QStringLiteral("Offline: Not available on this computer"));
    EXPECT_TRUE(row.statusLabel().text().contains("Offline: Not available"));
    EXPECT_TRUE(row.statusLabel().text().contains(ProcessingSwitchLook::accountText()));

    // With a key stored the tier is offered again.
    row.setCustomNote(std::nullopt);
    row.setAccountKeyStored(true);
    EXPECT_FALSE(row.look().disabledTiers.contains(ProcessingTier::cloud));
    EXPECT_TRUE(row.statusLabel().isHidden());
    // The same two events are sent again, so the key is the one thing that differs from the click
    // that was ignored. Exactly one pick also shows that the earlier click was dropped and not
    // kept for later.
    QCoreApplication::sendEvent(&control, &press);
    QCoreApplication::sendEvent(&control, &release);
    EXPECT_EQ(picks, QList<ProcessingTier>{ProcessingTier::cloud});
}

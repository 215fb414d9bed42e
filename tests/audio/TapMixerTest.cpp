// Audio routers: the catalogue's verdicts from running programs and their own
// settings, the replay experiment's analysis and the monitor's gate and pauses.
#include "MuffleFakes.h"
#include "audio/TapMixerAutoSetup.h"
#include "audio/TapMixerDetection.h"
#include "audio/TapMixerMonitor.h"
#include "audio/TapMixerReplayCheck.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <random>
#include <set>

namespace velm {
namespace {

// Stands in for the programs on the machine: a test edits the two containers and the next query
// reflects the change, since nothing is cached here.
class ListedPrograms final : public RunningPrograms {
public:
    std::set<QString> running;
    std::map<QString, std::vector<int32_t>> audioProcesses;
    bool isRunning(const QString& bundleIdentifier) override { return running.count(bundleIdentifier) > 0; }
    // An identifier without an entry gets an empty one through operator[], so a running program
    // with no listed processes yields an empty list rather than an error.
    std::vector<int32_t> audioProcessIDs(const QString& bundleIdentifier) override
    {
        return audioProcesses[bundleIdentifier];
    }
};

// Members are built in the order written: detection takes programs and the home path, so both have
// to be declared before it.
struct RouterFixture : ::testing::Test {
    test::TempDir home;
    ListedPrograms programs;
    TapMixerDetection detection{programs, home.path()};

    // Asks detection for the path, so the file lands where detection will look, below the
    // temporary home. Opening write-only truncates, so a second call replaces the settings. The
    // file closes when it goes out of scope, before the caller goes on. A failed ASSERT here
    // leaves just this helper, not the test that called it.
    void writeFineTune(const QByteArray& content)
    {
        const QString path = detection.settingsPath(TapMixer::fineTune);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
};

TEST_F(RouterFixture, RunningRoutersAndTheirSettingsDecideTheStatus)
{
    struct Case {
        const char* name;
        QStringList running;
        std::optional<QByteArray> fineTuneSettings;
        TapMixerStatus expected;
    };
    // The additional key shows that unrelated settings do not disturb the look-up of the ignore
    // list.
    const QByteArray ignoresUs = R"({"ignoredApps": ["com.brasquelin.velmorandine"], "other": 1})";
    // FineTune is a conflict unless its settings are a readable object whose list names this app:
    // a missing file, an array, cut-off JSON and a foreign entry all come out the same. An
    // exclusion counts for the router that holds it, so Boom 3D stays a conflict despite the file,
    // and a second router that does not exclude us outweighs the chained one.
    const Case cases[] = {
        {"nothing running", {}, std::nullopt, {}},
        {"boom 3D whatever its settings",
         {"com.globaldelight.Boom3D"},
         ignoresUs,
         TapMixerStatus::conflict(TapMixer::boom3D)},
        {"FineTune without settings",
         {"com.finetuneapp.FineTune"},
         std::nullopt,
         TapMixerStatus::conflict(TapMixer::fineTune)},
        {"FineTune with an array",
         {"com.finetuneapp.FineTune"},
         QByteArray("[1, 2]"),
         TapMixerStatus::conflict(TapMixer::fineTune)},
        {"FineTune with broken JSON",
         {"com.finetuneapp.FineTune"},
         QByteArray("{\"ignoredApps\": ["),
         TapMixerStatus::conflict(TapMixer::fineTune)},
        {"FineTune ignoring another app",
         {"com.finetuneapp.FineTune"},
         QByteArray(R"({"ignoredApps": ["x"]})"),
         TapMixerStatus::conflict(TapMixer::fineTune)},
        {"FineTune ignoring us, no audio process",
         {"com.finetuneapp.FineTune"},
         ignoresUs,
         TapMixerStatus::chained({})},
        {"FineTune ignoring us, SoundSource not",
         {"com.finetuneapp.FineTune", "com.rogueamoeba.soundsource"},
         ignoresUs,
         TapMixerStatus::conflict(TapMixer::soundSource)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one temporary home, so settings left by the previous case would decide
        // this one. The result is ignored because there may be nothing to remove.
        QFile::remove(detection.settingsPath(TapMixer::fineTune));
        if (c.fineTuneSettings)
            writeFineTune(*c.fineTuneSettings);
        programs.running = {c.running.begin(), c.running.end()};
        EXPECT_EQ(detection.detectStatus().text(), c.expected.text());
    }
}

TEST_F(RouterFixture, ChainedRoutersGiveTheirAudioProcessesAscending)
{
    writeFineTune(R"({"ignoredApps": ["com.brasquelin.velmorandine"]})");
    programs.running = {"com.finetuneapp.FineTune"};
    // Out of order and with two values that are not usable process IDs: -4 and 0 are dropped and
    // the rest sorted, which gives 12, 900.
    programs.audioProcesses["com.finetuneapp.FineTune"] = {900, 12, -4, 0};
    EXPECT_EQ(detection.detectStatus(), TapMixerStatus::chained({12, 900}));
    EXPECT_FALSE(TapMixerStatus::chained({}) == TapMixerStatus{}) << "chained with nothing is not none";
    EXPECT_EQ(detection.firstRunningMixer(), TapMixer::fineTune);
}

TEST_F(RouterFixture, UnverifiedToolsAreReportedInCatalogueOrder)
{
    // The set iterates alphabetically, Loopback first, while the expected list starts with
    // vorssaint; the order must therefore come from the catalogue and not from the running
    // programs.
    programs.running = {"com.rogueamoeba.Loopback", "com.vorssaint.utils"};
    EXPECT_EQ(detection.runningUnverifiedApps(),
              (std::vector<UnverifiedAudioApp>{UnverifiedAudioApp::vorssaint, UnverifiedAudioApp::loopback}));
}

TEST(TapMixerCatalogueTest, OnlyRoutersWithReadableSettingsCanBeSetUp)
{
    // Walks the catalogue itself, so a router added there is expected to be unsupported until this
    // condition names it.
    for (const TapMixerInfo& info : tapMixers())
        EXPECT_EQ(tapMixerSupportsAutoSetup(info.mixer),
                  info.mixer == TapMixer::fineTune || info.mixer == TapMixer::soundSource)
            << info.name;
}

TEST(TapMixerCatalogueTest, SoundSourceExclusionNeedsOurEntryWithoutACustomName)
{
    const QString us = QStringLiteral("com.brasquelin.velmorandine");
    const auto entry = [](const QVariant& id, bool customName = false) {
        QVariantMap map{{"bundleid", id}};
        // The value is an invalid QVariant on purpose: the presence of the key is what
        // disqualifies an entry, whatever it holds.
        if (customName)
            map.insert("customName", QVariant());
        return QVariant(map);
    };
    struct Case {
        const char* name;
        std::optional<QVariantList> list;
        bool excluded;
    };
    // One plain entry for us is enough wherever it stands: the search has to go on past an entry
    // of ours with a custom name and past an empty one. A missing list and an empty list both mean
    // not excluded.
    const Case cases[] = {
        {"no list", std::nullopt, false},
        {"empty", QVariantList{}, false},
        {"only with a custom name", QVariantList{entry(us, true)}, false},
        {"custom name first, then plain", QVariantList{entry(us, true), entry(us)}, true},
        {"a number as id", QVariantList{entry(42)}, false},
        {"another app", QVariantList{entry("com.other")}, false},
        {"empty entry then ours", QVariantList{QVariantMap{}, entry(us)}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TapMixerDetection::soundSourceExcludes(us, c.list), c.excluded) << c.name;
}

// Makes 2.5 seconds of sound, 120000 samples at 48 kHz: a steady sine as the music, with the
// check's own tone added on request. The tone is zero outside its window, so the capture has
// stretches with and without it to compare. Passing the tone's frequency as musicHz gives a steady
// sound that hides the difference.
std::vector<float> capture(double rate, bool toneHeard, float musicLevel, double musicHz = 440)
{
    const double frequency = TapMixerReplayCheck::toneFrequency(rate, rate);
    std::vector<float> samples(std::size_t(2.5 * rate));
    for (std::size_t n = 0; n < samples.size(); ++n) {
        samples[n] = musicLevel * float(std::sin(2 * std::numbers::pi * musicHz * double(n) / rate));
        if (toneHeard)
            samples[n] += TapMixerReplayCheck::toneSample(std::int64_t(n), rate, frequency);
    }
    return samples;
}

TEST(TapMixerReplayCheckTest, TheToneIsInaudiblyHighAndQuietAndRunsFromThreeQuartersOfASecond)
{
    EXPECT_DOUBLE_EQ(TapMixerReplayCheck::toneFrequency(48000, 48000), 20000);
    // 19845 is 0.45 times 44100; the same share of 48000 would be 21600, above the 20000 expected
    // for that rate.
    EXPECT_DOUBLE_EQ(TapMixerReplayCheck::toneFrequency(44100, 48000), 19845);
    const double f = 20000;
    // The window is 0.75 to 1.5 seconds, samples 36000 to 72000 at 48 kHz; these two lie one
    // sample outside it on either side.
    EXPECT_EQ(TapMixerReplayCheck::toneSample(35999, 48000, f), 0);
    EXPECT_EQ(TapMixerReplayCheck::toneSample(72001, 48000, f), 0);
    float peak = 0;
    for (std::int64_t n = 36000; n <= 72000; ++n)
        peak = std::max(peak, std::fabs(TapMixerReplayCheck::toneSample(n, 48000, f)));
    EXPECT_NEAR(peak, 0.0018, 1e-5);
}

TEST(TapMixerReplayCheckTest, TheAnalysisHearsTheToneOnlyWhenItStandsOut)
{
    const double rate = 48000;
    const double f = TapMixerReplayCheck::toneFrequency(rate, rate);
    struct Case {
        const char* name;
        std::vector<float> samples;
        TapMixerReplayCheck::Verdict verdict;
    };
    // The verdict has three values: true for a tone that was heard, false for sound without it,
    // and empty when nothing can be concluded. Silence is empty rather than false, as the router
    // may simply not be playing. The sound at the tone's pitch is over five times its 0.0018 peak
    // and would mask it. The last capture is one second long and ends before the tone's window
    // does.
    const Case cases[] = {
        {"music and the tone", capture(rate, true, 0.05f), true},
        {"music without the tone", capture(rate, false, 0.05f), false},
        {"silence without the tone", capture(rate, false, 0), std::nullopt},
        {"loud sound at the tone's pitch", capture(rate, false, 0.01f, f), std::nullopt},
        {"too short to tell", std::vector<float>(std::size_t(rate), 0.01f), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TapMixerReplayCheck::analyse(c.samples, rate, f), c.verdict) << c.name;
}

// Holds the completion back instead of listening, so a test decides when a check ends and can act
// while it is still running. The length of asked tells how many checks were started.
class ScriptedReplayCheck final : public TapMixerReplayCheck {
public:
    void listen(std::vector<int32_t> processIDs, Completion completion) override
    {
        asked.push_back(processIDs);
        pending = std::move(completion);
    }
    // Needs an earlier listen() that has not been answered yet. The completion is moved out before
    // the call, so a new listen() made from inside it can store its own completion in pending.
    void answer(Verdict verdict)
    {
        auto completion = std::move(pending);
        completion(verdict, asked.back());
    }
    std::vector<std::vector<int32_t>> asked;
    Completion pending;
};

// The monitor holds pointers to detection, replay and timing and callbacks that read playing and
// reported, so it is declared last: built after them and destroyed before them. Time passes just
// when a test advances the stepped queue.
struct MonitorFixture : RouterFixture {
    test::SteppedQueue timing;
    ScriptedReplayCheck replay;
    bool playing = true;
    std::vector<TapMixerStatus> reported;
    TapMixerMonitor monitor{{&detection, &replay, &timing, [] { return PermissionStatus::granted; },
                             [this](int32_t) { return playing; },
                             [this](const TapMixerStatus& status) { reported.push_back(status); }}};

    // Sets up a router that excludes us, the one situation here in which the monitor has to listen
    // before it can settle on a status.
    void chainedFineTune(std::vector<int32_t> ids)
    {
        writeFineTune(R"({"ignoredApps": ["com.brasquelin.velmorandine"]})");
        programs.running = {"com.finetuneapp.FineTune"};
        programs.audioProcesses["com.finetuneapp.FineTune"] = std::move(ids);
    }
};

TEST_F(MonitorFixture, AChainedRouterWaitsForItsVerdictWhileTheProcessorRunsAfterIt)
{
    chainedFineTune({77});
    monitor.startWatching();
    // Two outputs part ways here: the callback tells the processor at once, with no process IDs
    // yet, while status() stays as it was until the verdict arrives.
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0], TapMixerStatus::chained({})) << "the processor runs after the router meanwhile";
    EXPECT_EQ(monitor.status(), TapMixerStatus{}) << "the views keep the previous status";
    EXPECT_TRUE(monitor.isAwaitingHearing());
    EXPECT_TRUE(monitor.isListening());
    ASSERT_EQ(replay.asked.size(), 1u);

    // True means the router replays our sound although its settings exclude us, so the chained
    // status turns into a conflict.
    replay.answer(true);
    EXPECT_EQ(reported.back(), TapMixerStatus::conflict(TapMixer::fineTune));
    EXPECT_EQ(monitor.status(), TapMixerStatus::conflict(TapMixer::fineTune));
    EXPECT_EQ(monitor.replayingMixer(), TapMixer::fineTune);

    // The first pause is 2 seconds, so 2.1 is just past it. A conflict found by listening is
    // checked again, and a false verdict takes it back.
    timing.advance(2.1); // asked again after the pause
    ASSERT_EQ(replay.asked.size(), 2u);
    replay.answer(false);
    EXPECT_EQ(reported.back(), TapMixerStatus::chained({77}));
    EXPECT_EQ(monitor.status(), TapMixerStatus::chained({77}));
    EXPECT_EQ(monitor.replayingMixer(), std::nullopt);
    timing.advance(120);
    EXPECT_EQ(replay.asked.size(), 2u) << "no more checks until the processes change";
}

TEST_F(MonitorFixture, UndecidedChecksBackOffWithGrowingPauses)
{
    std::vector<double> pauses;
    // The first four tries wait 2 seconds, then the pause doubles: 4, 8, 16, 32. The ninth would
    // be 64 and is held at 60.
    for (int tries = 1; tries <= 10; ++tries)
        pauses.push_back(TapMixerMonitor::backOffSeconds(tries));
    EXPECT_EQ(pauses, (std::vector<double>{2, 2, 2, 2, 4, 8, 16, 32, 60, 60}));

    chainedFineTune({5});
    monitor.startWatching();
    replay.answer(std::nullopt);
    // 1.9 seconds is still inside the first pause; the next step brings the total to 2.1 and
    // releases the second check.
    timing.advance(1.9);
    EXPECT_EQ(replay.asked.size(), 1u);
    timing.advance(0.2);
    EXPECT_EQ(replay.asked.size(), 2u);
}

TEST_F(MonitorFixture, NothingIsCheckedWhileTheRoutersProcessesAreSilent)
{
    playing = false;
    chainedFineTune({5});
    monitor.startWatching();
    timing.advance(30);
    EXPECT_TRUE(replay.asked.empty());
    playing = true;
    // 60 seconds is the longest pause, so a new look falls due in this step however far the pauses
    // have grown. The count stays at one because this check is left unanswered.
    timing.advance(60);
    EXPECT_EQ(replay.asked.size(), 1u);
}

TEST_F(MonitorFixture, StoppingWhileAChecksRunsLeavesItsVerdictUnused)
{
    chainedFineTune({5});
    monitor.startWatching();
    monitor.stopWatching();
    EXPECT_EQ(monitor.status(), TapMixerStatus{});
    // The fake still holds the completion after the stop, so the verdict arrives late; it must
    // neither change the status nor reach the callback. The one report is the chained status from
    // the start.
    replay.answer(true);
    EXPECT_FALSE(monitor.isListening());
    EXPECT_EQ(monitor.replayingMixer(), std::nullopt);
    EXPECT_EQ(reported.size(), 1u);
}

TEST_F(MonitorFixture, NoRouterReportsNothingAndAConflictIsPublishedAtOnce)
{
    monitor.startWatching();
    EXPECT_TRUE(reported.empty()) << "none was already the reported status";
    programs.running = {"com.bitgapp.eqmac"};
    // Changing the set does not notify the monitor; this call makes it look again. No verdict is
    // needed, as this router is not chained.
    monitor.watchedApplicationsChanged();
    EXPECT_EQ(monitor.status(), TapMixerStatus::conflict(TapMixer::eqMac));
    EXPECT_EQ(reported.back(), TapMixerStatus::conflict(TapMixer::eqMac));
}

TEST_F(RouterFixture, AutoSetupQuitsTheRouterWritesItsSettingsAndStartsItAgain)
{
    QStringList calls;
    int quitAfterRounds = 3;
    // The callbacks replace the system: quit, is it running, launch and wait. Quitting is just
    // recorded; the router disappears in the wait callback once quitAfterRounds has counted down
    // to zero, here in the third round, so the set-up has to keep polling.
    TapMixerAutoSetup setup(home.path(), QString::fromLatin1(TapMixerDetection::kOwnBundleIdentifier),
                            {[&](const QString&) { calls << "quit"; },
                             [&](const QString&) { return programs.running.count("com.finetuneapp.FineTune") > 0; },
                             [&](const QString& id) { calls << "launch " + id; },
                             [&](int) {
                                 if (--quitAfterRounds == 0)
                                     programs.running.clear();
                             }});
    // We are already in the list and our info entry is a string rather than an object: the list
    // must not grow, the entry must be replaced and the volume kept.
    writeFineTune(R"({"ignoredApps": ["com.brasquelin.velmorandine", "x"], "volume": 0.5,
                      "ignoredAppInfo": {"com.brasquelin.velmorandine": "stale"}})");
    programs.running = {"com.finetuneapp.FineTune"};
    EXPECT_EQ(setup.run(TapMixer::fineTune), std::nullopt);
    EXPECT_EQ(calls, QStringList({"quit", "launch com.finetuneapp.FineTune"}));
    const QJsonObject written = *detection.fineTuneSettings();
    EXPECT_EQ(written.value("ignoredApps").toArray().count(), 2) << "still one entry for us";
    EXPECT_EQ(written.value("volume").toDouble(), 0.5);
    EXPECT_EQ(
        written.value("ignoredAppInfo").toObject().value("com.brasquelin.velmorandine").toObject().value("displayName"),
        "Velmorandine");
    // The launch callback only records the call, so the test marks the router as running again
    // itself.
    programs.running = {"com.finetuneapp.FineTune"};
    EXPECT_TRUE(detection.excludesThisApp(TapMixer::fineTune));

    struct Case {
        TapMixer mixer;
        bool stuck;
        bool settings;
        std::optional<TapMixerAutoSetup::Error> error;
        QStringList calls;
    };
    // An unsupported router is left alone, with no calls. One that does not quit is not launched
    // again, as it is still running. Where the settings file is missing the write fails, yet the
    // router is started anyway; no quit is recorded because it was not running.
    const Case cases[] = {
        {TapMixer::boom3D, false, true, TapMixerAutoSetup::Error::unsupported, {}},
        {TapMixer::fineTune, true, true, TapMixerAutoSetup::Error::didNotQuit, {"quit"}},
        {TapMixer::fineTune,
         false,
         false,
         TapMixerAutoSetup::Error::couldNotWrite,
         {"launch com.finetuneapp.FineTune"}},
    };
    for (const Case& c : cases) {
        calls.clear();
        // 1000 rounds is more than the set-up is willing to wait, so it gives up with the router
        // still running.
        quitAfterRounds = c.stuck ? 1000 : 1;
        programs.running = c.stuck ? std::set<QString>{"com.finetuneapp.FineTune"} : std::set<QString>{};
        QFile::remove(detection.settingsPath(TapMixer::fineTune));
        if (c.settings)
            writeFineTune("{}");
        EXPECT_EQ(setup.run(c.mixer), c.error);
        EXPECT_EQ(calls, c.calls);
    }
}

} // namespace
} // namespace velm

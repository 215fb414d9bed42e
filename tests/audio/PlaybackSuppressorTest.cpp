// Lowering and muting the output while dictating, over an output held in
// memory: the levels, the fades, the volume saved per profile, the wait for
// a headset's call mode, and the restore record that outlives a crash.
#include "audio/PlaybackSuppressor.h"
#include "audio/PlaybackRestoreRecord.h"
#include "platform/fake/ScriptedOutputVolume.h"
#include "support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <numeric>

namespace velm {
namespace {

// Exercises PlaybackSuppressor over a ScriptedOutputVolume, which keeps the outputs' states in
// memory along with a history of the volumes set. No test sits through a real delay: the fixture's
// sleep callback just notes the length of a pause, and its schedule callback hands later jobs to a
// ManualSchedule, from which a test fires them by their delay. After a request, a fired job or an
// announced change, settle() lets the suppressor finish before the state is read. The restore
// record is a real file in a temporary folder, so a test can plant one as a dead run would have
// left it.
constexpr uint32_t kNormal = OutputDeviceState::kNormalVolume;

OutputDeviceState speakers(float volume, bool muted = false)
{
    // Rounded the same way on each call, so that a restored state can be compared with == against
    // a fresh speakers(0.5F).
    const auto level = uint32_t(std::lround(volume * kNormal));
    return OutputDeviceState{"speakers", {level, level}, muted, false, 48000};
}

// The rate picks the mode: the tests use 16000 for a headset in a call and 48000 for one playing
// music.
OutputDeviceState headset(double rate, float volume)
{
    const auto level = uint32_t(std::lround(volume * kNormal));
    return OutputDeviceState{"headset", {level, level}, false, true, rate};
}

/// Later callbacks kept until the test fires them.
class ManualSchedule {
public:
    void add(double seconds, std::function<void()> job)
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back({seconds, std::move(job)});
    }
    std::vector<double> delays()
    {
        std::lock_guard lock(m_mutex);
        std::vector<double> result;
        for (const auto& job : m_jobs)
            result.push_back(job.first);
        return result;
    }
    /// Runs the jobs due after `seconds` and forgets them.
    void fire(double seconds)
    {
        std::vector<std::function<void()>> due;
        {
            std::lock_guard lock(m_mutex);
            for (auto it = m_jobs.begin(); it != m_jobs.end();) {
                // Delays are matched with a small tolerance, as they are doubles. Jobs with the
                // same delay run together, in the order they were added, and a second fire() with
                // that delay finds nothing.
                if (std::abs(it->first - seconds) < 1e-9) {
                    due.push_back(std::move(it->second));
                    it = m_jobs.erase(it);
                } else {
                    ++it;
                }
            }
        }
        // Run after the lock is released: a job that schedules another one comes back into add(),
        // and the mutex is not recursive.
        for (auto& job : due)
            job();
    }

private:
    std::mutex m_mutex;
    std::vector<std::pair<double, std::function<void()>>> m_jobs;
};

class PlaybackSuppressorTest : public ::testing::Test {
protected:
    void make()
    {
        PlaybackSuppressor::Dependencies deps;
        deps.output = &m_output;
        deps.restoreRecordPath = recordPath();
        // Returns at once, so a fade ends without delay while the sum of its pauses can still be
        // checked.
        deps.sleep = [this](double seconds) {
            std::lock_guard lock(m_sleepMutex);
            m_slept.push_back(seconds);
        };
        deps.schedule = [this](double seconds, std::function<void()> job) { m_schedule.add(seconds, std::move(job)); };
        m_suppressor = std::make_unique<PlaybackSuppressor>(deps);
    }
    QString recordPath() const { return m_dir.filePath("restore.json"); }
    float volumeOf(const QString& name) { return m_output.state(name).volume(); }
    double sleptTotal()
    {
        std::lock_guard lock(m_sleepMutex);
        return std::accumulate(m_slept.begin(), m_slept.end(), 0.0);
    }
    void settle() { m_suppressor->waitUntilIdle(); }

    test::TempDir m_dir;
    ScriptedOutputVolume m_output;
    ManualSchedule m_schedule;
    std::mutex m_sleepMutex;
    std::vector<double> m_slept;
    // Declared last and so destroyed first: its destructor may still restore the output and call
    // back into the schedule and the sleep list above.
    std::unique_ptr<PlaybackSuppressor> m_suppressor;
};

TEST(PlaybackSuppressorLevelTest, LoweredLevelKeepsThirtyPercentAboveTheFloor)
{
    struct Case {
        float saved;
        float lowered;
    };
    // Thirty percent of 0.5 is 0.15. For 0.1 it would be 0.03, so the result is held at the floor
    // of 0.0625. A volume already under the floor goes to zero, and so does 0.0635, which lies
    // only 0.001 above it.
    for (const Case& c : {Case{0.5F, 0.15F}, Case{0.1F, 0.0625F}, Case{0.05F, 0.0F}, Case{0.0635F, 0.0F},
                          Case{1.0F, 0.3F}, Case{0.0F, 0.0F}}) {
        EXPECT_NEAR(PlaybackSuppressor::loweredLevel(c.saved), c.lowered, 1e-6) << c.saved;
    }
}

TEST_F(PlaybackSuppressorTest, DuckLowersAtOnceAndRestoresTheExactChannels)
{
    OutputDeviceState unbalanced{"speakers", {40000, 30000}, false, false, 48000};
    m_output.put(unbalanced);
    make();
    m_suppressor->lower(PlaybackSuppression::duck);
    settle();
    // The output's volume is that of its louder channel: 40000 falls to 12000, and 30000 to about
    // 9000, which keeps the ratio of 0.75.
    EXPECT_NEAR(volumeOf("speakers"), 0.3F * 40000 / kNormal, 1e-4);
    const auto lowered = m_output.state("speakers").channelVolumes;
    EXPECT_NEAR(double(lowered[1]) / lowered[0], 0.75, 1e-3) << "balance kept";
    // No pause was asked for: ducking is a single setting, not a fade.
    EXPECT_EQ(sleptTotal(), 0.0);
    // The record holds the raw channel values from before the lowering, so no rounding through a
    // fraction creeps into the restore.
    ASSERT_EQ(PlaybackRestoreRecord(recordPath()).entries(),
              (std::vector<SavedOutputLevel>{{"speakers", {40000, 30000}, false}}));

    m_suppressor->restore(PlaybackSuppression::duck);
    settle();
    EXPECT_EQ(m_output.state("speakers"), unbalanced);
    EXPECT_FALSE(QFile::exists(recordPath()));
}

TEST_F(PlaybackSuppressorTest, MuteFadesInStepsMutesAndComesBack)
{
    m_output.put(speakers(0.8F));
    make();
    m_suppressor->lower(PlaybackSuppression::mute);
    settle();
    const std::vector<float> down = m_output.history();
    // Ten steps down make 11 settings, as the starting level is set too: 0.8, 0.72 and so on to 0.
    // Index 5 is halfway, at 0.4.
    ASSERT_EQ(down.size(), 11U);
    EXPECT_NEAR(down.front(), 0.8F, 1e-4);
    EXPECT_NEAR(down[5], 0.4F, 1e-4);
    EXPECT_EQ(down.back(), 0.0F);
    EXPECT_TRUE(m_output.state("speakers").muted);
    EXPECT_NEAR(sleptTotal(), 0.275, 1e-9); // 11 settings, 0.025 s after each

    m_output.clearHistory();
    m_suppressor->restore(PlaybackSuppression::mute);
    settle();
    EXPECT_EQ(m_output.history().size(), 11U);
    EXPECT_EQ(m_output.state("speakers"), speakers(0.8F));
    EXPECT_FALSE(QFile::exists(recordPath()));
}

TEST_F(PlaybackSuppressorTest, OutputMutedBeforeTheDictationStaysMuted)
{
    m_output.put(speakers(0.6F, true));
    make();
    // The mute flag is saved along with the volume, so the restore puts back "muted" and does not
    // simply unmute.
    m_suppressor->lower(PlaybackSuppression::mute);
    m_suppressor->restore(PlaybackSuppression::mute);
    settle();
    EXPECT_EQ(m_output.state("speakers"), speakers(0.6F, true));
}

TEST_F(PlaybackSuppressorTest, SecondSuppressionRestoresTheFirstSavedVolume)
{
    m_output.put(speakers(0.5F));
    make();
    m_suppressor->lower(PlaybackSuppression::duck);
    // The output is already at 0.15 here. Saving that as the volume to return to would lose the
    // 0.5 for good. Requests are not counted either: one restore undoes both.
    m_suppressor->lower(PlaybackSuppression::duck);
    settle();
    EXPECT_NEAR(volumeOf("speakers"), 0.15F, 1e-4) << "not lowered twice";
    m_suppressor->restore(PlaybackSuppression::duck);
    settle();
    EXPECT_EQ(m_output.state("speakers"), speakers(0.5F));
}

TEST_F(PlaybackSuppressorTest, FailingOutputIsLoggedAndLeavesNoRecordBehindAfterRestore)
{
    m_output.put(speakers(0.5F));
    // Neither volume nor mute can be set, so the state never changes; the restore must still
    // remove the record, or the next start would try to apply it.
    m_output.volumeFails = true;
    m_output.muteFails = true;
    make();
    m_suppressor->lower(PlaybackSuppression::mute);
    m_suppressor->restore(PlaybackSuppression::mute);
    settle();
    EXPECT_EQ(m_output.state("speakers"), speakers(0.5F));
    EXPECT_FALSE(QFile::exists(recordPath()));
}

TEST_F(PlaybackSuppressorTest, CallModeHeadsetIsSavedApartAndRestoredOnceByTheFirstTrigger)
{
    m_output.put(speakers(0.5F));
    make();
    // The music volume is learnt on the speakers first.
    m_suppressor->lower(PlaybackSuppression::duck);
    m_suppressor->restore(PlaybackSuppression::duck);
    settle();

    // The headset takes over in call mode at 0.9, but 0.15 is thirty percent of the 0.5 learnt on
    // the speakers; its own level would have given 0.27.
    m_output.put(headset(16000, 0.9F));
    m_output.defaultName = "headset";
    m_suppressor->lower(PlaybackSuppression::duck);
    settle();
    EXPECT_NEAR(volumeOf("headset"), 0.15F, 1e-4) << "lowered from the music volume";
    // Five re-applications hold the headset down while it settles.
    EXPECT_EQ(m_schedule.delays(), (std::vector<double>{0.08, 0.18, 0.32, 0.5, 0.75}));
    m_output.setChannelVolumes("headset", {kNormal, kNormal}); // the headset resets itself
    m_schedule.fire(0.08);
    settle();
    EXPECT_NEAR(volumeOf("headset"), 0.15F, 1e-4);
    // Using up the remaining four leaves the schedule empty, so the 4.0 checked below is known to
    // come from the restore alone.
    for (double delay : {0.18, 0.32, 0.5, 0.75})
        m_schedule.fire(delay);

    // In call mode a restore only arms two triggers, a change of the output and a 4 second timer.
    // Whichever comes first restores, and the other must then find nothing to do.
    m_suppressor->restore(PlaybackSuppression::duck);
    settle();
    EXPECT_NEAR(volumeOf("headset"), 0.15F, 1e-4) << "waits for the call mode to end";
    EXPECT_EQ(m_schedule.delays(), std::vector<double>{4.0});
    m_schedule.fire(4.0);
    settle();
    // Back to the music volume of 0.5, not to the 0.9 the headset showed in its call mode.
    EXPECT_NEAR(volumeOf("headset"), 0.5F, 1e-4);
    m_output.clearHistory();
    m_output.announceChange();
    settle();
    EXPECT_TRUE(m_output.history().empty()) << "a later trigger does nothing";
    EXPECT_FALSE(QFile::exists(recordPath()));
}

TEST_F(PlaybackSuppressorTest, HeadsetLeavingCallModeRestoresFromSilenceAndTheTimerThenDoesNothing)
{
    m_output.put(headset(16000, 0.7F));
    make();
    m_suppressor->lower(PlaybackSuppression::duck);
    m_suppressor->restore(PlaybackSuppression::duck);
    settle();
    m_output.announceChange(); // a volume change only: still in call mode
    settle();
    // No music volume was learnt in this test, so the headset's own 0.7 counts: thirty percent is
    // 0.21.
    EXPECT_NEAR(volumeOf("headset"), 0.21F, 1e-4);

    // Back in its music mode the headset has a volume of its own: it fades in from silence.
    m_output.put(headset(48000, 0.6F));
    m_output.clearHistory();
    m_output.announceChange();
    settle();
    const std::vector<float> up = m_output.history();
    // The first entry is the setting to silence and the second is the fade's own start at 0. Step
    // k is therefore at index k + 1: up[7] is step 6 of 12, half of 0.6.
    ASSERT_EQ(up.size(), 14U); // one setting to silence, then 12 steps + 1
    EXPECT_EQ(up.front(), 0.0F);
    EXPECT_NEAR(up[7], 0.3F, 1e-4);
    EXPECT_EQ(m_output.state("headset"), headset(48000, 0.6F));
    m_output.clearHistory();
    m_schedule.fire(4.0);
    settle();
    EXPECT_TRUE(m_output.history().empty());
}

TEST_F(PlaybackSuppressorTest, NewDictationDuringAPendingHeadsetRestoreKeepsTheOutputLowered)
{
    m_output.put(headset(16000, 0.7F));
    make();
    m_suppressor->lower(PlaybackSuppression::duck);
    m_suppressor->restore(PlaybackSuppression::duck);
    // Comes while the restore is pending and takes it back: the timer fired below must leave the
    // output at 0.21. Nor is it lowered again from 0.21.
    m_suppressor->lower(PlaybackSuppression::duck);
    settle();
    m_schedule.fire(4.0);
    settle();
    EXPECT_NEAR(volumeOf("headset"), 0.21F, 1e-4);
    m_suppressor->restore(PlaybackSuppression::duck);
    settle();
    // The second restore arms a timer of its own, and the volume it brings back is still the first
    // saved one, 0.7.
    m_schedule.fire(4.0);
    settle();
    EXPECT_NEAR(volumeOf("headset"), 0.7F, 1e-4);
}

TEST_F(PlaybackSuppressorTest, RecordLeftByACrashedRunIsAppliedAtTheNextStart)
{
    // The previous run lowered and muted the speakers, then died.
    PlaybackRestoreRecord(recordPath()).add({"speakers", {50000, 48000}, false});
    // An output that no longer exists: its entry cannot be applied, yet it must not keep the
    // record file alive.
    PlaybackRestoreRecord(recordPath()).add({"unplugged", {kNormal}, false});
    m_output.put(OutputDeviceState{"speakers", {0, 0}, true, false, 48000});
    make();
    m_suppressor->recoverPendingRestore();
    settle();
    EXPECT_EQ(m_output.state("speakers"), (OutputDeviceState{"speakers", {50000, 48000}, false, false, 48000}));
    EXPECT_FALSE(QFile::exists(recordPath()));
}

TEST_F(PlaybackSuppressorTest, RecordWaitsWhileTheSoundServerIsAway)
{
    PlaybackRestoreRecord(recordPath()).add({"speakers", {50000, 50000}, false});
    make(); // no outputs at all: the server is not reachable
    m_suppressor->recoverPendingRestore();
    settle();
    // With no output at all the entry is kept for a later try, unlike the unplugged output above,
    // which was missing while another output was present.
    EXPECT_EQ(PlaybackRestoreRecord(recordPath()).entries().size(), 1U);
}

TEST_F(PlaybackSuppressorTest, ClosingWhileLoweredRestoresTheOutput)
{
    m_output.put(speakers(0.5F));
    make();
    m_suppressor->lower(PlaybackSuppression::mute);
    settle();
    // The state is read right after this without settle(), so the destructor has to complete the
    // restore before it returns.
    m_suppressor.reset();
    EXPECT_EQ(m_output.state("speakers"), speakers(0.5F));
    EXPECT_FALSE(QFile::exists(recordPath()));
}

TEST(PlaybackRestoreRecordTest, HandEditedEntriesOfTheWrongShapeAreSkipped)
{
    test::TempDir dir;
    const QString path = dir.write("restore.json", R"({"outputs": [
        {"output": "good", "channelVolumes": [100, 200], "muted": true},
        {"output": "text volume", "channelVolumes": ["100"], "muted": false},
        {"output": "negative", "channelVolumes": [-1], "muted": false},
        {"output": "fraction", "channelVolumes": [1.5], "muted": false},
        {"output": "no mute", "channelVolumes": [1]},
        {"output": "", "channelVolumes": [1], "muted": false},
        {"output": "good", "channelVolumes": [5], "muted": false},
        42
    ]})");
    // Only the first entry survives. The second "good" is well formed but a duplicate, and the
    // earlier one wins; the others fail on a value's type, sign or fraction, a missing mute flag,
    // an empty name, or not being an object.
    EXPECT_EQ(PlaybackRestoreRecord(path).entries(), (std::vector<SavedOutputLevel>{{"good", {100, 200}, true}}));

    // 204800 blanks, like the broken text below, read as an empty record and not as an error.
    const QString huge = dir.write("huge.json", QByteArray(200 * 1024, ' '));
    EXPECT_TRUE(PlaybackRestoreRecord(huge).entries().empty());
    EXPECT_TRUE(PlaybackRestoreRecord(dir.write("broken.json", "{not json")).entries().empty());
}

} // namespace
} // namespace velm

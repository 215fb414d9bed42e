// The iterator's bookkeeping over scripted probability sequences.
#include "VadIterator.h"
#include "TestSupport.h"

#include <cmath>
#include <limits>

using namespace diarize;
using diarize::test::ScriptedVadBackend;

namespace {

constexpr int kWindow = 512; // 32 ms

// One scripted scenario. The expected pairs are sample positions, not seconds. sampleCount is
// independent of the number of probabilities, so a case can have a tail shorter than a window, or
// too few samples for any window.
struct Case {
    const char* name;
    std::vector<float> probabilities; // one per window
    int64_t sampleCount;
    std::vector<std::pair<double, double>> expected;
    int minSilenceMs = 100;
    int minSpeechMs = 250;
};

// Expands runs into one value per window: {{2, 0.9f}, {1, 0.1f}} becomes 0.9, 0.9, 0.1.
std::vector<float> windows(std::initializer_list<std::pair<int, float>> runs)
{
    std::vector<float> result;
    for (const auto& [count, probability] : runs)
        result.insert(result.end(), static_cast<std::size_t>(count), probability);
    return result;
}

std::vector<std::pair<double, double>> pairs(const std::vector<speech_segment>& segments)
{
    std::vector<std::pair<double, double>> result;
    for (const speech_segment& segment : segments)
        result.emplace_back(segment.start, segment.end);
    return result;
}

/// The same case from its probabilities alone, as a stream's reader finds it.
std::vector<std::pair<double, double>> fromProbabilities(const Case& c)
{
    // The backend's script is empty and would answer 0 for any window, so speech can come only
    // from the probabilities passed in.
    VadIterator iterator(std::make_unique<ScriptedVadBackend>(std::vector<float>{}), 16000, 32, 0.5f, c.minSilenceMs,
                         c.minSpeechMs);
    // Only whole windows have a probability. With 511 samples the count is 0 although the case
    // lists one value; with 10 windows and 100 samples it is 10.
    const int64_t count = std::min<int64_t>(static_cast<int64_t>(c.probabilities.size()), c.sampleCount / kWindow);
    return pairs(iterator.segments_of_probabilities(c.probabilities.data(), count, c.sampleCount));
}

// Runs the case through process, with the script standing in for the model. The iterator owns the
// backend, but records belongs to the caller and must outlive the call.
std::vector<std::pair<double, double>> run(const Case& c, std::vector<ScriptedVadBackend::Record>* records = nullptr)
{
    VadIterator iterator(std::make_unique<ScriptedVadBackend>(c.probabilities, records), 16000, 32, 0.5f,
                         c.minSilenceMs, c.minSpeechMs);
    // The sample values do not matter, since the scripted answers ignore them; only the length
    // does.
    const std::vector<float> samples(static_cast<std::size_t>(c.sampleCount), 0.25f);
    std::vector<std::pair<double, double>> result;
    for (const speech_segment& segment : iterator.process(samples.data(), c.sampleCount))
        result.emplace_back(segment.start, segment.end);
    return result;
}

} // namespace

TEST(VadIteratorTest, TurnsProbabilitiesIntoSegments)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // At 16 kHz the default 100 ms of silence is 1600 samples and 250 ms of speech is 4000. With
    // ten speech windows, silence is measured from the end of window 10, at 5632. After window 13
    // it has lasted 1536 samples, too few; after window 14 it is 2048, and the segment closes at
    // 5632. A burst of two windows closes at 1536 samples, under 4000, and is dropped. The line
    // between silence and the undecided band lies between 0.34 and 0.36.
    const std::vector<Case> cases = {
        {"shorter than one window", {0.9f}, kWindow - 1, {}},
        {"speech to the end keeps the tail", windows({{10, 0.9f}}), 10 * kWindow + 100, {{0, 10 * kWindow + 100}}},
        {"probability equal to the threshold is speech", windows({{20, 0.5f}}), 20 * kWindow, {{0, 20 * kWindow}}},
        // Windows 0-9 speech, then silence: the run is long enough on window
        // 14 and the segment ends where the first silent window ends.
        {"silence closes at the first silent window's end",
         windows({{10, 0.9f}, {10, 0.1f}}),
         20 * kWindow,
         {{0, 5632}}},
        // Speech in window 15 would cancel the run if window 14 had not
        // closed the segment; four silent windows are not enough.
        {"closed on window 14, not later",
         windows({{10, 0.9f}, {5, 0.1f}, {10, 0.9f}}),
         25 * kWindow,
         {{0, 5632}, {15 * kWindow, 25 * kWindow}}},
        {"four silent windows do not close",
         windows({{10, 0.9f}, {4, 0.1f}, {10, 0.9f}}),
         24 * kWindow,
         {{0, 24 * kWindow}}},
        {"band value 0.36 neither starts nor cancels a run",
         windows({{10, 0.9f}, {2, 0.36f}, {10, 0.9f}}),
         22 * kWindow,
         {{0, 22 * kWindow}}},
        {"band windows count toward a run already started",
         windows({{10, 0.9f}, {1, 0.1f}, {4, 0.36f}, {1, 0.1f}}),
         16 * kWindow,
         {{0, 11 * kWindow}}},
        {"0.34 is silence", windows({{10, 0.9f}, {5, 0.34f}}), 15 * kWindow, {{0, 11 * kWindow}}},
        {"a band value starts nothing", windows({{20, 0.4f}}), 20 * kWindow, {}},
        {"zero minimum silence closes on the first silent window",
         windows({{10, 0.9f}, {1, 0.1f}, {5, 0.9f}}),
         16 * kWindow,
         {{0, 11 * kWindow}, {11 * kWindow, 16 * kWindow}},
         0,
         0},
        // A burst too short to report is dropped once its silence is long
        // enough, whether the buffer ends or speech returns.
        {"short burst then silence to the end gives nothing",
         windows({{5, 0.1f}, {2, 0.9f}, {100, 0.1f}}),
         107 * kWindow,
         {}},
        {"speech after a dropped burst starts its own segment",
         windows({{2, 0.9f}, {100, 0.1f}, {20, 0.9f}, {10, 0.1f}}),
         132 * kWindow,
         {{102 * kWindow, 122 * kWindow + kWindow}}},
        {"not-a-number changes nothing",
         windows({{10, 0.9f}, {3, nan}, {10, 0.9f}}),
         23 * kWindow,
         {{0, 23 * kWindow}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(c), c.expected);
        // Both routes must give the same segments, so a change to the bookkeeping of one that
        // misses the other shows here.
        EXPECT_EQ(fromProbabilities(c), c.expected);
    }
}

TEST(VadIteratorTest, AStreamCarriesContextAndStateAcrossCallsApartFromQueries)
{
    std::vector<ScriptedVadBackend::Record> records;
    // The empty script answers 0 throughout, and the backend throws at call 4, counted from zero.
    // The calls before it are one stream window, one query window and two more stream windows.
    VadIterator iterator(std::make_unique<ScriptedVadBackend>(std::vector<float>{}, &records, 4), 16000, 32, 0.5f, 100,
                         250);
    std::vector<float> samples(3 * kWindow);
    // Each sample equals its own index, so a wrong offset shows as a wrong value. Floats hold
    // these numbers exactly.
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<float>(i);
    std::vector<float> out(3, -1.0f);
    // The flag asks for a new stream; with false the call goes on from the stream before.
    iterator.stream_probabilities(samples.data(), kWindow, true, out.data());
    iterator.process(samples.data(), kWindow); // a query between the stream's calls
    iterator.stream_probabilities(samples.data() + kWindow, 2 * kWindow, false, out.data() + 1);
    ASSERT_EQ(records.size(), 4u);
    // Record 1 belongs to the query in between, so the stream's windows are records 0, 2 and 3.
    const std::size_t streamed[3] = {0, 2, 3};
    for (std::size_t w = 0; w < 3; ++w) {
        const auto& record = records[streamed[w]];
        for (int k = 0; k < 64; ++k)
            EXPECT_EQ(record.input[static_cast<std::size_t>(k)],
                      w == 0 ? 0.0f : samples[w * kWindow - 64 + static_cast<std::size_t>(k)]);
        EXPECT_EQ(record.input[64], samples[w * kWindow]);
        // The backend adds 1 to state[0] per call. Had the query shared the stream's state, window
        // 1 would see 2, or a reset value.
        EXPECT_EQ(record.state[0], static_cast<float>(w)) << "the stream's own state goes on";
    }
    EXPECT_EQ(records[1].state[0], 0.0f) << "the query starts afresh";
    // Zeros in place of the initial -1 show that all three answers were written, at the right
    // offsets.
    EXPECT_EQ(out, std::vector<float>(3, 0.0f));

    // A partial window is refused; a failing window (the fifth call) ends the
    // stream, and the next call starts a new one even without asking.
    EXPECT_THROW(iterator.stream_probabilities(samples.data(), kWindow + 1, false, out.data()), std::invalid_argument);
    EXPECT_THROW(iterator.stream_probabilities(samples.data(), kWindow, false, out.data()), std::runtime_error);
    records.clear();
    // Goes on with false, yet state and context must be zero. Sample 0 is itself 0, so the state
    // is the sharper check.
    iterator.stream_probabilities(samples.data(), kWindow, false, out.data());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].state[0], 0.0f);
    EXPECT_EQ(records[0].input[0], 0.0f);

    // Two probabilities do not fit 512 samples, which hold one window.
    EXPECT_THROW(iterator.segments_of_probabilities(out.data(), 2, kWindow), std::invalid_argument);
    iterator.release_model();
    // With the model released a stream call throws, whereas process writes an error line for each
    // window and returns.
    EXPECT_THROW(iterator.stream_probabilities(samples.data(), kWindow, true, out.data()), std::runtime_error);
}

TEST(VadIteratorTest, FeedsContextAndStateWindowByWindow)
{
    std::vector<ScriptedVadBackend::Record> records;
    VadIterator iterator(std::make_unique<ScriptedVadBackend>(std::vector<float>{}, &records), 16000, 32, 0.5f, 100,
                         250);
    std::vector<float> samples(3 * kWindow);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<float>(i);
    // Two identical queries on one iterator: the second would see a state of 3 and old context if
    // anything were carried over.
    for (int query = 0; query < 2; ++query) {
        records.clear();
        iterator.process(samples.data(), static_cast<int64_t>(samples.size()));
        ASSERT_EQ(records.size(), 3u);
        for (std::size_t w = 0; w < 3; ++w) {
            const auto& input = records[w].input;
            ASSERT_EQ(input.size(), 576u);
            // For window 1 the context is samples 448 to 511, and the window itself begins at
            // input[64] with sample 512.
            for (int k = 0; k < 64; ++k) // the previous window's last 64 samples, zeros first
                EXPECT_EQ(input[static_cast<std::size_t>(k)],
                          w == 0 ? 0.0f : samples[w * kWindow - 64 + static_cast<std::size_t>(k)]);
            EXPECT_EQ(input[64], samples[w * kWindow]);
            EXPECT_EQ(records[w].state[0], static_cast<float>(w)) << "state starts at zero in every query";
        }
    }
}

TEST(VadIteratorTest, RefusesRatesAndLengthsItCannotHandle)
{
    // message is a fragment of the expected error, which tells a refused rate from a refused
    // window or minimum length.
    struct Bad {
        int rate, windowMs, silenceMs, speechMs;
        const char* message;
    };
    // 2000000000 ms at 16 samples per millisecond is 32000000000 samples, more than a 32-bit int
    // holds, so such lengths must be refused and not wrap round.
    for (const Bad& bad : {Bad{8000, 32, 100, 250, "16kHz branch"}, Bad{44100, 32, 100, 250, "16kHz branch"},
                           Bad{16000, 0, 100, 250, "window"}, Bad{16000, -32, 100, 250, "window"},
                           Bad{16000, 2000000000, 100, 250, "window"}, Bad{16000, 32, -1, 250, "minimum"},
                           Bad{16000, 32, 100, 2000000000, "minimum"}}) {
        try {
            VadIterator iterator(std::make_unique<ScriptedVadBackend>(std::vector<float>{}), bad.rate, bad.windowMs,
                                 0.5f, bad.silenceMs, bad.speechMs);
            // Reached only if the constructor accepted the values.
            ADD_FAILURE() << "accepted rate " << bad.rate << " window " << bad.windowMs;
        } catch (const std::invalid_argument& error) {
            EXPECT_NE(std::string(error.what()).find(bad.message), std::string::npos) << error.what();
        }
    }
}

TEST(VadIteratorTest, AfterReleaseEveryWindowReportsTheMissingModel)
{
    // The script would report speech, so an empty result shows that the released backend was not
    // asked.
    VadIterator iterator(std::make_unique<ScriptedVadBackend>(windows({{10, 0.9f}})), 16000, 32, 0.5f, 100, 250);
    iterator.release_model();
    // The 10 extra samples make no whole window, so three error lines are expected, not four.
    const std::vector<float> samples(3 * kWindow + 10, 0.1f);
    // Capture has to start before process and be collected right after it, or the lines go to the
    // real stderr.
    testing::internal::CaptureStderr();
    const auto segments = iterator.process(samples.data(), static_cast<int64_t>(samples.size()));
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(segments.empty());
    std::size_t lines = 0;
    // Counts occurrences: each search resumes one character after the last match and ends when
    // nothing is found.
    for (std::size_t at = errors.find("ERROR: VAD CoreML session not properly initialized\n"); at != std::string::npos;
         at = errors.find("ERROR: VAD CoreML session", at + 1))
        ++lines;
    EXPECT_EQ(lines, 3u);
}

TEST(VadIteratorTest, AModelFailureEndsTheQueryAndTheNextQueryStartsAfresh)
{
    std::vector<ScriptedVadBackend::Record> records;
    // Both runs are 0.9, 32 values together. The first query uses calls 0 to 2 and fails on the
    // last; the second uses calls 3 to 22, still inside the script, so its 20 windows are all
    // speech.
    VadIterator iterator(std::make_unique<ScriptedVadBackend>(windows({{2, 0.9f}, {30, 0.9f}}), &records, 2), 16000, 32,
                         0.5f, 100, 250);
    const std::vector<float> samples(20 * kWindow, 0.1f);
    // The failure comes after two speech windows, so the iterator is left in the middle of a
    // segment.
    EXPECT_THROW(iterator.process(samples.data(), static_cast<int64_t>(samples.size())), std::runtime_error);
    records.clear();
    const auto segments = iterator.process(samples.data(), static_cast<int64_t>(samples.size()));
    // One segment from 0 shows that the open segment was discarded with the failed query.
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_EQ(segments[0].start, 0);
    // The two good calls had raised the state to 2; the new query must not see that.
    EXPECT_EQ(records.front().state[0], 0.0f);
}

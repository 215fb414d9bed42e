// The Silero network on the CPU against the real weights: speech stretches of
// real recordings, and weights files that must be refused.
#include "SileroVadBackend.h"
#include "TestSupport.h"
#include "WavFile.h"
#include "velmodiarize/velmodiarize.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

using namespace diarize;
using namespace diarize::test;

namespace {

// Goes through the public C interface from configuration text to timestamps, so it covers the
// handle and the result array as well as the network. The sample positions returned are divided by
// 16000 to give seconds.
std::vector<std::pair<float, float>> speechSeconds(const std::string& weights, const std::vector<float>& samples,
                                                   int minSilenceMs)
{
    diar_handle* handle = diar_create_context(
        configText(weights, "\"VAD_MIN_SILENCE_DURATION_MS\": " + std::to_string(minSilenceMs)).c_str());
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
    // return a vector.
    EXPECT_NE(handle, nullptr);
    uint32_t count = 0;
    diar_timestamp_t* result =
        getVoiceActivitySegments(handle, samples.data(), static_cast<int32_t>(samples.size()), &count);
    std::vector<std::pair<float, float>> seconds;
    // A null result gives an empty list, whatever count says. The times are copied out here
    // because the array is freed below.
    for (uint32_t i = 0; result && i < count; ++i)
        seconds.emplace_back(result[i].start_time / 16000.0f, result[i].end_time / 16000.0f);
    diar_free_timestamps(result);
    diar_free_context(handle);
    return seconds;
}

// Segments are half-open: a second equal to a segment's end counts as pause.
bool inSpeech(const std::vector<std::pair<float, float>>& segments, float second)
{
    for (const auto& [start, end] : segments)
        if (second >= start && second < end)
            return true;
    return false;
}

// Searches the raw bytes for the first place where the name occurs and returns the index just past
// it, where the damage cases expect the tensor's data to begin. Stepping back by the name's length
// from there reaches the header fields in front of the name.
std::size_t offsetOfTensorData(const std::vector<unsigned char>& bytes, const std::string& name)
{
    const auto at = std::search(bytes.begin(), bytes.end(), name.begin(), name.end());
    EXPECT_NE(at, bytes.end()) << name;
    return static_cast<std::size_t>(at - bytes.begin()) + name.size();
}

} // namespace

TEST(SileroBackendTest, FindsTheSpeechOfTheRecording)
{
    VELMODIARIZE_REQUIRE_WEIGHTS(weights);
    const std::string jfk = engineDataFile("jfk.wav");
    ASSERT_FALSE(jfk.empty());
    const std::vector<float> samples = read_wav_file(jfk);
    // 11 seconds at 16 kHz. The times checked below hold for this recording alone, so another file
    // must fail here first.
    ASSERT_EQ(samples.size(), 176000u);
    const auto segments = speechSeconds(weights, samples, 100);
    // At least the four phrases must come out apart. The upper bound leaves room for one phrase to
    // be split once more.
    ASSERT_GE(segments.size(), 4u);
    ASSERT_LE(segments.size(), 5u);
    // "And so my fellow Americans" ... "ask not" ... "what your country can
    // do for you" ... "ask what you can do for your country", with pauses
    // between.
    for (float speech : {1.0f, 3.5f, 6.0f, 9.0f, 10.0f})
        EXPECT_TRUE(inSpeech(segments, speech)) << speech << " s";
    // One moment before the first phrase and one in each of the three gaps.
    for (float pause : {0.1f, 2.8f, 5.0f, 7.9f})
        EXPECT_FALSE(inSpeech(segments, pause)) << pause << " s";
    // Strictly less: neighbouring segments may neither overlap nor touch.
    for (std::size_t i = 1; i < segments.size(); ++i)
        EXPECT_LT(segments[i - 1].second, segments[i].first);
}

TEST(SileroBackendTest, SeparatesSynthesisedSentencesAtTheirPause)
{
    VELMODIARIZE_REQUIRE_WEIGHTS(weights);
    // The shell's own lookup decides, so a machine without either tool skips the test and does not
    // fail it.
    if (std::system("command -v espeak-ng >/dev/null && command -v sox >/dev/null") != 0)
        GTEST_SKIP() << "espeak-ng and sox are needed for the fixture";
    TemporaryFolder folder;
    const std::string first = folder.file("first.wav"), second = folder.file("second.wav");
    const std::string joined = folder.file("joined.wav");
    // 0.5 s silence, sentence, 2 s silence, sentence, 0.5 s silence.
    const std::string command =
        "espeak-ng -w " + first + " 'The weather is lovely this morning.' && espeak-ng -v en+f3 -w " + second +
        " 'Shall we take the train to the coast?' && sox " + first + " -r 16000 -c 1 -b 16 " + folder.file("a.wav") +
        " pad 0.5 2 && sox " + second + " -r 16000 -c 1 -b 16 " + folder.file("b.wav") + " pad 0 0.5 && sox " +
        folder.file("a.wav") + " " + folder.file("b.wav") + " " + joined;
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::vector<float> samples = read_wav_file(joined);
    // a.wav ends with the 2 s of padding, so its length minus 2 is the moment the first sentence
    // file ends, counted with the 0.5 s of silence in front.
    const float firstEnd = diar_get_wav_duration(folder.file("a.wav").c_str()) - 2.0f;
    // More than 1.0 s here means over half a second of sentence after the leading silence, which
    // rules out an empty synthesis.
    ASSERT_GT(firstEnd, 1.0f);

    // 300 ms of minimum silence, against 100 ms for the real recording, so that short gaps between
    // words do not split a sentence and exactly two segments remain.
    const auto segments = speechSeconds(weights, samples, 300);
    ASSERT_EQ(segments.size(), 2u);
    // The first sentence file starts at 0.5 s, which leaves 0.3 s for a late start.
    EXPECT_LT(segments[0].first, 0.8f);
    EXPECT_GT(segments[0].second, firstEnd - 0.5f);
    EXPECT_LT(segments[0].second, firstEnd + 0.5f);
    // The second sentence file starts 2 s after firstEnd, and the bounds allow half a second
    // either way.
    EXPECT_GT(segments[1].first, firstEnd + 1.5f);
    EXPECT_LT(segments[1].first, firstEnd + 2.5f);
}

TEST(SileroBackendTest, NonFiniteSamplesCountAsSilence)
{
    VELMODIARIZE_REQUIRE_WEIGHTS(weights);
    auto backend = make_vad_backend(weights, ComputeUnits::CpuAndNeuralEngine);
    // 576 values are 64 samples of context followed by a window of 512. Index 3 below puts the
    // infinity in the context part, so both parts hold bad values.
    std::vector<float> input(576, std::numeric_limits<float>::quiet_NaN());
    input[3] = std::numeric_limits<float>::infinity();
    // predict updates the state it is given, so the two calls need separate ones, both starting
    // from zero.
    std::vector<float> state(256, 0.0f), zeroState(256, 0.0f);
    const std::vector<float> zeros(576, 0.0f);
    const float probability = backend->predict(input.data(), input.size(), state.data(), state.size());
    // Compared exactly: bad samples must act as zeros, not merely give a similar answer.
    EXPECT_EQ(probability, backend->predict(zeros.data(), zeros.size(), zeroState.data(), zeroState.size()));
    EXPECT_LT(probability, 0.1f);
    // A state one value short, and next an input one sample short, must be refused.
    EXPECT_THROW(backend->predict(zeros.data(), zeros.size(), state.data(), 255), std::runtime_error);
    EXPECT_THROW(backend->predict(zeros.data(), 575, state.data(), 256), std::runtime_error);
}

TEST(SileroBackendTest, AStreamInBatchesAnswersAsWindowByWindow)
{
    VELMODIARIZE_REQUIRE_WEIGHTS(weights);
    const std::string jfk = engineDataFile("jfk.wav");
    ASSERT_FALSE(jfk.empty());
    const std::vector<float> samples = read_wav_file(jfk);
    auto single = make_vad_backend(weights, ComputeUnits::CpuAndNeuralEngine);
    auto streamed = make_vad_backend(weights, ComputeUnits::CpuAndNeuralEngine);
    // 176000 / 512 leaves 343 whole windows; the last 384 samples are not used.
    const std::size_t windows = samples.size() / 512;

    std::vector<float> expected(windows), state(256, 0.0f), input(576, 0.0f);
    for (std::size_t j = 0; j < windows; ++j) {
        // The new window goes behind the 64 context samples, which are zeros for the first window.
        std::copy_n(samples.begin() + static_cast<long>(j * 512), 512, input.begin() + 64);
        expected[j] = single->predict(input.data(), input.size(), state.data(), state.size());
        // The end of this input becomes the context of the next. The ranges cannot overlap, as the
        // input is 576 long.
        std::copy(input.end() - 64, input.end(), input.begin());
    }
    // Calls of one window, of a whole batch and of more than two batches,
    // each ending inside a batch.
    std::vector<float> found(windows, -1.0f), streamState(256, 0.0f), context(64, 0.0f);
    std::size_t at = 0;
    for (std::size_t length : {std::size_t(1), std::size_t(16), std::size_t(37), std::size_t(3)}) {
        streamed->predict_stream(samples.data() + at * 512, length, 512, context.data(), streamState.data(),
                                 streamState.size(), found.data() + at);
        at += length;
        // After each call the context must hold the 64 samples before the next window. After the
        // first call at is 1, so these are samples 448 to 511.
        EXPECT_TRUE(std::equal(context.begin(), context.end(), samples.begin() + static_cast<long>(at * 512 - 64)));
    }
    // The four calls covered 57 windows; this one takes the other 286.
    streamed->predict_stream(samples.data() + at * 512, windows - at, 512, context.data(), streamState.data(),
                             streamState.size(), found.data() + at);
    EXPECT_EQ(found, expected) << "the same arithmetic, to the bit";
    // The carried state must match as well, or later windows would drift apart although these
    // agree.
    EXPECT_EQ(streamState, state);
    // A window length of 500 must be refused, not padded or cut.
    EXPECT_THROW(
        streamed->predict_stream(samples.data(), 1, 500, context.data(), streamState.data(), 256, found.data()),
        std::runtime_error);
}

TEST(SileroBackendTest, RefusesDamagedWeightsFiles)
{
    VELMODIARIZE_REQUIRE_WEIGHTS(weights);
    const std::vector<unsigned char> good = readBytes(weights);
    // apply edits a copy of the good bytes in place, and reason is a fragment the error message
    // must contain, so a file refused on other grounds still fails the test.
    struct Damage {
        const char* name;
        std::function<void(std::vector<unsigned char>&)> apply;
        const char* reason;
    };
    // A lambda in the list below captures this by reference and runs in the loop, so it must
    // outlive the list's construction.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<Damage> damages = {
        {"cut short", [](auto& b) { b.resize(b.size() / 2); }, "truncated"},
        {"one byte short", [](auto& b) { b.pop_back(); }, "truncated"},
        {"empty", [](auto& b) { b.clear(); }, "truncated"},
        {"wrong magic", [](auto& b) { b[0] ^= 0xff; }, "magic"},
        {"NaN in a float tensor",
         [&](auto& b) { std::memcpy(&b[offsetOfTensorData(b, "_model.encoder.0.reparam_conv.bias")], &nan, 4); },
         "not finite"},
        {"infinity in a half tensor",
         [](auto& b) {
             const std::size_t at = offsetOfTensorData(b, "_model.stft.forward_basis_buffer");
             // The half is stored low byte first: 0x7c00 has all exponent bits set and an empty
             // fraction, which is infinity.
             b[at] = 0x00;
             b[at + 1] = 0x7c;
         },
         "not finite"},
        {"wrong shape",
         [](auto& b) {
             const std::string name = "_model.decoder.rnn.bias_ih";
             // The four bytes before the name hold a dimension, low byte first. 512 is 00 02 00
             // 00, and with ff in front it reads 0x02ff.
             b[offsetOfTensorData(b, name) - name.size() - 4] = 0xff; // 512 becomes 767
         },
         "shape"},
        {"unknown tensor", [](auto& b) { b[offsetOfTensorData(b, "_model.decoder.rnn.weight_hh") - 1] = 'x'; },
         "unexpected tensor"},
        {"other architecture", [](auto& b) { b[0x1e] = 0x01; }, "architecture"},
    };
    TemporaryFolder folder;
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        std::vector<unsigned char> bytes = good;
        damage.apply(bytes);
        // The path is the same in each round. writeBytes truncates, so a shorter file keeps no
        // bytes of the one before.
        const std::string path = folder.file("damaged.bin");
        writeBytes(path, bytes);
        try {
            // The refusal must come from loading; no window is ever predicted.
            make_vad_backend(path, ComputeUnits::All);
            ADD_FAILURE() << "loaded";
        } catch (const std::runtime_error& error) {
            const std::string message = error.what();
            // rfind with position 0 matches only at the start, so this is a prefix test.
            EXPECT_EQ(message.rfind("failed to load model at " + path + ": ", 0), 0u) << message;
            EXPECT_NE(message.find(damage.reason), std::string::npos) << message;
        }
    }
}

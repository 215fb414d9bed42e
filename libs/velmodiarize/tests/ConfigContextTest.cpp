// Contexts from configuration texts and files, and voice-activity queries
// through the C interface.
#include "TestSupport.h"
#include "velmodiarize/velmodiarize.h"

#include <cmath>
#include <fstream>
#include <limits>

using namespace diarize::test;

namespace {

// Pairs the handle with whatever creation printed to stderr. Nothing here frees the handle, so
// each test passes it to diar_free_context itself.
struct Created {
    diar_handle* handle;
    std::string errors;
};

// Takes either JSON text or the path of a file holding it, as the library does. Members of a
// braced list are evaluated left to right and the handle is made before the list, so the capture
// covers the whole of diar_create_context and ends right after it.
Created create(const std::string& config)
{
    testing::internal::CaptureStderr();
    diar_handle* handle = diar_create_context(config.c_str());
    return {handle, testing::internal::GetCapturedStderr()};
}

// Global because the log callback is a plain function, and collect ignores its user pointer.
// Entries outlive a test, so a test that reads them has to clear them first.
std::vector<std::string> g_logged;

// Stores the level as a number in front of the text, so one string comparison checks both: level 0
// with "VAD found 0 voice segments" becomes "0:VAD found 0 voice segments".
void collect(diar_log_level level, const char* message, void*)
{
    g_logged.push_back(std::to_string(level) + ":" + message);
}

} // namespace

TEST(ConfigContextTest, CreationFollowsTheConfiguration)
{
    struct Case {
        const char* name;
        std::string config;
        bool created;
        const char* error; // part of the error line, when creation fails
    };
    // Without the voice-activity iterator no model file is needed.
    const std::string seg = "\"VAD_OR_SEG\": \"SEG\"";
    // No model exists at "/nowhere", so a case that succeeds with it also shows that creation did
    // not need to open one. The rate, window and silence cases leave the iterator on with that
    // same path, yet expect the parameter's own message: those checks have to be reported ahead of
    // a failed model load. The value 1e12 is a valid JSON number but lies beyond 2147483647, so it
    // is refused by key name.
    const std::vector<Case> cases = {
        {"lower-case vad makes no iterator", configText("/nowhere", "\"VAD_OR_SEG\": \"vad\""), true, ""},
        {"compute units may be absent",
         configText("/nowhere", seg, "VAD_COMPUTE_UNITS,SEGMENTATION_COMPUTE_UNITS,EMBEDDING_COMPUTE_UNITS"), true, ""},
        {"compute units of the wrong type", configText("/nowhere", seg + ", \"VAD_COMPUTE_UNITS\": null"), false,
         "string"},
        {"booleans and reals count as integers",
         configText("/nowhere", seg + ", \"VAD_WINDOW_SIZE_MS\": true, \"EMBEDDING_BATCH_SIZE\": 95.9"), true, ""},
        {"a bad clustering type without an embedding model",
         configText("/nowhere", seg + ", \"CLUSTERING_TYPE\": \"x\""), true, ""},
        {"missing MIN_SEGMENT_LENGTH", configText("/nowhere", seg, "MIN_SEGMENT_LENGTH"), false, "null"},
        {"missing VAD_MODEL_PATH", configText("/nowhere", seg, "VAD_MODEL_PATH"), false, "null"},
        {"string for an integer", configText("/nowhere", seg + ", \"SAMPLE_RATE\": \"16000\""), false, "number"},
        {"number for a string", configText("/nowhere", seg + ", \"CLUSTERING_TYPE\": 3"), false, "string"},
        {"integer beyond 32 bits", configText("/nowhere", seg + ", \"VAD_WINDOW_SIZE_MS\": 1e12"), false,
         "VAD_WINDOW_SIZE_MS"},
        {"not JSON", "{\"VAD_MODEL_PATH\": ", false, "parse"},
        {"neither file nor JSON", "/no/such/config.json", false, "parse"},
        {"top level array", "[1, 2]", false, "object"},
        {"top level null fails at the first key", "null", false, "null"},
        {"rate 8000 with the iterator", configText("/nowhere", "\"SAMPLE_RATE\": 8000"), false, "8kHz is unsupported"},
        {"window 0", configText("/nowhere", "\"VAD_WINDOW_SIZE_MS\": 0"), false, "window"},
        {"negative silence", configText("/nowhere", "\"VAD_MIN_SILENCE_DURATION_MS\": -5"), false, "minimum"},
        {"model that is not there", configText("/no/model"), false, "failed to load model at /no/model: "},
        {"embedding model", configText("/nowhere", seg + ", \"EMBEDDING_MODEL_PATH\": \"/emb\""), false,
         "failed to load model at /emb: no speaker-embedding runtime on this platform"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Created created = create(c.config);
        EXPECT_EQ(created.handle != nullptr, c.created) << created.errors;
        if (c.created) {
            // A successful creation must leave stderr empty, not merely free of errors.
            EXPECT_EQ(created.errors, "");
        } else {
            // rfind with start position 0 can match only at the very beginning, so this is a
            // starts-with test; find would also accept the prefix in mid-line.
            EXPECT_EQ(created.errors.rfind("Velmodiarize error: ", 0), 0u) << created.errors;
            EXPECT_NE(created.errors.find(c.error), std::string::npos) << created.errors;
            // Exactly one newline means one failure gives one report, even where a nested step
            // failed first.
            EXPECT_EQ(std::count(created.errors.begin(), created.errors.end(), '\n'), 1);
        }
        // Runs for failed cases too, where the handle is null, so it relies on diar_free_context
        // accepting null.
        diar_free_context(created.handle);
    }
    // Null is tested apart from the table because create takes a std::string, which cannot be
    // built from a null pointer.
    testing::internal::CaptureStderr();
    EXPECT_EQ(diar_create_context(nullptr), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Velmodiarize error: Null config JSON\n");
}

TEST(ConfigContextTest, ReadsTheSameConfigurationFromAFile)
{
    TemporaryFolder folder;
    const std::string path = folder.file("config.json");
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before create reads it. A named stream could still hold the text in its buffer.
    std::ofstream(path) << configText("/nowhere", "\"VAD_OR_SEG\": \"SEG\"");
    const Created fromFile = create(path);
    EXPECT_NE(fromFile.handle, nullptr) << fromFile.errors;
    diar_free_context(fromFile.handle);
    // Reopening truncates the file, so nothing of the valid configuration remains. Using the same
    // path also shows that the contents are read anew for each context.
    std::ofstream(path) << "{ broken";
    const Created broken = create(path);
    EXPECT_EQ(broken.handle, nullptr);
}

TEST(ConfigContextTest, QueriesOnAContextWithoutTheIteratorFail)
{
    const Created created = create(configText("/nowhere", "\"VAD_OR_SEG\": \"vad\""));
    ASSERT_NE(created.handle, nullptr);
    const std::vector<float> samples(16000, 0.0f);
    // Starts at a value other than 0, so that the 0 expected below proves the failed query wrote
    // it.
    uint32_t count = 7;
    testing::internal::CaptureStderr();
    EXPECT_EQ(getVoiceActivitySegments(created.handle, samples.data(), 16000, &count), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Velmodiarize error: VAD model not loaded, SEG specified in velmodiarize config\n");
    EXPECT_EQ(count, 0u);
    diar_free_context(created.handle);
}

TEST(ConfigContextTest, InvalidQueryArgumentsAreRefused)
{
    // This context has no iterator either, yet the calls below expect the message about
    // parameters: arguments are checked before the missing model is noticed.
    const Created created = create(configText("/nowhere", "\"VAD_OR_SEG\": \"SEG\""));
    ASSERT_NE(created.handle, nullptr);
    const float sample = 0.0f;
    uint32_t count = 9;
    struct Call {
        diar_handle* handle;
        const float* samples;
        int32_t count;
        uint32_t* outCount;
    };
    // Each call breaks one argument and keeps the others valid, so a dropped check shows up as one
    // failing entry. Zero and negative counts are both refused.
    for (const Call& call : {Call{nullptr, &sample, 1, &count}, Call{created.handle, nullptr, 1, &count},
                             Call{created.handle, &sample, 0, &count}, Call{created.handle, &sample, -5, &count},
                             Call{created.handle, &sample, 1, nullptr}}) {
        // The previous round left 0 here; without the reset the check below would pass even if the
        // call wrote nothing.
        count = 9;
        testing::internal::CaptureStderr();
        EXPECT_EQ(getVoiceActivitySegments(call.handle, call.samples, call.count, call.outCount), nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "Velmodiarize error: Invalid parameters in getVoiceActivitySegments\n");
        if (call.outCount) {
            EXPECT_EQ(count, 0u);
        }
    }
    diar_free_context(created.handle);
    // The release functions take null as nothing to do; the test passes by getting through these
    // calls.
    diar_release_context(nullptr);
    diar_free_context(nullptr);
    diar_free_timestamps(nullptr);
    diar_free_samples(nullptr);
}

TEST(ConfigContextTest, SilenceGivesAnEmptyArrayAndTheCountGoesToTheLog)
{
    VELMODIARIZE_REQUIRE_WEIGHTS(weights);
    const Created created = create(configText(weights));
    ASSERT_NE(created.handle, nullptr) << created.errors;
    g_logged.clear();
    diar_log_set_callback(collect, nullptr);
    std::vector<float> samples(16000, 0.0f);
    samples[100] = std::numeric_limits<float>::quiet_NaN(); // counts as 0 for the model
    samples[200] = std::numeric_limits<float>::infinity();
    uint32_t count = 5;
    testing::internal::CaptureStderr();
    // Finding no speech is a success: the pointer is non-null with a count of 0, and it still has
    // to be freed. Null is kept for refused queries, so callers must test the pointer and not the
    // count.
    diar_timestamp_t* result = getVoiceActivitySegments(created.handle, samples.data(), 16000, &count);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "success is not an error";
    // The callback is removed before the second query, whose message is expected on stderr
    // instead.
    diar_log_set_callback(nullptr, nullptr);
    EXPECT_NE(result, nullptr);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(g_logged, std::vector<std::string>{"0:VAD found 0 voice segments"});
    diar_free_timestamps(result);

    // Release leaves the handle usable for calls but without its session, so diar_free_context is
    // still due at the end. A query in between reports the problem on stderr and answers with an
    // empty, non-null array, unlike a context created without the iterator, which answers null.
    diar_release_context(created.handle);
    testing::internal::CaptureStderr();
    result = getVoiceActivitySegments(created.handle, samples.data(), 16000, &count);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(result, nullptr);
    EXPECT_EQ(count, 0u);
    EXPECT_NE(errors.find("ERROR: VAD CoreML session not properly initialized"), std::string::npos);
    diar_free_timestamps(result);
    diar_free_context(created.handle);
}

TEST(ConfigContextTest, TheNetworkTakesThirtyTwoMillisecondWindowsOnly)
{
    VELMODIARIZE_REQUIRE_WEIGHTS(weights);
    const Created created = create(configText(weights, "\"VAD_WINDOW_SIZE_MS\": 30"));
    EXPECT_EQ(created.handle, nullptr);
    EXPECT_NE(created.errors.find("32 ms windows only"), std::string::npos) << created.errors;
    // The path given here exists but is the folder around the weights, so the expected error is
    // about the missing file inside it. Both handles in this test are expected to be null, which
    // leaves nothing to free.
    const Created folder = create(configText(std::filesystem::path(weights).parent_path().string()));
    EXPECT_EQ(folder.handle, nullptr) << "the folder does not hold the file under its installed name";
    EXPECT_NE(folder.errors.find("no weights file"), std::string::npos) << folder.errors;
}

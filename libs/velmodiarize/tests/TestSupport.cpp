#include "TestSupport.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace diarize::test {

std::string engineDataFile(const std::string& name)
{
    const std::filesystem::path path = std::filesystem::path(VELMODIARIZE_TEST_DATA) / "engines" / name;
    return std::filesystem::exists(path) ? path.string() : std::string();
}

std::string sileroWeightsPath()
{
    return engineDataFile("for-tests-silero-v6.2.0-ggml.bin");
}

TemporaryFolder::TemporaryFolder()
{
    std::random_device random;
    // The random number keeps test processes running at the same time out of each other's folders.
    m_path = std::filesystem::temp_directory_path() / ("velmodiarize-test-" + std::to_string(random()));
    std::filesystem::create_directories(m_path);
}

TemporaryFolder::~TemporaryFolder()
{
    // The overload with an error code does not throw. An exception leaving a destructor would end
    // the test program.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::vector<unsigned char> readBytes(const std::string& path)
{
    // A file that cannot be opened reads as empty, without an error.
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void writeBytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

float ScriptedVadBackend::predict(const float* input, std::size_t count, float* state, std::size_t stateLength)
{
    // Counted before the throw, so a failing call uses up its number and the next call goes on.
    // The default of -1 matches no call.
    const std::size_t call = m_calls++;
    if (static_cast<int>(call) == m_throwAtCall)
        throw std::runtime_error("scripted model failure");
    // Recorded before the state changes: a record shows the state as it came in. A call that
    // throws leaves no record.
    if (m_records)
        m_records->push_back(
            {std::vector<float>(input, input + count), std::vector<float>(state, state + stateLength)});
    state[0] += 1.0f; // the next window must see the state this one left
    // Past the end of the script the answer is 0, silence.
    return call < m_probabilities.size() ? m_probabilities[call] : 0.0f;
}

std::string configText(const std::string& vadModelPath, const std::string& overrides, const std::string& without)
{
    nlohmann::json config = {{"VAD_MODEL_PATH", vadModelPath},
                             {"SEGMENTATION_MODEL_PATH", ""},
                             {"EMBEDDING_MODEL_PATH", ""},
                             {"VAD_COMPUTE_UNITS", "cpu_and_ane"},
                             {"SEGMENTATION_COMPUTE_UNITS", "cpu_and_ane"},
                             {"EMBEDDING_COMPUTE_UNITS", "cpu_and_ane"},
                             {"VAD_WINDOW_SIZE_MS", 32},
                             {"VAD_THRESHOLD", 0.5},
                             {"VAD_MIN_SILENCE_DURATION_MS", 100},
                             {"VAD_MIN_SPEECH_DURATION_MS", 250},
                             {"EMBEDDING_BATCH_SIZE", 96},
                             {"EMBEDDING_WINDOW_LENGTH", 1.5},
                             {"EMBEDDING_OVERLAP_PERIOD", 0.75},
                             {"CLUSTERING_TYPE", "NMESC"},
                             {"SPEAKER_PROFILES_DIR", ""},
                             {"SAMPLE_RATE", 16000},
                             {"VAD_OR_SEG", "VAD"},
                             {"SILENCE_TOLERANCE", 0.5},
                             {"MIN_SPEAKER_PROFILE_HITS", 5},
                             {"MIN_SEGMENT_LENGTH", 0.25}};
    // Existing keys are replaced and new ones added. Text that is not valid JSON members throws.
    if (!overrides.empty())
        config.update(nlohmann::json::parse("{" + overrides + "}"));
    // For "A,B" the first round erases A and moves to index 2; the second finds no comma, takes
    // the rest and erases B. Spaces are not trimmed.
    std::size_t from = 0;
    while (from < without.size()) {
        const std::size_t comma = std::min(without.find(',', from), without.size());
        config.erase(without.substr(from, comma - from));
        from = comma + 1;
    }
    return config.dump();
}

} // namespace diarize::test

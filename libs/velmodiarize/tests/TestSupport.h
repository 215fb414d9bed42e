// Helpers shared by the library's tests: the shared data folder, temporary
// folders, a scripted voice-activity backend and configuration texts.
#pragma once

#include "VadBackend.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace diarize::test {

/// Shared engine data file, or an empty path when it is not there.
std::string engineDataFile(const std::string& name);
std::string sileroWeightsPath();

#define VELMODIARIZE_REQUIRE_WEIGHTS(path)                                                                             \
    const std::string path = ::diarize::test::sileroWeightsPath();                                                     \
    if (path.empty())                                                                                                  \
    GTEST_SKIP() << "Silero weights for tests are absent (../shared/data/engines/for-tests-silero-v6.2.0-ggml.bin)"

class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    std::string file(const std::string& name) const { return (m_path / name).string(); }
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

std::vector<unsigned char> readBytes(const std::string& path);
void writeBytes(const std::string& path, const std::vector<unsigned char>& bytes);

/// Plays back one probability per window; remembers every input and state.
class ScriptedVadBackend final : public VadBackend {
public:
    struct Record {
        std::vector<float> input;
        std::vector<float> state;
    };
    explicit ScriptedVadBackend(std::vector<float> probabilities, std::vector<Record>* records = nullptr,
                                int throwAtCall = -1)
        : m_probabilities(std::move(probabilities)), m_records(records), m_throwAtCall(throwAtCall)
    {
    }
    float predict(const float* input, std::size_t count, float* state, std::size_t stateLength) override;

private:
    std::vector<float> m_probabilities;
    std::vector<Record>* m_records;
    int m_throwAtCall;
    std::size_t m_calls = 0;
};

/// A complete configuration: the 20 keys with the values the application
/// writes, then `overrides` (JSON members, for example "\"SAMPLE_RATE\": 8000").
/// Keys listed in `without` (comma-separated) are left out.
std::string configText(const std::string& vadModelPath, const std::string& overrides = {},
                       const std::string& without = {});

} // namespace diarize::test

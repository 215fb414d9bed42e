/*
 * Gives the scripted tests a started library, a scratch folder and a placeholder model file, along
 * with a script and config that a test adjusts before calling load().
 */
#pragma once

#include "ScriptedModel.h"
#include "VelmoLLM.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace velmollm::testing {

/// A started library, a scripted model behind the factory and an existing
/// (empty) model file, since the core checks that the file is there.
class LoopFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(init());
        // Process id and test name together keep tests that run in parallel out of one another's
        // folders, which TearDown deletes.
        m_folder =
            std::filesystem::temp_directory_path() / ("velmollm-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_folder);
        m_modelPath = (m_folder / "model.gguf").string();
        std::ofstream(m_modelPath) << "scripted";
        config.model_path = m_modelPath;
        config.temperature = 0;
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    std::shared_ptr<VelmoLLM> load()
    {
        // Must be alive while create runs, so that the model made is the scripted one; the shared
        // script stays reachable for later checks.
        ScriptedModelFactory factory(script);
        return VelmoLLM::create(config, {});
    }

    static std::string textOf(const std::vector<Token>& tokens)
    {
        ScriptedModel model(std::make_shared<Script>());
        std::string text;
        for (Token token : tokens)
            text += model.tokenToPiece(token, true);
        return text;
    }

    std::shared_ptr<Script> script = std::make_shared<Script>();
    Config config;
    std::filesystem::path m_folder;
    std::string m_modelPath;
};

} // namespace velmollm::testing

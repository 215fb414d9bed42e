// The Meetings page's setup answer on the real mode store and catalogue:
// the meeting mode's models picked (as the settings sheet saves them) make
// the answer change, told at once.
#include "ui/meeting/list/MeetingSetupSource.h"
#include "catalog/ModelConfiguration.h"
#include "catalog/ModelManager.h"
#include "modes/ModeManager.h"
#include "modes/SettingsManager.h"
#include "platform/fake/InMemorySecureStore.h"
#include "support/EventLoop.h"
#include "support/TempDir.h"
#include "util/AppFolders.h"
#include "util/NotificationCenter.h"
#include "util/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

#include <memory>

namespace velm {
namespace {

// Runs the setup answer against a real model store, settings store and mode store, kept apart from
// the user's data by a temporary folder, in-memory defaults and an in-memory secure store. The
// fixture writes two model files, builds the stores on top of them and waits until the models are
// read. The test then saves the meeting mode three times, with no usable model, with the voice
// model alone and with both, and after each save compares the answer and the number of change
// signals with what they were before.
class MeetingSetupSourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Two models of the user's own on a local server: chosen, they need
        // no download.
        // The model's kind follows its model id: a whisper id is a voice model.
        writeModel(QStringLiteral("LOCAL-VOICE"), QStringLiteral("whisper-1"));
        writeModel(QStringLiteral("LOCAL-CHAT"), QStringLiteral("local-chat"));
        // The model files above come first: the load started below reads them, and a file written
        // later could be missed by it.
        m_models =
            std::make_unique<ModelManager>(ModelManager::Dependencies{m_defaults,
                                                                      m_bus,
                                                                      m_secureStore,
                                                                      m_folders,
                                                                      m_network,
                                                                      nullptr,
                                                                      nullptr,
                                                                      QUrl(QStringLiteral("http://127.0.0.1:9/")),
                                                                      {},
                                                                      {}});
        m_settings = std::make_unique<SettingsManager>(SettingsManager::Dependencies{m_bus, m_folders});
        m_modes = std::make_unique<ModeManager>(
            ModeManager::Dependencies{m_defaults, m_bus, m_folders, *m_models, *m_settings});
        // The load is a coroutine that finishes through the event loop, so its end only sets a
        // flag and the wait below turns the loop until then. Without the wait a test could look up
        // a model that is not read yet.
        QCoro::connect(m_models->loadModelConfigurations(), m_models.get(), [this] { m_modelsRead = true; });
        ASSERT_TRUE(test::waitUntil([this] { return m_modelsRead; }));
    }

    // Stores one model as its id plus .json in the models folder. A failed ASSERT returns from
    // this helper alone, so SetUp goes on to its next line with the failure recorded.
    void writeModel(const QString& id, const QString& modelID)
    {
        ModelConfiguration model;
        model.id = id;
        model.name = id;
        model.providerID = QStringLiteral("custom");
        model.modelID = modelID;
        model.hostScheme = QStringLiteral("http");
        model.hostURL = QStringLiteral("127.0.0.1");
        model.hostPort = 9;
        const QString folder = QDir(m_folders.userDataFolder()).filePath(QStringLiteral("models"));
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile file(QDir(folder).filePath(id + QStringLiteral(".json")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(model.toJson()).toJson());
    }

    // The order of these members matters: m_folders is built from m_defaults and m_dir, and the
    // managers come after everything handed to them, so they are destroyed first, the mode manager
    // before the settings and models it was given.
    test::TempDir m_dir;
    UserDefaults m_defaults{std::make_unique<InMemoryDefaultsBackend>()};
    NotificationCenter m_bus;
    InMemorySecureStore m_secureStore;
    AppFolders m_folders{m_defaults,
                         SystemFolders{m_dir.filePath("home"), m_dir.filePath("docs"), m_dir.filePath("data")}};
    QNetworkAccessManager m_network;
    std::unique_ptr<ModelManager> m_models;
    std::unique_ptr<SettingsManager> m_settings;
    std::unique_ptr<ModeManager> m_modes;
    bool m_modelsRead = false;
};

TEST_F(MeetingSetupSourceTest, PickingBothMeetingModelsIsToldAtOnce)
{
    ModeManagerSetupSource setup(*m_modes, m_models.get());
    QSignalSpy changes(&setup, &MeetingSetupSource::changed);
    ASSERT_TRUE(m_models->voiceModel(QStringLiteral("LOCAL-VOICE"))) << "the custom voice model was not read";
    ASSERT_TRUE(m_models->languageModel(QStringLiteral("LOCAL-CHAT"))) << "the custom chat model was not read";

    Mode mode = m_modes->ensureSystemMode(ModeType::meeting);
    // The start has neither choice usable: a voice id that no written file carries, and no
    // language model at all.
    mode.voiceModelID = QStringLiteral("missing-voice");
    mode.languageModelID = QString();
    ASSERT_TRUE(m_modes->saveMode(mode));
    EXPECT_TRUE(setup.meetingModelsNeedSetup());
    const qsizetype before = changes.size();
    // Asking again tells nothing: reading is not a change.
    EXPECT_TRUE(setup.meetingModelsNeedSetup());
    EXPECT_EQ(changes.size(), before);

    mode.voiceModelID = QStringLiteral("LOCAL-VOICE");
    ASSERT_TRUE(m_modes->saveMode(mode));
    // Only growth is checked, since one save may send more than one signal; the count is taken
    // again before the next save so that each save has to signal by itself.
    EXPECT_GT(changes.size(), before);
    EXPECT_TRUE(setup.meetingModelsNeedSetup()) << "one model is not enough";

    const qsizetype oneChosen = changes.size();
    mode.languageModelID = QStringLiteral("LOCAL-CHAT");
    ASSERT_TRUE(m_modes->saveMode(mode));
    EXPECT_GT(changes.size(), oneChosen);
    EXPECT_FALSE(setup.meetingModelsNeedSetup());
}

} // namespace
} // namespace velm

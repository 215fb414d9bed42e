/*
 * Drives DictationSettingsFlow against a mode store that writes to disk, a fake catalogue and
 * downloads that end on command. The fixture saves a message mode on the cloud pair, and open()
 * wraps a mode in an editor session with a flow built on it. A test then picks a tier or language
 * and reads the outcome from the working copy, the stored file and the write count. Where the flow
 * and editor are dropped first, the finished download has only the store to work on.
 */
#include "ui/modes/DictationSettingsFlow.h"
#include "FakeTierModelLookup.h"
#include "modelpickers/FakeTierDownloads.h"
#include "modes/ModesFixture.h"
#include "ui/modelpickers/ProcessingTierSelector.h"
#include "ui/modes/ModeEditorSession.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace velm::test {
namespace {

class DictationSettingsFlowTest : public ModesFixture {
protected:
    DictationSettingsFlowTest()
    {
        stored = modeNamed(QStringLiteral("default"), ModeType::message);
        stored.voiceModelID = QStringLiteral("kv-4");
        stored.languageModelID = QStringLiteral("kl-4");
        stored.language = QStringLiteral("en");
        EXPECT_TRUE(modes().saveMode(stored));
        // Saving the starting mode counts as a write, so the counter returns to zero and a test
        // sees only its own writes.
        files.writes = 0;
        open(stored);
    }

    void open(const Mode& mode)
    {
        // The old flow was built on the old editor, so it must go before the next line replaces
        // that editor.
        flow.reset();
        editor = std::make_unique<ModeEditorSession>(ModeEditorSession::Dependencies{modes(), lookup, {}}, mode, false,
                                                     ModeEditorSession::Presentation::dictation);
        // Both callbacks read their member when called, so a test can change cloudAllowed or
        // preferred after open(). Offline is allowed whatever cloudAllowed says.
        flow = std::make_unique<DictationSettingsFlow>(DictationSettingsFlow::Dependencies{
            *editor, modes(), lookup, selector, downloads, defaults,
            [this](ProcessingTier tier) { return tier == ProcessingTier::offline || cloudAllowed; },
            [this] { return preferred; }});
    }

    // Reads the file of the mode with key "default" directly, past the store. If it can't be
    // opened the expectation fails and the object is empty.
    QJsonObject storedJson() const
    {
        QFile file(QDir(modesDir()).filePath(QStringLiteral("default.json")));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    FakeTierModelLookup lookup;
    ProcessingTierSelector selector;
    FakeTierDownloads downloads;
    bool cloudAllowed = true;
    QStringList preferred{QStringLiteral("en-US")};
    Mode stored;
    // Declared before the flow, since members are destroyed in reverse order and the flow has to
    // go first.
    std::unique_ptr<ModeEditorSession> editor;
    std::unique_ptr<DictationSettingsFlow> flow;
};

TEST_F(DictationSettingsFlowTest, LanguageOptionsFollowTheTierAndUnknownIsNamed)
{
    EXPECT_EQ(flow->matchingTier(), ProcessingTier::cloud);
    EXPECT_EQ(flow->languageOptions().size(), Language::all().size());
    EXPECT_EQ(flow->languageName("xx-unknown"), "Unknown");

    Mode own = stored;
    // One id outside the tiers is enough: the language model is still kl-4, yet no tier matches.
    own.voiceModelID = QStringLiteral("my-speech-server");
    open(own);
    EXPECT_EQ(flow->matchingTier(), std::nullopt);
    EXPECT_EQ(flow->languageOptions().size(), 2); // the models' own languages
    flow->selectLanguage(QStringLiteral("sv"));
    EXPECT_EQ(lookup.languageApplications, 1);
    EXPECT_EQ(editor->mode().voiceModelID, "my-speech-server");
    EXPECT_EQ(storedJson()["language"].toString(), "sv");
}

TEST_F(DictationSettingsFlowTest, ChoosingATierWithEverythingPresentAppliesAtOnce)
{
    // With both offline models at 1.0 nothing is left to fetch, so the tier is applied within the
    // call and saved in a single write.
    lookup.state = {{"cohere-transcribe-q4", 1.0}, {"k4-mini", 1.0}};
    Mode voice = stored;
    voice.type = ModeType::voice;
    voice.languageModelID.clear();
    voice.language = QStringLiteral("sv");
    open(voice);
    flow->selectTier(ProcessingTier::offline, voice.language);
    // Offline lacks Swedish: English, and the mode becomes a message mode.
    EXPECT_EQ(editor->mode().language, "en");
    EXPECT_EQ(editor->mode().type, ModeType::message);
    EXPECT_EQ(editor->mode().voiceModelID, "cohere-transcribe-q4");
    EXPECT_EQ(editor->mode().languageModelID, "k4-mini");
    EXPECT_EQ(files.writes, 1);
    EXPECT_TRUE(downloads.requested.isEmpty());

    flow->selectTier(ProcessingTier::offline, "en"); // already there: nothing written
    EXPECT_EQ(files.writes, 1);
}

TEST_F(DictationSettingsFlowTest, ScriptedDownloadSucceedsFailsAndHoldsInputMeanwhile)
{
    // The download state is empty here, so both models are requested and the mode stays on kv-4
    // until the download ends.
    flow->selectTier(ProcessingTier::offline, "en");
    ASSERT_EQ(selector.downloadingTier(), ProcessingTier::offline);
    EXPECT_EQ(downloads.requestedTimeout, 300);
    EXPECT_EQ(idsOf(downloads.requested), (QStringList{"cohere-transcribe-q4", "k4-mini"}));
    // While it runs: offline languages, and neither choice does anything.
    EXPECT_EQ(flow->languageOptions().size(), 16);
    flow->selectLanguage(QStringLiteral("fr"));
    flow->selectTier(ProcessingTier::cloud, "en");
    EXPECT_EQ(editor->mode().voiceModelID, "kv-4");
    EXPECT_EQ(files.writes, 0);

    downloads.end(QStringLiteral("timed out after 300 s"));
    EXPECT_EQ(selector.failedTier(), ProcessingTier::offline);
    EXPECT_EQ(selector.downloadingTier(), std::nullopt);
    EXPECT_EQ(editor->mode().voiceModelID, "kv-4");
    EXPECT_EQ(files.writes, 0);

    flow->selectTier(ProcessingTier::offline, "en"); // a retry clears the failure
    EXPECT_EQ(selector.failedTier(), std::nullopt);
    downloads.end();
    EXPECT_EQ(editor->mode().voiceModelID, "cohere-transcribe-q4");
    EXPECT_EQ(storedJson()["voiceModelID"].toString(), "cohere-transcribe-q4");
    EXPECT_EQ(files.writes, 1);
}

TEST_F(DictationSettingsFlowTest, LateDownloadGoesToTheStoredModeByKey)
{
    flow->selectTier(ProcessingTier::offline, "en");
    ASSERT_TRUE(selector.downloadingTier());
    // The selector and the fake downloads belong to the fixture, so the request stays pending
    // after the flow and editor are gone.
    flow.reset();
    editor.reset(); // the page is gone

    // The mode changed elsewhere meanwhile; that change is kept.
    Mode elsewhere = modes().modes().first();
    elsewhere.script = QStringLiteral("echo later");
    ASSERT_TRUE(modes().saveMode(elsewhere));

    // The two model ids are put into the mode as it is stored now. Writing back a copy from the
    // start of the download would lose the new script.
    downloads.end();
    const QJsonObject json = storedJson();
    EXPECT_EQ(json["voiceModelID"].toString(), "cohere-transcribe-q4");
    EXPECT_EQ(json["languageModelID"].toString(), "k4-mini");
    EXPECT_EQ(json["script"].toString(), "echo later");
}

TEST_F(DictationSettingsFlowTest, LateDownloadForADeletedModeIsDroppedWithALogLine)
{
    Mode other = modeNamed(QStringLiteral("other"), ModeType::message);
    ASSERT_TRUE(modes().saveMode(other));
    flow->selectTier(ProcessingTier::offline, "en");
    flow.reset();
    editor.reset();
    modes().deleteMode(QStringLiteral("default"));
    // Counted after the delete, so the comparison below covers only what the end of the download
    // writes.
    const int writes = files.writes;
    LogCapture log;
    downloads.end();
    EXPECT_TRUE(log->contains("no longer exists"));
    EXPECT_EQ(files.writes, writes);
    EXPECT_FALSE(QFile::exists(QDir(modesDir()).filePath(QStringLiteral("default.json"))));
}

TEST_F(DictationSettingsFlowTest, UnavailableOfflineAndForbiddenCloudChangeNothing)
{
    // One model without an engine rules out the whole offline pair, even though k4-mini could run.
    lookup.engineless = {"cohere-transcribe-q4"};
    flow->selectTier(ProcessingTier::offline, "en");
    EXPECT_EQ(selector.downloadingTier(), std::nullopt);
    EXPECT_TRUE(downloads.requested.isEmpty());
    EXPECT_FALSE(flow->tierRunsHere(ProcessingTier::offline));

    Mode offline = stored;
    offline.voiceModelID = QStringLiteral("cohere-transcribe-q4");
    offline.languageModelID = QStringLiteral("k4-mini");
    open(offline);
    // Set after open(), which works because the callback reads the member at the time of the call.
    cloudAllowed = false;
    flow->selectTier(ProcessingTier::cloud, "en");
    EXPECT_EQ(editor->mode().voiceModelID, "cohere-transcribe-q4");
    EXPECT_EQ(files.writes, 0);
}

TEST_F(DictationSettingsFlowTest, LanguageIsSeededOnceFromTheSystem)
{
    preferred = {QStringLiteral("de-DE")};
    flow->seedLanguage();
    EXPECT_TRUE(defaults.value(DictationSettingsFlow::kLanguageSeededKey).toBool());
    EXPECT_EQ(editor->mode().language, "de");
    EXPECT_EQ(editor->mode().voiceModelID, "kv-4");

    // Back to "en" while the system still prefers German, so a second seeding would show up as
    // "de".
    editor->edit([](Mode& m) { m.language = QStringLiteral("en"); });
    flow->seedLanguage(); // only once
    EXPECT_EQ(editor->mode().language, "en");
}

TEST_F(DictationSettingsFlowTest, SeedingOffATierStillSetsTheFlag)
{
    preferred = {QStringLiteral("de-DE")};
    Mode own = stored;
    own.voiceModelID = QStringLiteral("my-speech-server");
    open(own);
    flow->seedLanguage();
    // The flag is set although the language stays "en": being off a tier uses up the one seeding.
    EXPECT_TRUE(defaults.value(DictationSettingsFlow::kLanguageSeededKey).toBool());
    EXPECT_EQ(editor->mode().language, "en");
    EXPECT_EQ(files.writes, 0);
}

} // namespace
} // namespace velm::test

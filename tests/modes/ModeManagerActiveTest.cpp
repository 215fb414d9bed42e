/*
 * Exercises how the active mode is chosen and what follows from it: its models, its system
 * instruction, its matching to applications and addresses, and the updates that can be applied to
 * it. Tests usually write mode files and stored keys first and then ask the manager through
 * modes(). Policy and download states are changed between two questions to show that the answers
 * follow them without a save or a new activation. Notifications arrive through the event loop, so
 * they are waited for instead of being checked at once.
 */
#include "ModesFixture.h"

#include "modes/ModeUpdate.h"
#include "util/UserDefaults.h"

#include <QCoroTask>

namespace velm::test {
namespace {

using ModeManagerActive = ModesFixture;

TEST_F(ModeManagerActive, MissingActiveKeyFallsBackToLastSelectedOnce)
{
    LogCapture log;
    writeMode(modeNamed("a"));
    writeMode(modeNamed("b"));
    // The stored key has no file. Mode "a" comes first by key, so getting "b" shows that the last
    // selected mode is preferred to the first one.
    defaults.setValue("activeModeKey", "gone");
    defaults.setValue("lastSelectedModeKey", "b");
    EXPECT_EQ(modes().activeMode().key, "b");
    EXPECT_EQ(modes().activeModeKey(), "b");
    // Two questions were asked but one message was logged: the first fallback settles the active
    // key, so the second finds nothing missing.
    EXPECT_EQ(log->count("Mode 'gone' unavailable for dictation"), 1);
    // With its file gone, "b" can only come from memory.
    QFile::remove(QDir(modesDir()).filePath("b.json"));
    EXPECT_EQ(modes().activeMode().key, "b"); // cached
}

TEST_F(ModeManagerActive, MeetingModesAreNeverActive)
{
    writeMode(modeNamed("a"));
    writeMode(modeNamed("system-meeting", ModeType::meeting));
    defaults.setValue("activeModeKey", "system-meeting");
    // The stored key names an existing file, yet its type rules it out and the next usable mode is
    // taken.
    EXPECT_EQ(modes().activeMode().key, "a");
    NotificationCounter active(notifications, QString(notifications::modeActiveUpdate));
    modes().activateMode("system-meeting", true);
    EXPECT_EQ(modes().activeModeKey(), "a");
    modes().activateMode("a", true);
    EXPECT_TRUE(waitUntil([&] { return active.count == 1; }));
    // Gives a surplus notification time to arrive; without this wait the count could be right
    // merely because it was read too early.
    spinFor(20);
    EXPECT_EQ(active.count, 1);
}

TEST_F(ModeManagerActive, NoDictationModeGivesTheBuiltInDefault)
{
    defaults.setValue("activeModeKey", "gone");
    EXPECT_EQ(modes().activeMode(), Mode::builtInDefault());
    // The stale key is replaced as well, so "gone" does not stay stored. This differs from a
    // folder that cannot be listed, where the stored key is kept.
    EXPECT_EQ(modes().activeModeKey(), "default");
}

TEST_F(ModeManagerActive, VelmModeIsAdjustedWithoutTouchingItsFile)
{
    Mode velm = modeNamed("smart", ModeType::velm);
    velm.useSystemAudio = true;
    writeMode(velm);
    defaults.setValue("activeModeKey", "smart");
    const Mode active = modes().activeMode();
    // The adjustments apply to the copy handed out for use: system audio is off, the three context
    // sources are on and the template is empty.
    EXPECT_FALSE(active.useSystemAudio);
    EXPECT_TRUE(active.contextFromSelection && active.contextFromClipboard && active.contextFromActiveApplication);
    EXPECT_TRUE(active.contextTemplate.isEmpty());
    // The file still holds the user's value. Writing the adjusted copy back would lose it.
    EXPECT_TRUE(modes().readModeFile("smart")->useSystemAudio);
}

TEST_F(ModeManagerActive, SpeakerSeparationIsNotOfferedAndAStoredRequestIsKept)
{
    // The expectations below hold only while the feature is not offered, so the test stops here if
    // that changes.
    ASSERT_FALSE(ModeManager::speakerSeparationOffered());
    Mode synced = modeNamed("interview");
    synced.diarize = true;
    writeMode(synced);
    defaults.setValue("activeModeKey", "interview");
    EXPECT_FALSE(modes().activeMode().diarize) << "a dictation would claim separated speakers";
    EXPECT_TRUE(modes().readModeFile("interview")->diarize) << "the synced file loses its setting";
}

TEST_F(ModeManagerActive, AutocapitalisationFollowsTone)
{
    struct Case {
        ModeType type;
        std::optional<Tone> tone;
        bool autocapitalize;
        bool expected;
    };
    // For message modes the tone can overrule the stored flag: balanced turns capitals on although
    // the flag is false, and casual turns them off although it is true. A voice mode with the
    // casual tone keeps its flag.
    const Case cases[] = {
        {ModeType::message, Tone::formal, false, false}, {ModeType::message, Tone::balanced, false, true},
        {ModeType::message, Tone::casual, true, false},  {ModeType::message, std::nullopt, false, false},
        {ModeType::voice, Tone::casual, true, true},
    };
    int index = 0;
    for (const Case& c : cases) {
        // Each row gets a key of its own, "m0" to "m4", so it cannot be answered from the mode of
        // the row before.
        Mode mode = modeNamed(QStringLiteral("m%1").arg(index++), c.type);
        if (c.type != ModeType::voice)
            mode.languageModelID = QStringLiteral("kl-4");
        mode.tone = c.tone;
        mode.autocapitalizeInsert = c.autocapitalize;
        writeMode(mode);
        defaults.setValue("activeModeKey", mode.key);
        EXPECT_EQ(modes().activeModeAutocapitalizes(), c.expected) << mode.key.toStdString();
    }
}

TEST_F(ModeManagerActive, ModelPolicyGovernsActiveModels)
{
    Mode nova = modeNamed("nova", ModeType::message);
    nova.voiceModelID = QStringLiteral("vl-deepgram-nova-3");
    nova.languageModelID = QStringLiteral("kl-4");
    writeMode(nova);
    defaults.setValue("activeModeKey", "nova");
    EXPECT_TRUE(modes().activeModeUsesDeepgramStreaming());
    ASSERT_TRUE(modes().activeLanguageModel());
    EXPECT_EQ(modes().activeVoiceModel().id, "vl-deepgram-nova-3");

    // Nothing is saved or activated after this. The voice model falls back to a local one, while
    // the language model has no replacement and becomes empty.
    policy.cloudModelsEnabled = false;
    EXPECT_FALSE(modes().activeModeUsesDeepgramStreaming());
    EXPECT_FALSE(modes().activeLanguageModel());
    EXPECT_EQ(modes().activeVoiceModel().id, "small");
}

TEST_F(ModeManagerActive, BundledLanguageModelNeverForVoiceModes)
{
    QString bundledVoice;
    QString bundledLanguage;
    // Looks up a pair in the catalogue instead of naming one, so the test survives catalogue
    // changes and is skipped when no such pair exists.
    for (const Model& model : models->voiceModels()) {
        if (!model.bundledLanguageModelIDs.isEmpty()) {
            bundledVoice = model.id;
            bundledLanguage = model.bundledLanguageModelIDs.first();
            break;
        }
    }
    if (bundledVoice.isEmpty())
        GTEST_SKIP() << "the catalogue bundles no language model";
    Mode mode = modeNamed("bundle", ModeType::message);
    mode.voiceModelID = bundledVoice;
    mode.languageModelID = bundledLanguage;
    writeMode(mode);
    defaults.setValue("activeModeKey", "bundle");
    EXPECT_TRUE(modes().activeModeUsesBundledLanguageModel());
    // The language model ID stays set, so only the type can turn the answer to false.
    mode.type = ModeType::voice;
    writeMode(mode);
    // The file was rewritten behind the manager, which keeps the active mode in memory, so the
    // mode is activated again before asking.
    modes().activateMode("bundle", false);
    EXPECT_FALSE(modes().activeModeUsesBundledLanguageModel());
}

TEST_F(ModeManagerActive, SystemInstructionsByType)
{
    struct Case {
        ModeType type;
        int length;
    };
    for (const Case& c : {Case{ModeType::velm, 219}, Case{ModeType::custom, 178}, Case{ModeType::message, 189}}) {
        Mode mode = modeNamed(ModeTypes::rawValue(c.type), c.type);
        mode.prompt = QStringLiteral("x");
        writeMode(mode);
        modes().activateMode(mode.key, false);
        // size() counts UTF-16 units. Rewording an instruction usually changes its length, and
        // then the number in the table has to change with it.
        EXPECT_EQ(modes().systemInstructionForActiveMode().size(), c.length) << mode.key.toStdString();
    }
    modes().activateMode("custom", false);
    // The trailing space belongs to the expected text; trimming the instruction would break this.
    EXPECT_TRUE(modes().systemInstructionForActiveMode().endsWith("instruction says. "));
}

TEST_F(ModeManagerActive, ApplicationAndAddressMatching)
{
    Mode browser = modeNamed("browser");
    // Entries are trimmed and compared without regard to case, so this one matches
    // "org.mozilla.firefox". A part of the name is enough, which is how "iTerm" matches "iTerm2".
    browser.activationApps = {QStringLiteral("  Org.Mozilla.Firefox \n"), QStringLiteral("iTerm")};
    browser.activationSites = {QStringLiteral("mail.example.com")};
    Mode chat = modeNamed("chat");
    chat.activationApps = {QStringLiteral("WhatsApp")};
    // Blank rows come first in the order and must match nothing.
    Mode blank = modeNamed("blank");
    // Trimmed, this entry is empty, and every string contains the empty string. Without a skip for
    // it, this mode would win each lookup.
    blank.activationApps = {QStringLiteral("  ")};
    blank.activationSites = {QString()};
    writeMode(blank);
    writeMode(browser);
    writeMode(chat);
    const struct {
        const char* application;
        const char* expected;
    } apps[] = {
        {"org.mozilla.firefox", "browser"}, {"iTerm2", "browser"}, {"org.gnome.Terminal", nullptr}, {"", nullptr}};
    for (const auto& c : apps) {
        const auto found = modes().modeForApplication(QString::fromLatin1(c.application));
        EXPECT_EQ(found ? found->key : QString(), QString::fromLatin1(c.expected ? c.expected : "")) << c.application;
    }
    // An invisible zero-width space in front of the name must not prevent the match.
    EXPECT_EQ(modes().modeForApplication(QString(QChar(0x200B)) + "WhatsApp")->key, "chat");
    EXPECT_EQ(modes().modeForURL("https://mail.example.com/inbox")->key, "browser");
    // Unlike application names, addresses are compared with regard to case, so the same host in
    // capitals finds nothing.
    EXPECT_FALSE(modes().modeForURL("https://MAIL.EXAMPLE.COM/inbox"));
    EXPECT_FALSE(modes().modeForURL("https://other.example.org/"));
}

TEST_F(ModeManagerActive, EnsureProModeSelectsOrCreates)
{
    writeMode(modeNamed("default"));
    modes();
    const auto created = modes().ensureProMode("Pro", QStringLiteral("pro"));
    ASSERT_TRUE(created);
    // The second value is true only when the call made the mode; the repeated call below returns
    // false and just selects it.
    EXPECT_TRUE(created->second);
    EXPECT_EQ(created->first.type, ModeType::message);
    EXPECT_EQ(modes().activeModeKey(), "pro");
    // A created mode goes to the front, both in the published list and in the order kept in the
    // settings.
    EXPECT_EQ(modes().modes().first().key, "pro");
    EXPECT_EQ(settings().activeSettings().modeKeys, (QStringList{"pro", "default"}));

    // Moves away from "pro" first, so that the second call has to switch back to it to pass.
    modes().selectMode("default");
    const auto again = modes().ensureProMode("Pro", QStringLiteral("pro"));
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->second);
    EXPECT_EQ(modes().activeModeKey(), "pro");

    policy.cloudModelsEnabled = false;
    // While cloud models are off, the result is empty instead of a mode that could not run.
    EXPECT_FALSE(modes().ensureK4MessageMode("Message", std::nullopt));
}

TEST_F(ModeManagerActive, SettingsOrderChangeReordersModes)
{
    for (const char* key : {"a", "b"})
        writeMode(modeNamed(QString::fromLatin1(key)));
    modes();
    spinFor(20);
    modes().setModeOrder({"b", "a"});
    // The new order reaches the published list by way of the event loop, so it is waited for.
    EXPECT_TRUE(waitUntil([&] { return keysOf(modes().modes()) == QStringList{"b", "a"}; }));
}

TEST_F(ModeManagerActive, MeetingModeCreatedOnceOnCloudModels)
{
    modes().loadModes();
    const Mode meeting = modes().ensureSystemMode(ModeType::meeting);
    EXPECT_EQ(meeting.key, "system-meeting");
    EXPECT_EQ(meeting.voiceModelID, "kv-4");
    EXPECT_EQ(meeting.languageModelID, "kl-4");
    // Stays empty because the mode was newly made under the system key; it is filled when an older
    // meeting mode is taken over.
    EXPECT_TRUE(modes().adoptedSystemMeetingModeKey().isEmpty());
    ASSERT_TRUE(modes().meetingMode());
    const int writes = files.writes;
    // A fresh manager has no memory of the mode, so it has to find the file. An unchanged write
    // count shows that it did not make the mode again.
    recreateModes();
    EXPECT_EQ(modes().ensureSystemMode(ModeType::meeting).key, "system-meeting");
    EXPECT_EQ(files.writes, writes);
    // The meeting mode is reached through meetingMode() and ensureSystemMode(), and is kept out of
    // the published list.
    EXPECT_FALSE(keysOf(modes().modes()).contains("system-meeting"));
}

TEST_F(ModeManagerActive, ForbiddenCloudMovesTheMeetingModeOnce)
{
    LogCapture log;
    Mode meeting = modeNamed("system-meeting", ModeType::meeting);
    meeting.languageModelID = QStringLiteral("kl-4");
    writeMode(meeting);
    policy.cloudModelsEnabled = false;
    modes().moveMeetingModeOffCloudModels();
    EXPECT_EQ(log->count("Cloud models are off, moving the meeting mode off cloud models"), 1);
    const auto saved = modes().readModeFile("system-meeting");
    // No local model is picked as a substitute. Both IDs are emptied, and the mode then counts as
    // needing setup.
    EXPECT_TRUE(saved->voiceModelID.isEmpty());
    EXPECT_TRUE(saved->languageModelID.isEmpty());
    EXPECT_TRUE(modes().meetingModelsNeedSetup(*saved));
}

TEST_F(ModeManagerActive, PreferredOfflineLanguageModel)
{
    modes();
    EXPECT_EQ(modes().preferredOfflineLanguageModelID(), "kl-4");
    policy.cloudModelsEnabled = false;
    // With cloud models off and no local language model downloaded, there is nothing to prefer and
    // the answer is empty.
    EXPECT_EQ(modes().preferredOfflineLanguageModelID(), "");
    models->setDownloadState("qwen3.5-2b-q4_k_m", 1.0);
    EXPECT_EQ(modes().preferredOfflineLanguageModelID(), "qwen3.5-2b-q4_k_m");
    models->setDownloadState("tiny-aya-global-q4_k_m", 1.0);
    // With two models downloaded, the catalogue decides which comes first. The test reads that
    // choice and continues with the other one, so it does not depend on the order.
    const QString first = modes().preferredOfflineLanguageModelID();
    const QString other = first == "qwen3.5-2b-q4_k_m" ? "tiny-aya-global-q4_k_m" : "qwen3.5-2b-q4_k_m";
    Mode user = modeNamed("user", ModeType::message);
    user.languageModelID = other;
    // A saved mode that uses a model outweighs the default choice between downloaded models.
    ASSERT_TRUE(modes().saveMode(user));
    EXPECT_EQ(modes().preferredOfflineLanguageModelID(), other);
    Mode meeting = modeNamed("m", ModeType::meeting);
    meeting.voiceModelID = QStringLiteral("kv-4");
    meeting.languageModelID = other;
    EXPECT_TRUE(modes().modelsNeedingSetup(meeting).isEmpty());
    EXPECT_FALSE(modes().meetingModelsNeedSetup(meeting));
}

TEST_F(ModeManagerActive, ParakeetOfAModeSyncedFromAMacStillNeedsSetup)
{
    modes();
    // The mode file came from a Mac, and so did the download state of its model.
    Mode synced = modeNamed("from-mac", ModeType::voice);
    synced.voiceModelID = QStringLiteral("nvidia_parakeet-v2_476MB");
    models->setDownloadState(synced.voiceModelID, 1.0);
    // A second model marked as downloaded, but not used by the mode, must not show up in the list.
    models->setDownloadState(QStringLiteral("canary-1b-v2_474MB"), 1.0);
    const QList<Model> needed = modes().modelsNeedingSetup(synced);
    ASSERT_EQ(needed.size(), 1);
    EXPECT_EQ(needed.first().id, synced.voiceModelID);
}

// Records the ID of each model it is asked to install and finishes at once, so an update can be
// applied without a download.
class FakeRegistry final : public ModeUpdateRegistry {
public:
    QCoro::Task<> installUpdate(RegistryModelUpdate update) override
    {
        installed.append(update.modelID);
        co_return;
    }
    QStringList installed;
};

// Runs a coroutine to its end on the event loop and returns what it threw, or a null pointer when
// it succeeded. A test can therefore check success with EXPECT_FALSE and rethrow a failure to look
// at its type.
template <typename Task> std::exception_ptr runToEnd(Task task)
{
    std::exception_ptr failure;
    bool done = false;
    // The lambda refers to local variables, so it and they must stay alive while the coroutine
    // runs; the wait below keeps this function from returning before that.
    auto runner = [&]() -> QCoro::Task<> {
        try {
            co_await std::move(task);
        } catch (...) {
            failure = std::current_exception();
        }
        // Set after success and failure alike, otherwise a throwing task would only end the wait
        // by its timeout.
        done = true;
    };
    auto started = runner();
    EXPECT_TRUE(waitUntil([&] { return done; }));
    return failure;
}

TEST_F(ModeManagerActive, ModeUpdatesMatchAndApply)
{
    Mode old = modeNamed("old", ModeType::message);
    old.voiceModelID = QStringLiteral("vl-torvane-cloud-v1-east");
    old.language = QStringLiteral("de");
    writeMode(old);
    modes();
    const ModeUpdate move = ModeUpdate::legacyVoiceModelMigration("old");
    EXPECT_EQ(move.id, "torvane-to-k4-old");
    EXPECT_TRUE(move.criteria.matches(old));
    // Same voice model as before, with translation switched on: that alone takes the mode out of
    // this update.
    Mode translating = old;
    translating.translateToEnglish = true;
    EXPECT_FALSE(move.criteria.matches(translating));

    FakeRegistry registry;
    EXPECT_FALSE(runToEnd(move.apply(registry, modes())));
    const auto moved = modes().readModeFile("old");
    EXPECT_EQ(moved->voiceModelID, "kv-4");
    EXPECT_EQ(moved->language, "de");
    // The update no longer fits its own result, so it is not offered again for a mode it has
    // moved.
    EXPECT_FALSE(move.criteria.matches(*moved));

    // The update can be built for a key without a mode; the missing mode is noticed only when it
    // is applied, and is reported as an exception that carries the key.
    const ModeUpdate missing = ModeUpdate::legacyVoiceModelMigration("deleted");
    const auto failure = runToEnd(missing.apply(registry, modes()));
    ASSERT_TRUE(failure);
    try {
        std::rethrow_exception(failure);
    } catch (const ModeUpdateMissingModeError& error) {
        EXPECT_EQ(error.modeKey, "deleted");
    } catch (...) {
        ADD_FAILURE() << "unexpected error";
    }

    // The id joins the model ID and the revision, so revision 12 ends in "-r12" and a later
    // revision gets an id of its own. As no description is given, a general sentence is used.
    const ModeUpdate language =
        ModeUpdate::fromRegistryUpdate({"tiny-aya-global-q4_k_m", "Aya", std::nullopt, ModelType::language, 12});
    EXPECT_EQ(language.id, "registry-tiny-aya-global-q4_k_m-r12");
    EXPECT_EQ(language.presentation.description, "A newer version of this model is available.");
    Mode user = old;
    user.languageModelID = QStringLiteral("tiny-aya-global-q4_k_m");
    EXPECT_TRUE(language.criteria.matches(user));
    // Having this model as the voice model is no match; the same ID as the language model is one.
    const ModeUpdate vad = ModeUpdate::fromRegistryUpdate({"vad-x", "VAD", QStringLiteral("d"), ModelType::vad, 1});
    user.voiceModelID = QStringLiteral("vad-x");
    EXPECT_FALSE(vad.criteria.matches(user));
    user.languageModelID = QStringLiteral("vad-x");
    EXPECT_TRUE(vad.criteria.matches(user));
    // An empty list of accepted values accepts nothing, not even an empty string.
    EXPECT_FALSE(ModeUpdateAcceptance<QString>::of({}).accepts(QString()));
    EXPECT_FALSE(runToEnd(language.apply(registry, modes())));
    // Holds a single entry, so the voice model move applied earlier did not go through the
    // registry.
    EXPECT_EQ(registry.installed, QStringList{"tiny-aya-global-q4_k_m"});
}

} // namespace
} // namespace velm::test

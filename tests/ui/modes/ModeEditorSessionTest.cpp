/*
 * Runs the mode editor's session without a page and checks what an edit does to the mode in memory
 * and to its JSON file. An edit goes through the consistency rules, which compare the mode before
 * and after it, and is then saved if something changed. The fixture stores one message mode,
 * counts the writes from zero and records the model ids the session asks to have downloaded. The
 * rules are also tested alone through the static consistent(), while the other tests look at
 * names, the auto-paste option, missing models and failed saves.
 */
#include "ui/modes/ModeEditorSession.h"
#include "FakeTierModelLookup.h"
#include "modes/ModesFixture.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace velm::test {
namespace {

using Presentation = ModeEditorSession::Presentation;
using AutoPasteOption = ModeEditorSession::AutoPasteOption;

class ModeEditorSessionTest : public ModesFixture {
protected:
    ModeEditorSessionTest()
    {
        // The key matches the default argument of storedJson(), so tests can read this mode's file
        // without naming it.
        stored = modeNamed(QStringLiteral("default"), ModeType::message);
        stored.voiceModelID = QStringLiteral("kv-4");
        stored.languageModelID = QStringLiteral("kl-4");
        EXPECT_TRUE(modes().saveMode(stored));
        // The setup save must not count, as several tests expect exactly 0 writes after merely
        // opening a session.
        files.writes = 0;
    }

    std::unique_ptr<ModeEditorSession> session(Mode mode, bool isNew = false,
                                               Presentation presentation = Presentation::dictation)
    {
        // The last dependency just notes the id it is given, so nothing is fetched. It holds the
        // fixture's this, so a session must not outlive the test.
        return std::make_unique<ModeEditorSession>(
            ModeEditorSession::Dependencies{modes(), lookup, [this](const QString& id) { downloads << id; }},
            std::move(mode), isNew, presentation);
    }

    // A file that cannot be opened is a test failure in itself, so this must not be used to check
    // that a mode was never saved.
    QJsonObject storedJson(const QString& key = QStringLiteral("default")) const
    {
        QFile file(QDir(modesDir()).filePath(key + QStringLiteral(".json")));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    FakeTierModelLookup lookup;
    Mode stored;
    // The model ids asked for, in order and with repeats, so that a second request for the same
    // model would show.
    QStringList downloads;
};

TEST_F(ModeEditorSessionTest, ConsistencyRules)
{
    // before sets up the mode the user had, and change is the user's edit on top of it. Both are
    // needed because a rule may depend on which field has just changed.
    struct Case {
        const char* name;
        std::function<void(Mode&)> before;
        std::function<void(Mode&)> change;
        Presentation presentation;
        std::function<void(const Mode&)> expect;
        // Last and with a default, so that a case needs to name it only when it expects the
        // speaker model to start.
        bool startsSpeakerModel = false;
    };
    const QList<Case> cases{
        {"realtime off for a model that cannot stream", [](Mode& m) { m.realtimeOutput = true; },
         [](Mode& m) { m.voiceModelID = "cohere-transcribe-q4"; }, Presentation::mode,
         [](const Mode& m) { EXPECT_FALSE(m.realtimeOutput); }},
        {"realtime kept for a streaming model",
         [](Mode& m) {
             // This starting state breaks the rule itself, as this model cannot stream. It is
             // never passed through the rules on its own; what counts is the result once kv-4 is
             // chosen.
             m.realtimeOutput = true;
             m.voiceModelID = "cohere-transcribe-q4";
         },
         [](Mode& m) { m.voiceModelID = "kv-4"; }, Presentation::mode,
         [](const Mode& m) { EXPECT_TRUE(m.realtimeOutput); }},
        {"small model makes a note a message in English", [](Mode& m) { m.type = ModeType::note; },
         [](Mode& m) {
             m.languageModelID = "k4-mini";
             // Set in the same edit as the model. On the mode page the rule overrides it with
             // "en"; the dictation case below makes the same edit and must keep "fr".
             m.language = "fr";
         },
         Presentation::mode,
         [](const Mode& m) {
             EXPECT_EQ(m.type, ModeType::message);
             EXPECT_EQ(m.language, "en");
         }},
        {"dictation page keeps the language", [](Mode& m) { m.type = ModeType::note; },
         [](Mode& m) {
             m.languageModelID = "k4-mini";
             m.language = "fr";
         },
         Presentation::dictation,
         [](const Mode& m) {
             EXPECT_EQ(m.type, ModeType::message);
             EXPECT_EQ(m.language, "fr");
         }},
        {"email keeps its type", [](Mode& m) { m.type = ModeType::email; },
         [](Mode& m) { m.languageModelID = "k4-mini"; }, Presentation::mode,
         [](const Mode& m) { EXPECT_EQ(m.type, ModeType::email); }},
        {"leaving message types drops the small model", [](Mode& m) { m.languageModelID = "k4-mini"; },
         [](Mode& m) { m.type = ModeType::note; }, Presentation::mode,
         [](const Mode& m) { EXPECT_EQ(m.languageModelID, "kl-4"); }},
        {"email keeps the small model", [](Mode& m) { m.languageModelID = "k4-mini"; },
         [](Mode& m) { m.type = ModeType::email; }, Presentation::mode,
         [](const Mode& m) { EXPECT_EQ(m.languageModelID, "k4-mini"); }},
        {"speaker separation on starts its model", [](Mode&) {}, [](Mode& m) { m.diarize = true; }, Presentation::mode,
         [](const Mode& m) { EXPECT_TRUE(m.diarize); }, true},
    };
    for (const Case& c : cases) {
        // Starts from the stored message mode with kl-4. In the case that leaves the message
        // types, before gets k4-mini, after turns into a note, and the result must be back on
        // kl-4.
        Mode before = stored;
        c.before(before);
        Mode after = before;
        c.change(after);
        // Reset for each case, so that a request from one case cannot leak into the next.
        bool starts = false;
        const Mode result = ModeEditorSession::consistent(before, after, c.presentation, lookup, &starts);
        SCOPED_TRACE(c.name);
        c.expect(result);
        EXPECT_EQ(starts, c.startsSpeakerModel);
    }
}

TEST_F(ModeEditorSessionTest, EachChangeIsSavedOnceAndNewModesNever)
{
    auto editor = session(stored);
    editor->edit([](Mode& m) { m.script = QStringLiteral("echo one"); });
    EXPECT_EQ(files.writes, 1);
    EXPECT_EQ(storedJson()["script"].toString(), "echo one");
    editor->edit([](Mode& m) { m.script = QStringLiteral("echo one"); }); // unchanged
    EXPECT_EQ(files.writes, 1);
    // A real change again, so the count goes from 1 to 2. Switching speaker separation on also
    // asks for its model once.
    editor->edit([](Mode& m) { m.diarize = true; });
    EXPECT_EQ(files.writes, 2);
    EXPECT_EQ(downloads, QStringList{"nemotron3-fast32-fp16-v1"});

    // A new mode keeps its edits in the session alone. The count must stay at 2 and no file may
    // appear, even though two fields are changed.
    Mode fresh = Mode::builtInDefault();
    fresh.key = QStringLiteral("brand-new");
    auto creating = session(fresh, true, Presentation::mode);
    creating->setName(QStringLiteral("Something"));
    creating->edit([](Mode& m) { m.useSystemAudio = true; });
    EXPECT_EQ(files.writes, 2);
    EXPECT_FALSE(QFile::exists(QDir(modesDir()).filePath("brand-new.json")));
}

TEST_F(ModeEditorSessionTest, NameIsStoredOnlyWhenItDiffersFromTheShownName)
{
    Mode builtIn = stored;
    builtIn.name = QStringLiteral("Default");
    auto editor = session(builtIn);
    // The shown name is made from the stored name and the type. Putting it back unchanged, as a
    // text field does when it loses focus, must not be taken for a rename.
    editor->setName(Mode::displayName(builtIn.name, builtIn.type));
    EXPECT_EQ(files.writes, 0);
    // Right-to-left text and an emoji must come back from the file exactly as typed.
    editor->setName(QStringLiteral("مرحبا 🎙️ Notes"));
    EXPECT_EQ(storedJson()["name"].toString(), QStringLiteral("مرحبا 🎙️ Notes"));
}

TEST_F(ModeEditorSessionTest, AutoPasteMapping)
{
    const QList<std::tuple<AutoPasteOption, QString, std::optional<bool>>> table{
        {AutoPasteOption::useDefault, "useDefault", std::nullopt},
        {AutoPasteOption::on, "on", true},
        {AutoPasteOption::off, "off", false},
    };
    auto editor = session(stored);
    for (const auto& [option, raw, value] : table) {
        EXPECT_EQ(ModeEditorSession::autoPasteRaw(option), raw);
        EXPECT_EQ(ModeEditorSession::autoPasteFromRaw(raw), option);
        EXPECT_EQ(ModeEditorSession::autoPasteOptionOf(value), option);
        editor->setAutoPasteOption(option);
        EXPECT_EQ(editor->mode().autoPaste, value);
        // The default is stored as a missing key, while "off" is stored as false. has_value() is
        // true for a stored false, so the key must then be present.
        EXPECT_EQ(storedJson().contains("autoPaste"), value.has_value());
    }
    // The match is case-sensitive, and unknown text gives no option instead of falling back to the
    // default.
    EXPECT_EQ(ModeEditorSession::autoPasteFromRaw("On"), std::nullopt);
}

TEST_F(ModeEditorSessionTest, AHiddenKnownVoiceModelIsNamedAsNotAvailableHere)
{
    // Known to the catalogue, hidden here (an engine-less local model).
    lookup.builtIns = {FakeTierModelLookup::model("parakeet-apple", EngineType::coreml, "Parakeet")};
    // The lookup can still name the model, but it has no engine to run it on this computer.
    lookup.engineless = {"parakeet-apple"};
    Mode synced = stored;
    synced.voiceModelID = QStringLiteral("parakeet-apple");
    auto hidden = session(synced);
    EXPECT_EQ(hidden->mode().voiceModelID, "parakeet-apple");
    // Opening the mode must not swap the model for one that works here; otherwise a file shared
    // with another computer would lose its choice.
    EXPECT_EQ(files.writes, 0);
    EXPECT_EQ(hidden->voiceModelTitle(), "Parakeet (Not available on this computer)");
}

TEST_F(ModeEditorSessionTest, AnEmptyLanguageModelStaysEmptyWhenOpened)
{
    Mode offline = stored;
    offline.voiceModelID = QStringLiteral("cohere-transcribe-q4");
    offline.languageModelID.clear();
    offline.language = QStringLiteral("fr");
    // Opening alone must neither fill in a language model nor save, even on the mode page.
    auto editor = session(offline, false, Presentation::mode);
    EXPECT_TRUE(editor->mode().languageModelID.isEmpty());
    EXPECT_EQ(files.writes, 0);
}

TEST_F(ModeEditorSessionTest, FailedSaveIsShownAndKeepsTheEditsUntilASaveSucceeds)
{
    auto editor = session(stored);
    files.failWrites = true;
    editor->edit([](Mode& m) { m.script = QStringLiteral("echo kept"); });
    EXPECT_TRUE(editor->saveError().startsWith("Could not save this mode: ")) << editor->saveError().toStdString();
    // The message has to go on after the prefix, so that the reason for the failure is shown too.
    EXPECT_GT(editor->saveError().size(), QStringLiteral("Could not save this mode: ").size());
    EXPECT_EQ(editor->mode().script, "echo kept");

    files.failWrites = false;
    // This edits a different field, yet the whole mode is saved, so the script from the failed
    // save reaches the file as well.
    editor->edit([](Mode& m) { m.useSystemAudio = true; });
    EXPECT_TRUE(editor->saveError().isEmpty());
    EXPECT_EQ(storedJson()["script"].toString(), "echo kept");
}

} // namespace
} // namespace velm::test

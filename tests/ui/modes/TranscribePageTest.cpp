/*
 * Drives the mode settings page and the Transcribe page as real widgets and checks what their
 * controls do to the mode's JSON file. The fixture stores one message mode and sets the write
 * counter to zero; view() then opens a page on that mode, a test works its controls, and
 * files.writes and storedJson() show the outcome. A test that saves a mode of its own must reset
 * the counter before it counts the page's writes. Model lists come from a fake lookup, except in
 * the test that follows the real model manager. The last test needs no page and runs a table
 * through static functions.
 */
#include "FakeTierModelLookup.h"
#include "modelpickers/FakePickerSource.h"
#include "modelpickers/FakeTierDownloads.h"
#include "modes/ModesFixture.h"
#include "ui/kit/InfoButton.h"
#include "ui/kit/VelmoSegmentedPicker.h"
#include "ui/kit/VelmoToggleSwitch.h"
#include "ui/modelpickers/VelmoModelPicker.h"
#include "ui/modelpickers/ProcessingSwitch.h"
#include "ui/modelpickers/ProcessingTierSelector.h"
#include "ui/modes/DictationPageLayout.h"
#include "ui/modes/DictationSettingsSectionView.h"
#include "ui/modes/DictationView.h"
#include "ui/modes/ModeModelsCard.h"
#include "ui/modes/ModeOptionCards.h"
#include "ui/modes/ModeSettingsView.h"
#include "ui/modes/PlaybackSuppressionPicker.h"
#include "ui/pickers/VelmoPicker.h"
#include "ui/settings/ConfigurationToggle.h"
#include "ui/settings/SettingsScrollView.h"
#include "ui/text/ResizingTextView.h"

#include <QApplication>
#include <QCoroTask>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace velm::test {
namespace {

using Presentation = ModeSettingsView::Presentation;

// The base fixture supplies the stores and the counting file layer; this class adds the fakes a
// page needs. Pages are locals of the test bodies, so they are gone before the members their
// callbacks read.
class TranscribePageTest : public ModesFixture {
protected:
    TranscribePageTest()
    {
        stored = modeNamed(QStringLiteral("default"), ModeType::message);
        stored.name = QStringLiteral("Default");
        stored.voiceModelID = QStringLiteral("kv-4");
        stored.languageModelID = QStringLiteral("kl-4");
        stored.tone = Tone::balanced;
        // EXPECT rather than ASSERT, because a fatal assertion returns from the function and
        // cannot be used in a constructor.
        EXPECT_TRUE(modes().saveMode(stored));
        // The save above counts as a write; without this reset each expected count would be one
        // too high.
        files.writes = 0;
    }

    // The callbacks read lookup and systemAudioAllowed through this when they are called, so a
    // test sets those members before it builds the page. Optional callbacks such as voiceModels
    // are left unset here and filled in by the tests that need them.
    ModeSettingsView::Dependencies dependencies()
    {
        ModeSettingsView::Dependencies deps{modes(),    defaults,   lookup,        selector,
                                            downloads, pickerSource, settings(), notifications};
        deps.visibleVoiceModels = [this] { return lookup.voices; };
        deps.visibleLanguageModels = [this] { return lookup.languages; };
        deps.systemAudioAllowed = [this] { return systemAudioAllowed; };
        deps.preferredLanguages = [] { return QStringList{QStringLiteral("en-US")}; };
        return deps;
    }

    // Without a mode the page shows stored. A mode passed in is only handed to the page, not
    // saved, so a test that compares page and file must save it first. Events are processed before
    // returning so that clicks meet a finished layout.
    std::unique_ptr<ModeSettingsView> view(Presentation presentation = Presentation::dictation, bool isNew = false,
                                           std::optional<Mode> mode = std::nullopt)
    {
        ModeSettingsView::Options options;
        options.mode = mode.value_or(stored);
        options.isNewMode = isNew;
        options.presentation = presentation;
        auto made = std::make_unique<ModeSettingsView>(dependencies(), options);
        made->resize(700, 600);
        made->show();
        QApplication::processEvents();
        return made;
    }

    // Reads the file from disk on each call, so it shows what was really written and not what the
    // store holds in memory. If the file cannot be opened, the test is marked as failed and goes
    // on with an empty object.
    QJsonObject storedJson(const QString& key = QStringLiteral("default")) const
    {
        QFile file(QDir(modesDir()).filePath(key + QStringLiteral(".json")));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    FakeTierModelLookup lookup;
    ProcessingTierSelector selector;
    FakeTierDownloads downloads;
    FakePickerSource pickerSource;
    // Stands for the organisation's permission; a test clears it before opening the page.
    bool systemAudioAllowed = true;
    Mode stored;
};

// The steps share one page, so the edits pile up in one mode and each check looks only at its own
// field. The counter is compared after every step, so a missing or doubled save is pinned to the
// control that caused it.
TEST_F(TranscribePageTest, EachControlWritesTheModeFileOncePerChange)
{
    auto page = view();
    page->toggleAdvancedSettings();
    ModeOptionCards* cards = page->optionCards();

    struct Step {
        const char* name;
        std::function<void()> act;
        std::function<void(const QJsonObject&)> expect;
    };
    const QList<Step> steps{
        {"system audio", [&] { cards->systemAudioToggle()->setValue(true); },
         [](const QJsonObject& json) { EXPECT_TRUE(json["useSystemAudio"].toBool()); }},
        {"speakers", [&] { cards->speakersToggle()->setValue(true); },
         [](const QJsonObject& json) { EXPECT_TRUE(json["diarize"].toBool()); }},
        {"autocapitalize", [&] { cards->autocapitalizeToggle()->setValue(false); },
         [](const QJsonObject& json) { EXPECT_FALSE(json["autocapitalizeInsert"].toBool()); }},
        {"auto paste off",
         [&] {
             // Clicks the middle of the third segment, index 2. The check compares with a JSON
             // false, because toBool() would also give false for a missing key.
             VelmoSegmentedPicker* picker = cards->autoPastePicker();
             QTest::mouseClick(picker, Qt::LeftButton, {}, picker->segmentRect(2).center().toPoint());
         },
         [](const QJsonObject& json) { EXPECT_EQ(json["autoPaste"], QJsonValue(false)); }},
        {"script on", [&] { cards->scriptToggle()->setValue(true); },
         [](const QJsonObject& json) { EXPECT_TRUE(json["scriptEnabled"].toBool()); }},
        {"playback", [&] { cards->playbackPicker()->picker().setSelection(QStringLiteral("duck")); },
         [](const QJsonObject& json) { EXPECT_EQ(json["playbackBehavior"].toString(), "duck"); }},
    };
    int writes = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        QApplication::processEvents();
        // A running total: the first step expects 1 and the sixth expects 6.
        EXPECT_EQ(files.writes, ++writes);
        step.expect(storedJson());
    }

    // A keystroke in the script is one save.
    QPlainTextEdit* script = cards->scriptEditor()->editor();
    script->setFocus();
    // Two keys mean two saves, so the total goes from 6 to 8.
    QTest::keyClicks(script, QStringLiteral("ab"));
    EXPECT_EQ(files.writes, writes + 2);
    EXPECT_EQ(storedJson()["script"].toString(), "ab");
}

// The fresh mode has a key of its own and is never saved here. A write counter of zero shows that
// the edits did not land in another mode's file either.
TEST_F(TranscribePageTest, NothingIsWrittenForANewMode)
{
    Mode fresh = Mode::builtInDefault();
    fresh.key = QStringLiteral("fresh");
    auto page = view(Presentation::mode, true, fresh);
    page->toggleAdvancedSettings();
    page->optionCards()->systemAudioToggle()->setValue(true);
    page->optionCards()->scriptToggle()->setValue(true);
    EXPECT_EQ(files.writes, 0);
    EXPECT_FALSE(QFile::exists(QDir(modesDir()).filePath("fresh.json")));
}

TEST_F(TranscribePageTest, OpeningThePageAndItsAdvancedSettingsWritesNothing)
{
    // A mode without an engine, one with a model no list knows, and one
    // with a model of another computer: each stays as stored.
    for (const QString& voice : {QString(), QStringLiteral("no-such-model"), QStringLiteral("parakeet-apple")}) {
        SCOPED_TRACE(voice.toStdString());
        Mode mode = stored;
        mode.voiceModelID = voice;
        // The save itself writes the file, so the counter is cleared after it; from there on a
        // write can only come from the pages.
        ASSERT_TRUE(modes().saveMode(mode));
        files.writes = 0;
        for (Presentation presentation : {Presentation::dictation, Presentation::mode}) {
            auto page = view(presentation, false, mode);
            page->toggleAdvancedSettings();
            QApplication::processEvents();
            // Showing the page a second time must not count as an edit.
            page->hide();
            page->show();
            QApplication::processEvents();
            // The picker reports the id exactly as stored, even when no list offers it. Falling
            // back to a known model here could put that model into the file with the next edit.
            EXPECT_EQ(page->modelsCard()->voiceModelPicker()->selection(), voice);
            // Without an engine the page says what is missing and where to choose it.
            EXPECT_EQ(page->modelsCard()->noEngineNote()->isVisibleTo(page.get()), voice.isEmpty());
            EXPECT_TRUE(page->modelsCard()->noEngineNote()->text().contains("Models library"));
        }
        EXPECT_EQ(files.writes, 0);
        EXPECT_EQ(storedJson()[QStringLiteral("voiceModelID")].toString(), voice);
    }
}

// Clicks the button itself instead of calling toggleAdvancedSettings, so its connection is covered
// too.
TEST_F(TranscribePageTest, DisclosureOpensAtOnceAndScrollsToItsEnd)
{
    auto page = view();
    EXPECT_FALSE(page->advancedContent()->isVisible());
    QTest::mouseClick(page->advancedSettingsButton(), Qt::LeftButton);
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_TRUE(page->advancedContent()->isVisible());
    QScrollBar* bar = page->scrollView()->verticalScrollBar();
    // A page that fits its viewport has nothing to scroll, and the position check below would then
    // say little about scrolling.
    EXPECT_GT(bar->maximum(), 0);
    // Maps the lower edge of the advanced content into viewport coordinates. When the view is
    // scrolled to the end, that edge lies at the viewport's height: for a viewport 500 pixels
    // high, 498 to 502 pass.
    const int bottom = page->advancedContent()
                           ->mapTo(page->scrollView()->viewport(), QPoint(0, page->advancedContent()->height()))
                           .y();
    EXPECT_LE(std::abs(bottom - page->scrollView()->viewport()->height()), 2);

    QTest::mouseClick(page->advancedSettingsButton(), Qt::LeftButton);
    // No events are processed first, so closing has to take effect within the click.
    EXPECT_FALSE(page->advancedContent()->isVisible());
}

// Each page is a temporary that dies with its statement, so the checks cover how a page is built
// for the number of modes at that moment, not how an open page reacts. The first check runs with
// two modes stored, which leaves the presentation as the only reason for the missing card.
TEST_F(TranscribePageTest, DeleteCardOnlyInTheModesListWithTwoModes)
{
    ASSERT_TRUE(modes().saveMode(modeNamed(QStringLiteral("second"), ModeType::note)));
    EXPECT_EQ(view(Presentation::dictation)->deleteCard(), nullptr);
    EXPECT_NE(view(Presentation::mode)->deleteCard(), nullptr);
    modes().deleteMode(QStringLiteral("second"));
    EXPECT_EQ(view(Presentation::mode)->deleteCard(), nullptr);
}

TEST_F(TranscribePageTest, SaveFailureIsShownUnderTheHeaderUntilASaveSucceeds)
{
    auto page = view();
    page->toggleAdvancedSettings();
    // Set only after the page is open; it stays in force until cleared below.
    files.failWrites = true;
    page->optionCards()->systemAudioToggle()->setValue(true);
    QApplication::processEvents();
    EXPECT_TRUE(page->saveErrorLabel()->isVisible());
    EXPECT_TRUE(page->saveErrorLabel()->text().startsWith("Could not save this mode: "));
    EXPECT_TRUE(page->optionCards()->systemAudioToggle()->value()); // the edit stays

    files.failWrites = false;
    // Changes a different control on purpose. The save carries the whole mode, so the system audio
    // edit that failed before reaches the file along with this one, and the error goes away.
    page->optionCards()->speakersToggle()->setValue(true);
    EXPECT_FALSE(page->saveErrorLabel()->isVisible());
    EXPECT_TRUE(storedJson()["useSystemAudio"].toBool());
}

// Both conditions are set before the page is built. The permission disables only the system audio
// toggle, while the missing engine shows up in the processing switch's status text.
TEST_F(TranscribePageTest, OrganisationDisablesSystemAudioAndOfflineUnavailableIsSaid)
{
    systemAudioAllowed = false;
    lookup.engineless = {"cohere-transcribe-q4"};
    auto page = view();
    page->toggleAdvancedSettings();
    EXPECT_FALSE(page->optionCards()->systemAudioToggle()->isEnabled());
    EXPECT_EQ(page->dictationSection()->processingSwitch()->statusLabel().text(),
              DictationSettingsSectionView::offlineUnavailableText());
    // Emits the signal directly, so the page's own handling is tested even if the switch would not
    // let a user pick this tier. Neither a write nor a download may follow.
    emit page->dictationSection()->processingSwitch()->tierPicked(ProcessingTier::offline);
    EXPECT_EQ(files.writes, 0);
    EXPECT_TRUE(downloads.requested.isEmpty());
}

// The mode also has a very long name with right-to-left text and an emoji, and a script of 20,000
// characters, so that layout and painting meet extreme input.
TEST_F(TranscribePageTest, UnknownLanguageAndPlaybackShowWithoutChangingTheFile)
{
    Mode odd = stored;
    odd.language = QStringLiteral("xx-nowhere");
    odd.name = QStringLiteral("ملاحظات 📝 ") + QString(500, QLatin1Char('n'));
    odd.script = QString(20000, QLatin1Char('s'));
    ASSERT_TRUE(modes().saveMode(odd));
    files.writes = 0;
    auto page = view(Presentation::dictation, false, odd);
    VelmoPicker* language = page->dictationSection()->languagePicker();
    EXPECT_EQ(language->selection().toString(), "xx-nowhere");
    page->toggleAdvancedSettings();
    // Renders the page into a pixmap, which makes the widgets paint this content; the picture
    // itself is not checked.
    page->grab();
    EXPECT_EQ(files.writes, 0);
    // An empty entry follows the global setting, and a global value that is not known is titled as
    // Pause.
    EXPECT_EQ(PlaybackSuppressionPicker::entryTitle(QString(), QStringLiteral("bogus")), "Pause (Default)");
}

// The view is built while only the default mode exists and stays open when a second one is added.
// It must then give up its simple mode, and the stored mode goes from "Default" to "Balance", the
// name of its tone, while its key stays the same.
TEST_F(TranscribePageTest, DictationPageLayoutAndToneRename)
{
    auto dictation = std::make_unique<DictationView>(dependencies());
    EXPECT_EQ(dictation->simpleModeKey(), "default");
    EXPECT_EQ(dictation->title(), "Transcribe");

    Mode email = modeNamed(QStringLiteral("mail"), ModeType::email);
    ASSERT_TRUE(modes().addMode(email));
    EXPECT_EQ(dictation->simpleModeKey(), std::nullopt);
    EXPECT_EQ(storedJson()["name"].toString(), "Balance");
    EXPECT_EQ(storedJson()["key"].toString(), "default");
    ASSERT_NE(dictation->editor(), nullptr);

    struct Case {
        const char* name;
        std::function<void(Mode&)> change;
        std::optional<QString> renamed;
    };
    // Each case changes one thing in a fresh copy of stored, a message mode with a language model.
    // Without a tone the copy is still renamed, to "Semi-formal". The type's own name counts as no
    // name of the user's, but "Mine" does and is kept. A voice mode or one without a language
    // model gets no renamed copy.
    const QList<Case> cases{
        {"no tone", [](Mode& m) { m.tone.reset(); }, QString("Semi-formal")},
        {"type name", [](Mode& m) { m.name = "Message"; }, QString("Balance")},
        {"own name", [](Mode& m) { m.name = "Mine"; }, std::nullopt},
        {"voice", [](Mode& m) { m.type = ModeType::voice; }, std::nullopt},
        {"no language model", [](Mode& m) { m.languageModelID.clear(); }, std::nullopt},
    };
    for (const Case& c : cases) {
        Mode mode = stored;
        c.change(mode);
        const auto copy = DictationPageLayout::toneNamedCopy(mode);
        // Lifts the name into an optional, so that "no copy" and "a copy with this name" can be
        // compared in one line.
        EXPECT_EQ(copy ? std::optional<QString>(copy->name) : std::nullopt, c.renamed) << c.name;
    }
    Mode withShortcut = stored;
    // A default-constructed shortcut is enough: having one at all makes the mode no longer simple.
    withShortcut.shortcut = ModeShortcutConfig{};
    EXPECT_FALSE(DictationPageLayout::isSimpleMode(withShortcut));
    // A single mode does not suffice either; a lone note mode yields no key.
    EXPECT_FALSE(DictationPageLayout::simpleModeKey({modeNamed("n", ModeType::note)}));
}

TEST_F(TranscribePageTest, ModelRowsExplainThemselvesAndRealtimeHelpNamesTheStreamingModels)
{
    struct Case {
        const char* name;
        QSet<QString> streaming;
        QString help;
    };
    // A QSet has no fixed order, so the expected text only holds if the page sorts the names. They
    // are sorted by display name and not by id. With no streaming model the "Available with"
    // sentence is left out altogether.
    const QList<Case> cases{
        {"none streams", {}, QStringLiteral("If enabled, results appear as you record.")},
        {"names sorted, joined by commas",
         {QStringLiteral("kv-4"), QStringLiteral("cohere-transcribe-q4")},
         QStringLiteral("Available with Cohere Transcribe, Z4-Odiva.\n\nIf enabled, results appear as you record.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy, so one case's realtime flags do not leak into the next. The callback below
        // captures the list by value and keeps its own.
        QList<Model> catalogue = lookup.voices;
        for (Model& model : catalogue)
            model.supportsRealtime = c.streaming.contains(model.id);
        ModeSettingsView::Dependencies deps = dependencies();
        deps.voiceModels = [catalogue] { return catalogue; };
        ModeSettingsView::Options options;
        options.mode = stored;
        options.presentation = Presentation::mode;
        ModeSettingsView page(deps, options);
        EXPECT_EQ(page.modelsCard()->realtimeHelpText(), c.help);
        // Voice model, realtime and language model rows each carry one.
        EXPECT_EQ(page.modelsCard()->findChildren<InfoButton*>().size(), 3);
    }
}

// Goes through four pages: one where the switch works, one where speaker separation blocks it, one
// whose model cannot stream, and one in the modes list.
TEST_F(TranscribePageTest, InlineRealtimeSwitchSavesAndIsBlockedBySpeakerSeparation)
{
    auto page = view(Presentation::dictation);
    ModeModelsCard* card = page->modelsCard();
    ASSERT_NE(card->inlineRealtimeSwitch(), nullptr);
    // isVisibleTo asks about the row relative to the card, so the result does not depend on
    // whether the window is really on screen.
    EXPECT_FALSE(card->realtimeRow()->isVisibleTo(card));
    EXPECT_EQ(card->inlineRealtimeSwitch()->accessibleName(), QStringLiteral("Realtime"));
    EXPECT_EQ(card->inlineRealtimeTooltip(), QStringLiteral("Text appears as you speak, instead of after you stop."));

    card->inlineRealtimeSwitch()->click();
    EXPECT_TRUE(card->inlineRealtimeSwitch()->isChecked());
    EXPECT_TRUE(page->editor().mode().realtimeOutput);
    EXPECT_EQ(files.writes, 1);

    // Realtime on a model whose stream excludes speaker separation: blocked, kept.
    Mode separated = stored;
    separated.realtimeOutput = true;
    separated.diarize = true;
    ModeSettingsView::Dependencies deps = dependencies();
    // Names only the model this mode uses, so the block comes from model and speaker separation
    // together.
    deps.realtimeExcludesSpeakers = [](const QString& id) { return id == QLatin1String("kv-4"); };
    ModeSettingsView::Options options;
    options.mode = separated;
    ModeSettingsView blocked(deps, options);
    VelmoToggleSwitch* toggle = blocked.modelsCard()->inlineRealtimeSwitch();
    EXPECT_FALSE(toggle->isEnabled());
    // Disabled but still checked: the stored choice must remain visible and must not be cleared by
    // the block.
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_EQ(blocked.modelsCard()->inlineRealtimeTooltip(),
              QStringLiteral("Can't be on while speaker separation is on for this model."));

    // A voice model that cannot stream hides the switch.
    Mode local = stored;
    local.voiceModelID = QStringLiteral("cohere-transcribe-q4");
    auto hidden = view(Presentation::dictation, false, local);
    EXPECT_FALSE(hidden->modelsCard()->inlineRealtimeSwitch()->isVisibleTo(hidden->modelsCard()));
    // The first page is still open on a streaming model, so another page's model must not affect
    // its switch.
    EXPECT_TRUE(card->inlineRealtimeSwitch()->isVisibleTo(card));

    // The modes list keeps the separate row instead.
    auto listed = view(Presentation::mode);
    // Here the switch is not created at all, unlike the hidden one above, so code using it must
    // expect a null pointer.
    EXPECT_EQ(listed->modelsCard()->inlineRealtimeSwitch(), nullptr);
    EXPECT_TRUE(listed->modelsCard()->realtimeRow()->isVisibleTo(listed->modelsCard()));
}

// Replaces the fake lists with those of the real manager, so that adding and deleting a
// configuration reaches the page the way a library change would.
TEST_F(TranscribePageTest, PickersFollowTheLibraryWhenAModelIsAddedOrRemoved)
{
    ModeSettingsView::Dependencies deps = dependencies();
    ModelManager& manager = *models;
    deps.visibleVoiceModels = [&manager] { return manager.visibleVoiceModels(); };
    deps.visibleLanguageModels = [&manager] { return manager.visibleLanguageModels(); };
    deps.voiceModels = [&manager] { return manager.voiceModels(); };
    deps.languageModels = [&manager] { return manager.languageModels(); };
    // The context object is the receiver of both connections, so Qt drops them when it is
    // destroyed and the callback cannot run for a page that is gone.
    deps.watchCatalogue = [&manager](QObject* context, std::function<void()> changed) {
        QObject::connect(&manager, &ModelManager::voiceModelsChanged, context, changed);
        QObject::connect(&manager, &ModelManager::languageModelsChanged, context, changed);
    };
    ModeSettingsView::Options options;
    options.mode = stored;
    ModeSettingsView page(deps, options);
    page.resize(700, 600);
    page.show();
    page.toggleAdvancedSettings();
    QApplication::processEvents();
    // Kept only to compare addresses; the picker may be destroyed when the card is rebuilt, so it
    // must not be used after that.
    VelmoModelPicker* before = page.modelsCard()->voiceModelPicker();
    // Asks the card for its picker on every call, because a change in the library replaces it.
    const auto offers = [&page](const QString& id) {
        const QList<Model> shown = page.modelsCard()->voiceModelPicker()->models();
        return std::any_of(shown.begin(), shown.end(), [&](const Model& model) { return model.id == id; });
    };
    EXPECT_FALSE(offers(QStringLiteral("my-speech")));

    ModelConfiguration added;
    added.id = QStringLiteral("my-speech");
    added.name = QStringLiteral("My speech server");
    added.providerID = QStringLiteral("openai");
    added.modelID = QStringLiteral("whisper-1");
    added.APIKey = QStringLiteral("sk-test");
    // Runs an event loop until the coroutine has finished and gives back its result.
    ASSERT_TRUE(QCoro::waitFor(manager.saveModelConfiguration(added)));
    QApplication::processEvents();

    VelmoModelPicker* after = page.modelsCard()->voiceModelPicker();
    EXPECT_NE(after, before); // rebuilt with fresh panel and hover state
    EXPECT_TRUE(offers(QStringLiteral("my-speech")));
    EXPECT_EQ(after->accessibleName(), QStringLiteral("Voice Model"));
    EXPECT_TRUE(after->isVisibleTo(&page));
    // The new picker takes its selection from the mode, so adding a model does not change the
    // user's choice.
    EXPECT_EQ(after->selection(), stored.voiceModelID);

    const std::optional<Model> saved = manager.voiceModel(QStringLiteral("my-speech"));
    // ASSERT, because the optional is dereferenced on the next line.
    ASSERT_TRUE(saved.has_value());
    manager.deleteModelConfiguration(*saved);
    QApplication::processEvents();
    EXPECT_NE(page.modelsCard()->voiceModelPicker(), after);
    EXPECT_FALSE(offers(QStringLiteral("my-speech")));

    // Choosing in the rebuilt picker still writes the mode.
    files.writes = 0;
    // Emits from the latest picker, which shows that its signal was connected again after two
    // rebuilds.
    emit page.modelsCard()->voiceModelPicker()->selectionChanged(QStringLiteral("cohere-transcribe-q4"));
    EXPECT_EQ(storedJson()[QStringLiteral("voiceModelID")].toString(), QStringLiteral("cohere-transcribe-q4"));
}

// A plain TEST without the fixture, since the functions are static and take everything they need
// as arguments.
TEST(PlaybackSuppressionPickerRouters, RouterFindingsDisableZuruveOrExplainIt)
{
    using Findings = PlaybackSuppressionPicker::TapMixerFindings;
    // An empty entry means that the mode follows globalRaw. followsDefault goes only to note():
    // with the same FineTune conflict, true gives the set-up note and false gives none.
    struct Case {
        const char* name;
        QString entry;
        QString globalRaw;
        Findings findings;
        bool followsDefault;
        bool disabled;
        std::optional<QString> note;
    };
    // The raw value of the option that the notes call Zuruve.
    const QString muffle = QStringLiteral("muffle");
    // In the third case the empty entry resolves to the global "muffle", so the conflict disables
    // it just as if it had been chosen directly. In the last case "duck" meets both a conflict and
    // an untested tool, yet is neither disabled nor given a note.
    const QList<Case> cases{
        {"nothing running", muffle, "pause", {}, true, false, std::nullopt},
        {"router without set-up blocks", muffle, "pause", {TapMixerStatus::conflict(TapMixer::soundControl), {}}, true,
         true, QStringLiteral("Doesn't work while Sound Control is running. Lower is used instead.")},
        {"default entry follows a blocked global Zuruve", QString(), "muffle",
         {TapMixerStatus::conflict(TapMixer::soundControl), {}}, true, true,
         QStringLiteral("Doesn't work while Sound Control is running. Lower is used instead.")},
        {"router with set-up: a note in the editor", muffle, "pause", {TapMixerStatus::conflict(TapMixer::fineTune), {}},
         true, false, QStringLiteral("Works with FineTune after a quick setup in Settings \u2192 Sound.")},
        {"router with set-up: none on the Sound page", muffle, "pause",
         {TapMixerStatus::conflict(TapMixer::fineTune), {}}, false, false, std::nullopt},
        {"untested tools named", muffle, "pause",
         {{}, {UnverifiedAudioApp::fader, UnverifiedAudioApp::audioHijack, UnverifiedAudioApp::loopback}}, true, false,
         QStringLiteral("Fader, Audio Hijack and Loopback can get in the way of Zuruve. If your audio cuts out while "
                        "dictating, switch to Lower.")},
        {"other options never blocked", QStringLiteral("duck"), "pause",
         {TapMixerStatus::conflict(TapMixer::soundControl), {UnverifiedAudioApp::fader}}, true, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the router status is passed here, so untested tools can lead to a note but cannot
        // disable an entry. The third argument is true in every case, so the table does not cover
        // false.
        EXPECT_EQ(PlaybackSuppressionPicker::isDisabled(c.entry, c.globalRaw, true, c.findings.status), c.disabled);
        EXPECT_EQ(PlaybackSuppressionPicker::note(c.entry, c.globalRaw, true, c.findings, c.followsDefault), c.note);
    }
}

} // namespace
} // namespace velm::test

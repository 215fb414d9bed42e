// The mode editor's first card and models card in the modes list: the real
// model and preset pickers, and the card's clip height while the tone row and
// its example come and go, stepped on a hand-driven animation clock.
#include "FakeTierModelLookup.h"
#include "modelpickers/FakePickerSource.h"
#include "modelpickers/FakeTierDownloads.h"
#include "modes/ModesFixture.h"
#include "support/EventLoop.h"
#include "support/ReadingOrder.h"
#include "ui/kit/SymbolIconChoices.h"
#include "ui/modelpickers/ProcessingTierSelector.h"
#include "ui/modelpickers/VelmoModelPicker.h"
#include "ui/modelpickers/VelmoPresetPicker.h"
#include "ui/modes/ModeModelsCard.h"
#include "ui/modes/ModeOptionCards.h"
#include "ui/modes/ModeSettingsView.h"
#include "ui/modes/PlaybackSuppressionPicker.h"
#include "ui/modes/PresetCardClip.h"
#include "ui/modes/ToneRow.h"
#include "ui/kit/InlineTextField.h"
#include "ui/kit/KitFocusRing.h"
#include "ui/onboarding/ManualAnimationDriver.h"
#include "ui/panel/Panel.h"
#include "ui/pickers/VelmoGridPicker.h"
#include "ui/pickers/VelmoPicker.h"
#include "ui/pickers/VelmoPickerPanel.h"
#include "ui/settings/ConfigurationToggle.h"
#include "ui/settings/SettingsCard.h"

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QGraphicsOpacityEffect>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <gtest/gtest.h>

namespace velm::test {
namespace {

using Presentation = ModeSettingsView::Presentation;

class ModeEditorCardsTest : public ModesFixture {
protected:
    // The fixture saves a note mode with both models set before each test. Tests then work on the
    // real page from view() and read results back from the JSON file through storedJson(), so they
    // check what was saved and not just what the page shows.
    ModeEditorCardsTest()
    {
        // This is the mode view() opens when no other is given. The tests rely on the fake lookup
        // knowing both ids: kv-4 shows as "Z4-Odiva" and kl-4 as "K4-Language".
        stored = modeNamed(QStringLiteral("notes"), ModeType::note);
        stored.voiceModelID = QStringLiteral("kv-4");
        stored.languageModelID = QStringLiteral("kl-4");
        EXPECT_TRUE(modes().saveMode(stored));
        // A second mode, so that the page is a plain page of the modes list.
        EXPECT_TRUE(modes().saveMode(modeNamed(QStringLiteral("other"), ModeType::voice)));
        // Zeroed after the two saves above, so that a test can expect exact counts: the first
        // picker change in a test must bring it to 1.
        files.writes = 0;
    }

    // Opens the page on the given mode, or on the stored one. It does not save that mode, so a
    // test that compares the file with a changed mode must save it first. The page is shown and
    // one event pass is run before it is returned, because isVisible() and the measured heights
    // mean nothing before that.
    std::unique_ptr<ModeSettingsView> view(std::optional<Mode> mode = std::nullopt, bool isNew = false,
                                           Presentation presentation = Presentation::mode)
    {
        // Filled by position, so the order here has to follow the order of the fields in
        // Dependencies.
        ModeSettingsView::Dependencies deps{modes(),   defaults,     lookup,     selector,
                                            downloads, pickerSource, settings(), notifications};
        // The lambdas hold the fixture's this and read the lookup when they are called. The page
        // must therefore go before the fixture does, which the tests ensure by keeping it in a
        // local variable.
        deps.visibleVoiceModels = [this] { return lookup.voices; };
        deps.visibleLanguageModels = [this] { return lookup.languages; };
        deps.preferredLanguages = [] { return QStringList{QStringLiteral("en-US")}; };
        ModeSettingsView::Options options;
        options.mode = mode.value_or(stored);
        options.isNewMode = isNew;
        options.presentation = presentation;
        auto made = std::make_unique<ModeSettingsView>(deps, options);
        made->resize(700, 900);
        made->show();
        QApplication::processEvents();
        return made;
    }

    // Reads the file anew at each call. If it cannot be opened the result is an empty object, in
    // which any key reads as an empty string.
    QJsonObject storedJson(const QString& key) const
    {
        QFile file(QDir(modesDir()).filePath(key + QStringLiteral(".json")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    FakeTierModelLookup lookup;
    ProcessingTierSelector selector;
    FakeTierDownloads downloads;
    FakePickerSource pickerSource;
    // The mode as it was first saved. Edits made on a page do not come back into this copy, so a
    // test can use it as a clean starting point.
    Mode stored;
};

TEST_F(ModeEditorCardsTest, ModelPickersShowAndWriteTheModesModels)
{
    auto page = view();
    page->toggleAdvancedSettings();
    ModeModelsCard* card = page->modelsCard();
    VelmoModelPicker* voice = card->voiceModelPicker();
    EXPECT_EQ(voice->id(), "VelmoModelPicker-notes-voiceModel");
    EXPECT_EQ(card->languageModelPicker()->id(), "VelmoModelPicker-notes-languageModel");
    EXPECT_EQ(voice->accessibleName(), "Voice Model");
    ASSERT_TRUE(voice->shownModel());
    // The stored id is kv-4; the picker has to resolve it to the model's name.
    EXPECT_EQ(voice->shownModel()->name, "Z4-Odiva");

    voice->setSelection(QStringLiteral("cohere-transcribe-q4"));
    EXPECT_EQ(files.writes, 1);
    EXPECT_EQ(storedJson("notes")["voiceModelID"].toString(), "cohere-transcribe-q4");
    card->languageModelPicker()->setSelection(QStringLiteral("k4-mini"));
    // One choice gives one write, although this one changes the type along with the model id. A
    // second save for the corrected type would make the count 3.
    EXPECT_EQ(files.writes, 2);
    // The small model turns a note into a message, in English.
    EXPECT_EQ(storedJson("notes")["type"].toString(), "message");
    EXPECT_EQ(storedJson("notes")["languageModelID"].toString(), "k4-mini");
    // Nobody touched the preset picker: it has to follow the type that the model choice changed
    // from note to message.
    EXPECT_EQ(page->presetPicker()->selection(), ModeType::message);
}

// The header's icon grid names its icons in words for a screen reader, as
// the templates editor's does: "Star", never the symbol "star.fill".
TEST_F(ModeEditorCardsTest, TheIconGridNamesItsIconsInWords)
{
    auto page = view();
    VelmoGridPicker* picker = page->iconPicker();
    ASSERT_TRUE(picker);
    QTest::mouseClick(picker, Qt::LeftButton);
    // The panel may open some event turns after the click, so both its existence and its
    // visibility are waited for.
    ASSERT_TRUE(waitUntil([&] { return picker->panel() && picker->panel()->isVisible(); }));
    auto* grid = qobject_cast<GridPickerPanelView*>(picker->panel()->content());
    ASSERT_TRUE(grid);
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(grid);
    ASSERT_TRUE(node);
    const QStringList& symbols = SymbolIconChoices::all();
    // An ASSERT and not an EXPECT, because the loop uses the child index to read symbols: with
    // more children than symbols it would read past the end of the list.
    ASSERT_EQ(node->childCount(), symbols.size());
    QStringList names;
    for (int i = 0; i < node->childCount(); ++i) {
        const QString name = node->child(i)->text(QAccessible::Name);
        names << name;
        EXPECT_EQ(name.toStdString(), SymbolIconChoices::spokenName(symbols[i]).toStdString());
        EXPECT_FALSE(name.contains(QLatin1Char('.'))) << name.toStdString();
    }
    // The loop compares each name with spokenName(), so it would also pass if both were wrong in
    // the same way. This fixed word pins the wording itself.
    EXPECT_TRUE(names.contains(QStringLiteral("Star"))) << names.join(", ").toStdString();
    picker->panel()->dismiss();
}

TEST_F(ModeEditorCardsTest, ModelRowsKeepModelsOfOtherComputersAndEmptyLanguageModels)
{
    struct Case {
        const char* name;
        QString voiceModelID;
        QString languageModelID;
        QString storedVoice;   ///< after the rows appeared: as stored, never repaired
        QString voiceButton;   ///< the voice picker's shown name
        QString languageShown; ///< the language picker's shown name; empty: none chosen
    };
    // The lookup can now name mac-only, yet the id is not added to the voice models the page
    // offers. That is the difference between the first case, which shows a name with a note, and
    // gone-model, which no list knows and which shows its bare id.
    lookup.builtIns = {FakeTierModelLookup::model("mac-only", EngineType::coreml, "Parakeet (Mac)")};
    // In the third case the language model id is empty, so the picker must show nothing at all. In
    // the fourth the id is merely unknown, so the id itself stands in for the name.
    const QList<Case> cases{
        {"hidden here", "mac-only", "kl-4", "mac-only", "Parakeet (Mac) (Not available on this computer)",
         "K4-Language"},
        {"unknown everywhere", "gone-model", "kl-4", "gone-model", "gone-model", "K4-Language"},
        {"no language model", "kv-4", "", "kv-4", "Z4-Odiva", ""},
        {"unknown language model", "kv-4", "from-the-future", "kv-4", "Z4-Odiva", "from-the-future"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mode mode = stored;
        mode.voiceModelID = c.voiceModelID;
        mode.languageModelID = c.languageModelID;
        // Saved before the page opens, so that the file already holds the odd ids and any repair
        // by the page would show up as a difference.
        ASSERT_TRUE(modes().saveMode(mode));
        auto page = view(mode);
        page->toggleAdvancedSettings();
        // One more event pass, so that work the rows put off when they appear is done before the
        // file is read.
        QApplication::processEvents();
        EXPECT_EQ(storedJson("notes")["voiceModelID"].toString(), c.storedVoice);
        // There is no separate column for the stored language model: the id that went in must come
        // out, the empty one included.
        EXPECT_EQ(storedJson("notes")["languageModelID"].toString(), c.languageModelID);
        const auto shown = page->modelsCard()->voiceModelPicker()->shownModel();
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->name, c.voiceButton);
        const auto language = page->modelsCard()->languageModelPicker()->shownModel();
        // No shown model and an empty name are treated alike here, which lets an empty string in
        // the table stand for "none chosen".
        EXPECT_EQ(language ? language->name : QString(), c.languageShown);
    }
}

TEST_F(ModeEditorCardsTest, VoiceModeHasNoLanguageModelRow)
{
    // The constructor already saved a mode with this key, so the page edits an existing file.
    Mode voice = modeNamed(QStringLiteral("other"), ModeType::voice);
    auto page = view(voice);
    page->toggleAdvancedSettings();
    EXPECT_FALSE(page->modelsCard()->languageModelRow()->isVisible());
    page->selectPreset(ModeType::email);
    EXPECT_TRUE(page->modelsCard()->languageModelRow()->isVisible());
    // The test sets no language model itself. After the change from voice to email the file must
    // hold kl-4, so that the row which has just appeared has a model to show.
    EXPECT_EQ(storedJson("other")["languageModelID"].toString(), "kl-4");
}

TEST_F(ModeEditorCardsTest, ChoosingAPresetCreatesANewModeOrChangesTheType)
{
    Mode fresh = Mode::builtInDefault();
    fresh.key = QStringLiteral("default");
    auto page = view(fresh, true);
    VelmoPresetPicker* preset = page->presetPicker();
    ASSERT_NE(preset, nullptr);
    EXPECT_EQ(preset->id(), "VelmoPresetPicker-default-preset");
    // The built-in default mode has a type of its own, but a mode being created must not show it
    // as a choice already made.
    EXPECT_EQ(preset->selection(), std::nullopt);
    EXPECT_FALSE(page->toneRow()->isVisible());
    // The card holds the preset row alone, with no room kept for the tone row.
    const int bare = page->presetCard()->height();
    // The limit is the height of the picker's parent widget plus 48. Room still held for the
    // hidden tone row would push the card over it.
    EXPECT_LT(bare, page->presetPicker()->parentWidget()->height() + 2 * 20 + 8);
    // The new mode is not in the list yet. Choosing a preset is what saves it, and so the count
    // must rise by exactly one below.
    const int before = modes().modes().size();

    // The picker's signal is sent directly, which tests how the page answers a choice without
    // opening the panel.
    emit preset->presetChosen(ModeType::message);
    QApplication::processEvents();
    EXPECT_FALSE(page->editor().isNewMode());
    EXPECT_EQ(page->editor().mode().type, ModeType::message);
    EXPECT_EQ(modes().modes().size(), before + 1);
    // The key is asked of the editor because the saved mode need not keep the key it was opened
    // with.
    EXPECT_EQ(storedJson(page->editor().mode().key)["type"].toString(), "message");
    EXPECT_EQ(preset->selection(), ModeType::message);

    // An existing mode changes its type; its name follows the type's name.
    auto existing = view();
    emit existing->presetPicker()->presetChosen(ModeType::voice);
    EXPECT_EQ(storedJson("notes")["type"].toString(), "voice");
    // The stored mode had kl-4. A voice mode uses no language model, so the change of type has to
    // clear it in the file too.
    EXPECT_EQ(storedJson("notes")["languageModelID"].toString(), "");
}

// A mode is made by keys alone: the preset picker and the shortcut recorder
// are Tab stops with a ring, Space opens the presets (each named), the
// arrows and Return choose Custom, and then the icon and the name are stops too.
TEST_F(ModeEditorCardsTest, ANewModeIsMadeByKeysAlone)
{
    Mode fresh = Mode::builtInDefault();
    fresh.key = QStringLiteral("default");
    auto page = view(fresh, true);
    // Focus moves by Tab only in an active window; without this QApplication::focusWidget() could
    // be null and the walk would have nowhere to send its keys.
    QApplication::setActiveWindow(page.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    // Gives an empty string for a null widget or one without an accessible interface, so that it
    // can be used freely in failure messages.
    auto nameOf = [](QWidget* widget) {
        QAccessibleInterface* face = widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
        return face ? face->text(QAccessible::Name) : QString();
    };
    // Every stop from the first one round to it again, by Tab.
    auto walk = [&] {
        QList<QWidget*> stops;
        // The focus chain also holds hidden widgets and ones that do not take Tab, so the walk
        // first moves on to a widget where Tab could really stop.
        QWidget* start = page->nextInFocusChain();
        while (start && !(start->focusPolicy() & Qt::TabFocus && start->isVisible()))
            start = start->nextInFocusChain();
        if (!start)
            return stops;
        start->setFocus(Qt::TabFocusReason);
        stops << start;
        // The limit ends the walk if focus gets caught in a loop that never comes back to the
        // first stop, for example between two later widgets.
        for (int press = 0; press < 60; ++press) {
            // The key goes to whichever widget has focus at that moment, so a widget that swallows
            // Tab is noticed.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* to = QApplication::focusWidget();
            if (!to || to == start)
                break;
            stops << to;
        }
        return stops;
    };
    VelmoPresetPicker* preset = page->presetPicker();
    QList<QWidget*> stops = walk();
    QStringList names;
    for (QWidget* stop : stops)
        names << nameOf(stop);
    ASSERT_TRUE(stops.contains(preset)) << "the preset picker is no stop: " << names.join(", ").toStdString();
    preset->setFocus(Qt::TabFocusReason);
    // Must be an ASSERT, since the wait on the next line dereferences the ring.
    ASSERT_NE(KitFocusRing::of(preset), nullptr);
    EXPECT_TRUE(waitUntil([&] { return KitFocusRing::of(preset)->isShown(); }));

    QTest::keyClick(preset, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return preset->panelView() != nullptr; }));
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(preset->panelView());
    ASSERT_NE(list, nullptr);
    QStringList offered;
    // The list's accessible children must match offeredPresets() in number and order. The press
    // action further down depends on this, as it finds Custom by its index in offeredPresets().
    for (int i = 0; i < list->childCount(); ++i)
        offered << list->child(i)->text(QAccessible::Name);
    QStringList expected;
    for (ModeType type : VelmoPresetPicker::offeredPresets())
        expected << ModeTypes::displayName(type);
    EXPECT_EQ(offered, expected);

    // The panel view can exist without the panel being open. With an open panel the choice is made
    // by keys; otherwise it goes through the accessible press action, and both ways must end in
    // the same created mode.
    if (preset->isOpen()) {
        // The panel's keys: down to Custom, and Return.
        QWindow* window = preset->panel()->windowHandle();
        // The focused option is checked before each press, so no key is sent if Custom is focused
        // from the start. Ten presses at most keep a list that never gets there from hanging the
        // test.
        for (int press = 0; press < 10 && preset->panelView()->focusedOption() != QVariant::fromValue(ModeType::custom);
             ++press) {
            QTest::keyClick(window, Qt::Key_Down);
            // Lets the panel handle the key before the loop asks for the focused option again.
            spinFor(0);
        }
        // The loop can also end by running out of presses, so Return is sent only once Custom is
        // known to be focused.
        ASSERT_EQ(preset->panelView()->focusedOption(), QVariant::fromValue(ModeType::custom));
        QTest::keyClick(window, Qt::Key_Return);
    } else {
        list->child(int(VelmoPresetPicker::offeredPresets().indexOf(ModeType::custom)))
            ->actionInterface()
            ->doAction(QAccessibleActionInterface::pressAction());
    }
    ASSERT_TRUE(waitUntil([&] { return !page->editor().isNewMode(); }));
    EXPECT_EQ(page->editor().mode().type, ModeType::custom);
    // The icon and the name field become visible after the mode exists, which is why the first
    // walk could not be expected to find them.
    ASSERT_TRUE(waitUntil([&] { return page->iconPicker()->isVisible() && page->nameField()->isVisible(); }));
    ASSERT_TRUE(waitUntil([&] { return !preset->isOpen(); }));
    // The panel had its own window, so the page is made the active one again before the second
    // walk.
    QApplication::setActiveWindow(page.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    stops = walk();
    names.clear();
    for (QWidget* stop : stops)
        names << nameOf(stop);
    EXPECT_TRUE(stops.contains(page->iconPicker())) << names.join(", ").toStdString();
    EXPECT_TRUE(stops.contains(page->nameField())) << names.join(", ").toStdString();
    // In reading order: the header's stops come before the cards under it.
    const QStringList breaks = readingOrderBreaks(tabChain(page.get()));
    EXPECT_TRUE(breaks.isEmpty()) << breaks.join(u'\n').toStdString();
}

TEST_F(ModeEditorCardsTest, UnreadableStoredValuesShowAsDefaultAndStayUntilEdited)
{
    QJsonObject json = stored.toJson();
    // Neither string is a value the editor offers, and autoPaste normally holds a boolean.
    json["playbackBehavior"] = "fadeOut";
    json["autoPaste"] = "sometimes";
    // Written straight to the file, since the editor has no way to set such values.
    writeModeJSON(QStringLiteral("notes.json"), json);
    const std::optional<Mode> read = modes().readModeFile(QStringLiteral("notes"));
    ASSERT_TRUE(read) << "a value of a newer version sets the whole mode aside";
    auto page = view(*read, false, Presentation::dictation);
    page->toggleAdvancedSettings();
    ModeOptionCards* cards = page->optionCards();
    // The unreadable value is shown as "use default", while the file still says "sometimes".
    EXPECT_EQ(page->editor().autoPasteOption(), ModeEditorSession::AutoPasteOption::useDefault);

    // An edit to an unrelated field saves the mode again. That save must carry both unreadable
    // values through unchanged and not replace them with defaults.
    cards->systemAudioToggle()->setValue(true);
    EXPECT_EQ(storedJson("notes")["playbackBehavior"].toString(), "fadeOut");
    EXPECT_EQ(storedJson("notes")["autoPaste"].toString(), "sometimes");
    // Editing a field replaces its own unreadable value and leaves the other one alone.
    cards->playbackPicker()->picker().setSelection(QStringLiteral("duck"));
    EXPECT_EQ(storedJson("notes")["playbackBehavior"].toString(), "duck");
    EXPECT_EQ(storedJson("notes")["autoPaste"].toString(), "sometimes");
    // The option is already shown as useDefault, so this looks like no change. It still counts as
    // an edit: the stored "sometimes" has to go, and the default is stored by leaving the key out.
    page->editor().setAutoPasteOption(ModeEditorSession::AutoPasteOption::useDefault);
    EXPECT_FALSE(storedJson("notes").contains("autoPaste"));
}

/// The card's height through tone-row reveals and collapses, on Qt's
/// animation clock stepped by hand.
class PresetCardClipTest : public ModeEditorCardsTest {
protected:
    /// Lets the deferred checks (next turn of the event loop) run.
    static void nextTurn()
    {
        // Several passes, because a deferred call may itself post another one for the following
        // turn.
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }

    // Animation time stands still except in advanceBy(). As a fixture member it is in place before
    // a test opens its page, so no animation starts on the real clock.
    ManualAnimationDriver clock;
};

TEST_F(PresetCardClipTest, CardsBelowThePresetFadeInOnceANewModeHasOne)
{
    Mode fresh = Mode::builtInDefault();
    fresh.key = QStringLiteral("default");
    auto page = view(fresh, true);
    QWidget* row = page->advancedSettingsRow();
    EXPECT_TRUE(row->isHidden()) << "a mode being created shows its preset card only";

    page->selectPreset(ModeType::message);
    EXPECT_FALSE(row->isHidden());
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(row->graphicsEffect());
    ASSERT_NE(effect, nullptr);
    // The row is shown and made fully transparent in the same step, so it cannot flash at full
    // strength before the fade starts.
    EXPECT_EQ(effect->opacity(), 0);

    nextTurn();
    // A steady fade would be at 0.5 here; the easing has to be beyond that and not yet finished.
    clock.advanceBy(ModeSettingsView::kCardsFadeMs / 2);
    EXPECT_GT(effect->opacity(), 0.5) << "eases out: most of the way at half time";
    EXPECT_LT(effect->opacity(), 1);

    // Together with the first step this makes one and a half times the fade's length, well past
    // its end.
    clock.advanceBy(ModeSettingsView::kCardsFadeMs);
    QApplication::processEvents();
    // The row owned the effect and deletes it on removal, so the effect pointer taken above must
    // not be used from here on.
    EXPECT_EQ(row->graphicsEffect(), nullptr) << "no effect left once faded in";

    // Changing the preset of an existing mode fades nothing.
    page->selectPreset(ModeType::email);
    EXPECT_EQ(row->graphicsEffect(), nullptr);
}

TEST_F(PresetCardClipTest, CollapseShrinksByTheRowThenRemovesIt)
{
    auto page = view();
    PresetCardClip* clip = page->presetCardClip();
    const qreal full = clip->naturalHeight();
    const qreal row = page->toneRow()->height();
    ASSERT_GT(row, 0);
    EXPECT_TRUE(page->toneRow()->isVisible());

    page->selectPreset(ModeType::voice);
    // No animation time has passed yet. The clip holds the old height from the moment of the
    // choice, so the card does not jump before it starts to shrink.
    EXPECT_EQ(clip->clipHeight(), full) << "frozen at its height";
    EXPECT_TRUE(clip->clipEngaged());
    nextTurn();
    // Partway through: 150 ms must not finish the collapse, while the further 200 ms below must.
    clock.advanceBy(150);
    // The row's share is its own height plus one gap between rows. With a card of 200, a row of 50
    // and a gap of 8 the card would shrink to 142.
    const qreal target = full - row - PresetCardClip::kCardSpacing;
    EXPECT_LT(clip->clipHeight(), full);
    EXPECT_GT(clip->clipHeight(), target);
    EXPECT_TRUE(page->toneRow()->isVisible()) << "the row stays until the card has shrunk";
    QApplication::processEvents();
    // The widget's height is a whole number and the clip height is not, hence the tolerance of one
    // pixel.
    EXPECT_NEAR(page->presetCard()->height(), clip->clipHeight(), 1) << "the card is laid out at the clip height";

    clock.advanceBy(200);
    // Zero does not mean a card without height. It means that no clip is set and the card takes
    // its natural height again.
    EXPECT_EQ(clip->clipHeight(), 0) << "released";
    EXPECT_FALSE(clip->clipEngaged());
    EXPECT_FALSE(page->toneRow()->isVisible());
    nextTurn();
    // With the row gone the natural height must equal the height the animation ended on; a larger
    // difference would be seen as a jump at the moment of release.
    EXPECT_NEAR(clip->naturalHeight(), target, 1);
}

TEST_F(PresetCardClipTest, RevealFreezesThenGrowsToTheNewHeight)
{
    Mode voice = stored;
    voice.type = ModeType::voice;
    // A voice mode starts without the tone row, so the clip has something to reveal.
    voice.languageModelID.clear();
    ASSERT_TRUE(modes().saveMode(voice));
    auto page = view(voice);
    PresetCardClip* clip = page->presetCardClip();
    const qreal small = clip->naturalHeight();
    EXPECT_FALSE(page->toneRow()->isVisible());

    page->selectPreset(ModeType::email);
    // The row is already in the layout, but its effect on the height is not known until it has
    // been laid out. The card waits at the old height meanwhile, and nextTurn() below gives it the
    // target.
    EXPECT_EQ(clip->clipHeight(), small);
    EXPECT_TRUE(clip->awaitingRevealTarget());
    EXPECT_TRUE(page->toneRow()->isVisible()) << "added while the card is frozen";
    nextTurn();
    EXPECT_FALSE(clip->awaitingRevealTarget());
    // Read after the layout has settled, as this is the height the clip must stay below while it
    // grows.
    const qreal grown = clip->cardHeight();
    EXPECT_GT(grown, small);
    clock.advanceBy(170);
    EXPECT_GT(clip->clipHeight(), small);
    EXPECT_LT(clip->clipHeight(), grown);
    clock.advanceBy(200);
    EXPECT_EQ(clip->clipHeight(), 0);
    EXPECT_TRUE(page->toneRow()->isVisible());
}

TEST_F(PresetCardClipTest, OverlappingRevealAndCollapseEndOnTheLatest)
{
    auto page = view();
    PresetCardClip* clip = page->presetCardClip();
    const qreal full = clip->naturalHeight();

    // Hidden, then shown again before the collapse ends: the card grows
    // back and the stale collapse never removes the row.
    page->selectPreset(ModeType::voice);
    nextTurn();
    // Stops the collapse partway, so that the next choice meets an animation that is still
    // running.
    clock.advanceBy(120);
    const qreal midway = clip->clipHeight();
    EXPECT_LT(midway, full);
    // The counter must rise with the new choice. It lets the end of the earlier collapse be told
    // apart from the current run, and so be ignored.
    const int generation = clip->generation();
    page->selectPreset(ModeType::note);
    EXPECT_GT(clip->generation(), generation);
    clock.advanceBy(120);
    // The card turns round and grows from where it was, without finishing the collapse first.
    EXPECT_GT(clip->clipHeight(), midway);
    clock.advanceBy(400);
    EXPECT_EQ(clip->clipHeight(), 0);
    // Had the stale collapse still done its final step, the row would be missing here although the
    // type is note.
    EXPECT_TRUE(clip->toneRowInLayout());
    EXPECT_TRUE(page->toneRow()->isVisible());
    nextTurn();
    EXPECT_NEAR(clip->naturalHeight(), full, 1);

    // Collapse, reveal and collapse again in quick turns: the last wins.
    page->selectPreset(ModeType::voice);
    nextTurn();
    clock.advanceBy(50);
    page->selectPreset(ModeType::message);
    clock.advanceBy(50);
    page->selectPreset(ModeType::voice);
    nextTurn();
    // Longer than either earlier animation needs, so a late ending of the first collapse or the
    // reveal would show up in the checks below.
    clock.advanceBy(600);
    EXPECT_EQ(clip->clipHeight(), 0);
    EXPECT_FALSE(clip->toneRowInLayout());
    EXPECT_FALSE(page->toneRow()->isVisible());
}

TEST_F(PresetCardClipTest, ExampleStaysWhileTheCardShrinksOverIt)
{
    auto page = view();
    PresetCardClip* clip = page->presetCardClip();
    ToneRow* tone = page->toneRow();
    const qreal before = clip->naturalHeight();

    // The tap sets the tone and also opens the example below the row, which makes the card grow.
    tone->tapEndLabel(0);
    EXPECT_TRUE(tone->showsExample());
    nextTurn();
    clock.advanceBy(400);
    EXPECT_EQ(clip->clipHeight(), 0);
    nextTurn();
    const qreal withExample = clip->naturalHeight();
    EXPECT_GT(withExample, before);

    // The 2 s are over: the card shrinks back, then the example goes.
    QTest::qWait(ToneRow::kExampleSeconds * 1000 + 100);
    // A busy machine can run the real timer late.
    ASSERT_TRUE(velm::test::waitUntil([&] { return clip->isAnimating(); }, 10000));
    EXPECT_TRUE(tone->showsExample());
    clock.advanceBy(150);
    EXPECT_LT(clip->clipHeight(), withExample);
    // Like the tone row, the example leaves after the card has shrunk, not before.
    EXPECT_TRUE(tone->showsExample());
    // A tap in between keeps the example: the card grows back.
    tone->tapEndLabel(4);
    clock.advanceBy(400);
    EXPECT_EQ(clip->clipHeight(), 0);
    EXPECT_TRUE(tone->showsExample());
    // The second tap was a choice as well: the end label 4 stands for the formal tone.
    EXPECT_EQ(page->editor().mode().tone, Tone::formal);
}

} // namespace
} // namespace velm::test

/*
 * Tests the card that sets when a mode becomes active: its app and site chip with the side sheet,
 * and its shortcut recorder. The fixture joins a ShortcutManager to scripted keys and mouse
 * buttons, saves a mode with key "writing" and opens an editor session on it. Sheet edits pass
 * through the session to the mode file. A recorded chord goes from the key monitor to the manager,
 * and the recorder then copies it into the mode, so tests wait for that before they read it. The
 * last tests build the whole settings page around the card.
 */
#include "ui/modes/ModeActivationCard.h"
#include "ui/modes/ActivationSideSheetContent.h"
#include "ui/modes/ModeEditorSession.h"
#include "ui/modes/ModeShortcutRecorder.h"

#include "FakeTierModelLookup.h"
#include "input/KeyboardLayoutManager.h"
#include "input/ShortcutManager.h"
#include "modelpickers/FakePickerSource.h"
#include "modelpickers/FakeTierDownloads.h"
#include "modes/ModesFixture.h"
#include "platform/fake/ScriptedGlobalHotKeys.h"
#include "platform/fake/ScriptedGlobalKeyMonitor.h"
#include "platform/fake/ScriptedKeyboardLayout.h"
#include "platform/linux/DesktopFileApplications.h"
#include "platform/linux/UnavailableFnComboTap.h"
#include "support/ActiveWindow.h"
#include "support/EventLoop.h"
#include "ui/activation/ActivationAppSource.h"
#include "ui/content/InstalledAppIconIndex.h"
#include "ui/kit/KitFocusRing.h"
#include "ui/kit/SideSheet.h"
#include "ui/modelpickers/ProcessingTierSelector.h"
#include "ui/modes/ModeSettingsView.h"

#include "ui/kit/KeyView.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace velm::test {
namespace {

using State = ShortcutCapsule::State;
using Button = ShortcutCapsule::ButtonKind;
// Modifier bits in the form carbonModifiers uses. They are combined with |, so Ctrl+Shift is 4096
// | 512 = 4608.
constexpr int kControl = 4096;
constexpr int kShift = 512;

class ModeActivationCards : public ModesFixture {
protected:
    ModeActivationCards()
    {
        // Gives the scripted layout texts for three key codes. Code 2 is "d", which is why a chord
        // on it is later labelled "D".
        layout.keyTexts = {{40, QStringLiteral("k")}, {49, QStringLiteral(" ")}, {2, QStringLiteral("d")}};
        defaults.setValue(QStringLiteral("pushToTalkMigrated"), true);
        shortcutManager = std::make_unique<ShortcutManager>(ShortcutManager::Environment{
            defaults, keyboard, hotKeys, monitor, [] { return std::make_unique<UnavailableFnComboTap>(); },
            [] { return 100.0; }, true});
        shortcutManager->loadShortcuts();
        mode = modeNamed(QStringLiteral("writing"), ModeType::note);
        mode.voiceModelID = QStringLiteral("kv-4");
        mode.languageModelID = QStringLiteral("kl-4");
        EXPECT_TRUE(modes().saveMode(mode));
        editor = std::make_unique<ModeEditorSession>(ModeEditorSession::Dependencies{modes(), lookup, {}}, mode, false,
                                                     ModeEditorSession::Presentation::mode);
        services = std::make_unique<ModeActivationCard::Services>(
            ModeActivationCard::Services{*shortcutManager, source, icons, nullptr, nullptr});
        // The display name differs from the name on purpose to keep them apart: tests add the app
        // as "Gedit" and look its mode up by the catalogue key "gedit".
        ActivationApp gedit;
        gedit.name = QStringLiteral("Gedit");
        gedit.displayName = QStringLiteral("Text Editor");
        gedit.catalogueKey = QStringLiteral("gedit");
        source.publish({gedit}, {}, {});
    }
    ~ModeActivationCards() override
    {
        // The page holds the card, which was built on the editor and the services, so the page
        // goes first. The services are destroyed later, with the other members.
        page.reset();
        editor.reset();
    }
    // Builds a new page with the card inside it and deletes the page of any earlier call, so an
    // older card reference is dead after a second call. The page is left hidden; tests that need
    // visible or focused widgets show it themselves.
    ModeActivationCard& card()
    {
        page = std::make_unique<QWidget>();
        page->resize(700, 600);
        auto* made = new ModeActivationCard(*editor, *services, page.get(), page.get());
        made->resize(500, 120);
        return *made;
    }
    // Presses the keys in the given order and releases them in reverse, as a hand does with
    // modifiers. For {59, 56, 2} the key 2 goes down last and comes up first, so both modifiers
    // are held around it.
    void chord(const QList<int>& keys)
    {
        for (int code : keys)
            monitor.key(quint16(code), true);
        for (auto code = keys.rbegin(); code != keys.rend(); ++code)
            monitor.key(quint16(*code), false);
    }
    /// Until the capture has ended and the recorder has written back.
    void waitForCaptureEnd()
    {
        // A failed ASSERT here leaves only this helper; the calling test carries on and fails at
        // its own checks.
        ASSERT_TRUE(waitUntil([&] { return !shortcutManager->recordingState(); }, 3000));
        // The predicate is never true, so this waits out its full time and the result is ignored.
        // The manager can stop recording before the recorder has written to the mode, and the wait
        // gives that step its turn.
        waitUntil([] { return false; }, 20);
    }
    // Reads the mode's file rather than the store, so a change that was never saved can't pass. A
    // file that won't open fails the expectation and gives an empty object.
    QJsonObject storedMode() const
    {
        QFile file(QDir(modesDir()).filePath(QStringLiteral("writing.json")));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    // The order of these members matters: the keyboard manager takes the layout, and the shortcut
    // manager takes the keyboard, hot keys and monitor. Destruction runs backwards, so the users
    // go before what they use.
    ScriptedKeyboardLayout layout;
    KeyboardLayoutManager keyboard{layout};
    ScriptedGlobalHotKeys hotKeys;
    ScriptedGlobalKeyMonitor monitor;
    std::unique_ptr<ShortcutManager> shortcutManager;
    // An empty list of directories keeps the applications installed on the test machine out of the
    // results.
    DesktopFileApplications desktop{QStringList{}};
    InstalledAppIconIndex icons{desktop, {}};
    ActivationAppSource source{{}};
    FakeTierModelLookup lookup;
    Mode mode;
    std::unique_ptr<ModeEditorSession> editor;
    std::unique_ptr<ModeActivationCard::Services> services;
    std::unique_ptr<QWidget> page;
};

} // namespace

TEST(ActivationSummaryChips, ShowAtMostFourIconsAppsFirst)
{
    DesktopFileApplications desktop{QStringList{}};
    InstalledAppIconIndex icons{desktop, {}};
    ActivationSummaryChip chip(icons);
    // Apps fill the four places first and sites get the rest. Two apps and five sites show both
    // apps and the first two sites; six apps leave no room for a site.
    const struct {
        QStringList apps;
        QStringList sites;
        QStringList shown;
    } cases[] = {
        {{}, {}, {}},
        {{"A", "B", "C", "D", "E", "F"}, {"x.com", "y.com"}, {"app-A", "app-B", "app-C", "app-D"}},
        {{"A", "B"}, {"s1.io", "s2.io", "s3.io", "s4.io", "s5.io"}, {"app-A", "app-B", "site-s1.io", "site-s2.io"}},
        {{}, {"only.io"}, {"site-only.io"}},
        {{"A", "B", "C", "D"}, {"x.com"}, {"app-A", "app-B", "app-C", "app-D"}},
    };
    for (const auto& [apps, sites, shown] : cases) {
        chip.setActivation(apps, sites);
        EXPECT_EQ(chip.iconIds(), shown) << apps.join(',').toStdString();
        // The prompt appears only when there is no icon to show; otherwise the text is empty.
        EXPECT_EQ(chip.text(), shown.isEmpty() ? QStringLiteral("Add apps and sites") : QString());
        chip.resize(chip.sizeHint());
        EXPECT_FALSE(chip.grab().isNull());
    }
    chip.setActivation({}, {});
    EXPECT_EQ(chip.sizeHint().height(), 31);
    chip.setActivation({"A"}, {});
    // A single icon makes the chip square, at the same height of 31 that it has with the prompt.
    EXPECT_EQ(chip.sizeHint(), QSize(31, 31));
}

TEST_F(ModeActivationCards, TheSheetEditsTheWorkingCopyWhichIsSaved)
{
    ModeActivationCard& shown = card();
    page->show();
    EXPECT_EQ(shown.chip()->text(), QStringLiteral("Add apps and sites"));
    shown.chip()->click();
    ASSERT_TRUE(shown.sideSheet()->isPresented());
    AppActivationComponent* component = shown.component();
    ASSERT_TRUE(component);
    EXPECT_TRUE(shown.sideSheet()->content()->isAncestorOf(component));
    EXPECT_EQ(shown.sideSheet()->content()->width(), ActivationSideSheetContent::kWidth);

    component->addApp(QStringLiteral("Gedit"));
    component->addWebsite(QStringLiteral("docs.example.org"));
    // There is no save step: adding an app or site changes the working copy and the mode file at
    // once, so both are checked.
    EXPECT_EQ(editor->mode().activationApps, (QStringList{"Gedit"}));
    EXPECT_EQ(editor->mode().activationSites, (QStringList{"docs.example.org"}));
    EXPECT_EQ(storedMode().value(QStringLiteral("activationApps")).toVariant().toStringList(), (QStringList{"Gedit"}));
    EXPECT_EQ(storedMode().value(QStringLiteral("activationSites")).toVariant().toStringList(),
              (QStringList{"docs.example.org"}));
    EXPECT_EQ(shown.chip()->iconIds(), (QStringList{"app-Gedit", "site-docs.example.org"}));
    // The mode store finds the mode for that application and site.
    EXPECT_EQ(modes().modeForApplication(QStringLiteral("gedit"))->key, QStringLiteral("writing"));
    // The stored site is a bare host, and an address with a path on that host still finds the
    // mode.
    EXPECT_EQ(modes().modeForURL(QStringLiteral("https://docs.example.org/x"))->key, QStringLiteral("writing"));

    // A change from elsewhere reaches the open sheet.
    editor->edit([](Mode& edited) { edited.activationApps.clear(); });
    EXPECT_TRUE(component->activationApps().isEmpty());

    auto* content = qobject_cast<ActivationSideSheetContent*>(shown.sideSheet()->content());
    ASSERT_TRUE(content);
    content->backButton()->click();
    EXPECT_FALSE(shown.sideSheet()->isPresented());
}

TEST_F(ModeActivationCards, TheRecorderWritesTheCapturedShortcutBack)
{
    ModeActivationCard& shown = card();
    ModeShortcutRecorder& recorder = *shown.recorder();
    // The shortcut's name is made from the mode's key, here "writing", which keeps the shortcuts
    // of different modes apart.
    EXPECT_EQ(recorder.name().rawValue, QStringLiteral("modeShortcut_writing"));
    EXPECT_EQ(recorder.state(), State::empty);
    EXPECT_EQ(recorder.placeholderText(), QStringLiteral("Record shortcut"));
    EXPECT_EQ(recorder.buttonKind(), Button::none);
    EXPECT_EQ(recorder.capsule()->accessibleName(), QStringLiteral("Mode shortcut"));

    QTest::mouseClick(recorder.capsule(), Qt::LeftButton);
    EXPECT_EQ(recorder.state(), State::recording);
    // Unlike the global recorder, the held keys show without a stored shortcut.
    monitor.key(59, true);
    // Code 59 is Ctrl. Its label appears while the key is down, before there is a full chord to
    // store.
    EXPECT_EQ(recorder.labels(), (QStringList{"Ctrl"}));
    monitor.key(56, true);
    monitor.key(2, true); // Ctrl+Shift+D
    monitor.key(2, false);
    monitor.key(56, false);
    monitor.key(59, false);
    waitForCaptureEnd();
    ASSERT_TRUE(editor->mode().shortcut);
    // Key code 2 with Ctrl and Shift is stored as {2, 4608}. The same chord has to reach the
    // working copy, the file and the labels.
    EXPECT_EQ(*editor->mode().shortcut, (ModeShortcutConfig{2, kControl | kShift}));
    EXPECT_EQ(storedMode().value(QStringLiteral("shortcut")).toObject().value(QStringLiteral("carbonKeyCode")).toInt(),
              2);
    EXPECT_EQ(recorder.state(), State::set);
    EXPECT_EQ(recorder.labels(), (QStringList{"Ctrl", "Shift", "D"}));
    page->show();
    // Lets pending show and layout events run, so the caps have their final places before they are
    // measured.
    QApplication::processEvents();
    ASSERT_EQ(recorder.caps().size(), 3);
    for (const KeyView* cap : recorder.caps()) {
        EXPECT_TRUE(cap->isVisible());
        // A widget can count as visible and still lie outside its page, so the cap's rectangle is
        // also mapped to page coordinates and must overlap the page.
        EXPECT_TRUE(page->rect().intersects(QRect(cap->mapTo(page.get(), QPoint()), cap->size())));
    }
    EXPECT_EQ(recorder.buttonKind(), Button::remove);
    EXPECT_EQ(recorder.button()->toolTip(), QStringLiteral("Remove shortcut"));

    // A combination that belongs to another shortcut is refused and the recording goes on.
    QTest::mouseClick(recorder.capsule(), Qt::LeftButton);
    chord({53}); // Escape: Cancel Recording's
    EXPECT_EQ(recorder.state(), State::conflict);
    EXPECT_EQ(recorder.placeholderText(), QStringLiteral("Already in use"));
    // The button still offers removal during the conflict, because the earlier shortcut stays in
    // place until another one is accepted.
    EXPECT_EQ(recorder.button()->toolTip(), QStringLiteral("Remove shortcut"));
    // A tap ends it; the mode keeps what the manager holds.
    QTest::mouseClick(recorder.capsule(), Qt::LeftButton);
    // The refused Escape has left no trace: the mode still holds Ctrl+Shift+D from the first
    // recording.
    EXPECT_EQ(*editor->mode().shortcut, (ModeShortcutConfig{2, kControl | kShift}));

    // The button, even while recording, removes the shortcut everywhere.
    QTest::mouseClick(recorder.capsule(), Qt::LeftButton);
    // One click has to end the recording and also clear the manager's shortcut, the working copy
    // and the file. If one of them kept it, the chord could come back from there.
    recorder.button()->click();
    EXPECT_FALSE(shortcutManager->recordingState());
    EXPECT_FALSE(editor->mode().shortcut);
    EXPECT_FALSE(recorder.storedShortcut());
    // The file may leave the entry out or hold it as null. Both mean no shortcut, so only a value
    // that isn't null fails.
    EXPECT_FALSE(storedMode().contains(QStringLiteral("shortcut")) &&
                 !storedMode().value(QStringLiteral("shortcut")).isNull());
    EXPECT_EQ(recorder.state(), State::empty);
}

// The recorder by keys alone: Tab reaches the capsule, which shows its ring;
// Space starts a recording and Return ends it, as clicks do.
TEST_F(ModeActivationCards, TheRecorderIsATabStopThatSpaceAndReturnPress)
{
    ModeActivationCard& shown = card();
    ModeShortcutRecorder& recorder = *shown.recorder();
    page->show();
    QApplication::setActiveWindow(page.get());
    // Keyboard focus goes to the active window, so without this wait the focus checks below could
    // fail for reasons unrelated to the recorder.
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    QAbstractButton* capsule = recorder.capsule();
    EXPECT_TRUE(capsule->focusPolicy() & Qt::TabFocus) << "the recorder is no Tab stop";
    capsule->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return capsule->hasFocus(); }));
    const KitFocusRing* ring = KitFocusRing::of(capsule);
    ASSERT_NE(ring, nullptr);
    EXPECT_TRUE(waitUntil([&] { return ring->isShown(); }));
    QTest::keyClick(capsule, Qt::Key_Space);
    EXPECT_EQ(recorder.state(), State::recording);
    QTest::keyClick(capsule, Qt::Key_Return);
    // No chord was entered, so ending the recording leads back to the empty state. It is waited
    // for because the state may change only once events have run.
    EXPECT_TRUE(waitUntil([&] { return recorder.state() == State::empty; }));
}

TEST_F(ModeActivationCards, TheRowShowsTheShortcutThatFiresWithItsMouseButton)
{
    ModeActivationCard& shown = card();
    ModeShortcutRecorder& recorder = *shown.recorder();
    QTest::mouseClick(recorder.capsule(), Qt::LeftButton);
    monitor.key(59, true);
    // A mouse button takes the place of the key here: Ctrl goes down first and comes up last
    // around button 4.
    monitor.button(4, true);
    monitor.button(4, false);
    monitor.key(59, false);
    waitForCaptureEnd();
    const auto held = recorder.storedShortcut();
    ASSERT_TRUE(held);
    ASSERT_TRUE(held->mouseButtonNumbers);
    EXPECT_EQ(*held->mouseButtonNumbers, (QList<int>{4}));
    // The mode file keeps its format: the key code and modifiers only.
    ASSERT_TRUE(editor->mode().shortcut);
    // The mode has no field for the mouse button, so its copy agrees with the manager's only in
    // key code and modifiers. Labels built from the mode alone would lose the button, which is why
    // they come from the manager.
    EXPECT_EQ(editor->mode().shortcut->carbonKeyCode, held->carbonKeyCode);
    EXPECT_EQ(editor->mode().shortcut->carbonModifiers, held->carbonModifiers);
    // The caps are the manager's, mouse button included.
    EXPECT_EQ(recorder.labels(), shortcutManager->displayString(recorder.name()));
    EXPECT_TRUE(recorder.labels().contains(VLKeyboardShortcut::mouseButtonName(4)));
}

TEST_F(ModeActivationCards, OnlyTheModesListsEditorShowsTheCard)
{
    EXPECT_TRUE(modes().saveMode(modeNamed(QStringLiteral("other"), ModeType::voice)));
    ProcessingTierSelector selector;
    FakeTierDownloads downloads;
    FakePickerSource pickerSource;
    // Builds a settings page for the same mode, varying only the presentation and the activation
    // services. The name hides the fixture's page member within this test.
    const auto page = [&](ModeSettingsView::Presentation presentation, const ModeActivationCard::Services* with) {
        ModeSettingsView::Dependencies deps{modes(),   defaults,     lookup,     selector,
                                            downloads, pickerSource, settings(), notifications};
        deps.visibleVoiceModels = [this] { return lookup.voices; };
        deps.visibleLanguageModels = [this] { return lookup.languages; };
        deps.activation = with;
        ModeSettingsView::Options options;
        options.mode = mode;
        options.presentation = presentation;
        return std::make_unique<ModeSettingsView>(deps, options);
    };
    const auto listed = page(ModeSettingsView::Presentation::mode, services.get());
    // The card needs both the mode presentation and the services. The two checks at the end take
    // away one of them at a time, and the card must be missing in both cases.
    ASSERT_TRUE(listed->activationCard());
    EXPECT_EQ(listed->activationCard()->recorder()->name().rawValue, QStringLiteral("modeShortcut_writing"));
    EXPECT_FALSE(page(ModeSettingsView::Presentation::dictation, services.get())->activationCard());
    EXPECT_FALSE(page(ModeSettingsView::Presentation::mode, nullptr)->activationCard());
}

// A mode's page with its activation card: every Tab stop is a named control
// of a role, and "Activate for apps" shows its ring when Tab reaches it.
TEST_F(ModeActivationCards, EveryStopOfTheModesPageIsNamedAndTheActivationChipShowsItsRing)
{
    ProcessingTierSelector selector;
    FakeTierDownloads downloads;
    FakePickerSource pickerSource;
    ModeSettingsView::Dependencies deps{modes(),   defaults,     lookup,     selector,
                                        downloads, pickerSource, settings(), notifications};
    deps.visibleVoiceModels = [this] { return lookup.voices; };
    deps.visibleLanguageModels = [this] { return lookup.languages; };
    deps.activation = services.get();
    // A new mode's page starts from the built-in default and gets a preset before the checks, so
    // both ways of reaching the page are covered.
    for (const bool creating : {false, true}) {
        SCOPED_TRACE(creating ? "a new mode's page" : "a mode's page");
        ModeSettingsView::Options options;
        options.mode = creating ? Mode::builtInDefault() : mode;
        options.isNewMode = creating;
        options.presentation = ModeSettingsView::Presentation::mode;
        ModeSettingsView view(deps, options);
        view.resize(600, 900);
        view.show();
        // The view must be the active window, or the chip below could not take the focus that
        // draws its ring.
        ASSERT_TRUE(activateWindow(view));
        if (creating)
            view.selectPreset(ModeType::custom);
        QApplication::processEvents();
        QStringList unnamed;
        for (QWidget* widget : view.findChildren<QWidget*>()) {
            // Keeps only real Tab stops. Hidden widgets can't be reached, and one with a focus
            // proxy hands the focus on instead of holding it.
            if (!widget->isVisibleTo(&view) || !(widget->focusPolicy() & Qt::TabFocus) || widget->focusProxy())
                continue;
            QAccessibleInterface* node = QAccessible::queryAccessibleInterface(widget);
            // A role of Client or NoRole tells a screen reader nothing about the control, so it
            // counts as unnamed even when it has a text.
            const bool filler = !node || node->role() == QAccessible::Client || node->role() == QAccessible::NoRole;
            // Offenders are gathered with class, object name and parent class, so one failure
            // lists them together instead of stopping at the first.
            if (filler || node->text(QAccessible::Name).trimmed().isEmpty())
                unnamed << QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char('#') +
                               widget->objectName() + QStringLiteral(" in ") +
                               (widget->parentWidget()
                                    ? QString::fromLatin1(widget->parentWidget()->metaObject()->className())
                                    : QString());
        }
        EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(QStringLiteral(", ")).toStdString();
        ASSERT_TRUE(view.activationCard());
        QWidget* chip = view.activationCard()->findChild<ActivationSummaryChip*>();
        ASSERT_NE(chip, nullptr);
        chip->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(waitUntil([&] { return chip->hasFocus(); }));
        const KitFocusRing* ring = KitFocusRing::of(chip);
        // The ring is tested for null in the same expression, so a chip without one fails with
        // this message instead of crashing.
        EXPECT_TRUE(ring && ring->isShown()) << "Activate for apps draws no focus";
    }
}

// A new mode's page starts as a copy of the default mode; its preset makes
// the mode with a key of its own, and a shortcut recorded after that belongs
// to the new mode alone.
TEST_F(ModeActivationCards, ANewModesShortcutIsRecordedUnderItsOwnKeyNotTheDefaultModes)
{
    ProcessingTierSelector selector;
    FakeTierDownloads downloads;
    FakePickerSource pickerSource;
    ModeSettingsView::Dependencies deps{modes(),   defaults,     lookup,     selector,
                                        downloads, pickerSource, settings(), notifications};
    deps.visibleVoiceModels = [this] { return lookup.voices; };
    deps.visibleLanguageModels = [this] { return lookup.languages; };
    deps.activation = services.get();
    ModeSettingsView::Options options;
    options.mode = Mode::builtInDefault();
    options.isNewMode = true;
    options.presentation = ModeSettingsView::Presentation::mode;
    ModeSettingsView view(deps, options);
    view.selectPreset(ModeType::email);
    // Read after the preset is chosen, since that is when the mode gets its own key. Before it,
    // the page still works on a copy of the default mode.
    const QString key = view.editor().mode().key;
    // Stops the test if the keys are equal, because the checks at the end could then not tell the
    // two modes apart.
    ASSERT_NE(key, Mode::builtInDefault().key);
    ASSERT_TRUE(view.activationCard());
    ModeShortcutRecorder& recorder = *view.activationCard()->recorder();
    EXPECT_EQ(recorder.name().rawValue, QStringLiteral("modeShortcut_") + key);

    // Started by a direct call, as this view is never shown and needs no click or focus.
    recorder.toggleRecording();
    chord({59, 56, 2}); // Ctrl+Shift+D
    waitForCaptureEnd();
    ASSERT_TRUE(view.editor().mode().shortcut);
    EXPECT_EQ(*view.editor().mode().shortcut, (ModeShortcutConfig{2, kControl | kShift}));
    // Looks through the shortcuts the manager holds for one with the name made from the given mode
    // key.
    const auto stored = [&](const QString& modeKey) {
        const VLKeyboardShortcutName name = VLKeyboardShortcutName::modeShortcut(modeKey);
        const QList<VLKeyboardShortcut>& held = shortcutManager->shortcuts();
        return std::any_of(held.cbegin(), held.cend(), [&](const VLKeyboardShortcut& one) { return one.name == name; });
    };
    EXPECT_TRUE(stored(key));
    EXPECT_FALSE(stored(Mode::builtInDefault().key)) << "the default mode was given the new mode's chord";
    // The saved settings are checked as well as the manager's list: an entry under the default
    // mode's name would tie the chord to the wrong mode.
    EXPECT_FALSE(defaults.contains(QStringLiteral("modeShortcut_") + Mode::builtInDefault().key));
}

} // namespace velm::test

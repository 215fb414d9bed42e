// The set-up step over a real mode store and catalogue on a temporary
// folder; the downloads are scripted so a test decides when and how they end.
#include "ManualDelays.h"
#include "catalog/CatalogFixture.h"
#include "catalog/EngineSupport.h"
#include "modes/ModeManager.h"
#include "modes/SettingsManager.h"
#include "support/EventLoop.h"
#include "ui/content/ModelDownloadProgressLogo.h"
#include "ui/onboarding/flow/DictationPage.h"
#include "ui/onboarding/flow/OnboardingDictationSetup.h"
#include "ui/onboarding/flow/OnboardingModelDownloads.h"
#include "ui/onboarding/kit/OnboardingContinueButton.h"
#include "ui/onboarding/kit/OnboardingKnobs.h"
#include "ui/onboarding/kit/OnboardingSecondaryButton.h"

#include <QApplication>
#include <QCoroSignal>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace velm {
namespace {

using test::CapturingLogSink;
using test::LogCapture;
using test::ManualDelays;
using test::spinFor;
using test::waitUntil;
using State = OnboardingDictationPreparation::State;

/// Downloads that end when the test says so, failing while `failures` lasts.
class ScriptedDownloads final : public OnboardingModelDownloads {
    Q_OBJECT
public:
    // A QCoro task runs at once up to its first wait, so the request and its time limit are on
    // record as soon as the call returns. Then it rests until answer is emitted. An answer sent
    // while nobody waits is lost, and one answer ends every wait that is open.
    QCoro::Task<> ensureDownloaded(QList<Model> models, double timeoutSeconds) override
    {
        for (const Model& model : models)
            requested.append(model.id);
        timeouts.append(timeoutSeconds);
        auto answered = qCoro(this, &ScriptedDownloads::answer);
        const bool ok = co_await std::move(answered);
        // Fails by exception; the failure test looks for this message in the log.
        if (!ok)
            throw DomainError(QStringLiteral("ModelManager"), 10, QStringLiteral("The network connection was lost."));
    }
    // The same figure for whichever model is asked about, so a logo's progress can be compared
    // with it directly.
    double downloadStatus(const Model&) const override { return progress; }
    // Only takes note. The pending wait goes on until the test emits answer, which lets a test
    // choose how late a cancelled download ends.
    void cancelDownload(const Model& model) override { cancelled.append(model.id); }

    QStringList requested;
    QList<double> timeouts;
    QStringList cancelled;
    double progress = 0.25;

signals:
    void answer(bool ok);
};

class DictationSetupTest : public test::CatalogFixture {
protected:
    // Builds from the bottom up, as each object is given the ones before it: the model manager,
    // the settings, the modes, then the sources that tie them together. The members are declared
    // in the same order, so they go away in reverse.
    DictationSetupTest()
    {
        // Off unless a test turns it on, so the results do not depend on whether this build or
        // computer has the engine.
        setWhisperEngineAvailable(false);
        manager = makeManager();
        settings = std::make_unique<SettingsManager>(SettingsManager::Dependencies{notifications, folders});
        ModeManager::Dependencies modeDeps{defaults, notifications, folders, *manager, *settings, &policy};
        // The tests expect the Default mode to end up with the language "de", taken from this
        // list.
        modeDeps.preferredLanguages = [] { return QStringList{QStringLiteral("de-DE")}; };
        // Reads the flag at each call, so a test may still change it after the fixture is built.
        modeDeps.productAccountStored = [this] { return accountStored; };
        modes = std::make_unique<ModeManager>(modeDeps);
        modes->loadModes();
        sources = std::make_unique<OnboardingDictationSources>(OnboardingDictationSources{
            *modes, *manager, downloads, &policy, [this] { return accountStored; },
            [] { return QStringList{QStringLiteral("de-DE")}; },
            [this](QObject* receiver, std::function<void()> changed) {
                // The receiver is the connection's context, so the callback is dropped together
                // with the step that asked for it.
                QObject::connect(&accountEvents, &QTimer::timeout, receiver, std::move(changed));
            }});
    }
    // The flag is global and would otherwise leak into the tests that follow.
    ~DictationSetupTest() override { setWhisperEngineAvailable(m_whisperWasAvailable); }

    std::unique_ptr<OnboardingDictationSetup> makeSetup()
    {
        OnboardingServices services{pageDefaults, notifications, knobs};
        services.delays = &delays;
        services.dictationSetup = sources.get();
        // Stands in for the form where a speech engine is chosen. It keeps the saved callback, so
        // that a test can announce a save itself, and remembers the form to measure it.
        services.speechEngineChoice = [this](QWidget* parent, std::function<void()> saved) {
            announceSave = std::move(saved);
            choiceForm = makeForm ? makeForm(parent) : new QWidget(parent);
            return choiceForm;
        };
        // Both callbacks only count; the step stays where it is, so a test can go on using it
        // after Continue or Back.
        auto setup = std::make_unique<OnboardingDictationSetup>(
            services, [this] { ++completed; }, [this] { ++wentBack; });
        // A fixed size before the step is shown, since the form tests depend on how much room
        // there is.
        setup->resize(480, 600);
        setup->show();
        return setup;
    }
    // Becomes null by itself when the step deletes the form.
    QPointer<QWidget> choiceForm;
    /// The form the choice shows (a plain widget without one).
    std::function<QWidget*(QWidget*)> makeForm;
    QStringList modeFiles() const
    {
        return QDir(modes->modesFolder()).entryList({QStringLiteral("*.json")}, QDir::Files);
    }
    // Creates the meeting mode if there is none yet, so a call may add a file to the modes folder.
    Mode meetingMode() { return modes->ensureSystemMode(ModeType::meeting); }

    std::unique_ptr<ModelManager> manager;
    std::unique_ptr<SettingsManager> settings;
    std::unique_ptr<ModeManager> modes;
    ScriptedDownloads downloads;
    std::unique_ptr<OnboardingDictationSources> sources;
    QTimer accountEvents; ///< Its timeout stands for the account's change signal.
    bool accountStored = false;
    UserDefaults pageDefaults{std::make_unique<InMemoryDefaultsBackend>()};
    OnboardingKnobs knobs;
    ManualDelays delays;
    std::function<void()> announceSave;
    int completed = 0;
    int wentBack = 0;

private:
    // Initialised before the constructor's body turns the engine off, so it holds the value found
    // at the start.
    bool m_whisperWasAvailable = whisperEngineAvailable();
};

TEST_F(DictationSetupTest, EachCaseShowsItsStateAndGivesTheDefaultModeItsModels)
{
    struct Case {
        const char* name;
        bool account;
        bool whisper;
        std::optional<bool> cloudModelsEnabled;
        State state;
        const char* title;
        // Expected Default mode and meeting voice model once ready; empty: unchanged.
        const char* voiceModel;
        ModeType type;
        const char* languageModel;
    };
    // The cases share one store and run in this order, so each begins with the Default mode the
    // one before it left. That is why the mode to compare with is read anew in the loop.
    const Case cases[] = {
        {"account", true, false, std::nullopt, State::ready, nullptr, "kv-4", ModeType::message, "kl-4"},
        {"account, organisation allows cloud", true, true, true, State::ready, nullptr, "kv-4", ModeType::message,
         "kl-4"},
        {"whisper.cpp, no account", false, true, std::nullopt, State::downloading, "Preparing dictation", "base",
         ModeType::voice, ""},
        {"neither", false, false, std::nullopt, State::speechEngineChoice, nullptr, "", ModeType::voice, ""},
        {"local processing required", true, true, false, State::blocked, "Local processing is required", "",
         ModeType::voice, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        accountStored = c.account;
        setWhisperEngineAvailable(c.whisper);
        // The account, the engine and the policy must all be set before the step is made, because
        // its state is checked right after that without any wait.
        policy.cloudModelsEnabled = c.cloudModelsEnabled;
        const Mode before = modes->activeMode();
        const QStringList filesBefore = modeFiles();
        downloads.requested.clear();
        auto setup = makeSetup();
        EXPECT_EQ(setup->state(), c.state);
        // A null title means that the case does not check it.
        if (c.title) {
            ASSERT_TRUE(setup->title());
            EXPECT_EQ(setup->title()->text(), c.title);
        }
        if (c.state == State::downloading) {
            EXPECT_EQ(downloads.requested, QStringList{"base"});
            // The last entry, because the list is not cleared between the cases.
            EXPECT_EQ(downloads.timeouts.last(), 300);
            ASSERT_EQ(setup->downloadLogos().size(), 1);
            EXPECT_DOUBLE_EQ(setup->downloadLogos().first()->progress(), 0.25);
            EXPECT_EQ(modes->activeMode(), before) << "nothing is saved before the download succeeded";
            // Ends the scripted download; the step then needs a turn of the event loop to save the
            // models and change its state.
            emit downloads.answer(true);
            spinFor(10);
            EXPECT_EQ(setup->state(), State::ready);
        }
        // Asks the step rather than the table, so the case that began with a download is checked
        // here too once it is ready.
        if (setup->state() == State::ready) {
            EXPECT_TRUE(setup->practice());
            const Mode mode = modes->activeMode();
            EXPECT_EQ(mode.key, before.key) << "the active mode is replaced, not added";
            EXPECT_EQ(mode.name, "Default");
            EXPECT_EQ(mode.voiceModelID, c.voiceModel);
            EXPECT_EQ(mode.type, c.type);
            EXPECT_EQ(mode.languageModelID, c.languageModel);
            EXPECT_EQ(mode.language, "de");
            // Settings that have nothing to do with the models must come through the replacement
            // unchanged.
            EXPECT_EQ(mode.autocapitalizeInsert, before.autocapitalizeInsert);
            EXPECT_EQ(mode.contextTemplate, before.contextTemplate);
            const Mode meeting = meetingMode();
            EXPECT_EQ(meeting.voiceModelID, c.voiceModel) << "the meeting mode follows the Default mode";
            EXPECT_EQ(meeting.languageModelID, modes->preferredOfflineLanguageModelID());
            // The meeting mode's file may have been made by meetingMode() just above, hence the
            // one extra. A second Default mode would go beyond it.
            EXPECT_LE(modeFiles().size(), filesBefore.size() + 1) << "at most the meeting mode's file is new";
        } else {
            EXPECT_EQ(modes->activeMode(), before) << "no mode changes in this state";
            EXPECT_FALSE(setup->practice());
        }
        // The old step goes before the next case changes the flags, and the short spin lets
        // whatever it had queued run out.
        setup.reset();
        spinFor(10);
    }
}

TEST_F(DictationSetupTest, BlockedContinueCompletesWithoutThePracticeAndBackCancelsNothing)
{
    policy.cloudModelsEnabled = false;
    auto setup = makeSetup();
    ASSERT_EQ(setup->state(), State::blocked);
    EXPECT_TRUE(setup->body()->text().contains("local models that this computer cannot run"));
    // The button is found by its object name, so renaming it in the page breaks this test.
    setup->findChild<OnboardingContinueButton*>("continueWithoutPractice")->click();
    EXPECT_EQ(completed, 1);
    setup->findChild<OnboardingSecondaryButton*>("back")->click();
    // A cancellation is queued, not made at once. Without this spin the empty list below would
    // prove nothing.
    spinFor(10);
    EXPECT_EQ(wentBack, 1);
    EXPECT_TRUE(downloads.cancelled.isEmpty());
}

TEST_F(DictationSetupTest, AFailedDownloadIsLoggedAndTryAgainStartsOver)
{
    // Must exist before the failure, as it can only catch what is logged from here on.
    LogCapture log;
    setWhisperEngineAvailable(true);
    auto setup = makeSetup();
    ASSERT_EQ(setup->state(), State::downloading);
    emit downloads.answer(false);
    spinFor(10);
    ASSERT_EQ(setup->state(), State::failed);
    EXPECT_EQ(setup->title()->text(), "Download failed");
    // The page shows a general sentence, while the reason thrown by the download goes to the log
    // alone.
    EXPECT_EQ(setup->body()->text(), "The local models could not be downloaded. Check your connection and try again.");
    EXPECT_TRUE(
        log->contains("Could not prepare onboarding models: The network connection was lost.", LogLevel::error));
    EXPECT_NE(modes->activeMode().voiceModelID, "base");

    setup->findChild<OnboardingContinueButton*>("tryAgain")->click();
    // The state is read directly after the click, with no spin in between, so the retry must start
    // within the click itself.
    EXPECT_EQ(setup->preparation().attempt(), 1);
    EXPECT_EQ(setup->state(), State::downloading) << "the retry clears the failure first";
    EXPECT_EQ(setup->title()->text(), "Preparing dictation");
    // The same model is asked for a second time; the first, failed request is not taken as done.
    EXPECT_EQ(downloads.requested, (QStringList{"base", "base"}));
    emit downloads.answer(true);
    spinFor(10);
    EXPECT_EQ(setup->state(), State::ready);
    EXPECT_EQ(modes->activeMode().voiceModelID, "base");
}

// The step shows each state on a page of its own: when the page with the
// keyboard focus gives way to the next one, the focus goes to the new page's
// first control, never to nothing.
TEST_F(DictationSetupTest, TheNextStatesPageTakesTheKeyboardFromTheOneThatGoes)
{
    setWhisperEngineAvailable(true);
    auto setup = makeSetup();
    // Qt reports a focus widget only while one of the application's windows is active, so the
    // checks below need this first.
    setup->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return setup->isActiveWindow(); }));
    ASSERT_EQ(setup->state(), State::downloading);
    struct Change {
        const char* name;
        const char* focused; // the control the user is on
        std::function<void()> change;
        State state;
        const char* expected;
    };
    // The rows form a chain, each starting in the state the one before it ended in, so they cannot
    // be reordered. The middle one presses a key on the focused control, as a keyboard user would.
    const Change changes[] = {
        {"the download fails", "back", [&] { emit downloads.answer(false); }, State::failed, "tryAgain"},
        {"Space on Try again", "tryAgain", [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space); },
         State::downloading, "back"},
        {"the download fails again", "back", [&] { emit downloads.answer(false); }, State::failed, "tryAgain"},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        QWidget* control = nullptr;
        // Several pages may hold a control of the same name, and a page that has been replaced may
        // still exist, so only a visible one will do.
        for (QWidget* named : setup->findChildren<QWidget*>(QString::fromLatin1(c.focused)))
            if (named->isVisible())
                control = named;
        ASSERT_TRUE(control);
        control->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), control);
        c.change();
        ASSERT_TRUE(waitUntil([&] { return setup->state() == c.state; }));
        // The name alone would not be enough: the control must also be visible and inside this
        // step, or the focus might still be on the page that is going away.
        EXPECT_TRUE(waitUntil([&] {
            QWidget* focus = QApplication::focusWidget();
            return focus && focus->objectName() == c.expected && focus->isVisible() && setup->isAncestorOf(focus);
        })) << "the focus is on "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing");
    }
}

TEST_F(DictationSetupTest, BackWhileDownloadingCancelsTheDownloadAndALateFailureShowsNothing)
{
    setWhisperEngineAvailable(true);
    auto setup = makeSetup();
    ASSERT_EQ(setup->state(), State::downloading);
    // Calls the step directly instead of clicking, with the download still waiting for its answer.
    setup->back();
    EXPECT_EQ(wentBack, 1);
    EXPECT_TRUE(downloads.cancelled.isEmpty()) << "the cancellation is queued";
    spinFor(10);
    EXPECT_EQ(downloads.cancelled, QStringList{"base"});
    // The scripted download does not end by being cancelled, so its failure is sent afterwards,
    // when the step has already let go of it.
    emit downloads.answer(false); // the cancelled download ends
    spinFor(10);
    EXPECT_NE(setup->state(), State::failed);
}

TEST_F(DictationSetupTest, APolicyArrivingDuringTheDownloadRestartsThePreparation)
{
    LogCapture log;
    setWhisperEngineAvailable(true);
    auto setup = makeSetup();
    ASSERT_EQ(setup->state(), State::downloading);
    // Changing the policy alone tells the step nothing; it looks again when the account's signal
    // comes, played here by the timer.
    policy.cloudModelsEnabled = false;
    accountEvents.setSingleShot(true);
    // Fires once, on the next turn of the event loop, so the change arrives while the first
    // download is still open.
    accountEvents.start(0);
    ASSERT_TRUE(waitUntil([&] { return setup->state() == State::blocked; }, 1000));
    // This ends the download of the dropped preparation. Its failure must reach neither the page,
    // which stays blocked, nor the log.
    emit downloads.answer(false);
    spinFor(10);
    EXPECT_EQ(setup->state(), State::blocked) << "a dropped preparation never shows the failure";
    EXPECT_FALSE(log->contains("Could not prepare onboarding models"));
}

// The form lies on the step's backdrop (the window's aurora), not on a
// filled panel of its own.
TEST_F(DictationSetupTest, TheChoiceFormShowsTheStepsBackdrop)
{
    // The fixture starts with no account and no local engine, which is the case that leads to the
    // choice form.
    auto setup = makeSetup();
    ASSERT_EQ(setup->state(), State::speechEngineChoice);
    ASSERT_TRUE(choiceForm);
    // The form must have been laid out, or its centre would be a meaningless point.
    ASSERT_TRUE(waitUntil([&] { return choiceForm->isVisible() && choiceForm->height() > 20; }));
    QPalette palette = setup->palette();
    // Two colours tell the tale: a panel that fills itself from the palette comes out red, and a
    // spot nobody paints keeps the image's green.
    palette.setColor(QPalette::Window, Qt::red);
    palette.setColor(QPalette::Base, Qt::red);
    setup->setPalette(palette);
    QImage image(setup->size(), QImage::Format_ARGB32);
    image.fill(Qt::green);
    // DrawChildren alone leaves out the step's own background, so whatever is painted at the
    // form's centre comes from the widgets within.
    setup->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const QPoint centre = choiceForm->mapTo(setup.get(), choiceForm->rect().center());
    EXPECT_EQ(image.pixelColor(centre), QColor(Qt::green));
}

// The form scrolls its own fields above its footer, as the Models library's
// does: the step shows it in the room it has, with one scroll bar, and the
// form's last row lies inside the step, not cut by a second scroller.
TEST_F(DictationSetupTest, TheChoiceFormScrollsOnceInTheRoomTheStepHas)
{
    QPointer<QScrollArea> fields;
    // Has to be set before makeSetup(), because the step asks for the form while it is being made.
    makeForm = [&](QWidget* parent) {
        auto* form = new QWidget(parent);
        auto* whole = new QVBoxLayout(form);
        fields = new QScrollArea(form);
        fields->setWidgetResizable(true);
        auto* rows = new QWidget;
        auto* column = new QVBoxLayout(rows);
        for (int i = 0; i < 12; ++i)
            column->addWidget(new QLabel(QStringLiteral("Row %1").arg(i)));
        // Taller than the whole step, which is 600 high, so the fields cannot fit without
        // scrolling.
        rows->setMinimumHeight(900);
        fields->setWidget(rows);
        // Only the fields stretch; the label below them keeps its own height, like a footer that
        // must stay in sight.
        whole->addWidget(fields, 1);
        whole->addWidget(new QLabel(QStringLiteral("Save"), form));
        return form;
    };
    auto setup = makeSetup();
    ASSERT_EQ(setup->state(), State::speechEngineChoice);
    ASSERT_TRUE(waitUntil([&] { return fields && fields->verticalScrollBar()->isVisible(); }));
    // Adds one for each vertical bar that shows. If the step wrapped the form in a scroller that
    // had to scroll as well, this would be 2.
    int bars = 0;
    for (QScrollBar* bar : setup->findChildren<QScrollBar*>())
        bars += bar->isVisible() && bar->orientation() == Qt::Vertical;
    EXPECT_EQ(bars, 1);
    const QRect form(choiceForm->mapTo(setup.get(), QPoint()), choiceForm->size());
    EXPECT_TRUE(setup->rect().contains(form)) << form.y() << "+" << form.height();
    // The visible region is clipped by the widgets around the form, so it equals the full
    // rectangle only if none of them cuts a part off.
    EXPECT_EQ(choiceForm->visibleRegion().boundingRect(), choiceForm->rect());
}

TEST_F(DictationSetupTest, TheChoiceSavesAModelOfTheUsersOwnAndThePracticeFollows)
{
    auto setup = makeSetup();
    ASSERT_EQ(setup->state(), State::speechEngineChoice);
    ASSERT_TRUE(announceSave);
    ModelConfiguration added;
    added.name = QStringLiteral("Local speech server");
    added.providerID = QStringLiteral("openai");
    added.modelID = QStringLiteral("whisper-1");
    added.APIKey = QStringLiteral("sk-test");
    added.type = ModelType::voice;
    added.hostURL = QStringLiteral("127.0.0.1");
    // Waits for the save to finish before it is announced, since the step looks for the new model
    // as soon as it is told.
    ASSERT_TRUE(QCoro::waitFor(manager->saveModelConfiguration(added)));
    announceSave();
    ASSERT_TRUE(waitUntil([&] { return setup->state() == State::ready; }, 1000));
    EXPECT_TRUE(setup->practice());
    EXPECT_EQ(modes->activeMode().voiceModelID, added.id);
    EXPECT_EQ(modes->activeMode().name, "Default");
    // The meeting mode follows to the user's own model as well, not only to those of the
    // catalogue.
    EXPECT_EQ(meetingMode().voiceModelID, added.id);

    // A second visit finds the saved model and goes straight to the practice.
    setup.reset();
    auto again = makeSetup();
    // No save is announced this time; the model already in the store is enough, and the state is
    // right without a wait.
    EXPECT_EQ(again->state(), State::ready);
}

} // namespace
} // namespace velm

#include "DictationSetupTest.moc"

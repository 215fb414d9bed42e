// The onboarding on the real application: a fresh home folder shows it at
// the first launch; the whole flow runs over the accessibility bus, XTest and
// a pipe microphone fed with synthetic speech: the permissions, the
// microphone test, the push-to-talk hold, the speech-engine choice (the build
// has no whisper.cpp and no account) with a loopback speech endpoint entered
// in the form, the practice dictation into the chat's field, the end and the
// settings window. A run that skips the choice completes without the
// practice; quitting on the welcome step shows it again at the next launch;
// once completed it stays away.
#include "DictationDesktop.h"
#include "DictationRun.h"
#include "KeyPresser.h"
#include "ModeFixture.h"
#include "SoakTarget.h"
#include "VelmorandineProcess.h"
#include "support/AtspiClient.h"
#include "support/EventLoop.h"
#include "support/LoopbackHttpServer.h"
#include "support/PipeSourceFeeder.h"
#include "transcription/whisper/WhisperEngine.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

#include <gtest/gtest.h>

#include <cstdio>

using namespace velm::test;

namespace {

const QStringList kPushToTalk{QStringLiteral("Super_R")};

class OnboardingEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString error = desktop.start();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    }
    QString defaultsPath() const
    {
        return QDir(desktop.configHome()).filePath(QStringLiteral("velmorandine/velmorandine.ini"));
    }
    /// One launch to its end; whether it showed the onboarding.
    bool launchShowsOnboarding()
    {
        VelmorandineProcess app(desktop);
        EXPECT_TRUE(app.start()) << app.log().toStdString();
        EXPECT_TRUE(waitUntil([&] { return app.log().contains(QStringLiteral("Launch finished")); }, 20000))
            << app.log().toStdString();
        spinFor(500);
        const bool shown = app.log().contains(QStringLiteral("Showing the onboarding"));
        EXPECT_EQ(app.stop(), 0) << app.log().toStdString();
        return shown;
    }
    DictationDesktop desktop;
};

/// The flow driven as a user would, over the accessibility bus.
class OnboardingFlowTest : public OnboardingEndToEndTest {
protected:
    void SetUp() override
    {
        // A build with whisper.cpp takes the local Whisper model at the set-up
        // step and fetches it from the public model host; this flow goes
        // through the speech-engine choice the other builds offer, and a
        // test reaches nothing beyond loopback.
        if (velm::isWhisperLibraryBuilt())
            GTEST_SKIP() << "this build downloads the local Whisper model at the set-up step";
        OnboardingEndToEndTest::SetUp();
        ASSERT_TRUE(desktop.startKeyring().isEmpty()) << "no keyring for the model form's key";
        ASSERT_TRUE(product.listen());
        ASSERT_TRUE(speechServer.listen());
        speechServer.setHandler([this](const LoopbackHttpServer::Request& request) {
            if (request.path.endsWith("/audio/transcriptions")) {
                // The form's connection test posts a silent recording first.
                if (!request.body.contains("filename=\"probe.wav\""))
                    ++transcriptions;
                else
                    ++probes;
                return LoopbackHttpServer::json(
                    QJsonDocument(QJsonObject{{QStringLiteral("text"), QString::fromLatin1(DictationRun::kSentence)}})
                        .toJson(QJsonDocument::Compact));
            }
            return LoopbackHttpServer::json("{\"data\":[]}");
        });
        QDir().mkpath(QFileInfo(defaultsPath()).absolutePath());
        QSettings defaults(defaultsPath(), QSettings::IniFormat);
        // Any request to the product's service would be seen here.
        defaults.setValue(QStringLiteral("apiBaseURL"), product.url().toString());
        defaults.sync();
        speech = synthesiseSpeech(desktop.root(), QString::fromLatin1(DictationRun::kSentence),
                                  DictationDesktop::kMicrophoneRate);
        ASSERT_GT(speech.size(), size_t(DictationDesktop::kMicrophoneRate)) << "espeak-ng or sox failed";
        speech.resize(speech.size() + DictationDesktop::kMicrophoneRate * 4 / 10, 0);
        keys = std::make_unique<KeyPresser>(desktop.display());
        ASSERT_TRUE(keys->isConnected());
        accessibility =
            std::make_unique<AtspiClient>(desktop.environment().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
        ASSERT_TRUE(accessibility->isConnected()) << "no accessibility bus on the test desktop";
    }

    void launch()
    {
        app = std::make_unique<VelmorandineProcess>(desktop);
        QElapsedTimer launched;
        launched.start();
        ASSERT_TRUE(app->start()) << app->log().toStdString();
        ASSERT_TRUE(waitUntil([&] { return app->log().contains(QStringLiteral("Showing the onboarding")); }, 20000))
            << app->log().toStdString();
        // Measured, not judged: a loaded test machine starts slowly.
        std::printf("the onboarding window was asked for %lld ms after the start\n",
                    static_cast<long long>(launched.elapsed()));
        ASSERT_TRUE(
            waitUntil([&] { return (application = accessibility->application(app->processId())).has_value(); }, 20000))
            << "the application never appeared on the accessibility bus";
    }

    std::optional<AtspiNode> shown(const QString& name, bool needsAction, bool needsEnabled = false)
    {
        return accessibility->find(*application, [&](const AtspiNode& node) {
            return accessibility->name(node) == name && accessibility->hasState(node, AtspiClient::State::showing) &&
                   (!needsAction || !accessibility->actionNames(node).isEmpty()) &&
                   (!needsEnabled || accessibility->hasState(node, AtspiClient::State::enabled));
        });
    }
    /// The named control once it shows (and, when asked, is enabled).
    std::optional<AtspiNode> control(const QString& name, int timeoutMs = 10000, bool enabled = false)
    {
        std::optional<AtspiNode> found;
        waitUntil([&] { return (found = shown(name, true, enabled)).has_value(); }, timeoutMs);
        return found;
    }
    bool press(const QString& name, int timeoutMs = 10000)
    {
        const std::optional<AtspiNode> button = control(name, timeoutMs, true);
        return button && accessibility->doAction(*button, QStringLiteral("Press"));
    }
    bool shows(const QString& text, int timeoutMs = 10000)
    {
        return waitUntil([&] { return shown(text, false).has_value(); }, timeoutMs);
    }
    /// Clicks a text field by its accessible name and types into it.
    bool typeInto(const QString& fieldName, const QString& text)
    {
        const std::optional<AtspiNode> input = control(fieldName);
        if (!input || !accessibility->doAction(*input, accessibility->actionNames(*input).first()))
            return false;
        const bool focused = waitUntil(
            [&] {
                const auto focus = accessibility->focused(*application);
                return focus && accessibility->isFocusedTextField(*focus) && accessibility->isWithin(*focus, *input);
            },
            10000);
        return focused && keys->type(text);
    }

    /// Welcome, permissions, the microphone test and the shortcut hold.
    void walkToTheSetUpStep()
    {
        ASSERT_TRUE(press(QStringLiteral("Get Started"), 20000)) << app->log().toStdString();
        ASSERT_TRUE(shows(QStringLiteral("Microphone"))) << "the permissions step did not show";
        // All three are granted on this desktop: no card offers a button.
        EXPECT_TRUE(
            waitUntil([&] { return !shown(QStringLiteral("Allow"), true) && !shown("Open Settings", true); }, 5000))
            << "a permission is not granted on the test desktop";
        ASSERT_TRUE(press(QStringLiteral("Continue")));
        EXPECT_FALSE(shows(QStringLiteral("Permissions Required"), 500)) << "the alert asked for a permission";

        // The microphone test: speech until Continue enables.
        ASSERT_TRUE(shows(QStringLiteral("Choose your microphone and say something to test it.")));
        bool heard = false;
        for (int round = 0; round < 4 && !heard; ++round) {
            desktop.microphone().play(speech);
            heard = waitUntil([&] { return shown(QStringLiteral("Continue"), true, true).has_value(); }, 8000);
        }
        ASSERT_TRUE(heard) << "the microphone test never heard the speech\n" << app->log().toStdString();
        ASSERT_TRUE(press(QStringLiteral("Continue")));

        // The shortcut: Right Super held for more than half a second.
        ASSERT_TRUE(shows(QStringLiteral("Waiting for Right Super…"))) << "the shortcut step did not show\n"
                                                                       << app->log().toStdString();
        spinFor(300);
        ASSERT_TRUE(keys->hold(kPushToTalk));
        spinFor(800);
        keys->release();
        ASSERT_TRUE(press(QStringLiteral("Continue"))) << "holding Right Super did not pass the step";
        ASSERT_TRUE(shows(QStringLiteral("Choose how Velmorandine turns your speech into text.")))
            << "the set-up step did not offer the speech-engine choice\n"
            << app->log().toStdString();
    }

    /// The provider picker sits at the right end of the "Provider" row: it
    /// is opened by a click there and moved to the last entry, an address of
    /// one's own, with the arrow keys.
    bool selectCustomProvider()
    {
        constexpr unsigned kLabel = 29;
        const std::optional<AtspiNode> label = accessibility->find(*application, [&](const AtspiNode& node) {
            return accessibility->name(node) == QStringLiteral("Provider") && accessibility->role(node) == kLabel &&
                   accessibility->hasState(node, AtspiClient::State::showing);
        });
        const std::optional<AtspiNode> name = control(QStringLiteral("Name"));
        if (!label || !name)
            return false;
        const QRect labelBox = accessibility->screenExtents(*label);
        const QRect nameBox = accessibility->screenExtents(*name);
        if (!keys->click(QPoint(nameBox.right() - 50, labelBox.center().y())))
            return false;
        spinFor(600);
        for (int step = 0; step < 4; ++step) {
            keys->press({QStringLiteral("Down")});
            spinFor(100);
        }
        keys->press({QStringLiteral("Return")});
        return control(QStringLiteral("Model ID"), 5000).has_value();
    }

    /// The speech endpoint entered in the form, the practice dictation
    /// into the chat's field and Continue: the onboarding ends on the
    /// settings window.
    void completeThroughTheWindows()
    {
        launch();
        walkToTheSetUpStep();
        // The form: a speech endpoint of the user's own.
        ASSERT_TRUE(typeInto(QStringLiteral("Name"), QStringLiteral("Loopback speech")));
        ASSERT_TRUE(selectCustomProvider()) << "the provider picker did not offer an address of one's own";
        ASSERT_TRUE(typeInto(QStringLiteral("Model ID"), QStringLiteral("whisper-1")));
        ASSERT_TRUE(typeInto(QStringLiteral("API URL"), speechServer.url(QStringLiteral("/v1")).toString()));
        ASSERT_TRUE(press(QStringLiteral("Save")));
        ASSERT_TRUE(shows(QStringLiteral("Waiting for dictation…"), 30000)) << "the practice did not follow the save\n"
                                                                            << app->log().toStdString();

        // The practice: click the field, hold Right Super and speak.
        const std::optional<AtspiNode> field = accessibility->find(*application, [&](const AtspiNode& node) {
            constexpr unsigned kText = 61, kEntry = 79;
            const unsigned role = accessibility->role(node);
            return (role == kText || role == kEntry) && accessibility->hasState(node, AtspiClient::State::showing);
        });
        ASSERT_TRUE(field) << "no practice field";
        ASSERT_TRUE(keys->click(accessibility->screenExtents(*field).center()));
        ASSERT_TRUE(waitUntil([&] { return accessibility->isFocusedTextField(*field); }, 10000))
            << "the practice field never took the focus";
        ASSERT_TRUE(keys->hold(kPushToTalk));
        ASSERT_TRUE(waitUntil([&] { return desktop.isCapturing(); }, 10000))
            << "holding push-to-talk did not start a recording\n"
            << app->log().toStdString();
        desktop.microphone().play(speech);
        ASSERT_TRUE(waitUntil([&] { return !desktop.microphone().isPlaying(); }, 30000));
        keys->release();
        ASSERT_TRUE(control(QStringLiteral("Continue"), 30000, true))
            << "the dictation did not land in the practice field\n"
            << app->log().toStdString();
        EXPECT_EQ(transcriptions, 1);
        EXPECT_EQ(probes, 1) << "Save did not test the speech endpoint";
        ASSERT_TRUE(press(QStringLiteral("Continue")));
        EXPECT_TRUE(settingsWindowShows()) << "the settings window did not open\n" << app->log().toStdString();
    }

    bool settingsWindowShows() { return shows(QStringLiteral("Models library"), 20000); }

    bool completed()
    {
        QSettings defaults(defaultsPath(), QSettings::IniFormat);
        return defaults.value(QStringLiteral("completedOnboarding")).toBool();
    }

    LoopbackHttpServer product;
    LoopbackHttpServer speechServer;
    int transcriptions = 0;
    int probes = 0;
    std::vector<int16_t> speech;
    std::unique_ptr<KeyPresser> keys;
    std::unique_ptr<AtspiClient> accessibility;
    std::unique_ptr<VelmorandineProcess> app;
    std::optional<AtspiNode> application;
};

} // namespace

TEST_F(OnboardingEndToEndTest, QuittingOnTheWelcomeStepShowsItAgainUntilCompleted)
{
    EXPECT_TRUE(launchShowsOnboarding()) << "a first launch shows the onboarding";
    EXPECT_TRUE(launchShowsOnboarding()) << "quitting on the welcome step must not mark it completed";
    {
        QSettings defaults(defaultsPath(), QSettings::IniFormat);
        EXPECT_FALSE(defaults.value(QStringLiteral("completedOnboarding")).toBool());
        defaults.setValue(QStringLiteral("completedOnboarding"), true);
    }
    EXPECT_FALSE(launchShowsOnboarding());
}

TEST_F(OnboardingFlowTest, FromWelcomeToAFirstDictationThroughTheSpeechEngineOfTheUsersOwn)
{
    ASSERT_NO_FATAL_FAILURE(completeThroughTheWindows());
    EXPECT_TRUE(completed());
    EXPECT_EQ(product.requestCount(), 0) << "the product's service was asked";
    EXPECT_EQ(app->stop(), 0) << app->log().toStdString();

    EXPECT_FALSE(launchShowsOnboarding()) << "a completed onboarding showed again";
}

// After the onboarding the user looks around the settings (History, then
// the Transcribe page's advanced settings, left open), clicks back into
// their own field and dictates: both dictations land there, and each ends
// with its delivery in the log.
TEST_F(OnboardingFlowTest, DictationsAfterTheOnboardingLandWithTheTranscribePageOpen)
{
    ASSERT_NO_FATAL_FAILURE(completeThroughTheWindows());
    ASSERT_EQ(app->openWithDesktop(QStringLiteral("velmorandine://settings")), 0) << app->log().toStdString();
    ASSERT_TRUE(press(QStringLiteral("See all"), 20000)) << "no History on the settings window\n"
                                                         << app->log().toStdString();
    ASSERT_TRUE(press(QStringLiteral("Transcribe"), 20000)) << "no Transcribe page\n" << app->log().toStdString();
    ASSERT_TRUE(press(QStringLiteral("Advanced settings"), 20000)) << app->log().toStdString();
    ASSERT_TRUE(shows(QStringLiteral("Voice Model"))) << "the advanced settings did not open";

    SoakTarget target(SoakTargetKind::qt);
    const QString started = target.start(desktop);
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    QString expected;
    for (int dictation = 1; dictation <= 2; ++dictation) {
        SCOPED_TRACE(dictation);
        // The user clicks back into their field.
        ASSERT_TRUE(waitUntil(
            [&] {
                desktop.run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), target.window()});
                return waitUntil(
                    [&] {
                        QByteArray active;
                        desktop.run(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}, &active);
                        return QString::fromLatin1(active).trimmed() == target.window();
                    },
                    1000);
            },
            15000));
        const qint64 startedNs = monotonicNs();
        ASSERT_TRUE(keys->hold(kPushToTalk));
        ASSERT_TRUE(waitUntil([&] { return desktop.isCapturing(); }, 10000))
            << "holding push-to-talk did not start a recording\n"
            << app->log().toStdString();
        desktop.microphone().play(speech);
        ASSERT_TRUE(waitUntil([&] { return !desktop.microphone().isPlaying(); }, 30000));
        keys->release();
        expected += QString::fromLatin1(DictationRun::kSentence);
        const auto bare = [](QString text) { return text.remove(QLatin1Char(' ')); };
        EXPECT_TRUE(waitUntil([&] { return bare(target.text()) == bare(expected); }, 15000))
            << "the field holds \"" << target.text().toStdString() << "\"\n"
            << app->log().right(4000).toStdString();
        EXPECT_TRUE(waitUntil(
            [&] { return app->lineArrival(QStringLiteral("Dictation delivered"), startedNs).has_value(); }, 10000))
            << "no delivery was logged\n"
            << app->log().right(4000).toStdString();
        expected = target.text();
    }
    EXPECT_EQ(transcriptions, 3) << "the practice and the two dictations";
    EXPECT_EQ(app->stop(), 0) << app->log().toStdString();
}

TEST_F(OnboardingFlowTest, ContinueUnderTheSpeechEngineChoiceCompletesWithoutThePractice)
{
    launch();
    walkToTheSetUpStep();
    // The first press only says what leaving without an engine means.
    ASSERT_TRUE(press(QStringLiteral("Continue without an engine")));
    EXPECT_TRUE(shows(QStringLiteral("Dictation will not work until you choose a speech engine. You can choose one "
                                     "later in Settings \u2192 Models library.")))
        << "leaving without an engine did not say that dictation will not work";
    EXPECT_FALSE(completed()) << "the first press ended the onboarding before saying why";
    ASSERT_TRUE(press(QStringLiteral("Continue anyway")));
    EXPECT_TRUE(settingsWindowShows()) << "the settings window did not open\n" << app->log().toStdString();
    EXPECT_TRUE(completed());
    EXPECT_EQ(app->stop(), 0) << app->log().toStdString();
    EXPECT_FALSE(launchShowsOnboarding());
}

TEST_F(OnboardingFlowTest, QuittingOnTheSetUpStepEndsCleanlyAndTheNextLaunchReturnsToIt)
{
    launch();
    walkToTheSetUpStep();
    ASSERT_EQ(app->stop(), 0) << "quitting with the set-up step on screen\n" << app->log().toStdString();
    EXPECT_FALSE(completed());
    launch();
    EXPECT_TRUE(shows(QStringLiteral("Choose how Velmorandine turns your speech into text."), 20000))
        << "the relaunch did not return to the set-up step\n"
        << app->log().toStdString();
    EXPECT_EQ(app->stop(), 0) << app->log().toStdString();
}

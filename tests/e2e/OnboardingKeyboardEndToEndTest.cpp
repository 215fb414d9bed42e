// The onboarding walked without a pointer, as someone with a keyboard and a
// screen reader walks it: Tab to each control and Return or Space on it, the
// provider chosen from the picker's accessible list, text typed into the
// field the focus is on, the practice dictation held with the push-to-talk
// key (a first one ended with Control still down is not pasted, and the
// practice says so until the next one starts). No pointer event reaches the application from the welcome step to
// the settings window.
#include "DictationDesktop.h"
#include "DictationRun.h"
#include "KeyPresser.h"
#include "ModeFixture.h"
#include "VelmorandineProcess.h"
#include "WindowWatcher.h"
#include "support/AtspiClient.h"
#include "support/EventLoop.h"
#include "support/LoopbackHttpServer.h"
#include "support/PipeSourceFeeder.h"
#include "transcription/whisper/WhisperEngine.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

#include <gtest/gtest.h>

using namespace velm::test;

namespace {

constexpr unsigned kListItemRole = 32; // AT-SPI's list item

class OnboardingKeyboardEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A build with whisper.cpp takes the local Whisper model at the set-up
        // step and fetches it from the public model host; this flow goes
        // through the speech-engine choice the other builds offer, and a
        // test reaches nothing beyond loopback.
        if (velm::isWhisperLibraryBuilt())
            GTEST_SKIP() << "this build downloads the local Whisper model at the set-up step";
        const QString error = desktop.start();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        ASSERT_TRUE(desktop.startKeyring().isEmpty()) << "no keyring for the model form's key";
        ASSERT_TRUE(product.listen());
        ASSERT_TRUE(speechServer.listen());
        speechServer.setHandler([this](const LoopbackHttpServer::Request& request) {
            if (request.path.endsWith("/audio/transcriptions")) {
                if (!request.body.contains("filename=\"probe.wav\""))
                    ++transcriptions;
                return LoopbackHttpServer::json(
                    QJsonDocument(QJsonObject{{QStringLiteral("text"), QString::fromLatin1(DictationRun::kSentence)}})
                        .toJson(QJsonDocument::Compact));
            }
            return LoopbackHttpServer::json("{\"data\":[]}");
        });
        QDir().mkpath(QFileInfo(defaultsPath()).absolutePath());
        QSettings defaults(defaultsPath(), QSettings::IniFormat);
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

    QString defaultsPath() const
    {
        return QDir(desktop.configHome()).filePath(QStringLiteral("velmorandine/velmorandine.ini"));
    }
    bool completed() const
    {
        QSettings defaults(defaultsPath(), QSettings::IniFormat);
        return defaults.value(QStringLiteral("completedOnboarding")).toBool();
    }

    /// Starts the application on its first launch and waits for the
    /// onboarding and for the application on the accessibility bus.
    void launchToTheOnboarding()
    {
        app = std::make_unique<VelmorandineProcess>(desktop);
        ASSERT_TRUE(app->start()) << app->log().toStdString();
        ASSERT_TRUE(waitUntil([&] { return app->log().contains(QStringLiteral("Showing the onboarding")); }, 20000))
            << app->log().toStdString();
        ASSERT_TRUE(
            waitUntil([&] { return (application = accessibility->application(app->processId())).has_value(); }, 20000))
            << "the application never appeared on the accessibility bus";
    }

    std::optional<AtspiNode> shown(const std::function<bool(const AtspiNode&)>& matches)
    {
        return accessibility->find(*application, [&](const AtspiNode& node) {
            return accessibility->hasState(node, AtspiClient::State::showing) && matches(node);
        });
    }
    bool shows(const QString& text, int timeoutMs = 10000)
    {
        return waitUntil(
            [&] { return shown([&](const AtspiNode& node) { return accessibility->name(node) == text; }).has_value(); },
            timeoutMs);
    }
    bool enabledControlShows(const QString& name, int timeoutMs)
    {
        return waitUntil(
            [&] {
                return shown([&](const AtspiNode& node) {
                           return accessibility->name(node) == name &&
                                  accessibility->hasState(node, AtspiClient::State::enabled) &&
                                  !accessibility->actionNames(node).isEmpty();
                       })
                    .has_value();
            },
            timeoutMs);
    }
    std::optional<AtspiNode> focused()
    {
        return shown([&](const AtspiNode& node) { return accessibility->hasState(node, AtspiClient::State::focused); });
    }
    QString focusedName()
    {
        const std::optional<AtspiNode> node = focused();
        return node ? accessibility->name(*node) : QString();
    }

    /// One Tab; the name (and AT-SPI role) of where the focus went.
    QString tabOnce()
    {
        const std::optional<AtspiNode> before = focused();
        if (!keys->press({QStringLiteral("Tab")}))
            return QStringLiteral("(no Tab key)");
        // The focus a user sees move; a window with one control keeps it.
        waitUntil(
            [&] {
                const std::optional<AtspiNode> now = focused();
                return now && (!before || !(*now == *before));
            },
            3000);
        const std::optional<AtspiNode> now = focused();
        const QString name = now ? accessibility->name(*now) : QString();
        return (name.isEmpty() ? QStringLiteral("(unnamed)") : name) + QLatin1Char('[') +
               QString::number(now ? accessibility->role(*now) : 0) + QLatin1Char(']');
    }
    /// Tab until the focus is on the control named `name`; the names passed
    /// on the way are kept in `path` for the failure's message.
    bool tabTo(const QString& name, QStringList* path, int maxTabs = 30)
    {
        for (int tab = 0;; ++tab) {
            if (focusedName() == name)
                return true;
            if (tab == maxTabs)
                return false;
            const QString reached = tabOnce();
            if (path)
                *path << reached;
        }
    }
    /// Tabs to the named control and presses `key` on it.
    ::testing::AssertionResult activate(const QString& name, const QString& key = QStringLiteral("Return"))
    {
        QStringList path;
        if (!tabTo(name, &path))
            return ::testing::AssertionFailure()
                   << "Tab never reached \"" << name.toStdString() << "\"; it went " << path.join(" → ").toStdString();
        if (!keys->press({key}))
            return ::testing::AssertionFailure() << "no key " << key.toStdString();
        return ::testing::AssertionSuccess();
    }
    ::testing::AssertionResult typeInto(const QString& name, const QString& text)
    {
        QStringList path;
        if (!tabTo(name, &path))
            return ::testing::AssertionFailure() << "Tab never reached the field \"" << name.toStdString()
                                                 << "\"; it went " << path.join(" → ").toStdString();
        const std::optional<AtspiNode> field = focused();
        if (!field || !accessibility->isFocusedTextField(*field))
            return ::testing::AssertionFailure() << "\"" << name.toStdString() << "\" is not a text field";
        if (!keys->type(text))
            return ::testing::AssertionFailure() << "could not type";
        if (!waitUntil([&] { return accessibility->text(*field) == text; }, 5000))
            return ::testing::AssertionFailure()
                   << "the field holds \"" << accessibility->text(*field).toStdString() << "\"";
        return ::testing::AssertionSuccess();
    }

    DictationDesktop desktop;
    LoopbackHttpServer product;
    LoopbackHttpServer speechServer;
    int transcriptions = 0;
    std::vector<int16_t> speech;
    std::unique_ptr<KeyPresser> keys;
    std::unique_ptr<AtspiClient> accessibility;
    std::unique_ptr<VelmorandineProcess> app;
    std::optional<AtspiNode> application;
};

} // namespace

TEST_F(OnboardingKeyboardEndToEndTest, FromGetStartedToAFirstDictationWithTheKeyboardAndTheAccessibilityBusAlone)
{
    ASSERT_NO_FATAL_FAILURE(launchToTheOnboarding());

    ASSERT_TRUE(enabledControlShows(QStringLiteral("Get Started"), 20000));
    ASSERT_TRUE(activate(QStringLiteral("Get Started")));
    ASSERT_TRUE(shows(QStringLiteral("Microphone"))) << "the permissions step did not show";
    ASSERT_TRUE(activate(QStringLiteral("Continue"), QStringLiteral("space")));

    ASSERT_TRUE(shows(QStringLiteral("Choose your microphone and say something to test it.")));
    bool heard = false;
    for (int round = 0; round < 4 && !heard; ++round) {
        desktop.microphone().play(speech);
        heard = enabledControlShows(QStringLiteral("Continue"), 8000);
    }
    ASSERT_TRUE(heard) << "the microphone test never heard the speech\n" << app->log().toStdString();
    ASSERT_TRUE(activate(QStringLiteral("Continue")));

    ASSERT_TRUE(shows(QStringLiteral("Waiting for Right Super…"))) << app->log().toStdString();
    ASSERT_TRUE(keys->hold({QStringLiteral("Super_R")}));
    // Held past the half second the step asks for: Continue enables then.
    const bool passed = enabledControlShows(QStringLiteral("Continue"), 5000);
    keys->release();
    ASSERT_TRUE(passed) << "holding Right Super did not pass the step";
    ASSERT_TRUE(activate(QStringLiteral("Continue")));
    ASSERT_TRUE(shows(QStringLiteral("Choose how Velmorandine turns your speech into text."), 20000))
        << app->log().toStdString();

    // The form: the provider is chosen from the picker's list as a screen
    // reader offers it, the rest typed where Tab leads.
    ASSERT_TRUE(typeInto(QStringLiteral("Name"), QStringLiteral("Loopback speech")));
    ASSERT_TRUE(activate(QStringLiteral("Provider"), QStringLiteral("space")));
    std::optional<AtspiNode> custom;
    ASSERT_TRUE(waitUntil(
        [&] {
            return (custom = shown([&](const AtspiNode& node) {
                        return accessibility->role(node) == kListItemRole &&
                               accessibility->name(node) == QStringLiteral("Custom");
                    }))
                .has_value();
        },
        5000))
        << "Space on the provider picker did not show its list";
    ASSERT_TRUE(accessibility->doAction(*custom, accessibility->actionNames(*custom).value(0)));
    ASSERT_TRUE(shows(QStringLiteral("Model ID"), 5000)) << "choosing Custom did not ask for the model";
    ASSERT_TRUE(typeInto(QStringLiteral("Model ID"), QStringLiteral("whisper-1")));
    ASSERT_TRUE(typeInto(QStringLiteral("API URL"), speechServer.url(QStringLiteral("/v1")).toString()));
    ASSERT_TRUE(activate(QStringLiteral("Save")));
    ASSERT_TRUE(shows(QStringLiteral("Waiting for dictation…"), 30000)) << "the practice did not follow the save\n"
                                                                        << app->log().toStdString();

    // The practice: Tab to the chat's field, hold the key and speak.
    std::optional<AtspiNode> field;
    QStringList path;
    for (int tab = 0; tab < 20 && !field; ++tab) {
        if (const std::optional<AtspiNode> now = focused(); now && accessibility->isFocusedTextField(*now))
            field = now;
        else
            path << tabOnce();
    }
    ASSERT_TRUE(field) << "Tab never reached the practice field; it went " << path.join(" → ").toStdString();
    const auto dictate = [&] {
        ASSERT_TRUE(keys->hold({QStringLiteral("Super_R")}));
        ASSERT_TRUE(waitUntil([&] { return desktop.isCapturing(); }, 10000))
            << "holding push-to-talk did not start a recording\n"
            << app->log().toStdString();
        desktop.microphone().play(speech);
        ASSERT_TRUE(waitUntil([&] { return !desktop.microphone().isPlaying(); }, 30000));
        keys->release();
    };
    // A first attempt the user ends leaning on Control: no keys of ours may
    // join it, so the text is not pasted; the practice, which shows the
    // recording, says so while the user looks away, until the next dictation.
    const QString notPasted = QStringLiteral("Not pasted — your text is on the clipboard (Ctrl+V)");
    ASSERT_NO_FATAL_FAILURE(dictate());
    ASSERT_TRUE(keys->hold({QStringLiteral("Control_L")}));
    const bool told = shows(notPasted, 20000);
    keys->release();
    ASSERT_TRUE(told) << "the practice did not say that the text was not pasted\n" << app->log().toStdString();
    spinFor(8000);
    EXPECT_TRUE(shows(notPasted, 0)) << "the notice went before the user saw it";
    EXPECT_FALSE(enabledControlShows(QStringLiteral("Continue"), 0)) << "a text not pasted counted as landed";
    ASSERT_NO_FATAL_FAILURE(dictate());
    EXPECT_FALSE(shows(notPasted, 0)) << "the next dictation left the notice";
    ASSERT_TRUE(enabledControlShows(QStringLiteral("Continue"), 30000))
        << "the dictation did not land in the practice field\n"
        << app->log().toStdString();
    EXPECT_EQ(transcriptions, 2);
    ASSERT_TRUE(activate(QStringLiteral("Continue")));
    EXPECT_TRUE(shows(QStringLiteral("Models library"), 20000)) << "the settings window did not open\n"
                                                                << app->log().toStdString();
    EXPECT_TRUE(completed());
    EXPECT_EQ(product.requestCount(), 0) << "the product's service was asked";
    EXPECT_EQ(app->stop(), 0) << app->log().toStdString();
}

namespace {

/// A desktop without a panel: the main window opens with the onboarding.
class OnboardingWithoutTrayTest : public OnboardingKeyboardEndToEndTest {
protected:
    void SetUp() override
    {
        desktop.leaveOutTray();
        OnboardingKeyboardEndToEndTest::SetUp();
    }
};

} // namespace

// Whichever of the two windows maps last, the onboarding stands in front with
// the keyboard: Return on its welcome step goes on, and the main window
// behind it gets no key.
TEST_F(OnboardingWithoutTrayTest, TheOnboardingIsInFrontOfTheMainWindowWithTheKeyboard)
{
    ASSERT_NO_FATAL_FAILURE(launchToTheOnboarding());
    const WindowWatcher main(desktop, QStringLiteral("Settings"));
    ASSERT_TRUE(main.waitViewable(true, 20000)) << "no main window without a tray\n" << app->log().toStdString();
    ASSERT_TRUE(enabledControlShows(QStringLiteral("Get Started"), 20000));

    EXPECT_TRUE(waitUntil(
        [&] {
            return desktop.activeWindowName() == QStringLiteral("Velmorandine") &&
                   focusedName() == QStringLiteral("Get Started");
        },
        10000))
        << "the active window is \"" << desktop.activeWindowName().toStdString() << "\", the focus on \""
        << focusedName().toStdString() << "\"";
    ASSERT_TRUE(keys->press({QStringLiteral("Return")}));
    EXPECT_TRUE(shows(QStringLiteral("Microphone"))) << "Return on the welcome step did not go on";
    EXPECT_EQ(desktop.activeWindowName(), QStringLiteral("Velmorandine"));
    EXPECT_EQ(app->stop(), 0) << app->log().toStdString();
}

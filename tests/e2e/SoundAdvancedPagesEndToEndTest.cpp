// The Sound and Advanced settings pages in the real running application,
// driven over the accessibility bus and with XTest clicks and keys: the
// classic theme chosen on the Sound page is the start sound the next
// dictation plays on the speakers, and "Replace with dictation" chosen on
// the Advanced page leaves the dictated text on the clipboard.
#include "DictationRun.h"
#include "ModeFixture.h"
#include "SpeakerRecorder.h"
#include "support/AtspiClient.h"
#include "support/EventLoop.h"

#include <QDir>
#include <QSettings>

#include <algorithm>
#include <cstdlib>

#include <gtest/gtest.h>

using namespace velm::test;

namespace {

constexpr unsigned kLabelRole = 29;
/// Below this peak the speakers count as silent.
constexpr int kQuiet = 300;

int peakLevel(const std::vector<int16_t>& samples, size_t from, size_t to)
{
    int peak = 0;
    for (size_t i = from; i < std::min(to, samples.size()); ++i)
        peak = std::max(peak, std::abs(int(samples[i])));
    return peak;
}

/// Where the last sound in `samples` ends: the index after its last sample above kQuiet.
size_t endOfLastSound(const std::vector<int16_t>& samples)
{
    for (size_t i = samples.size(); i > 0; --i) {
        if (std::abs(int(samples[i - 1])) >= kQuiet)
            return i;
    }
    return 0;
}

/// The last quarter of a second is silent.
bool endsQuiet(const std::vector<int16_t>& samples)
{
    const size_t tail = SpeakerRecorder::kSampleRate / 4;
    return samples.size() >= tail && peakLevel(samples, samples.size() - tail, samples.size()) < kQuiet;
}

class SoundAdvancedPagesEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A user who has launched before without a stored theme is moved to
        // the classic sounds; this one has chosen the simple ones.
        run.writeMode = [](const DictationDesktop& desktop, quint16 port) {
            const QString error = writeLoopbackSpeechMode(desktop, port);
            if (!error.isEmpty())
                return error;
            QSettings settings(QDir(desktop.configHome()).filePath(QStringLiteral("velmorandine/velmorandine.ini")),
                               QSettings::IniFormat);
            settings.setValue(QStringLiteral("soundEffectTheme"), QStringLiteral("simple"));
            settings.sync();
            return settings.status() == QSettings::NoError ? QString() : QStringLiteral("could not store the theme");
        };
        const QString error = run.start();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString() << "\n" << run.diagnosis();
        accessibility =
            std::make_unique<AtspiClient>(run.desktop.environment().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
        ASSERT_TRUE(accessibility->isConnected()) << "no accessibility bus on the test desktop";
    }

    /// Opens the settings window as a link does and presses the sidebar entry `tab`.
    void openSettingsAt(const QString& tab)
    {
        ASSERT_EQ(run.app->openWithDesktop(QStringLiteral("velmorandine://settings")), 0) << run.diagnosis();
        ASSERT_TRUE(waitUntil(
            [&] { return (application = accessibility->application(run.app->processId())).has_value(); }, 20000))
            << "the application never appeared on the accessibility bus";
        const std::optional<AtspiNode> entry = control(tab, 20000);
        ASSERT_TRUE(entry) << "no " << tab.toStdString() << " entry in a shown settings window\n" << run.diagnosis();
        ASSERT_TRUE(press(*entry));
    }

    /// The showing control (an element with an action) named `name`.
    std::optional<AtspiNode> control(const QString& name, int timeoutMs = 10000)
    {
        std::optional<AtspiNode> found;
        waitUntil([&] { return (found = accessibility->findControl(*application, name)).has_value(); }, timeoutMs);
        return found;
    }

    /// The showing element named `name` that is not the row's label of the same text.
    std::optional<AtspiNode> element(const QString& name, int timeoutMs = 10000)
    {
        std::optional<AtspiNode> found;
        waitUntil(
            [&] {
                found = accessibility->find(*application, [&](const AtspiNode& node) {
                    return accessibility->name(node) == name && accessibility->role(node) != kLabelRole &&
                           accessibility->hasState(node, AtspiClient::State::showing);
                });
                return found.has_value();
            },
            timeoutMs);
        return found;
    }

    bool press(const AtspiNode& node)
    {
        for (const QString& action : {QStringLiteral("Press"), QStringLiteral("Toggle")}) {
            if (accessibility->doAction(node, action))
                return true;
        }
        ADD_FAILURE() << "no press or toggle action; it offers "
                      << accessibility->actionNames(node).join(QLatin1Char(',')).toStdString();
        return false;
    }

    /// A click of the first button at `point` on the screen.
    bool click(QPoint point)
    {
        return run.desktop.run(QStringLiteral("xdotool"),
                               {QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y()),
                                QStringLiteral("click"), QStringLiteral("1")}) == 0;
    }

    /// The settings window's place on screen.
    std::optional<QRect> settingsWindow()
    {
        for (const AtspiNode& window : accessibility->children(*application)) {
            if (accessibility->name(window) == QStringLiteral("Settings"))
                return accessibility->screenExtents(window);
        }
        return std::nullopt;
    }

    /// Turns the mouse wheel over the middle of `window` until `node` lies
    /// wholly inside it.
    bool scrollIntoView(const AtspiNode& node, const QRect& window)
    {
        const QPoint middle(window.left() + window.width() * 2 / 3, window.center().y());
        for (int attempt = 0; attempt < 8; ++attempt) {
            const QRect place = accessibility->screenExtents(node);
            if (!place.isEmpty() && window.contains(place))
                return true;
            const bool below = place.center().y() > window.center().y();
            run.desktop.run(QStringLiteral("xdotool"),
                            {QStringLiteral("mousemove"), QString::number(middle.x()), QString::number(middle.y()),
                             QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("3"),
                             below ? QStringLiteral("5") : QStringLiteral("4")});
            spinFor(400);
        }
        return false;
    }

    QString stored(const QString& key) const
    {
        const QSettings settings(QDir(run.desktop.configHome()).filePath(QStringLiteral("velmorandine/velmorandine.ini")),
                                 QSettings::IniFormat);
        return settings.value(key).toString();
    }

    /// Starts a dictation with the toggle keys, speaks, stops it, and waits
    /// for the sentence in the field.
    void dictate()
    {
        ASSERT_TRUE(run.field->focus()) << "the text field did not get the focus back";
        ASSERT_TRUE(run.keys->press(DictationRun::kToggleKeys));
        ASSERT_TRUE(run.waitForCapture(true)) << "the shortcut did not start a recording\n" << run.diagnosis();
        ASSERT_TRUE(run.speak());
        ASSERT_TRUE(run.keys->press(DictationRun::kToggleKeys));
        ASSERT_TRUE(run.waitForCapture(false)) << "the second press did not stop the recording";
        const QString sentence = QString::fromLatin1(DictationRun::kSentence);
        ASSERT_TRUE(waitUntil([&] { return run.field->text().trimmed() == sentence; }, 30000))
            << "the sentence never reached the field\n"
            << run.diagnosis();
    }

    DictationRun run;
    std::unique_ptr<AtspiClient> accessibility;
    std::optional<AtspiNode> application;
};

} // namespace

TEST_F(SoundAdvancedPagesEndToEndTest, TheClassicThemeIsTheStartSoundOfTheNextDictation)
{
    const std::vector<int16_t> classicStart = applicationSoundEffect(QStringLiteral("StartClassic"));
    const std::vector<int16_t> simpleStart = applicationSoundEffect(QStringLiteral("Start"));
    ASSERT_FALSE(classicStart.empty()) << "no generated StartClassic.wav beside the application";
    ASSERT_FALSE(simpleStart.empty()) << "no generated Start.wav beside the application";
    ASSERT_NE(stored(QStringLiteral("soundEffectTheme")), QStringLiteral("classic"));

    openSettingsAt(QStringLiteral("Sound"));
    const std::optional<AtspiNode> themes = element(QStringLiteral("Sound effects"));
    ASSERT_TRUE(themes) << "no sound effects picker on the Sound page\n" << run.diagnosis();
    // The speakers are recorded from before the choice, whose own preview
    // (the classic cue too) must be over before the dictation starts.
    SpeakerRecorder speakers(run.desktop);
    ASSERT_TRUE(speakers.start()) << "parec did not start";
    ASSERT_TRUE(waitUntil([&] { return speakers.recorded().size() >= size_t(SpeakerRecorder::kSampleRate / 10); },
                          20000))
        << "the speakers' monitor records nothing";
    // Simple, Classic, Off: the middle of the picker is on Classic.
    const QRect place = accessibility->screenExtents(*themes);
    ASSERT_FALSE(place.isEmpty()) << "the theme picker has no place on screen";
    ASSERT_TRUE(click(place.center()));
    EXPECT_TRUE(waitUntil([&] { return stored(QStringLiteral("soundEffectTheme")) == QStringLiteral("classic"); },
                          10000))
        << "the classic theme was never stored; stored: " << stored(QStringLiteral("soundEffectTheme")).toStdString();
    // The preview was heard and the speakers have been quiet since.
    size_t previewEnd = 0;
    ASSERT_TRUE(waitUntil(
        [&] {
            const std::vector<int16_t> all = speakers.recorded();
            previewEnd = endOfLastSound(all);
            return peakLevel(all, 0, all.size()) > kQuiet && endsQuiet(all);
        },
        30000))
        << "the preview was not heard to end";

    ASSERT_TRUE(run.field->focus()) << "the text field did not get the focus back";
    // Nothing else has played since the preview, so what plays after it is
    // what the press starts.
    const std::vector<int16_t> beforePress = speakers.recorded();
    ASSERT_LT(peakLevel(beforePress, previewEnd, beforePress.size()), kQuiet)
        << "the speakers played something between the preview and the dictation";
    ASSERT_TRUE(run.keys->press(DictationRun::kToggleKeys));
    ASSERT_TRUE(run.waitForCapture(true)) << "the shortcut did not start a recording\n" << run.diagnosis();
    // The classic cue rises from 600 to 900 Hz; the simple one is two notes.
    // The speakers are recorded until the cue is wholly there (a loaded
    // machine plays it late), then compared with both. The evidence starts
    // where the preview ended, not at the recording's length at the press:
    // the recording runs a few milliseconds ahead of where the sound server
    // mixes a new sound in, so a cue played at once after the press can
    // start just before that length, and a cue missing its first few
    // milliseconds matches nothing.
    const auto sinceThePreview = [&] {
        std::vector<int16_t> all = speakers.recorded();
        all.erase(all.begin(), all.begin() + qsizetype(std::min(previewEnd, all.size())));
        return all;
    };
    double classic = 0;
    waitUntil(
        [&] {
            classic = bestMatchInPieces(sinceThePreview(), classicStart);
            return classic > 0.8;
        },
        30000);
    // A little more, so that a simple cue, had it played, is wholly there too.
    const size_t enough = sinceThePreview().size() + simpleStart.size();
    waitUntil([&] { return sinceThePreview().size() >= enough; }, 20000);
    speakers.stop();
    const std::vector<int16_t> played = sinceThePreview();
    ASSERT_GE(played.size(), classicStart.size()) << "the speakers' monitor recorded almost nothing";
    classic = bestMatchInPieces(played, classicStart);
    const double simple = bestMatchInPieces(played, simpleStart);
    EXPECT_GT(classic, 0.8) << "the classic start sound did not reach the speakers (match " << classic << ")";
    EXPECT_LT(simple, classic - 0.2) << "the speakers played the simple sound (match " << simple << ", classic "
                                     << classic << ")";

    // The dictation finishes as any other.
    ASSERT_TRUE(run.speak());
    ASSERT_TRUE(run.keys->press(DictationRun::kToggleKeys));
    EXPECT_TRUE(run.waitForCapture(false)) << "the second press did not stop the recording";
    EXPECT_TRUE(waitUntil([&] { return run.field->text().trimmed() == QString::fromLatin1(DictationRun::kSentence); },
                          30000))
        << "the sentence never reached the field\n"
        << run.diagnosis();
    EXPECT_EQ(run.app->stop(), 0) << run.diagnosis();
}

TEST_F(SoundAdvancedPagesEndToEndTest, ReplaceWithDictationLeavesTheDictationOnTheClipboard)
{
    openSettingsAt(QStringLiteral("Configuration"));
    // The card at the foot of the page takes a click: scroll down to it.
    const std::optional<AtspiNode> launch = control(QStringLiteral("Launch on login"));
    ASSERT_TRUE(launch) << "the configuration page did not show\n" << run.diagnosis();
    const std::optional<QRect> window = settingsWindow();
    ASSERT_TRUE(window) << "no settings window on the accessibility bus";
    const std::optional<AtspiNode> advanced = element(QStringLiteral("Advanced settings"));
    ASSERT_TRUE(advanced) << "no advanced card on the configuration page\n" << run.diagnosis();
    ASSERT_TRUE(scrollIntoView(*advanced, *window)) << "the advanced card never scrolled into the window";
    ASSERT_TRUE(click(accessibility->screenExtents(*advanced).center()));

    // The clipboard row sits low on the advanced page.
    const std::optional<AtspiNode> duration = element(QStringLiteral("Voice model active duration"));
    ASSERT_TRUE(duration) << "the advanced page did not open\n" << run.diagnosis();
    const std::optional<AtspiNode> picker = element(QStringLiteral("Clipboard content"));
    ASSERT_TRUE(picker) << "no clipboard picker on the advanced page\n" << run.diagnosis();
    ASSERT_TRUE(scrollIntoView(*picker, *window)) << "the clipboard picker never scrolled into the window";
    const QRect place = accessibility->screenExtents(*picker);
    // Its list opens on "Keep what I have copied"; the next row replaces.
    ASSERT_TRUE(click(place.center()));
    // Keys go to the list once its rows show, and Return chooses the row
    // that Down has moved the keyboard to.
    const std::optional<AtspiNode> replaceRow = element(QStringLiteral("Replace with dictation"), 20000);
    ASSERT_TRUE(replaceRow) << "the clipboard picker's list did not open\n" << run.diagnosis();
    ASSERT_TRUE(run.keys->press({QStringLiteral("Down")}));
    ASSERT_TRUE(
        waitUntil([&] { return accessibility->hasState(*replaceRow, AtspiClient::State::focused); }, 10000))
        << "Down never moved to \"Replace with dictation\"";
    ASSERT_TRUE(run.keys->press({QStringLiteral("Return")}));
    ASSERT_TRUE(waitUntil([&] { return stored(QStringLiteral("clipboardBehaviour")) == QStringLiteral("default"); },
                          10000))
        << "\"Replace with dictation\" was never stored; stored: "
        << stored(QStringLiteral("clipboardBehaviour")).toStdString() << "\n"
        << run.diagnosis();

    // With the default "Keep what I have copied" the user's clipboard comes
    // back after the paste (the dictation end-to-end test checks that); now
    // the dictation stays.
    dictate();
    std::optional<QString> clipboard;
    EXPECT_TRUE(waitUntil(
        [&] {
            clipboard = run.readClipboard();
            return clipboard && clipboard->trimmed() == QString::fromLatin1(DictationRun::kSentence);
        },
        10000))
        << "the clipboard holds \"" << clipboard.value_or(QStringLiteral("<no answer>")).toStdString()
        << "\" instead of the dictation";
    // Nothing puts the old content back later.
    spinFor(2000);
    EXPECT_EQ(run.readClipboard().value_or(QString()).trimmed(), QString::fromLatin1(DictationRun::kSentence));
    EXPECT_EQ(run.app->stop(), 0) << run.diagnosis();
}

// Our null sinks on a real PulseAudio daemon started by the test: made with
// our name and marker, taken down with moved streams sent back, and the ones
// a killed run left behind removed at the next start, never another's.
#include "PrivatePulseDaemon.h"
#include "audio/SystemAudioHardware.h"
#include "platform/linux/PulseSoundServerSinks.h"
#include "support/SkipOrFail.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace velm {
namespace {

// Each test gets a daemon of its own with one ordinary sink, speakers. The player is a member so
// that TearDown stops it even when an assertion leaves the test early.
class NullSinkIntegrationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!test::PrivatePulseDaemon::toolsInstalled({"pulseaudio", "pactl", "paplay", "sox"}))
            SKIP_OR_FAIL_UNDER_CI("pulseaudio, pactl, paplay or sox is not installed");
        m_daemon = std::make_unique<test::PrivatePulseDaemon>(QStringList{"module-null-sink sink_name=speakers"});
        if (!m_daemon->isReady())
            SKIP_OR_FAIL_UNDER_CI("pulseaudio did not come up: " << m_daemon->output());
    }

    void TearDown() override
    {
        // The player goes first, while its server still runs. After a skipped SetUp it was not
        // started and m_daemon may be null, so both steps then do nothing.
        if (m_player.state() != QProcess::NotRunning) {
            m_player.kill();
            m_player.waitForFinished(3000);
        }
        m_daemon.reset();
    }

    // Asks over a fresh connection each time, so the answer is the server's own and not something
    // the object under test remembers. A failed listing reads as no sinks at all.
    static QStringList sinkNames()
    {
        QStringList names;
        PulseSoundServerSinks sinks;
        for (const ServerSink& sink : sinks.sinks().value_or(std::vector<ServerSink>{}))
            names << sink.name;
        return names;
    }

    std::unique_ptr<test::PrivatePulseDaemon> m_daemon;
    QProcess m_player;
};

TEST_F(NullSinkIntegrationTest, LeftoverSinkFromAKilledRunIsRemovedAtTheNextStart)
{
    QString leftover;
    {
        // A run that made its sink and ended without taking it down: the
        // server keeps the module after the client is gone.
        PulseSoundServerSinks killedRun;
        // makeNullSink returns either the sink or an error, hence the check of the variant before
        // std::get.
        const auto made = SystemAudioHardware::makeNullSink(killedRun, QStringLiteral("Velmorandine Zuruve"));
        ASSERT_TRUE(std::holds_alternative<SystemAudioHardware::NullSink>(made));
        leftover = std::get<SystemAudioHardware::NullSink>(made).name;
    }
    // Another program's sink that merely shares our name's beginning.
    const QString lookalike = QStringLiteral("com.brasquelin.velmorandine.muffle.lookalike");
    ASSERT_FALSE(
        test::PrivatePulseDaemon::pactl({"load-module", "module-null-sink", "sink_name=" + lookalike}).isNull());
    // The client is gone by now, so this shows that the sink really outlived it; otherwise the
    // recovery below would prove nothing.
    ASSERT_TRUE(sinkNames().contains(leftover));

    PulseSoundServerSinks nextStart;
    // The result is the number of sinks removed: one here, and none on the second call.
    EXPECT_EQ(SystemAudioHardware::recoverLeftoverSinks(nextStart), 1);
    const QStringList remaining = sinkNames();
    EXPECT_FALSE(remaining.contains(leftover));
    EXPECT_TRUE(remaining.contains(lookalike));
    // Finding speakers also shows that the listing worked and did not just come back empty.
    EXPECT_TRUE(remaining.contains(QStringLiteral("speakers")));
    EXPECT_EQ(SystemAudioHardware::recoverLeftoverSinks(nextStart), 0) << "nothing left to recover";
}

TEST_F(NullSinkIntegrationTest, DescriptionWithQuotesStaysOneValueOfTheSink)
{
    // What looks like another argument stays inside the one property value;
    // quotes and backslashes, which the server's parser cannot take, are left out.
    const QString description = QStringLiteral("Mic's \"echo\" \\ sink_name=other rate=8000");
    PulseSoundServerSinks sinks;
    const auto made = SystemAudioHardware::makeNullSink(sinks, description);
    ASSERT_TRUE(std::holds_alternative<SystemAudioHardware::NullSink>(made));
    const QString name = std::get<SystemAudioHardware::NullSink>(made).name;
    const auto listed = sinks.sinks();
    ASSERT_TRUE(listed);
    const auto found =
        std::find_if(listed->begin(), listed->end(), [&](const ServerSink& sink) { return sink.name == name; });
    ASSERT_NE(found, listed->end());
    // Only the apostrophe, the quotes and the backslash go. The spaces on both sides of the
    // backslash stay, which is why two stand after echo.
    EXPECT_EQ(found->properties.at(QStringLiteral("device.description")),
              QStringLiteral("Mics echo  sink_name=other rate=8000"));
    EXPECT_EQ(found->properties.at(QStringLiteral("com.brasquelin.velmorandine.owner")),
              QStringLiteral("velmorandine"));
    // Had the text been split into arguments, sink_name=other would have named the sink.
    EXPECT_FALSE(sinkNames().contains(QStringLiteral("other")));
}

TEST_F(NullSinkIntegrationTest, TearDownMovesTheProgramBackAndRemovesTheSink)
{
    QProcess sox;
    // Thirty seconds of tone keep the stream playing through all the checks.
    sox.start(QStringLiteral("sox"),
              {"-n", "-r", "48000", "-c", "2", m_daemon->filePath("tone.wav"), "synth", "30", "sine", "440"});
    ASSERT_TRUE(sox.waitForFinished(10000) && sox.exitCode() == 0);
    m_player.start(QStringLiteral("paplay"), {"--device=speakers", m_daemon->filePath("tone.wav")});
    ASSERT_TRUE(m_player.waitForStarted(5000));
    QString input;
    // A started paplay has not yet connected, so its stream is polled for. The first tab-separated
    // field of the line is the stream's index.
    ASSERT_TRUE(test::waitUntil([&] {
        input = test::PrivatePulseDaemon::pactl({"list", "short", "sink-inputs"}).section(QLatin1Char('\t'), 0, 0);
        return !input.isEmpty();
    }));
    const uint32_t stream = input.toUInt();

    PulseSoundServerSinks sinks;
    const auto made = SystemAudioHardware::makeNullSink(sinks, QStringLiteral("Velmorandine Zuruve"));
    ASSERT_TRUE(std::holds_alternative<SystemAudioHardware::NullSink>(made));
    const auto sink = std::get<SystemAudioHardware::NullSink>(made);
    // moveStream returns an error or nothing, so false means that it worked.
    ASSERT_FALSE(sinks.moveStream(stream, sink.name));
    // The second field is the index of the sink the stream plays to, not its name; indexOf turns a
    // name into the same kind of text so that the two can be compared.
    const auto sinkOfStream = [] {
        return test::PrivatePulseDaemon::pactl({"list", "short", "sink-inputs"}).section(QLatin1Char('\t'), 1, 1);
    };
    const auto indexOf = [](const QString& name) {
        PulseSoundServerSinks lookup;
        for (const ServerSink& each : lookup.sinks().value_or(std::vector<ServerSink>{})) {
            if (each.name == name)
                return QString::number(each.index);
        }
        return QString();
    };
    EXPECT_EQ(sinkOfStream(), indexOf(sink.name));

    bool stopped = false;
    // The last argument pairs each moved stream with the sink it goes back to. Without it the test
    // could not tell a deliberate return from whatever the server does with streams of a vanished
    // sink.
    EXPECT_FALSE(SystemAudioHardware::tearDownNullSink(sinks, sink, [&] { stopped = true; },
                                                       {{stream, QStringLiteral("speakers")}}));
    EXPECT_TRUE(stopped);
    EXPECT_EQ(sinkOfStream(), indexOf(QStringLiteral("speakers")));
    EXPECT_FALSE(sinkNames().contains(sink.name));
    // Unloading the same module again must fail, which shows that tearDownNullSink removed the
    // module and not just the sink from the list.
    const auto again = sinks.unloadModule(sink.module);
    ASSERT_TRUE(again) << "the module is gone";
    EXPECT_EQ(again->call, QStringLiteral("pa_context_unload_module"));
    EXPECT_NE(again->status, 0);
}

} // namespace
} // namespace velm

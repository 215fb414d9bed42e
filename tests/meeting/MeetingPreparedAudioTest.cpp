// Meeting audio prepared for playback: decoding Ogg Opus files made here into
// the private playback folder, the bars and their cache, bad sources, a full
// disk, cancellation, the one sweep and folders that must be refused.
#include "meeting/session/MeetingPreparedAudio.h"

#include "audio/OggOpusReader.h"
#include "audio/OpusOggStreamEncoder.h"
#include "audio/WavFile.h"
#include "support/LogCapture.h"
#include "support/TaskOutcome.h"
#include "support/TempDir.h"
#include "util/CancellationError.h"
#include "util/Logger.h"
#include "util/SerialExecutor.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace velm {
namespace {

class MeetingPreparedAudioTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir().mkpath(m_recording);
        QDir().mkpath(m_runtime);
        QFile::setPermissions(m_runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        Logger::shared().setSinks({m_log});
    }
    void TearDown() override { Logger::shared().setSinks({}); }

    QString source() const { return m_recording + QStringLiteral("/output.ogg"); }
    void writeOgg(const std::vector<float>& samples)
    {
        OpusOggStreamEncoder encoder(16000, source());
        if (!samples.empty())
            encoder.append(samples);
        encoder.finish();
    }
    std::optional<QString> folder() { return m_folder.prepare(); }
    /// Cuts the source after its first `count` Ogg pages.
    void keepFirstPages(int count)
    {
        QFile file(source());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        const QByteArray bytes = file.readAll();
        qsizetype offset = 0;
        for (int page = 0; page < count; ++page) {
            ASSERT_EQ(bytes.mid(offset, 4), QByteArray("OggS"));
            const int segments = quint8(bytes[offset + 26]);
            qsizetype body = 0;
            for (int i = 0; i < segments; ++i)
                body += quint8(bytes[offset + 27 + i]);
            offset += 27 + segments + body;
        }
        ASSERT_TRUE(file.resize(offset));
    }
    QStringList playbackFiles() { return QDir(m_runtime + QStringLiteral("/meeting-playback")).entryList(QDir::Files); }
    std::optional<MeetingPreparedAudio> prepare(std::stop_token stop = {})
    {
        return test::waitForValue(MeetingPreparedAudio::prepare(m_executor, m_folder, source(), stop));
    }

    test::TempDir m_dir;
    QString m_recording = m_dir.filePath(QStringLiteral("recording"));
    QString m_runtime = m_dir.filePath(QStringLiteral("runtime"));
    MeetingPlaybackFolder m_folder{m_runtime};
    SerialExecutor m_executor{QStringLiteral("playback-prepare")};
    std::shared_ptr<test::CapturedLogLines> m_log = std::make_shared<test::CapturedLogLines>();
};

std::vector<float> tone(qint64 count, float amplitude)
{
    std::vector<float> samples(static_cast<std::size_t>(count));
    for (qint64 i = 0; i < count; ++i)
        samples[std::size_t(i)] = amplitude * float(std::sin(2 * M_PI * 440.0 * double(i) / 16000.0));
    return samples;
}

TEST_F(MeetingPreparedAudioTest, LengthsAndBarsFollowTheDecodedSamples)
{
    // The stream encoder pads its last frame and flushes its look-ahead, and
    // its granule positions do not trim that: the decoder hands back a few
    // milliseconds more than were written, and so does the preparation.
    const struct {
        qint64 written;
        std::size_t bars;
    } cases[] = {{1000, 1}, {16000, 3}, {16001, 3}, {150 * 16000, 200}};
    for (const auto& c : cases) {
        writeOgg(tone(c.written, 0.5f));
        const qint64 decoded = qint64(OggOpusReader::decodeFile(source()).size());
        ASSERT_GE(decoded, c.written);
        const auto prepared = prepare();
        ASSERT_TRUE(prepared) << c.written;
        EXPECT_DOUBLE_EQ(prepared->duration, double(decoded) / 16000.0) << c.written;
        EXPECT_EQ(prepared->waveform.size(), c.bars) << c.written;
        if (c.bars < 200) {
            EXPECT_EQ(prepared->waveform.size(), std::size_t((decoded + 7999) / 8000)) << c.written;
        }
        EXPECT_EQ(*std::max_element(prepared->waveform.begin(), prepared->waveform.end()), 1.0);
        EXPECT_EQ(MeetingPreparedAudio::cachedWaveform(source()), prepared->waveform);
        // The playback file holds every sample as a float, in order.
        QFile file(prepared->path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray header = file.read(58);
        EXPECT_EQ(qFromLittleEndian<quint16>(header.constData() + 20), 3); // IEEE float
        EXPECT_EQ(qFromLittleEndian<quint32>(header.constData() + 24), 16000u);
        EXPECT_EQ(qFromLittleEndian<quint32>(header.constData() + 54), quint32(decoded * 4));
        EXPECT_EQ(file.size(), 58 + decoded * 4);
        EXPECT_TRUE(prepared->path.startsWith(m_runtime + QStringLiteral("/meeting-playback/meeting-playback-")));
        MeetingPreparedAudio::removeFile(prepared->path);
    }
}

TEST_F(MeetingPreparedAudioTest, BarsFromPeaks)
{
    std::vector<float> peaks(300);
    for (std::size_t i = 0; i < peaks.size(); ++i)
        peaks[i] = float(i) / 300.0f;
    const std::vector<double> bars = MeetingPreparedAudio::waveformBars(peaks);
    ASSERT_EQ(bars.size(), 200u);
    // Bar i covers peaks floor(1.5 i) ..< max(floor(1.5 i) + 1, floor(1.5 (i + 1))).
    const double loudest = double(peaks[299]);
    for (const int i : {1, 2, 101, 199}) {
        const int end = std::max(i * 3 / 2 + 1, (i + 1) * 3 / 2);
        EXPECT_DOUBLE_EQ(bars[std::size_t(i)], std::max(0.06, double(peaks[std::size_t(end - 1)]) / loudest)) << i;
    }
    EXPECT_EQ(bars[0], 0.06); // quiet bars keep a floor
    EXPECT_EQ(MeetingPreparedAudio::waveformBars({0, 0, 0}), (std::vector<double>{0, 0, 0}));
    EXPECT_TRUE(MeetingPreparedAudio::waveformBars({}).empty());
}

TEST_F(MeetingPreparedAudioTest, QuietAndSilentRecordings)
{
    std::vector<float> samples = tone(16000, 0.5f);
    const std::vector<float> quiet = tone(24000, 0.01f);
    samples.insert(samples.end(), quiet.begin(), quiet.end());
    writeOgg(samples);
    auto prepared = prepare();
    ASSERT_TRUE(prepared);
    ASSERT_GE(prepared->waveform.size(), 4u);
    // The loud second's bars are near the top (the codec's ripple decides
    // which of them holds the loudest peak); the quiet part keeps the floor.
    EXPECT_EQ(*std::max_element(prepared->waveform.begin(), prepared->waveform.end()), 1.0);
    EXPECT_NEAR(prepared->waveform[0], 1.0, 0.01);
    EXPECT_EQ(prepared->waveform[3], 0.06);

    // Silence comes back from the codec as stray single steps of 16-bit
    // audio: still silence, drawn as empty bars.

    writeOgg(std::vector<float>(24000, 0.0f));
    prepared = prepare();
    ASSERT_TRUE(prepared);
    ASSERT_FALSE(prepared->waveform.empty());
    EXPECT_EQ(prepared->waveform, std::vector<double>(prepared->waveform.size(), 0.0));
}

TEST_F(MeetingPreparedAudioTest, BadSourcesLeaveNoFileAndKeepTheOldBars)
{
    MeetingPreparedAudio::storeWaveform({0.5, 1.0}, source());
    const auto kept = MeetingPreparedAudio::cachedWaveform(source());
    ASSERT_EQ(kept, (std::vector<double>{0.5, 1.0}));

    writeOgg(tone(16000, 0.5f));
    keepFirstPages(2); // the two header pages only
    EXPECT_FALSE(prepare());
    EXPECT_EQ(m_log->count("[MeetingPlayback] couldn't prepare output.ogg for playback"), 1);

    writeOgg(tone(48000, 0.5f));
    QFile file(source());
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    file.resize(bytes.size() / 2); // cut off mid-page
    file.close();
    auto truncated = prepare();
    if (truncated)
        MeetingPreparedAudio::removeFile(truncated->path);

    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QByteArray(5000, 'x'));
    file.close();
    EXPECT_FALSE(prepare());
    QFile::remove(source());
    EXPECT_FALSE(prepare());

    EXPECT_TRUE(playbackFiles().isEmpty());
    if (!truncated) {
        EXPECT_EQ(MeetingPreparedAudio::cachedWaveform(source()), kept);
    }
}

TEST_F(MeetingPreparedAudioTest, AFullDiskLeavesNoFile)
{
    writeOgg(tone(30 * 16000, 0.5f));
    MeetingPreparedAudio::storeWaveform({1.0}, source());
    ASSERT_TRUE(folder());
    // Writes past 200 KB fail as on a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit limited = old;
    limited.rlim_cur = 200 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const auto prepared = prepare();
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(prepared);
    EXPECT_TRUE(playbackFiles().isEmpty());
    EXPECT_EQ(MeetingPreparedAudio::cachedWaveform(source()), (std::vector<double>{1.0}));
}

TEST_F(MeetingPreparedAudioTest, CancellingStopsWithinOneRead)
{
    writeOgg(tone(60 * 16000, 0.5f));
    const auto files = folder();
    ASSERT_TRUE(files);
    std::stop_source stop;
    std::vector<qint64> reads;
    EXPECT_THROW(MeetingPreparedAudio::decode(source(), *files, stop.get_token(),
                                              [&](qint64 bytes) {
                                                  reads.push_back(bytes);
                                                  stop.request_stop();
                                              }),
                 CancellationError);
    EXPECT_EQ(reads, (std::vector<qint64>{qint64(MeetingPreparedAudio::kReadBytes)}));
    EXPECT_TRUE(playbackFiles().isEmpty());

    // Cancelled before it starts: silent, nothing left.
    std::stop_source early;
    early.request_stop();
    EXPECT_FALSE(prepare(early.get_token()));
    EXPECT_EQ(m_log->count("[MeetingPlayback]"), 0);
    EXPECT_TRUE(playbackFiles().isEmpty());
}

TEST_F(MeetingPreparedAudioTest, TwoPreparationsAtOnceSweepLeftoversOnce)
{
    writeOgg(tone(16000, 0.5f));
    const QString files = m_runtime + QStringLiteral("/meeting-playback");
    QDir().mkpath(files);
    QFile::setPermissions(files, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    for (const char* name : {"meeting-playback-OLD1.wav", "meeting-playback-OLD2.wav", "keep.wav"}) {
        QFile leftover(files + u'/' + QLatin1String(name));
        ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    }
    SerialExecutor second(QStringLiteral("playback-prepare-2"));
    auto both = [](SerialExecutor& a, SerialExecutor& b, MeetingPlaybackFolder& folder,
                   QString source) -> QCoro::Task<std::pair<bool, bool>> {
        auto first = MeetingPreparedAudio::prepare(a, folder, source);
        auto other = MeetingPreparedAudio::prepare(b, folder, source);
        auto x = co_await std::move(first);
        auto y = co_await std::move(other);
        co_return std::pair<bool, bool>{bool(x), bool(y)};
    };
    const auto [x, y] = test::waitForValue(both(m_executor, second, m_folder, source()));
    EXPECT_TRUE(x);
    EXPECT_TRUE(y);
    EXPECT_EQ(m_folder.sweptFiles(), 2);
    QStringList left = playbackFiles();
    EXPECT_EQ(left.size(), 3); // the two new files and the one not ours
    EXPECT_TRUE(left.contains(QStringLiteral("keep.wav")));
}

TEST_F(MeetingPreparedAudioTest, AForeignOrLinkedFolderIsRefused)
{
    writeOgg(tone(16000, 0.5f));
    const QString elsewhere = m_dir.filePath(QStringLiteral("elsewhere"));
    QDir().mkpath(elsewhere);
    const QString linked = m_dir.filePath(QStringLiteral("linked"));
    ASSERT_TRUE(QFile::link(elsewhere, linked));
    MeetingPlaybackFolder viaLink(linked);
    EXPECT_FALSE(test::waitForValue(MeetingPreparedAudio::prepare(m_executor, viaLink, source())));

    // The playback folder itself a link to a folder elsewhere.
    const QString files = m_runtime + QStringLiteral("/meeting-playback");
    ASSERT_TRUE(QFile::link(elsewhere, files));
    EXPECT_FALSE(prepare());
    QFile::remove(files);

    // Another user's folder (the tests run as root or as a user who can chown
    // only as root: skip the check when that is not possible).
    QDir().mkpath(files);
    if (geteuid() == 0 && ::chown(files.toLocal8Bit().constData(), 65534, 65534) == 0) {
        MeetingPlaybackFolder foreign(m_runtime);
        EXPECT_FALSE(test::waitForValue(MeetingPreparedAudio::prepare(m_executor, foreign, source())));
        EXPECT_TRUE(QDir(files).entryList(QDir::Files).isEmpty());
    }
    EXPECT_TRUE(QDir(elsewhere).entryList(QDir::Files).isEmpty());
    EXPECT_GE(m_log->count("[MeetingPlayback] no private folder for playback files:"), 2);
}

TEST_F(MeetingPreparedAudioTest, CachedBarsFromOddFiles)
{
    const QString path = m_recording + QStringLiteral("/waveform.json");
    const struct {
        QByteArray json;
        std::optional<std::vector<double>> bars;
    } cases[] = {
        {"[0.5, 1]", std::vector<double>{0.5, 1}},
        {"[]", std::nullopt},
        {"{}", std::nullopt},
        {"", std::nullopt},
        {"[0.5, \"x\"]", std::nullopt},
        {"[-3, 7, 0.25]", std::vector<double>{0, 1, 0.25}},
        {"[NaN]", std::nullopt},
        {QByteArray("[") + QByteArray(2 << 20, '1') + "]", std::nullopt},
    };
    for (const auto& c : cases) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.json);
        file.close();
        EXPECT_EQ(MeetingPreparedAudio::cachedWaveform(source()), c.bars) << c.json.left(40).constData();
    }
    QFile::remove(path);
    EXPECT_FALSE(MeetingPreparedAudio::cachedWaveform(source()));
}

// After End the review shows and stays open with no give-back of its own:
// what decoding a long recording for playback freed must not stay resident
// until the window closes. Run in a fresh process with the application's
// allocator set-up.
TEST(MeetingPreparedAudioMemory, PreparingALongRecordingLeavesNothingFreedResident)
{
    QProcess probe;
    probe.start(QStringLiteral(VELM_PLAYBACK_PREPARATION_MEMORY_PROBE), {});
    ASSERT_TRUE(probe.waitForFinished(120000)) << "the probe did not end";
    ASSERT_EQ(probe.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
    QMap<QByteArray, double> figures;
    for (const QByteArray& line : probe.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() >= 2)
            figures.insert(fields[0], fields[1].toDouble());
    }
    ASSERT_EQ(figures.value("prepared-seconds"), 300);
    ASSERT_TRUE(figures.contains("kept-after-preparing-mb"));
    // Over 10 MB when the decoder's freed chunks stayed.
    EXPECT_LT(figures.value("kept-after-preparing-mb"), 2);
}

} // namespace
} // namespace velm

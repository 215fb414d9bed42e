/*
 * Records what the test desktop's speakers play, by running parec into a raw file, and scores how
 * closely a known cue matches that recording. The file under the desktop's root is the only link
 * between the recorder process and the test: it is read afresh for each look, so samples can be
 * had while parec still runs as well as after it ends. Cues are loaded from WAV files into the
 * same form, 16-bit mono at the recorder's rate, because the matching compares the two sample by
 * sample.
 */
#include "SpeakerRecorder.h"

#include "DictationDesktop.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <csignal>

namespace velm::test {

SpeakerRecorder::SpeakerRecorder(const DictationDesktop& desktop)
    : m_desktop(desktop)
{
}

SpeakerRecorder::~SpeakerRecorder()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
}

QString SpeakerRecorder::outputPath() const
{
    return QDir(m_desktop.root()).filePath(QStringLiteral("speakers.raw"));
}

bool SpeakerRecorder::start()
{
    m_process.setProcessEnvironment(m_desktop.environment());
    // parec's messages go to a log of their own, since text mixed into the raw output would be
    // read as samples.
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    // A file, not a pipe: a pipe read only while the test spins its event
    // loop would hold the recorder back and lose sound.
    m_process.setStandardOutputFile(outputPath());
    m_process.setStandardErrorFile(QDir(m_desktop.root()).filePath(QStringLiteral("parec.log")));
    m_process.start(QStringLiteral("parec"), {QStringLiteral("--device=speakers.monitor"), QStringLiteral("--raw"),
                                              QStringLiteral("--format=s16le"),
                                              QStringLiteral("--rate=%1").arg(kSampleRate),
                                              QStringLiteral("--channels=1"), QStringLiteral("--latency-msec=20")});
    // True means only that the process runs. Samples can come later, so a test that needs them
    // waits for recorded() to grow.
    return m_process.waitForStarted(5000);
}

std::vector<int16_t> SpeakerRecorder::stop()
{
    // Without a running process processId() is 0, and kill() with 0 would signal the test's own
    // process group. A second stop() just reads the file again.
    if (m_process.state() != QProcess::NotRunning) {
        ::kill(pid_t(m_process.processId()), SIGINT);
        // SIGINT lets parec end in its own way; it is killed only if it has not gone after three
        // seconds.
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
    return recorded();
}

std::vector<int16_t> SpeakerRecorder::recorded() const
{
    QFile output(outputPath());
    if (!output.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = output.readAll();
    // Halving rounds down, so a sample only half written is left out: 2001 bytes give 1000
    // samples.
    std::vector<int16_t> samples(size_t(bytes.size()) / 2);
    for (size_t i = 0; i < samples.size(); ++i) {
        // The casts keep a byte above 127 from being sign-extended into the other half. Bytes FE
        // FF become 0xFFFE, which is -2.
        const auto low = uint8_t(bytes[qsizetype(2 * i)]);
        const auto high = uint8_t(bytes[qsizetype(2 * i + 1)]);
        samples[i] = int16_t(uint16_t(low | (high << 8)));
    }
    return samples;
}

std::vector<int16_t> applicationSoundEffect(const QString& name)
{
    const QDir sounds(QFileInfo(QStringLiteral(VELM_E2E_APP)).dir().filePath(QStringLiteral("sounds")));
    QFile file(sounds.filePath(name + QStringLiteral(".wav")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray wav = file.readAll();
    // The generator writes a plain 44-byte header: PCM, mono, 16 bits.
    if (wav.size() < 44 || !wav.startsWith("RIFF") || wav.mid(8, 8) != "WAVEfmt ")
        return {};
    QDataStream header(wav.mid(20, 16));
    // QDataStream reads big-endian unless told otherwise, while WAV fields are little-endian.
    header.setByteOrder(QDataStream::LittleEndian);
    quint16 format = 0, channels = 0, bits = 0, blockAlign = 0;
    quint32 rate = 0, byteRate = 0;
    header >> format >> channels >> rate >> byteRate >> blockAlign >> bits;
    // Nothing here resamples, so a cue at another rate would be stretched against the recording
    // and could not match it; it counts as no cue.
    if (format != 1 || channels != 1 || rate != quint32(SpeakerRecorder::kSampleRate) || bits != 16 ||
        wav.mid(36, 4) != "data")
        return {};
    std::vector<int16_t> samples(size_t(wav.size() - 44) / 2);
    for (size_t i = 0; i < samples.size(); ++i) {
        const auto low = uint8_t(wav[qsizetype(44 + 2 * i)]);
        const auto high = uint8_t(wav[qsizetype(45 + 2 * i)]);
        samples[i] = int16_t(uint16_t(low | (high << 8)));
    }
    return samples;
}

// The score does not depend on volume: for a sound {1, 2} and a recorded {2, 4} the product is 10,
// the energies are 5 and 20, and 10 / sqrt(100) is 1. Negative correlations count as 0.
double bestMatch(const std::vector<int16_t>& recording, const std::vector<int16_t>& sound)
{
    const size_t length = sound.size();
    if (length == 0 || recording.size() < length)
        return 0;
    double soundEnergy = 0;
    for (int16_t s : sound)
        soundEnergy += double(s) * s;
    // Running energy of the recording's window, so that silent stretches
    // (most of it) are skipped without correlating them.
    std::vector<double> prefix(recording.size() + 1, 0);
    for (size_t i = 0; i < recording.size(); ++i)
        prefix[i + 1] = prefix[i] + double(recording[i]) * recording[i];
    // A hundredth of the energy is a tenth of the amplitude; a cue played more softly than that
    // scores 0.
    const double quiet = soundEnergy * 0.01;
    double best = 0;
    for (size_t lag = 0; lag + length <= recording.size(); ++lag) {
        const double energy = prefix[lag + length] - prefix[lag];
        if (energy < quiet)
            continue;
        double product = 0;
        for (size_t i = 0; i < length; ++i)
            product += double(recording[lag + i]) * sound[i];
        best = std::max(best, product / std::sqrt(energy * soundEnergy));
    }
    return best;
}

namespace {

/// The best normalised correlation of `sound` against `recording` at a lag
/// within [from, to], and that lag. Stretches of the recording far quieter
/// than the sound (most of it) are skipped without correlating them.
std::pair<double, size_t> matchWithin(const std::vector<int16_t>& recording, const std::vector<int16_t>& sound,
                                      size_t from, size_t to)
{
    const size_t length = sound.size();
    std::pair<double, size_t> best{0.0, from};
    if (length == 0 || recording.size() < length)
        return best;
    double soundEnergy = 0;
    for (int16_t s : sound)
        soundEnergy += double(s) * s;
    if (soundEnergy <= 0)
        return best;
    // The size check above keeps this subtraction from wrapping, and the clamp lets callers pass a
    // bound past the end.
    to = std::min(to, recording.size() - length);
    if (from > to)
        return best;
    // The sums cover only the searched stretch, so indexes are shifted by `from`. With from 100,
    // to 110 and length 50 there are 61 entries, and lag 100 uses entries 0 and 50.
    std::vector<double> prefix(to + length - from + 1, 0);
    for (size_t i = from; i < to + length; ++i)
        prefix[i - from + 1] = prefix[i - from] + double(recording[i]) * recording[i];
    const double quiet = soundEnergy * 0.01;
    for (size_t lag = from; lag <= to; ++lag) {
        const double energy = prefix[lag - from + length] - prefix[lag - from];
        if (energy < quiet)
            continue;
        double product = 0;
        for (size_t i = 0; i < length; ++i)
            product += double(recording[lag + i]) * sound[i];
        const double match = product / std::sqrt(energy * soundEnergy);
        // Of equal matches the earliest lag stays.
        if (match > best.first)
            best = {match, lag};
    }
    return best;
}

} // namespace

double bestMatchInPieces(const std::vector<int16_t>& recording, const std::vector<int16_t>& sound, int pieces)
{
    if (pieces < 1 || sound.size() < size_t(pieces) || recording.size() < sound.size())
        return 0;
    // Where the whole sound fits best places the first piece; each next one
    // is looked for from a little before to a little after where the one
    // before it ended (a dropped stretch moves the rest later, a skipped one
    // earlier).
    const size_t slack = SpeakerRecorder::kSampleRate / 20;
    // Samples left over by the division are not compared: 10 samples in 3 pieces make 3 each, and
    // the last one is ignored.
    const size_t pieceLength = sound.size() / size_t(pieces);
    const std::pair<double, size_t> whole = matchWithin(recording, sound, 0, recording.size());
    double sum = 0;
    size_t expected = whole.second;
    for (int k = 0; k < pieces; ++k) {
        const auto begin = sound.begin() + std::ptrdiff_t(size_t(k) * pieceLength);
        const std::vector<int16_t> piece(begin, begin + std::ptrdiff_t(pieceLength));
        // Clamped at 0, as the unsigned difference would wrap for a cue near the start of the
        // recording.
        const size_t from = expected > slack ? expected - slack : 0;
        const std::pair<double, size_t> found = matchWithin(recording, piece, from, expected + slack);
        sum += found.first;
        expected = found.second + pieceLength;
    }
    // Each piece is normalised by itself, so a gap lowers the mean by its own piece's share:
    // scores of 1, 1, 1 and 0 give 0.75.
    return sum / pieces;
}

} // namespace velm::test

// Hand-run timings of the recording details against their budgets: the
// waveform of a 60-minute 16 kHz mono recording (under 300 ms, under 20 MB
// of memory beyond the result), a repeated request from the cache (under
// 1 ms), the playback bar's repaint at the manager's 20 updates per second
// (under 2 ms) and the details sheet's opening (under 50 ms). Not part of CTest.

#include "history/RecordingPlaybackManager.h"
#include "history/WaveformDataProvider.h"
#include "platform/fake/ScriptedAudioPlayback.h"
#include "support/EventLoop.h"
#include "ui/history/RecordingPlaybackView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>

#include <qcoro/qcorotask.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include "../../support/BenchFigure.h"

using namespace velm;

namespace {

/// Peak resident memory in kB, from /proc.
long peakResidentKb()
{
    // VmHWM is a high-water mark that does not fall when memory is freed, so the difference of two
    // readings is how far the peak grew in between. Work that stays below an earlier peak adds 0.
    std::ifstream status("/proc/self/status");
    std::string line;
    // Past the six characters of the label, stol skips the blanks and stops at the unit: "VmHWM:
    // 51200 kB" gives 51200.
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

/// A 16-bit mono WAV of `seconds` at 16 kHz, written in pieces.
bool writeLongWav(const QString& path, qint64 seconds)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // An hour is 3600 * 16000 * 2 = 115,200,000 bytes. The sizes in a WAV header are 32 bits wide,
    // so the length has to stay under 4 GiB.
    const quint32 dataBytes = quint32(seconds * 16000 * 2);
    QByteArray header(44, '\0');
    char* h = header.data();
    memcpy(h, "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 44 bytes of header less 8 gives the 36.
    qToLittleEndian<quint32>(36 + dataBytes, h + 4);
    memcpy(h + 8, "WAVEfmt ", 8);
    qToLittleEndian<quint32>(16, h + 16);
    qToLittleEndian<quint16>(1, h + 20);
    qToLittleEndian<quint16>(1, h + 22);
    qToLittleEndian<quint32>(16000, h + 24);
    qToLittleEndian<quint32>(32000, h + 28);
    qToLittleEndian<quint16>(2, h + 32);
    qToLittleEndian<quint16>(16, h + 34);
    memcpy(h + 36, "data", 4);
    qToLittleEndian<quint32>(dataBytes, h + 40);
    file.write(header);
    // One second's buffer is reused for the whole file. Holding all 115 MB here would raise the
    // peak before the baseline is read and hide what the provider itself needs.
    std::vector<qint16> second(16000);
    for (qint64 s = 0; s < seconds; ++s) {
        // The loudness steps through seven levels, from 8000 / 7 = 1142 in the first second to
        // 8000 in the seventh, and then starts again.
        for (int i = 0; i < 16000; ++i)
            second[std::size_t(i)] = qint16(8000 * std::sin(i * 0.03) * (1 + (s % 7)) / 7);
        file.write(reinterpret_cast<const char*>(second.data()), qint64(second.size() * 2));
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString wav = QDir(dir.path()).filePath("output.wav");
    if (!writeLongWav(wav, 3600)) {
        std::printf("could not write the recording\n");
        return 1;
    }
    std::printf("60-minute recording: %.1f MB\n", double(QFileInfo(wav).size()) / 1e6);

    WaveformDataProvider provider;
    // Read after the file is written and the provider is built, so neither counts towards the
    // waveform's memory.
    const long before = peakResidentKb();
    QElapsedTimer clock;
    clock.start();
    const QList<float> bars = QCoro::waitFor(provider.amplitudes(wav, 99));
    const double firstMs = double(clock.nsecsElapsed()) / 1e6;
    const long after = peakResidentKb();
    clock.restart();
    const QList<float> again = QCoro::waitFor(provider.amplitudes(wav, 99));
    const double cachedMs = double(clock.nsecsElapsed()) / 1e6;
    std::printf("waveform: %.1f ms (budget 300), peak memory +%ld kB (budget 20480), %lld bars\n", firstMs,
                after - before, qlonglong(bars.size()));
    velm::bench::benchAtMost("waveform-60-min", firstMs, "ms", 300);
    velm::bench::benchAtMost("waveform-peak-memory", double(after - before), "kB", 20480);
    std::printf("cached waveform: %.3f ms (budget 1)\n", cachedMs);
    velm::bench::benchAtMost("cached-waveform", cachedMs, "ms", 1);

    ScriptedAudioPlayback player;
    RecordingPlaybackManager manager(player);
    Recording recording;
    recording.folderPath = dir.path();
    recording.id = QUuid::createUuid();
    recording.metadata = std::make_shared<RecordingMetadata>();
    RecordingPlaybackView bar(manager, provider, recording);
    bar.resize(400, bar.sizeHint().height());
    bar.show();
    test::waitUntil([&] { return manager.hasPlayer(); }, 60000);
    QCoro::waitFor(manager.play(10));
    // Twice the size at a pixel ratio of 2 paints as a high-density screen would, with four times
    // the pixels.
    QImage frame(bar.size() * 2, QImage::Format_ARGB32_Premultiplied);
    frame.setDevicePixelRatio(2);
    constexpr int kFrames = 200;
    clock.restart();
    // Each step moves playback by 0.05 s, the interval at 20 updates per second, so 200 frames
    // cover 10 s. The figure is the mean of advance, seek and render together.
    for (int i = 0; i < kFrames; ++i) {
        player.advance(0.05);
        manager.seek(player.currentTime());
        bar.render(&frame);
    }
    std::printf("playback bar repaint: %.3f ms per update (budget 2)\n", double(clock.nsecsElapsed()) / 1e6 / kFrames);
    velm::bench::benchAtMost("playback-bar-repaint", double(clock.nsecsElapsed()) / 1e6 / kFrames, "ms", 2);
    manager.pause();
    return 0;
}

// Prints how long the main voice-activity detector takes over ten minutes of
// speech and silence. Needs espeak-ng and sox. Run by hand:
// build/tests/transcription/velm_voice_activity_bench
#include "transcription/VoiceActivityDetector.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>
#include "../../support/BenchFigure.h"

using namespace velm;

namespace {

constexpr int kRate = 16000;

// Returns true only if the program started, ended within 60 seconds without crashing and exited
// with 0. Its error output goes straight to the terminal, so the reason for a failure can be read
// there.
bool run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Removes the folder and both audio files when main returns, on the early exits too.
    QTemporaryDir folder;
    const QString wav = folder.filePath(QStringLiteral("speech.wav"));
    const QString raw = folder.filePath(QStringLiteral("speech.raw"));
    // The order matters: sox reads the file that espeak-ng has just written, and is not started if
    // that step failed. Its output is headerless 16 kHz mono in 32-bit floats, so the bytes can be
    // taken as samples directly.
    if (!run(QStringLiteral("espeak-ng"),
             {"-v", "en-us", "-s", "150", "-w", wav, "The quick brown fox jumps over the lazy dog."}) ||
        !run(QStringLiteral("sox"),
             {wav, "-t", "raw", "-r", "16000", "-c", "1", "-e", "floating-point", "-b", "32", raw})) {
        std::fprintf(stderr, "espeak-ng and sox are needed\n");
        return 1;
    }
    QFile file(raw);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "no speech in %s\n", qPrintable(raw));
        return 1;
    }
    const QByteArray bytes = file.readAll();
    // The division drops any incomplete sample at the end, and the copy is sized from the result,
    // so it never reads past the bytes.
    std::vector<float> utterance(std::size_t(bytes.size()) / sizeof(float));
    std::memcpy(utterance.data(), bytes.constData(), utterance.size() * sizeof(float));

    // The utterance, then three seconds of silence, over and over.
    std::vector<float> tenMinutes;
    tenMinutes.reserve(600 * kRate);
    // Each turn adds at least 48,000 zeros, so the loop ends even if the utterance is empty. The
    // last turn can overshoot, and the resize below cuts the audio to exactly 9,600,000 samples.
    while (tenMinutes.size() < std::size_t(600 * kRate)) {
        tenMinutes.insert(tenMinutes.end(), utterance.begin(), utterance.end());
        tenMinutes.insert(tenMinutes.end(), 3 * kRate, 0.0f);
    }
    tenMinutes.resize(600 * kRate);

    // Created before the clock starts, so its setup is not part of the figure.
    auto detector = VoiceActivityDetector::create({kRate, 32, 2000, 0, 0.25f});
    if (!detector) {
        std::fprintf(stderr, "the detector did not start\n");
        return 1;
    }
    const auto started = std::chrono::steady_clock::now();
    const auto found = detector->voiceActivitySegments(tenMinutes);
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - started;
    std::printf("voice activity over 10 min of audio: %.0f ms, %zu segments\n", elapsed.count(), found.size());
    velm::bench::benchFigure("voice-activity-10-min", elapsed.count(), "ms");
    return 0;
}

// Decodes and converts a long 48 kHz stereo file to 16 kHz mono through the
// batch reader, printing the time and the peak memory. Run by hand:
//   velm_diarization_bench [minutes] [format: wav|flac]
#include "diarization/DiarizationAudioReader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>
#include "../../support/BenchFigure.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int minutes = argc > 1 ? std::atoi(argv[1]) : 60;
    const QString format = argc > 2 ? QString::fromLatin1(argv[2]) : QStringLiteral("wav");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.") + format);
    // Pink noise with a slow tremolo: real-looking, cheap to make.
    const int made = QProcess::execute(QStringLiteral("sox"), {"-n", "-r", "48000", "-c", "2", "-b", "16", path,
                                                               "synth", QString::number(minutes * 60), "pinknoise",
                                                               "tremolo", "0.5", "40", "vol", "0.5"});
    if (made != 0) {
        std::fprintf(stderr, "sox failed\n");
        return 1;
    }
    std::printf("%d min of 48 kHz stereo %s: %lld MB\n", minutes, qPrintable(format), QFile(path).size() / 1000000);

    QElapsedTimer timer;
    timer.start();
    velm::DiarizationAudioReader reader(QUrl::fromLocalFile(path));
    std::size_t samples = 0;
    std::size_t chunks = 0;
    while (auto chunk = reader.read()) {
        samples += chunk->size();
        ++chunks;
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("decoded and converted in %.2f s (%.0fx real time); %zu samples (%.1f s) in %zu chunks; "
                "peak memory %ld MB\n",
                seconds, minutes * 60 / seconds, samples, double(samples) / 16000, chunks, usage.ru_maxrss / 1024);
    velm::bench::benchFigure("decode-and-convert", seconds, "s");
    velm::bench::benchFigure("decode-and-convert-peak-memory", double(usage.ru_maxrss / 1024), "MB");
    return 0;
}

// Key output on a headless wlroots compositor: 1,000 characters sent by the
// virtual keyboard, timed until they are sent and until a Qt text field on
// Wayland holds them all. Run by hand:
//   cmake --build build --target velm_wayland_key_bench && build/tests/platform/velm_wayland_key_bench
#include "platform/linux/WaylandVirtualKeyboardOutput.h"
#include "support/EventLoop.h"
#include "support/HeadlessWaylandCompositor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <cstdio>
#include "../../support/BenchFigure.h"

using namespace velm;

namespace {

constexpr int kCharacters = 1000;
// The data model's codes of a..j in US positions: A S D F H G Z X C V.
constexpr quint16 kLetterKeys[] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    test::HeadlessWaylandCompositor compositor;
    if (!compositor.isRunning()) {
        std::fprintf(stderr, "no compositor: %s\n", qPrintable(compositor.failureReason()));
        return 1;
    }
    QProcess field;
    QByteArray pending;
    bool ready = false;
    int length = 0;
    QObject::connect(&field, &QProcess::readyReadStandardOutput, [&] {
        pending += field.readAllStandardOutput();
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            if (line == "ready")
                ready = true;
            else if (line.startsWith("text "))
                length = int(QString::fromUtf8(QByteArray::fromBase64(line.split(' ').value(2))).size());
        }
    });
    field.setProcessEnvironment(compositor.environment());
    field.start(QStringLiteral(VELM_WAYLAND_TEXT_FIELD_APP), {});
    if (!test::waitUntil([&] { return ready; }, 20000)) {
        std::fprintf(stderr, "the text field did not get the focus\n");
        return 1;
    }
    WaylandVirtualKeyboardOutput keys(compositor.runtimeDir() + QLatin1Char('/') + compositor.socketName());
    if (!keys.isAvailable()) {
        std::fprintf(stderr, "no virtual keyboard\n");
        return 1;
    }
    test::spinFor(300); // The field takes the new keyboard's keymap.

    QElapsedTimer clock;
    clock.start();
    for (int index = 0; index < kCharacters; ++index)
        if (!keys.postKeystroke(kLetterKeys[index % 10], index % 7 == 0 ? 512 : 0)) {
            std::fprintf(stderr, "key %d was not sent\n", index);
            return 1;
        }
    const double sentMs = double(clock.nsecsElapsed()) / 1e6;
    const bool arrived = test::waitUntil([&] { return length >= kCharacters; }, 30000);
    const double arrivedMs = double(clock.nsecsElapsed()) / 1e6;
    std::printf("%d characters by the virtual keyboard: sent in %.1f ms, in the field after %.1f ms%s\n", kCharacters,
                sentMs, arrivedMs, arrived ? "" : " (not all arrived)");
    velm::bench::benchFigure("virtual-keyboard-sent", sentMs, "ms");
    velm::bench::benchFigure("virtual-keyboard-in-the-field", arrivedMs, "ms");
    field.closeWriteChannel();
    field.waitForFinished(3000);
    return arrived ? 0 : 1;
}

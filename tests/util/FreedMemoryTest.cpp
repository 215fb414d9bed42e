#include "support/EventLoop.h"
#include "util/FreedMemory.h"

#include <QCoreApplication>
#include <QMap>
#include <QProcess>
#include <QThread>
#include <QThreadPool>

#include <memory>

#include <gtest/gtest.h>

namespace {

/// The probe's "name value" lines.
QMap<QByteArray, double> probeFigures()
{
    QProcess probe;
    probe.start(QStringLiteral(VELM_FREED_MEMORY_PROBE), {});
    if (!probe.waitForFinished(60000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        return {};
    QMap<QByteArray, double> figures;
    for (const QByteArray& line : probe.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() >= 2)
            figures.insert(fields[0], fields[1].toDouble());
    }
    return figures;
}

// The allocator as the application sets it up: a frame's picture reuses the
// pages the previous frame's freed, and what any thread freed is no longer
// resident once returned at an idle point.
TEST(FreedMemory, FramePicturesReuseFreedPagesAndIdlePointsGiveThemBack)
{
    const QMap<QByteArray, double> figures = probeFigures();
    ASSERT_TRUE(figures.contains("second-picture-faulted-pages")) << "the probe did not run";
    ASSERT_TRUE(figures.contains("kept-after-return-mb"));
    // 4,000 pages when the picture is mapped afresh.
    EXPECT_LT(figures.value("second-picture-faulted-pages"), 100);
    EXPECT_LT(figures.value("kept-after-return-mb"), 4) << "of 3 x 24 MB freed";
}

// The launch's idle point says when the pages went back: on the main
// thread, and never to an object that is gone by then.
TEST(FreedMemory, AGiveBackTellsTheMainThreadOnlyWhileItsContextLives)
{
    QObject context;
    QThread* toldOn = nullptr;
    velm::FreedMemory::returnToSystemThen(&context, [&] { toldOn = QThread::currentThread(); });
    ASSERT_TRUE(velm::test::waitUntil([&] { return toldOn != nullptr; }));
    EXPECT_EQ(toldOn, QCoreApplication::instance()->thread());

    auto gone = std::make_unique<QObject>();
    int told = 0;
    velm::FreedMemory::returnToSystemThen(gone.get(), [&] { ++told; });
    gone.reset();
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(10000));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(told, 0);
}

} // namespace

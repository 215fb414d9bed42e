// The input tests' main: the X11 suites need the application on a real X
// server, so when they are selected an Xvfb is started before QApplication
// and the xcb platform is used; the other suites run off screen. A program
// built with VELM_EVERY_SUITE_ON_X11 runs every suite on the X server.
#include "XvfbServer.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace {

bool selectsX11Suites(int argc, char** argv)
{
#ifdef VELM_EVERY_SUITE_ON_X11
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    return true;
#endif
    for (int index = 1; index < argc; ++index) {
        const QByteArray argument(argv[index]);
        if (argument.startsWith("--gtest_list_tests"))
            return false;
        if (argument.startsWith("--gtest_filter="))
            return argument.mid(15).startsWith("X11");
    }
    return true; // The whole binary, as a developer runs it.
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("VELMORANDINE_NO_JOURNAL", "1");
    // Read before GoogleTest takes its flags out of the arguments.
    const bool needsX11 = selectsX11Suites(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    std::unique_ptr<velm::test::XvfbServer> server;
    if (needsX11) {
        server = std::make_unique<velm::test::XvfbServer>();
        if (!server->isRunning()) {
            std::fprintf(stderr, "Xvfb could not be started\n");
            return 1;
        }
        qputenv("DISPLAY", server->display().toLocal8Bit());
        qputenv("QT_QPA_PLATFORM", "xcb");
    } else if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    int result = 0;
    {
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    return result;
}

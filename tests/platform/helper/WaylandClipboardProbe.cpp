// Drives the application's clipboard, on the route the session calls for,
// inside whatever session the environment names, for tests that run it under
// a compositor:
//   probe write TEXT   puts TEXT on the clipboard, prints "written" and keeps
//                      offering it until its standard input closes
//   probe read         prints the clipboard's text once it has any
// Exits 2 when the clipboard stays empty or the write is refused.
#include "platform/linux/DesktopSession.h"
#include "platform/linux/QtClipboardPasteboard.h"
#include "platform/linux/WaylandDataControlPasteboard.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QProcessEnvironment>
#include <QRasterWindow>
#include <QSocketNotifier>
#include <QThread>

#include <cstdio>
#include <unistd.h>

namespace {

void waitEvents(int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
}

int readClipboard(velm::Pasteboard& pasteboard)
{
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        if (pasteboard.hasText()) {
            std::fputs(pasteboard.text().toUtf8().constData(), stdout);
            return 0;
        }
        waitEvents(100);
    }
    std::fputs("the clipboard stayed empty\n", stderr);
    return 2;
}

int writeClipboard(velm::Pasteboard& pasteboard, const QString& text)
{
    velm::PasteboardItem item;
    item.formats.append({QStringLiteral("text/plain;charset=utf-8"), text.toUtf8()});
    if (!pasteboard.writeItems({item}, false)) {
        std::fputs("the clipboard refused the text\n", stderr);
        return 2;
    }
    std::puts("written");
    std::fflush(stdout);
    // A Wayland clipboard lives in its source program: keep serving it.
    QSocketNotifier stdinClosed(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&stdinClosed, &QSocketNotifier::activated, qApp, [&stdinClosed] {
        char buffer[64];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
            stdinClosed.setEnabled(false);
            QCoreApplication::quit();
        }
    });
    return QCoreApplication::exec();
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 2)
        return 64;

    // A mapped window, as the application has, so the compositor may give the
    // program a clipboard focus.
    QRasterWindow window;
    window.resize(200, 100);
    window.show();
    waitEvents(300);

    velm::DesktopSession session = velm::desktopSessionFromEnvironment(QProcessEnvironment::systemEnvironment());
    if (session.kind == velm::DisplaySessionKind::wayland)
        session.waylandGlobals = velm::WaylandClientConnection::probe();
    std::unique_ptr<velm::Pasteboard> pasteboard;
    if (session.clipboardRoute() == velm::ClipboardRoute::toolkit)
        pasteboard = std::make_unique<velm::QtClipboardPasteboard>();
    else
        pasteboard = std::make_unique<velm::WaylandDataControlPasteboard>();
    if (arguments.at(1) == QLatin1String("read"))
        return readClipboard(*pasteboard);
    if (arguments.at(1) == QLatin1String("write") && arguments.size() == 3)
        return writeClipboard(*pasteboard, arguments.at(2));
    return 64;
}

// The tray item on a desktop with an XEmbed tray and no status notifier
// host, for reading its menu as a screen reader does over the accessibility
// bus. Answers "ready" once up; then, per line on standard input:
//   popup   opens the tray's menu (as a click on the item does), "ok" once shown
//   close   closes it, "ok" once gone
//   window-icon   "ok" while the program's window icon is in place and unread
#include "shell/QtStatusTrayView.h"
#include "shell/StatusMenuItem.h"
#include "support/XEmbedTrayOwner.h"
#include "util/DeferredIconEngine.h"

#include <QAccessible>
#include <QApplication>
#include <QMenu>
#include <QPixmap>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {

velm::StatusMenuItem entry(const char* identifier, const char* title)
{
    velm::StatusMenuItem item;
    item.identifier = QString::fromLatin1(identifier);
    item.title = QString::fromLatin1(title);
    return item;
}

void answerWhen(std::function<bool()> done)
{
    if (done()) {
        fputs("ok\n", stdout);
        fflush(stdout);
        return;
    }
    QTimer::singleShot(20, [done] { answerWhen(done); });
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    velm::test::XEmbedTrayOwner tray(qEnvironmentVariable("DISPLAY"));
    // The application's root is asked for before the tray is made, as a
    // screen reader already running does.
    QAccessible::queryAccessibleInterface(&app);
    // The program's icon, counted as it is read.
    int programIconReads = 0;
    const QIcon programIcon = velm::DeferredIconEngine::icon([&programIconReads] {
        ++programIconReads;
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::red);
        return QIcon(pixmap);
    });
    QApplication::setWindowIcon(programIcon);
    velm::QtStatusTrayView view;
    velm::StatusMenuItem microphone = entry("status.menu.microphone", "Microphone:");
    microphone.submenu = {entry("", "USB Headset"), entry("", "Built-in Jack")};
    view.setMenu({entry("status.menu.toggle", "Toggle Recording"), microphone,
                  entry("status.menu.settings", "Settings..."), entry("status.menu.quit", "Quit")});

    QSocketNotifier commands(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&commands, &QSocketNotifier::activated, [&] {
        char buffer[256];
        if (!fgets(buffer, sizeof buffer, stdin)) {
            app.quit();
            return;
        }
        const QString command = QString::fromUtf8(buffer).trimmed();
        if (command == QLatin1String("popup")) {
            view.popUpMenu();
            answerWhen([&] { return view.menu()->isVisible(); });
        } else if (command == QLatin1String("window-icon")) {
            const bool kept = QApplication::windowIcon().cacheKey() == programIcon.cacheKey();
            fputs(!kept                   ? "the program's icon was replaced\n"
                  : programIconReads == 0 ? "ok\n"
                                          : "the program's icon was read\n",
                  stdout);
            fflush(stdout);
        } else if (command == QLatin1String("close")) {
            view.closeMenu();
            answerWhen([&] { return !view.menu()->isVisible(); });
        }
    });
    fputs(tray.ownsTray() && view.isHostAvailable() ? "ready\n" : "no tray\n", stdout);
    fflush(stdout);
    return app.exec();
}

#include "app/ApplicationEntry.h"

#include "app/ApplicationLifecycle.h"
#include "app/DesktopEntryIcon.h"
#include "app/SessionEndExit.h"
#include "app/SingleInstance.h"
#include "app/UncaughtExceptions.h"
#include "app/UnixSignalWatcher.h"
#include "audio/AudioServiceProbe.h"
#include "platform/linux/LogindShutdownWatcher.h"
#include "platform/linux/PulseSoundServer.h"
#include "ui/kit/KitAccessibility.h"
#include "ui/kit/ReturnKeyActivation.h"
#include "ui/motion/ScreenPacedAnimationDriver.h"
#include "util/Logger.h"
#include "util/RuntimeFolder.h"

#include <QApplication>
#include <QEvent>
#include <QSessionManager>
#include <QThreadPool>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace velm {

namespace {

/// The session manager's word that the session ends (XSMP's Die) reaches
/// the program as the toolkit's quit event: it is the session's end, told
/// to the lifecycle, not a bare end of the event loop. The lifecycle's own
/// quit passes.
class SessionManagerQuit final : public QObject {
public:
    explicit SessionManagerQuit(ApplicationLifecycle& lifecycle) : m_lifecycle(lifecycle) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Quit || watched != QCoreApplication::instance() || m_lifecycle.isQuitting())
            return false;
        m_lifecycle.endSession(QStringLiteral("the session manager ends the session"));
        return true;
    }

private:
    ApplicationLifecycle& m_lifecycle;
};

} // namespace

QStringList linksFromArguments(const QStringList& arguments)
{
    QStringList links;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i].startsWith(QLatin1String("velmorandine://"), Qt::CaseInsensitive) ||
            arguments[i].startsWith(QLatin1String("velmorandine-debug://"), Qt::CaseInsensitive))
            links << arguments[i];
    }
    return links;
}

int runApplication(int argc, char** argv, const LaunchSequence& launch)
{
    // Answer --version and --help without needing a display.
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument == "--version" || argument == "-v") {
            std::printf("velmorandine %s\n", VELM_VERSION);
            return 0;
        }
        if (argument == "--help" || argument == "-h") {
            std::printf("Usage: velmorandine [options] [velmorandine://link]\n"
                        "Voice input for the Linux desktop: press the shortcut, speak, and the text is\n"
                        "inserted into the focused application.\n\n"
                        "Options:\n"
                        "  -h, --help     Show this help and exit.\n"
                        "  -v, --version  Show the version and exit.\n");
            return 0;
        }
    }

    // A sound server that hangs would freeze every later audio call: it is
    // asked first, on a thread of its own, while the toolkit starts; the
    // answer is waited for (with a time limit) once this instance is the one.
    auto soundServer = std::make_shared<PulseSoundServer>();
    TimedWork soundServerProbe([soundServer] { soundServer->probe(); });

    // No Qt::AA_ShareOpenGLContexts here: it makes an OpenGL context (and
    // loads the driver) at every launch.
    // Exceptions that escape an event handler are reported and survived.
    RecoveringApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("velmorandine"));
    QApplication::setApplicationDisplayName(QStringLiteral("Velmorandine"));
    QApplication::setOrganizationDomain(QStringLiteral("velmorandine.com"));
    // The Wayland app id: the desktop entry's name, as the window class on
    // X11, so that the desktop finds the entry (name, icon) and one rule of
    // the compositor matches every window.
    QApplication::setDesktopFileName(QStringLiteral("velmorandine"));
    QApplication::setApplicationVersion(QStringLiteral(VELM_VERSION));
    // The windows, the window switcher and the meeting toasts show it.
    QApplication::setWindowIcon(DesktopEntryIcon::windowIcon(QApplication::applicationFilePath()));
    // A tray application: closing its last window leaves it running.
    QApplication::setQuitOnLastWindowClosed(false);
    // Keyboard users press the focused button with Return in every window.
    ReturnKeyActivation::install(&app);
    // Before any window: an interface Qt makes for a window is kept, so one
    // made before the factory would stay an unnamed client for good.
    KitAccessibility::install();
    // Before any animation: every fade and motion at most once per frame of
    // the screen. Destroyed before the application object, while Qt can still
    // take its clock back.
    ScreenPacedAnimationDriver animationPace;
    animationPace.install();

    const QStringList links = linksFromArguments(QApplication::arguments());
    // Before waiting for the sound server, so a second start hands over its link at once.
    SingleInstance singleInstance;
    singleInstance.alsoForwardTo(RuntimeFolder::otherSocketPaths(qEnvironmentVariable("XDG_RUNTIME_DIR"), ::geteuid()));
    if (!singleInstance.claim(links)) {
        if (!singleInstance.instanceDidNotAnswer())
            return 0;
        std::fprintf(stderr, "Velmorandine is running but not answering; the link was not handed over.\n");
        return 1;
    }

    // Offers a restart when the sound server does not answer.
    AudioServiceAlert audioServiceAlert;
    if (!ensureSoundServerResponds(soundServerProbe, *soundServer, audioServiceAlert))
        return 0;

    ApplicationLifecycle lifecycle;
    // The session's end is told by the session: SIGTERM or SIGHUP (systemd,
    // the session's teardown, the terminal closed), the session manager's
    // end (XSMP's Die) and logind's shutdown. Each stores what the user has
    // before the event loop turns again: the display may go the next moment.
    // The session manager's save request comes before a logout that the
    // user may still cancel: what the user has so far is stored, and the
    // program runs on.
    UnixSignalWatcher signalWatcher;
    QObject::connect(&signalWatcher, &UnixSignalWatcher::terminationRequested, &lifecycle,
                     [&lifecycle](int signalNumber) {
                         logMessage("Termination requested by signal", signalNumber);
                         lifecycle.endSession(QStringLiteral("signal %1").arg(signalNumber));
                     });
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &lifecycle, [&lifecycle](QSessionManager&) {
        lifecycle.storeAtSaveRequest(QStringLiteral("the session manager asked to save"));
    });
    SessionManagerQuit sessionManagerQuit(lifecycle);
    app.installEventFilter(&sessionManagerQuit);
    LogindShutdownWatcher shutdownWatcher;
    QObject::connect(&shutdownWatcher, &LogindShutdownWatcher::shutdownBegins, &lifecycle,
                     [&lifecycle, &shutdownWatcher] {
                         lifecycle.endSession(QStringLiteral("the system shuts down"));
                         shutdownWatcher.releaseDelay();
                     });

    // Quitting first stops taking links: a link handled while the services
    // are being finished or destroyed would reach half-destroyed parts.
    QObject::connect(&lifecycle, &ApplicationLifecycle::quitting, &singleInstance, &SingleInstance::close);
    // Also when the loop is ended without the lifecycle (before the launch's
    // own aboutToQuit handler destroys the services).
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &singleInstance, &SingleInstance::close);

    LaunchContext context{app, lifecycle, singleInstance, links};
    if (launch)
        launch(context);
    int status = 0;
    {
        SessionEndExit sessionEnd(lifecycle);
        status = app.exec();
    }
    // Work still running on the pool (a note being prepared) uses the font
    // database, which the application object takes down as it goes.
    QThreadPool::globalInstance()->waitForDone();
    return status;
}

} // namespace velm

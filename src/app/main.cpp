#include "audio/AudioServiceProbe.h"
#include "platform/linux/PulseSoundServer.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>

int main(int argc, char** argv)
{
    // Answer --version and --help without needing a display.
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument == "--version" || argument == "-v") {
            std::printf("velmorandine %s\n", VELM_VERSION);
            return 0;
        }
        if (argument == "--help" || argument == "-h") {
            std::printf("Usage: velmorandine [options]\n"
                        "Voice input for the Linux desktop: press the shortcut, speak, and the text is\n"
                        "inserted into the focused application.\n\n"
                        "Options:\n"
                        "  -h, --help     Show this help and exit.\n"
                        "  -v, --version  Show the version and exit.\n");
            return 0;
        }
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("velmorandine"));
    QApplication::setApplicationDisplayName(QStringLiteral("Velmorandine"));
    QApplication::setOrganizationDomain(QStringLiteral("velmorandine.com"));
    QApplication::setApplicationVersion(QStringLiteral(VELM_VERSION));
    QApplication::setQuitOnLastWindowClosed(false);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addVersionOption();
    parser.process(app);

    // A sound server that hangs would freeze every later audio call; ask it
    // first, with a time limit, and offer a restart when it does not answer.
    velm::PulseSoundServer soundServer;
    velm::AudioServiceAlert audioServiceAlert;
    if (!velm::ensureSoundServerResponds(soundServer, audioServiceAlert))
        return 0;

    return app.exec();
}

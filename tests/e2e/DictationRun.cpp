#include "DictationRun.h"

#include "ModeFixture.h"
#include "support/EventLoop.h"
#include "support/PipeSourceFeeder.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace velm::test {

const QStringList DictationRun::kToggleKeys{QStringLiteral("Control_L"), QStringLiteral("Alt_L"),
                                            QStringLiteral("space")};
const QStringList DictationRun::kPushToTalkKeys{QStringLiteral("F9")};

namespace {

/// The lines the README gives sway users for its configuration, as commands.
QStringList readmeSwayRules()
{
    QFile file(QStringLiteral(VELM_E2E_README));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(file.readAll());
    const qsizetype start = text.indexOf(QStringLiteral("### On a Wayland desktop"));
    const qsizetype end = text.indexOf(QStringLiteral("\n### "), start + 1);
    static const QRegularExpression fence(QStringLiteral("```\\n(.*?)```"),
                                          QRegularExpression::DotMatchesEverythingOption);
    QStringList rules;
    for (const QRegularExpressionMatch& match : fence.globalMatch(text.mid(start, end - start)))
        for (const QString& line : match.captured(1).split(QLatin1Char('\n')))
            if (!line.trimmed().isEmpty())
                rules << line.trimmed();
    return rules;
}

/// The README's rules for sway. A Wayland window cannot decline the focus:
/// the recording window and the pill keep off it, and off the tiles, only by
/// the compositor's rules, as on X11 by their hints.
bool applySwayRules(const DictationDesktop& desktop)
{
    const QStringList rules = readmeSwayRules();
    if (rules.isEmpty())
        return false;
    for (const QString& rule : rules)
        if (!desktop.compositorCommand(rule))
            return false;
    return true;
}

} // namespace

DictationRun::DictationRun() = default;

DictationRun::~DictationRun()
{
    keys.reset();
    if (app)
        app->stop();
    if (field)
        field->stop();
    desktop.stop();
}

QString DictationRun::start(DictationDesktop::Session session)
{
    const bool wayland = session != DictationDesktop::Session::x11;
    QString error = desktop.start(session);
    if (!error.isEmpty())
        return error;
    endpoint = std::make_unique<SpeechEndpoint>(SpeechEndpoint::Expectation{answer, 1.5, 0.02});
    if (!endpoint->listen())
        return QStringLiteral("the speech endpoint could not listen");
    error = writeMode ? writeMode(desktop, endpoint->port()) : writeLoopbackSpeechMode(desktop, endpoint->port());
    if (!error.isEmpty())
        return error;
    speech = synthesiseSpeech(desktop.root(), QString::fromLatin1(kSentence), DictationDesktop::kMicrophoneRate);
    if (speech.size() < size_t(DictationDesktop::kMicrophoneRate))
        return QStringLiteral("espeak-ng or sox failed");
    // A tail of silence, so that the end of the sentence is in the recording
    // before the key that stops it.
    speech.resize(speech.size() + DictationDesktop::kMicrophoneRate * 4 / 10, 0);
    if (!desktop.microphone().isOpen())
        return QStringLiteral("the microphone pipe could not be opened");

    field = std::make_unique<TextFieldApp>();
    if (!field->start(desktop))
        return QStringLiteral("the text-field program did not get the focus");
    // A Wayland compositor takes a clipboard from a toolkit only with an
    // input event's serial, which nothing has given the field yet.
    const bool copied =
        wayland ? desktop.run(QStringLiteral("wl-copy"), {QStringLiteral("--"), QString::fromLatin1(kClipboard)}) == 0
                : field->setClipboard(QString::fromLatin1(kClipboard));
    if (!copied)
        return QStringLiteral("the user's clipboard could not be set");
    app = std::make_unique<VelmorandineProcess>(desktop);
    app->setTerminal(appTerminal);
    // The test's programs are on Qt's Wayland plugin; the application chooses
    // its own, as a user's would, which is XWayland where there is one.
    QProcessEnvironment appEnvironment = desktop.environment();
    if (session == DictationDesktop::Session::waylandWithXWayland)
        appEnvironment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    appEnvironment.insert(appVariables);
    if (wayland && !applySwayRules(desktop))
        return QStringLiteral("the compositor did not take the rules the README gives sway users");
    if (!app->start(20000, appEnvironment))
        return QStringLiteral("velmorandine did not start: ") + app->startProblem() + QStringLiteral("\n") + app->log();
    if (wayland) {
        // A window the application opens at launch (the onboarding, or the
        // main window standing in for a tray) would take the focus: the user
        // clicks back into their field.
        if (!waitUntil([&] { return app->log().contains(QStringLiteral("Launch finished")); }, 20000))
            return QStringLiteral("the application never finished its launch\n") + app->log();
        // The main window may map a moment after the launch ends.
        const bool focused = waitUntil(
            [&] {
                return desktop.compositorCommand(QStringLiteral("[title=\"Dictation target\"] focus")) &&
                       field->focus();
            },
            15000);
        if (!focused)
            return QStringLiteral("the compositor did not give the text field the focus");
        return {};
    }
    if (!field->focus())
        return QStringLiteral("the text field lost the focus to the application");
    keys = std::make_unique<KeyPresser>(desktop.display());
    if (!keys->isConnected())
        return QStringLiteral("XTest is not available on the display");
    // The probe below grabs the keys itself for a moment; while the application
    // is still taking its grabs that would make its own grab fail. So probe
    // only once the launch has finished.
    if (!waitUntil([&] { return app->log().contains(QStringLiteral("Launch finished")); }, 20000))
        return QStringLiteral("the application never finished its launch\n") + app->log();
    // The shortcuts are in place once the application holds their grabs (it
    // takes them in the same turn as it registers their handlers).
    if (!waitUntil([&] { return keys->isGrabbedElsewhere(kToggleKeys) && keys->isGrabbedElsewhere(kPushToTalkKeys); },
                   20000))
        return QStringLiteral("the application never took its global shortcuts\n") + app->log();
    return {};
}

bool DictationRun::isCapturing() const
{
    return desktop.isCapturing();
}

bool DictationRun::waitForCapture(bool capturing, int timeoutMs) const
{
    return waitUntil([&] { return isCapturing() == capturing; }, timeoutMs);
}

bool DictationRun::linkHandlerRegistered() const
{
    QByteArray output;
    desktop.run(QStringLiteral("xdg-mime"),
                {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/velmorandine")},
                &output);
    return output.trimmed().endsWith(".desktop");
}

bool DictationRun::openRecordLink()
{
    return app->openWithDesktop(QStringLiteral("velmorandine://record")) == 0;
}

std::optional<QString> DictationRun::readClipboard()
{
    if (desktop.session() == DictationDesktop::Session::x11)
        return field->readClipboard();
    QByteArray output;
    if (desktop.run(QStringLiteral("wl-paste"), {QStringLiteral("--no-newline")}, &output) != 0)
        return std::nullopt;
    return QString::fromUtf8(output);
}

bool DictationRun::speak()
{
    PipeSourceFeeder& microphone = desktop.microphone();
    microphone.play(speech);
    return waitUntil([&] { return !microphone.isPlaying(); }, 30000);
}

std::string DictationRun::diagnosis() const
{
    QString text;
    if (endpoint)
        text += QStringLiteral("endpoint: %1 answered, %2 rejected, last problem: %3\n")
                    .arg(endpoint->answered())
                    .arg(endpoint->rejected())
                    .arg(endpoint->lastProblem());
    if (field)
        text += QStringLiteral("field: \"%1\"\n").arg(field->text());
    if (app)
        text += QStringLiteral("velmorandine log (end):\n") + app->log();
    return text.toStdString();
}

} // namespace velm::test

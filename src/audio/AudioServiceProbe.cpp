#include "audio/AudioServiceProbe.h"

#include "platform/SoundServer.h"
#include "util/Logger.h"

#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QThread>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <semaphore>

namespace velm {

bool runWithTimeout(std::function<void()> work, double seconds)
{
    auto finished = std::make_shared<std::binary_semaphore>(0);
    QThread* thread = QThread::create([work = std::move(work), finished] {
        work();
        finished->release();
    });
    thread->start();
    const auto limit = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::duration<double>(seconds));
    if (finished->try_acquire_for(limit)) {
        thread->wait();
        delete thread;
        return true;
    }
    // Nothing can cancel a call that hangs in the server; the thread keeps
    // its own references and ends whenever the call returns.
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    return false;
}

bool ensureSoundServerResponds(SoundServer& server, AudioServiceRecoveryUi& ui, double seconds)
{
    if (runWithTimeout([&server] { server.probe(); }, seconds))
        return true;
    logErrorMessage("Sound server did not answer within", seconds, "seconds");
    for (;;) {
        if (ui.showAudioServiceAlert())
            return false;
        if (server.restart()) {
            ui.relaunchApplication();
            return false;
        }
    }
}

bool AudioServiceAlert::showAudioServiceAlert()
{
    QMessageBox alert;
    alert.setIcon(QMessageBox::Warning);
    alert.setText(QApplication::translate("AudioServiceAlert", "Sound server isn't responding"));
    alert.setInformativeText(QApplication::translate(
        "AudioServiceAlert",
        "Velmorandine can't start because the sound server (PipeWire or PulseAudio) has stopped responding. "
        "Restarting it usually fixes this and takes a few seconds. Other apps' audio will briefly cut out."));
    QPushButton* restart =
        alert.addButton(QApplication::translate("AudioServiceAlert", "Restart Sound Server"), QMessageBox::AcceptRole);
    alert.addButton(QApplication::translate("AudioServiceAlert", "Quit"), QMessageBox::RejectRole);
    alert.setDefaultButton(restart);
    alert.activateWindow();
    alert.raise();
    alert.exec();
    return alert.clickedButton() != restart;
}

void AudioServiceAlert::relaunchApplication()
{
    QProcess::startDetached(QCoreApplication::applicationFilePath(), QCoreApplication::arguments().mid(1));
    std::exit(0);
}

} // namespace velm

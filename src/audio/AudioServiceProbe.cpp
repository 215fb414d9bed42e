/*
 * Checks before startup that the sound server answers, and offers a restart when it does not. The
 * probe runs on its own thread, because a hung call cannot be interrupted, and a semaphore shared
 * with that thread reports its end. On a timeout the alert repeats until the user quits or a
 * restart succeeds.
 */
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

TimedWork::TimedWork(std::function<void()> work)
    : m_started(std::chrono::steady_clock::now()), m_finished(std::make_shared<std::binary_semaphore>(0))
{
    // The lambda owns the work and a share of the semaphore, so release() stays valid after a
    // timed-out TimedWork is destroyed.
    m_thread = QThread::create([work = std::move(work), finished = m_finished] {
        work();
        finished->release();
    });
    m_thread->start();
}

TimedWork::~TimedWork()
{
    if (!m_thread)
        return;
    // Nothing can cancel a call that hangs in the server; the thread keeps
    // its own references and ends whenever the call returns.
    QObject::connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
}

bool TimedWork::waitFor(double seconds)
{
    if (!m_thread)
        return true;
    // Counted from construction: if setup took 2 seconds, waitFor(5) waits at most 3 more.
    const auto deadline = m_started + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                          std::chrono::duration<double>(seconds));
    if (!m_finished->try_acquire_until(deadline))
        return false;
    // The semaphore is released just before the thread ends, and a QThread must not be deleted
    // while it still runs.
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    return true;
}

// Whatever the work refers to must outlive its thread, which can go on after a false return.
bool runWithTimeout(std::function<void()> work, double seconds)
{
    TimedWork timed(std::move(work));
    return timed.waitFor(seconds);
}

bool ensureSoundServerResponds(SoundServer& server, AudioServiceRecoveryUi& ui, double seconds)
{
    TimedWork probe([&server] { server.probe(); });
    return ensureSoundServerResponds(probe, server, ui, seconds);
}

bool ensureSoundServerResponds(TimedWork& probe, SoundServer& server, AudioServiceRecoveryUi& ui, double seconds)
{
    if (probe.waitFor(seconds))
        return true;
    logErrorMessage("Sound server did not answer within", seconds, "seconds");
    for (;;) {
        if (ui.showAudioServiceAlert())
            return false;
        // A failed restart leads back to the alert. After a successful one this process still does
        // not start up; the relaunched one takes over.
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
    // Compared with the restart button, so closing the box with Escape counts as quitting.
    return alert.clickedButton() != restart;
}

void AudioServiceAlert::relaunchApplication()
{
    // The first argument is the program itself and is dropped, or the new process would receive it
    // twice.
    QProcess::startDetached(QCoreApplication::applicationFilePath(), QCoreApplication::arguments().mid(1));
    std::exit(0);
}

} // namespace velm

/*
 * Puts each sync conflict to the user in a message box and hands the answer back through a
 * coroutine, without blocking the event loop. The calls queue around m_current: a call waits until
 * that event is set, then installs its own event and opens its box. Closing the box sets the
 * event, which resumes the call that asked and lets the next one go ahead.
 */
#include "cloud/MessageBoxConflictPrompt.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include "util/OneShotEvent.h"

#include <memory>

namespace velm {

QCoro::Task<bool> MessageBoxConflictPrompt::askKeepLocalVersion(QString syncPath)
{
    // One box at a time: wait for the box before this one to close.
    while (m_current && !m_current->isSet()) {
        // The local copy keeps this event alive while m_current moves on. With calls A, B and C,
        // closing A's box wakes B and C; if B runs first it installs its own event, and C finds
        // that one unset in the loop and waits again.
        const std::shared_ptr<OneShotEvent> previous = m_current;
        co_await previous->wait();
    }
    const auto closed = std::make_shared<OneShotEvent>();
    m_current = closed;

    auto* box = new QMessageBox;
    box->setIcon(QMessageBox::Warning);
    box->setText(QCoreApplication::translate("settings.advanced.storageAndSync", "Updated File Detected",
                                             "Filesync conflict alert title."));
    box->setInformativeText(QCoreApplication::translate("settings.advanced.storageAndSync",
                                                        "You\u2019ve made changes to \"%1\" since it was last backed "
                                                        "up.\nWould you like to overwrite the backup with your "
                                                        "current version, or keep the backup version?",
                                                        "Filesync conflict details; filename is verbatim.")
                                .arg(syncPath));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    QPushButton* keep =
        box->addButton(QCoreApplication::translate("settings.advanced.storageAndSync", "Keep My Version",
                                                   "Filesync conflict first action."),
                       QMessageBox::AcceptRole);
    box->addButton(QCoreApplication::translate("settings.advanced.storageAndSync", "Use Backup Version",
                                               "Filesync conflict alternate action."),
                   QMessageBox::RejectRole);
    box->setDefaultButton(keep);
    QPointer<QPushButton> keepButton(keep);
    // Starts as false, so closing the box without choosing the keep button means the backup
    // version. It is shared so that the answer outlives the box, which deletes itself on closing.
    auto kept = std::make_shared<bool>(false);
    QObject::connect(box, &QMessageBox::buttonClicked, box,
                     [kept, keepButton](QAbstractButton* button) { *kept = button == keepButton; });
    // Resumed on a later turn, not inside the box's own signal.
    QObject::connect(box, &QDialog::finished, box, [closed] { QTimer::singleShot(0, [closed] { closed->set(); }); });
    box->open();
    co_await closed->wait();
    co_return *kept;
}

} // namespace velm

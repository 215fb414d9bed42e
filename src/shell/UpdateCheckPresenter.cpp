/*
 * Runs one update check as a coroutine and reports the outcome in a message box, or stays silent
 * when only a newer version matters. The updater does the fetching and comparing, and a click on
 * the download button goes back to it.
 */
#include "shell/UpdateCheckPresenter.h"

#include "shell/UpdaterManager.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace velm {

UpdateCheckPresenter::UpdateCheckPresenter(UpdaterManager& updater, QObject* parent)
    : QObject(parent), m_updater(updater)
{
}

QCoro::Task<void> UpdateCheckPresenter::checkForUpdates(bool onlyNewer)
{
    // The presenter may be destroyed while the check is suspended, and no member may be touched
    // after that; the guard turns null in that case.
    QPointer<UpdateCheckPresenter> self(this);
    auto checking = m_updater.checkForUpdates();
    const UpdateCheckResult result = co_await std::move(checking);
    if (!self)
        co_return;
    if (onlyNewer && !(result.status == UpdateCheckResult::Status::updateAvailable && result.offer))
        co_return;
    // Shown without blocking the event loop; the box deletes itself.
    auto* box = new QMessageBox();
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(QStringLiteral("Velmorandine"));
    UpdateCheckResult::Status status = result.status;
    // An available status without an offer has no version or page to show, so it is reported as up
    // to date.
    if (status == UpdateCheckResult::Status::updateAvailable && !result.offer)
        status = UpdateCheckResult::Status::upToDate;
    switch (status) {
    case UpdateCheckResult::Status::upToDate:
        box->setIcon(QMessageBox::Information);
        box->setText(tr("You have the newest version of Velmorandine."));
        break;
    case UpdateCheckResult::Status::updateAvailable: {
        box->setIcon(QMessageBox::Information);
        box->setText(tr("Velmorandine %1 is available.").arg(result.offer->version));
        QPushButton* open = box->addButton(tr("Open Download Page"), QMessageBox::AcceptRole);
        box->addButton(QMessageBox::Close);
        const UpdateOffer offer = *result.offer;
        // The offer is copied because result ends with the coroutine, before a click can arrive.
        // With this as context, the connection is dropped if the presenter goes first.
        connect(open, &QPushButton::clicked, this, [this, offer] { m_updater.openDownloadPage(offer); });
        break;
    }
    case UpdateCheckResult::Status::failed:
        box->setIcon(QMessageBox::Warning);
        box->setText(tr("Could not check for updates."));
        box->setInformativeText(result.failure);
        break;
    }
    box->open();
}

} // namespace velm

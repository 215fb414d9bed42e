/*
 * Words the delete questions for one or several recordings and passes them through one helper to
 * the shared question box, so both use the same button label and callback handling. The callback
 * is moved along the whole way, and the box pointer comes back to the caller.
 */
#include "ui/history/DeleteConfirmation.h"

#include "ui/kit/QuestionBox.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace velm {

namespace {

QMessageBox* ask(QWidget* parent, const QString& title, const QString& message, std::function<void()> onDelete)
{
    return askBeforeDestroying(parent, title, message, QCoreApplication::translate("DeleteConfirmation", "Delete"),
                               std::move(onDelete));
}

} // namespace

QMessageBox* confirmRecordingDeletion(QWidget* parent, std::function<void()> onDelete)
{
    // A free function has no tr(), so the translation context is spelled out; changing it or the
    // text loses existing translations.
    return ask(parent, QCoreApplication::translate("DeleteConfirmation", "Delete Recording"),
               QCoreApplication::translate("DeleteConfirmation",
                                           "Are you sure you want to delete this recording? This action cannot be "
                                           "undone."),
               std::move(onDelete));
}

QMessageBox* confirmRecordingsDeletion(QWidget* parent, long long count, std::function<void()> onDelete)
{
    // The number is joined between two separately translated pieces whose spaces belong to the
    // text, so 12 reads "delete 12 recordings?".
    return ask(parent, QCoreApplication::translate("DeleteConfirmation", "Delete Recordings"),
               QCoreApplication::translate("DeleteConfirmation", "Are you sure you want to delete ") +
                   QString::number(count) +
                   QCoreApplication::translate("DeleteConfirmation", " recordings? This action cannot be undone."),
               std::move(onDelete));
}

} // namespace velm

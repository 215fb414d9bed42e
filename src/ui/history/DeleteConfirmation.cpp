#include "ui/history/DeleteConfirmation.h"

#include "ui/kit/QuestionBox.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

namespace velm {

namespace {

QMessageBox* ask(QWidget* parent, const QString& title, const QString& message, std::function<void()> onDelete)
{
    QMessageBox* box = makeQuestionBox(parent, title, message);
    // A button of our own: the stock Cancel carries the style's red cross.
    QPushButton* cancel =
        box->addButton(QCoreApplication::translate("DeleteConfirmation", "Cancel"), QMessageBox::RejectRole);
    QPushButton* remove =
        box->addButton(QCoreApplication::translate("DeleteConfirmation", "Delete"), QMessageBox::DestructiveRole);
    remove->setAutoDefault(false);
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    QObject::connect(box, &QMessageBox::buttonClicked, box, [remove, onDelete = std::move(onDelete)](auto* button) {
        if (button == remove && onDelete)
            onDelete();
    });
    box->open();
    return box;
}

} // namespace

QMessageBox* confirmRecordingDeletion(QWidget* parent, std::function<void()> onDelete)
{
    return ask(parent, QCoreApplication::translate("DeleteConfirmation", "Delete Recording"),
               QCoreApplication::translate("DeleteConfirmation",
                                           "Are you sure you want to delete this recording? This action cannot be "
                                           "undone."),
               std::move(onDelete));
}

QMessageBox* confirmRecordingsDeletion(QWidget* parent, long long count, std::function<void()> onDelete)
{
    return ask(parent, QCoreApplication::translate("DeleteConfirmation", "Delete Recordings"),
               QCoreApplication::translate("DeleteConfirmation", "Are you sure you want to delete ") +
                   QString::number(count) +
                   QCoreApplication::translate("DeleteConfirmation", " recordings? This action cannot be undone."),
               std::move(onDelete));
}

} // namespace velm

/*
 * Takes a problem description, uploads it with a recording's folder and shows how that went. The
 * form moves from editing to uploading, then to submitted on success or back to editing on
 * failure. Each move goes through setState, which refreshes the buttons and the editor to match.
 * The upload runs in a free coroutine that holds the form only weakly, so the result is dropped if
 * the form has gone by then.
 */
#include "ui/history/ReportIssueForm.h"

#include "history/ReportUploadManager.h"
#include "util/Error.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

namespace velm {

namespace report_form {

// Free functions have no tr(), so the translation context is named by hand.
QString formText(const char* text)
{
    return QCoreApplication::translate("ReportIssueForm", text);
}

/// Uploads and reports the outcome to the form while it lives; the upload
/// itself goes on when the form is closed.
QCoro::Task<void> uploadFor(QPointer<ReportIssueForm> form, ReportUploadManager& reports, QString folder,
                            QString message, std::function<void(std::optional<QString>)> done)
{
    // Stays empty on success. A refusal by the server and a thrown error both end up as text here,
    // so the callback handles a single kind of failure.
    std::optional<QString> failure;
    try {
        auto uploading = reports.uploadReport(folder, message);
        const UploadResponse response = co_await uploading;
        if (!response.success)
            failure = formText("The report was not accepted. Please try again later.");
    } catch (const std::exception& error) {
        failure = userFacingMessage(error);
    }
    // The callback uses the form's members, so it may run only while the form exists. The manager
    // is held by plain reference and must outlive the upload.
    if (form)
        done(failure);
}

} // namespace report_form

ReportIssueForm::ReportIssueForm(ReportUploadManager& reports, QString folderPath, QWidget* parent)
    : WidgetBase(parent), m_reports(reports), m_folderPath(std::move(folderPath))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    auto* prompt = new QLabel(report_form::formText("What went wrong?"), this);
    QFont promptFont = prompt->font();
    promptFont.setPointSizeF(12);
    promptFont.setWeight(QFont::Medium);
    prompt->setFont(promptFont);
    prompt->setContentsMargins(0, 3, 0, 0);
    column->addWidget(prompt);
    m_editor = new QPlainTextEdit(this);
    m_editor->setPlaceholderText(report_form::formText("Describe the issue"));
    m_editor->setAccessibleName(report_form::formText("Describe the issue"));
    m_editor->setMinimumHeight(150);
    // Tab leaves the editor for the buttons instead of typing a tab character.
    m_editor->setTabChangesFocus(true);
    column->addWidget(m_editor, 1);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    m_cancel = new QPushButton(report_form::formText("Cancel"), this);
    m_submit = new QPushButton(this);
    for (QPushButton* button : {m_cancel, m_submit}) {
        button->setMinimumHeight(28);
        button->setCursor(Qt::PointingHandCursor);
        buttons->addWidget(button, 1);
    }
    m_submit->setDefault(true);
    column->addLayout(buttons);
    connect(m_editor, &QPlainTextEdit::textChanged, this, &ReportIssueForm::updateButtons);
    connect(m_cancel, &QPushButton::clicked, this, &ReportIssueForm::cancel);
    connect(m_submit, &QPushButton::clicked, this, &ReportIssueForm::submit);
    m_reports.setRecordingFolderPath(m_folderPath);
    // The submit button was made without text; this first call gives it its label and disables it
    // while the message is empty.
    updateButtons();
    // Focus is set after 100 ms. The editor is the timer's context, so nothing runs if it is
    // destroyed sooner.
    QTimer::singleShot(100, m_editor, [editor = m_editor] { editor->setFocus(); });
}

QString ReportIssueForm::message() const
{
    return m_editor->toPlainText();
}

void ReportIssueForm::setMessage(const QString& message)
{
    m_editor->setPlainText(message);
}

bool ReportIssueForm::canSubmit() const
{
    // Trimming is only for this test: blanks and line breaks alone cannot be sent, while " crash "
    // is sent with its spaces.
    return m_state == State::editing && !message().trimmed().isEmpty();
}

QString ReportIssueForm::submitLabel() const
{
    switch (m_state) {
    case State::uploading: return report_form::formText("Uploading");
    case State::submitted: return report_form::formText("Submitted");
    case State::editing: break;
    }
    return report_form::formText("Submit");
}

void ReportIssueForm::submit()
{
    if (!canSubmit())
        return;
    // Leaving the editing state before the upload starts makes canSubmit false, so a second click
    // cannot send the report twice.
    setState(State::uploading);
    // This form's own folder: another sheet's form may have been opened since.
    QCoro::connect(report_form::uploadFor(this, m_reports, m_folderPath, message(),
                                          [this](std::optional<QString> failure) {
                                              if (failure) {
                                                  // The text is stored and the form is editable again
                                                  // before failed is emitted, so a listener finds both
                                                  // in place. The message box comes last because it
                                                  // blocks until dismissed.
                                                  m_errorMessage = *failure;
                                                  setState(State::editing);
                                                  emit failed(*failure);
                                                  if (m_showsAlerts)
                                                      QMessageBox::warning(window(), report_form::formText("Error"),
                                                                           *failure);
                                                  return;
                                              }
                                              m_errorMessage.clear();
                                              setState(State::submitted);
                                              // The form is the timer's context, so closing it
                                              // within that second cancels the callback. The
                                              // editor is emptied and the state reset before
                                              // closeRequested, leaving the form ready for another
                                              // report.
                                              QTimer::singleShot(kCloseAfterSuccessMs, this, [this] {
                                                  m_editor->clear();
                                                  setState(State::editing);
                                                  emit closeRequested();
                                              });
                                          }),
                   this, [] {});
}

void ReportIssueForm::cancel()
{
    // While uploading, cancel does nothing, even when called from code and not through the
    // disabled button.
    if (m_state == State::uploading)
        return;
    m_editor->clear();
    emit closeRequested();
}

void ReportIssueForm::setState(State state)
{
    m_state = state;
    updateButtons();
}

void ReportIssueForm::updateButtons()
{
    // Also runs on every text change, since whether Submit is enabled depends on the message as
    // well as the state.
    m_submit->setText(submitLabel());
    m_submit->setEnabled(canSubmit());
    m_cancel->setEnabled(m_state != State::uploading);
    // The text is locked during the upload, so after a failure the editor still holds what was
    // sent.
    m_editor->setReadOnly(m_state == State::uploading);
}

} // namespace velm

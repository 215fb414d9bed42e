#pragma once

#include <QString>
#include <QWidget>
#include "ui/kit/WidgetBase.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVariantAnimation;

namespace velm {

class ReportUploadManager;

/// "What went wrong?": the message editor with Cancel and Submit. Submit
/// sends this form's own recording folder with the message as typed; a reply
/// without success, or any failure, keeps the message and tells the user
/// why. After a success the form closes itself a second later. Main thread only.
class ReportIssueForm : public WidgetBase {
    Q_OBJECT
public:
    static constexpr int kCloseAfterSuccessMs = 1000;
    enum class State { editing, uploading, submitted };

    ReportIssueForm(ReportUploadManager& reports, QString folderPath, QWidget* parent = nullptr);

    const QString& folderPath() const { return m_folderPath; }
    QString message() const;
    void setMessage(const QString& message);
    State state() const { return m_state; }
    bool canSubmit() const;
    QString submitLabel() const;
    QPlainTextEdit* editor() const { return m_editor; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* submitButton() const { return m_submit; }
    /// The last failure's message, empty after a success.
    const QString& errorMessage() const { return m_errorMessage; }
    /// Whether failures open a message box (off in tests that read `errorMessage`).
    void setShowsAlerts(bool shows) { m_showsAlerts = shows; }

    void submit();
    void cancel();

signals:
    /// Cancel, or a second after a success: the sheet shows its details again.
    void closeRequested();
    void failed(const QString& message);

private:
    void setState(State state);
    void updateButtons();

    ReportUploadManager& m_reports;
    QString m_folderPath;
    State m_state = State::editing;
    bool m_showsAlerts = true;
    QString m_errorMessage;
    QPlainTextEdit* m_editor;
    QPushButton* m_cancel;
    QPushButton* m_submit;
};

} // namespace velm

#pragma once

#include <QWidget>
#include "ui/kit/WidgetBase.h"

class QLabel;
class QPushButton;

namespace velm {

class AccessibleAnnouncer;

/// Why a dictation failed, as a row of the recording window's own layout:
/// an orange warning triangle, the text in the 13-point system font
/// (wrapped, never over other text) and a Dismiss button. It stays until the
/// owner hides it; Dismiss or Escape ask the owner to. Screen readers get the
/// text as the row's name and hear it announced when it appears or changes.
/// Main thread only.
class RecordingFailureView : public WidgetBase {
    Q_OBJECT
public:
    explicit RecordingFailureView(QWidget* parent = nullptr);

    /// What the row says when a dictation's text was not pasted; `pasteKeys`
    /// names the chord the focused window pastes with.
    /// Told instead of paste keys where the paste may still land (a busy
    /// program): no keys are advised, which would paste the text twice.
    static inline const QString kMayHaveLanded = QStringLiteral("?");
    static QString notPastedNotice(const QString& pasteKeys);

    void setReason(const QString& reason);
    QString reason() const { return m_reason; }
    QLabel& text() const { return *m_text; }
    QPushButton& dismissButton() const { return *m_dismiss; }

signals:
    /// The user asked the message (and the window it explains) to go.
    void dismissRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void announce();

    QString m_reason;
    QLabel* m_text;
    QPushButton* m_dismiss;
    AccessibleAnnouncer* m_announcer;
};

} // namespace velm

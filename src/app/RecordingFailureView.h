#pragma once

#include <QWidget>

namespace velm {

/// The reason a dictation failed, drawn over the recording window's content
/// in the form of the window's warnings: an orange warning triangle, then
/// the text in the 13-point system font. Main thread only.
class RecordingFailureView : public QWidget {
    Q_OBJECT
public:
    explicit RecordingFailureView(QWidget* parent = nullptr);

    void setReason(const QString& reason);
    QString reason() const { return m_reason; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_reason;
};

} // namespace velm

#pragma once

#include <QScrollArea>

class QLabel;

namespace velm {

/// The dictation's text after it is done: selectable, as tall as the text
/// plus 20 points up to 600, then it scrolls.
class RecordingResultText : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int kMaxHeight = 600;
    static constexpr int kInset = 20;
    static constexpr int kFontPixelSize = 20;

    explicit RecordingResultText(QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const;
    /// The height the text itself needs at the view's width.
    int textHeight() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void fitHeight();
    void styleScrollBar();

    QLabel* m_label;
};

} // namespace velm

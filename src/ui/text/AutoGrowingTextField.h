#pragma once

#include <QPlainTextEdit>

namespace velm {

/// A text field whose natural height follows its text up to 175 points,
/// so the layout around it grows and shrinks while the user types; beyond
/// that the text scrolls. Main thread only.
class AutoGrowingTextField : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit AutoGrowingTextField(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr int kMaximumHeight = 175;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    /// The text's height with the field's margins; 0 before any layout.
    int usedHeight() const;
};

} // namespace velm

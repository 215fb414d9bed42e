#pragma once

#include <QWidget>
#include "ui/kit/WidgetBase.h"

class QLabel;
class QPlainTextEdit;

namespace velm {

/// The framed multi-line input for long free text: grows with its text from
/// `minHeight` to `maxHeight` and scrolls beyond, keeps `bottomInset` points
/// free below the text for controls the caller lays over it, shows a
/// placeholder while empty, and a scroll bar only for long texts.
class MultilineTextField : public WidgetBase {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
public:
    struct Metrics {
        int minHeight = 74;
        int maxHeight = 500;
        int bottomInset = 0;
        int charactersPerLine = 55;
    };
    static constexpr int kPadding = 6;
    static constexpr qreal kCornerRadius = 8;
    /// From this estimated line count on, the scroll bar may show.
    static constexpr int kScrollIndicatorLines = 41;

    MultilineTextField(const QString& placeholder, Metrics metrics, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    /// Characters over the line estimate plus the line feeds.
    static int estimatedLineCount(const QString& text, int charactersPerLine);
    bool showsScrollIndicator() const;
    bool isPlaceholderShown() const;
    QPlainTextEdit* editor() const { return m_editor; }
    QLabel* placeholderLabel() const { return m_placeholder; }
    const Metrics& metrics() const { return m_metrics; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void textChanged(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void textEdited();
    int preferredHeight() const;
    void restyle();

    Metrics m_metrics;
    QPlainTextEdit* m_editor;
    QLabel* m_placeholder;
};

} // namespace velm

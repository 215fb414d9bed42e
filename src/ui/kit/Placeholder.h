#pragma once

#include <QWidget>
#include "ui/kit/WidgetBase.h"

namespace velm {

/// Reserves the room of a placeholder text for its content, so that a label
/// keeps one size whatever it shows: the container is exactly as large as
/// the placeholder set in the content's font, places the content at
/// `alignment` and never offers it more room. Clicks anywhere in the
/// reserved area reach the content.
class Placeholder : public WidgetBase {
    Q_OBJECT
public:
    Placeholder(const QString& placeholderText, QWidget* content, Qt::Alignment alignment = Qt::AlignCenter,
                QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    QWidget* content() const { return m_content; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void placeContent();

    QString m_placeholderText;
    QWidget* m_content;
    Qt::Alignment m_alignment;
};

} // namespace velm

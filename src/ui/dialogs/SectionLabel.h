#pragma once

#include <QWidget>
#include "ui/kit/WidgetBase.h"

namespace velm {

/// The small caption above groups of rows: 11-point medium text at half
/// opacity of the appearance's ink. Main thread only.
class SectionLabel : public WidgetBase {
    Q_OBJECT
public:
    explicit SectionLabel(const QString& text, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    static QColor textColor(bool dark);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
};

} // namespace velm

#pragma once

#include <QWidget>
#include "ui/kit/WidgetBase.h"

class QVariantAnimation;

namespace velm {

/// A small indeterminate spinner: a short arc turning once a second.
class ProgressSpinner : public WidgetBase {
    Q_OBJECT
public:
    explicit ProgressSpinner(int diameter = 14, QWidget* parent = nullptr);
    qreal rotation() const { return m_rotation; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVariantAnimation* m_turn;
    qreal m_rotation = 0;
};

} // namespace velm

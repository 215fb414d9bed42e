#pragma once

#include <QWidget>
#include "ui/kit/WidgetBase.h"

namespace velm {

/// The colourways of the K4 tile; graphite is the only one.
enum class K4Colorway { graphite };

/// The tile of the maker's own K4 models: the K4 mark in white on graphite,
/// with a locked layer. Fills the largest centred square; clicks pass
/// through. Main thread only.
class K4Logo : public WidgetBase {
    Q_OBJECT
public:
    K4Logo(K4Colorway colorway, qreal cornerRadius, bool isLocked, QWidget* parent = nullptr);

    K4Colorway colorway() const { return m_colorway; }
    void setLocked(bool locked);

    QSize sizeHint() const override { return {19, 19}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    K4Colorway m_colorway;
    qreal m_cornerRadius;
    bool m_isLocked;
};

} // namespace velm

#pragma once

#include <QLabel>

namespace velm {

/// Plain text in the secondary colour: the surrounding text colour at a
/// fraction of its opacity, following the appearance when it changes.
/// Main thread only.
class SecondaryLabel : public QLabel {
    Q_OBJECT
public:
    SecondaryLabel(const QString& text, int pixelSize, qreal opacity, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyColour();

    qreal m_opacity;
    bool m_applying = false;
};

} // namespace velm

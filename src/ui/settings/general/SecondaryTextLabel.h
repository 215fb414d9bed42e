#pragma once

#include <QLabel>

namespace velm {

/// Text in the secondary colour: the surrounding text colour at 60 %,
/// links included, following light and dark as the palette changes.
class SecondaryTextLabel : public QLabel {
    Q_OBJECT
public:
    explicit SecondaryTextLabel(const QString& text = {}, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void follow();
    bool m_following = false;
};

} // namespace velm

#pragma once

#include <QAbstractButton>
#include "ui/kit/WidgetBase.h"

namespace velm {

/// A borderless button of the playback pill: a symbol (play, pause) or a
/// short text (the speed) painted in the pill's colours, with the kit's
/// focus ring. Main thread only.
class PlaybackPillButton : public ButtonBase {
    Q_OBJECT
public:
    explicit PlaybackPillButton(QWidget* parent = nullptr);
    /// A symbol name; empty shows the text instead.
    void setSymbol(const QString& symbol);
    QString symbol() const { return m_symbol; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    /// Return acts as Space does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString m_symbol;
};

} // namespace velm

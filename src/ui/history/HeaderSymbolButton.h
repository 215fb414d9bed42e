#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include "ui/kit/WidgetBase.h"

namespace velm {

/// A plain icon button of the recording details header: a symbol centred in
/// a square hit area, secondary colour unless tinted. Main thread only.
class HeaderSymbolButton : public WidgetBase {
    Q_OBJECT
public:
    HeaderSymbolButton(QString symbol, double iconSize, int hitTargetSize, const QString& helpText,
                       QWidget* parent = nullptr);

    /// A small second symbol drawn over the centre (the sparkle of "Process again").
    void setOverlaySymbol(QString symbol, double size);
    /// Overrides the secondary colour; none restores it.
    void setTint(std::optional<QColor> tint);
    QString symbol() const { return m_symbol; }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString m_symbol;
    double m_iconSize;
    QString m_overlay;
    double m_overlaySize = 0;
    std::optional<QColor> m_tint;
    bool m_pressed = false;
};

/// The header's delete button: asks "Delete Recording" first; only "Delete"
/// calls `onDelete`.
class DeleteRecordingButton : public HeaderSymbolButton {
    Q_OBJECT
public:
    DeleteRecordingButton(std::function<void()> onDelete, double iconSize, int hitTargetSize,
                          QWidget* parent = nullptr);
};

} // namespace velm

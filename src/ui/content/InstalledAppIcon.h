#pragma once

#include <QStringList>
#include <QWidget>
#include "ui/kit/WidgetBase.h"

namespace velm {

class InstalledAppIconIndex;

/// The icon of an installed application, found by name, filling the
/// largest centred square of the widget; the generic application icon when
/// none is found. Main thread only.
class InstalledAppIcon : public WidgetBase {
    Q_OBJECT
public:
    InstalledAppIcon(InstalledAppIconIndex& index, QString name, QWidget* parent = nullptr);

    QString name() const { return m_name; }
    QSize sizeHint() const override { return {20, 20}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    InstalledAppIconIndex& m_index;
    QString m_name;
};

/// A row of application icons overlapping like a fanned hand of cards:
/// each icon slips under its left neighbour, the first lies on top, and
/// every icon after the first carries a soft shade at its left edge.
/// (n - 1) x step + `iconSize` wide, with step = `iconSize` x (1 - `overlap`).
/// Main thread only.
class OverlappingAppIcons : public WidgetBase {
    Q_OBJECT
public:
    OverlappingAppIcons(InstalledAppIconIndex& index, QStringList appNames, qreal iconSize, qreal overlap,
                        QWidget* parent = nullptr);

    /// The row's width for `count` icons.
    static qreal rowWidth(int count, qreal iconSize, qreal overlap);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    InstalledAppIconIndex& m_index;
    QStringList m_appNames;
    qreal m_iconSize;
    qreal m_overlap;
};

} // namespace velm

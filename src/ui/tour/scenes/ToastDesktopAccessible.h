#pragma once

#include <QAccessibleWidget>

namespace velm {

/// A scene of the tour that is a picture (the desktop with a toast, the
/// calendar film) as assistive technologies see it: one image named by the
/// scene's label and described by what it shows; nothing inside it is a
/// control a screen reader or the Tab key would stop at, however real the
/// views that draw it are.
class TourPictureAccessible : public QAccessibleWidget {
public:
    explicit TourPictureAccessible(QWidget* widget);

    QString text(QAccessible::Text type) const override;
    QAccessible::State state() const override;
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

protected:
    /// What the picture shows now; the widget's accessible description by default.
    virtual QString description() const;
};

/// The desktop with a toast: described by the toast while it shows.
class ToastDesktopAccessible : public TourPictureAccessible {
public:
    explicit ToastDesktopAccessible(QWidget* widget);

protected:
    QString description() const override;
};

} // namespace velm

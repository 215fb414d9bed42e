#pragma once

#include <QObject>
#include <QPointer>

#include <memory>

class QWidget;

namespace velm {

/// Where "is this native window wholly covered by others?" is answered: the
/// X server's visibility reports, or nothing (a window system that does not
/// tell; its windows count as seen). Main thread only.
class CoverageWatch : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    /// Starts following the native window `id` (again: no effect).
    virtual void follow(quintptr id) = 0;
    virtual void forget(quintptr id) = 0;
    virtual bool isFullyCovered(quintptr id) const = 0;

signals:
    void changed(quintptr id);
};

/// Whether a top-level window is wholly covered by other windows, so that
/// views in it can stop animating while nobody can see them: Qt reports
/// hidden, minimised and unmapped windows as not exposed, but not covered
/// ones. Under a compositing manager nothing counts as covered (every window
/// is drawn off screen). Main thread only.
class WindowCoverage : public QObject {
    Q_OBJECT
public:
    explicit WindowCoverage(std::unique_ptr<CoverageWatch> watch, QObject* parent = nullptr);
    ~WindowCoverage() override;

    /// Follows `window`'s native window once it has one; `coverageChanged`
    /// then tells of every change. Cheap to call again.
    void follow(QWidget& window);
    bool isFullyCovered(const QWidget& window) const;

    /// The watch of this window system: the X server's under X11, none elsewhere.
    static std::unique_ptr<CoverageWatch> platformWatch();
    static WindowCoverage& shared();

signals:
    void coverageChanged(QWidget* window);

private:
    std::unique_ptr<CoverageWatch> m_watch;
    QList<QPointer<QWidget>> m_windows;
};

} // namespace velm

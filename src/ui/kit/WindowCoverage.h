#pragma once

#include <QObject>
#include <QPointer>
#include <QRegion>

#include <memory>
#include <optional>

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
    /// The part of the window left uncovered by the others, in its own
    /// pixels, while it is partly covered; none while it is wholly seen,
    /// wholly covered or the window system does not tell.
    virtual std::optional<QRegion> uncoveredRegion(quintptr id) const
    {
        Q_UNUSED(id);
        return std::nullopt;
    }
    /// Our own native window `id` hides what lies behind it over `area` (its
    /// pixels), though translucent to the window system; empty: nowhere.
    virtual void setHidesBehind(quintptr id, const QRegion& area)
    {
        Q_UNUSED(id);
        Q_UNUSED(area);
    }

signals:
    void changed(quintptr id);
};

/// Whether a top-level window is wholly covered by other windows, so that
/// views in it can stop animating while nobody can see them: Qt reports
/// hidden, minimised and unmapped windows as not exposed, but not covered
/// ones. A widget whose own area other windows cover wholly (a card of a
/// window behind another) counts as covered too, where the window system
/// tells which parts are covered; under a compositing manager only windows
/// that are not translucent cover, and ours marked as hiding what lies
/// behind them. Main thread only.
class WindowCoverage : public QObject {
    Q_OBJECT
public:
    explicit WindowCoverage(std::unique_ptr<CoverageWatch> watch, QObject* parent = nullptr);
    ~WindowCoverage() override;

    /// Follows `window`'s native window once it has one; `coverageChanged`
    /// then tells of every change. Cheap to call again.
    void follow(QWidget& window);
    bool isFullyCovered(const QWidget& window) const;
    /// Whether other windows wholly cover `widget`'s own area (the widget
    /// itself a window, or inside one that is followed).
    bool isCovered(const QWidget& widget) const;
    /// `window`, one of ours whose drawing hides what lies behind it over
    /// `area` (its own coordinates) though it is translucent, covers there
    /// what lies below it; empty: nowhere. Needs its native window.
    void setHidesBehind(QWidget& window, const QRegion& area);

    /// The watch of this window system: the X server's under X11, none elsewhere.
    static std::unique_ptr<CoverageWatch> platformWatch();
    static WindowCoverage& shared();

signals:
    void coverageChanged(QWidget* window);

private:
    std::unique_ptr<CoverageWatch> m_watch;
    QList<QPointer<QWidget>> m_windows;
    QList<QPointer<QWidget>> m_hiding;
};

} // namespace velm

#pragma once

#include <QImage>
#include <QRect>
#include <QString>

namespace velm::test {

class DictationDesktop;

/// Looks at one top-level window of a private desktop, found by the start of
/// its title: whether it is mapped, and what it shows.
class WindowWatcher {
public:
    WindowWatcher(const DictationDesktop& desktop, QString name) : m_desktop(desktop), m_name(std::move(name)) {}

    /// Whether a window of that title is mapped and viewable.
    bool isViewable() const;
    /// Waits until the window is viewable (or no longer).
    bool waitViewable(bool viewable, int timeoutMs) const;
    /// The window's pixels, kept as `fileName` in the test's working folder
    /// (the test's artefact); null when they cannot be read.
    QImage grabAndKeep(const QString& fileName) const;

private:
    const DictationDesktop& m_desktop;
    QString m_name;
};

/// How many different colours the rows from `top` to `bottom` hold: a plain
/// background has one or two, bars drawn on it many.
int distinctColours(const QImage& image, int top, int bottom);

/// What the screen shows in `area` (with a compositor, as it drew it).
QImage screenArea(const DictationDesktop& desktop, const QRect& area);

} // namespace velm::test

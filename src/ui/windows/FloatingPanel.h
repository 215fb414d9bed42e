#pragma once

#include "ui/kit/ShowOnAllWorkspaces.h"

#include <QWidget>

#include <optional>
#include "ui/kit/WidgetBase.h"

namespace velm {

/// Builds a window's content; the views come from the areas that own them.
class GlassWindowShape;

class WindowContentProvider {
public:
    virtual ~WindowContentProvider() = default;
    /// The content view, parented by the caller; null leaves the placeholder.
    virtual QWidget* createContent(QWidget* parent) = 0;
};

/// A frameless, always-on-top rounded panel on every workspace that does not
/// take the focus unless asked to. Its height follows its content's, and a
/// panel that grows past the screen's edge moves back onto it. Hiding keeps it
/// for the next show. Main thread only.
class FloatingPanel : public WidgetBase {
    Q_OBJECT
public:
    static constexpr QSize kDefaultSize{429, 128};
    static constexpr QPoint kDefaultOrigin{450, 400};

    /// `origin` top-left in screen coordinates; without one, or when the frame
    /// lies inside no screen, the panel is centred on the primary screen.
    FloatingPanel(WindowContentProvider* content, std::optional<QPoint> origin, std::optional<QSize> size,
                  double cornerRadius, QWidget* parent = nullptr);

    /// Shows it, and makes it the active window when `activate` is true.
    void present(bool activate);
    double cornerRadius() const { return m_cornerRadius; }

signals:
    void moved();

protected:
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void followContentHeight();

    double m_cornerRadius;
    GlassWindowShape* m_shape = nullptr;
    QWidget* m_contentView = nullptr;
};

} // namespace velm

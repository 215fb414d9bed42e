#pragma once

#include <QWidget>
#include "ui/kit/WidgetBase.h"

namespace velm {

/// The capsule the playback pill sits on, drawn as three capsules back to
/// front: the thinnest material (its tinted fill; nothing behind the window
/// is blurred), the pill's grey tint and its light (or dark) wash. The pill
/// is laid out inside it. Main thread only.
class MeetingPillSurface : public WidgetBase {
    Q_OBJECT
public:
    explicit MeetingPillSurface(QWidget* parent = nullptr);

    /// The widget laid over the capsule, filling it.
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* m_content = nullptr;
};

} // namespace velm

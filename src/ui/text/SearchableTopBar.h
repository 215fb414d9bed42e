#pragma once

#include <QWidget>
#include "ui/kit/WidgetBase.h"

class QHBoxLayout;
class QVariantAnimation;

namespace velm {

/// The top bar of the history list and the model library: 48 points tall,
/// as wide as it is given, holding the owner's content. The content's
/// leading inset follows the settings sidebar (60 points while it is
/// collapsed, 185 while it is expanded) and moves over 0.3 s along the
/// controls' timing curve when the sidebar changes. Main thread only.
class SearchableTopBar : public WidgetBase {
    Q_OBJECT
public:
    explicit SearchableTopBar(QWidget* parent = nullptr);

    /// Takes the content (owned by the bar from now on).
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }

    /// The sidebar's state: its owner connects the sidebar's change signal
    /// here. Animated unless `animated` is false.
    void setSidebarCollapsed(bool collapsed, bool animated = true);
    bool isSidebarCollapsed() const { return m_collapsed; }
    /// The content's current leading inset.
    qreal contentInset() const { return m_inset; }

    QSize sizeHint() const override;

    static constexpr int kHeight = 48;
    static constexpr qreal kCollapsedInset = 60;
    static constexpr qreal kExpandedInset = 185;

private:
    void applyInset(qreal inset);

    QHBoxLayout* m_layout;
    QWidget* m_content = nullptr;
    QVariantAnimation* m_animation;
    bool m_collapsed = false;
    qreal m_inset = kExpandedInset;
};

} // namespace velm

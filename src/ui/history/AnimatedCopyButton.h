#pragma once

#include <QWidget>

#include <functional>
#include "ui/kit/WidgetBase.h"

class QVariantAnimation;

namespace velm {

class PasteClipboard;

/// An icon button that copies a text and turns for a second into a blue
/// check badge. An empty text copies nothing and shows no badge. Main thread only.
class AnimatedCopyButton : public WidgetBase {
    Q_OBJECT
public:
    static constexpr int kBadgeMs = 1000;

    struct Sizes {
        double iconSize = 13;
        double frameSize = 18;
        int hitTargetSize = 32;
    };

    AnimatedCopyButton(PasteClipboard& clipboard, std::function<QString()> resolveText, Sizes sizes,
                       const QString& helpText, QWidget* parent = nullptr);

    /// The press: copies and shows the badge; returns whether it copied.
    bool copy();
    bool showsCopiedState() const { return m_showCopiedState; }
    /// Shows or hides the badge (pictures, and the 1-second reset).
    void setShowCopiedState(bool shown, bool animated = true);

    QSize sizeHint() const override;

signals:
    void copied(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    PasteClipboard& m_clipboard;
    std::function<QString()> m_resolveText;
    Sizes m_sizes;
    bool m_showCopiedState = false;
    double m_badge = 0; ///< 0: the document icon, 1: the badge.
    QVariantAnimation* m_animation;
};

} // namespace velm

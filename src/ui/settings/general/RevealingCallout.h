#pragma once

#include <QWidget>
#include "ui/kit/WidgetBase.h"

class QGraphicsOpacityEffect;
class QVariantAnimation;

namespace velm {

/// A lightly tinted rounded box around one piece of content that reveals it
/// when it first comes on screen: the box unfolds from no height to the
/// content's height, then the content fades in. A new instance starts
/// closed; later changes of the content's height apply at once.
class RevealingCallout : public WidgetBase {
    Q_OBJECT
public:
    static constexpr int kPadding = 10;
    static constexpr qreal kCornerRadius = 8;
    static constexpr int kOpenMilliseconds = 200;
    static constexpr int kFadeMilliseconds = 120;

    /// Takes ownership of `content`.
    explicit RevealingCallout(QWidget* content, QWidget* parent = nullptr);

    QWidget* content() const { return m_content; }
    bool isOpen() const { return m_open; }
    bool isContentShown() const { return m_contentShown; }
    /// The content's padded height at the current width.
    int contentHeight() const;
    /// Ends the reveal at once (reduced motion, pictures).
    void finishReveal();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int paddedHeight(int width) const;
    void dropOpacityEffect();
    void reveal();

    QWidget* m_content;
    QGraphicsOpacityEffect* m_opacity; ///< null once the content is fully shown
    QVariantAnimation* m_openAnimation = nullptr;
    QVariantAnimation* m_fadeAnimation = nullptr;
    qreal m_openFraction = 0;
    bool m_open = false;
    bool m_contentShown = false;
    bool m_revealStarted = false;
};

} // namespace velm

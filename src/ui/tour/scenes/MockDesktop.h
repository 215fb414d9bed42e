#pragma once

#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QWidget>
#include "ui/kit/WidgetBase.h"

namespace velm {

/// The tour's miniature desktop: a frame 266 points high, clipped to a
/// rounded rectangle of radius 18 and outlined, showing the wallpaper, the
/// scene's content, and over both a plain top bar (menu titles on the left;
/// the application's own icon, the network and settings symbols and the
/// clock on the right). The drawn desktop is `desktopSize` large and lies
/// against the frame's top-right corner, so a narrow frame keeps the clock
/// and the status symbols and loses the titles on the left. Decorative
/// apart from its content. Main thread only.
class MockDesktop : public WidgetBase {
    Q_OBJECT
public:
    static constexpr int kHeight = 266;
    static constexpr qreal kCornerRadius = 18;
    static constexpr qreal kBorderWidth = 1;
    static constexpr qreal kBorderOpacity = 0.24;
    static constexpr qreal kItemSpacing = 14;
    static constexpr qreal kBarInset = 14;
    static constexpr qreal kIconSide = 22;
    static constexpr qreal kSymbolSide = 15;

    /// Where the top bar's pieces go, in frame coordinates.
    struct BarLayout {
        QRectF bar;
        QRectF launcher;
        QRectF file;
        QRectF edit;
        QRectF icon;
        QRectF network;
        QRectF settings;
        QRectF clock;
    };

    explicit MockDesktop(QWidget* parent = nullptr);

    QSizeF desktopSize() const { return m_desktopSize; }
    void setDesktopSize(const QSizeF& size);
    qreal menuBarHeight() const { return m_menuBarHeight; }
    void setMenuBarHeight(qreal height);
    /// The time the top bar shows (the sample meeting's start).
    QString clockText() const { return m_clockText; }
    void setClockText(const QString& text);

    /// The scene's content, laid over the whole frame between the wallpaper
    /// and the top bar; the frame takes ownership.
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }

    BarLayout barLayout() const;
    /// The top bar's layout for a frame, a drawn desktop and a font.
    static BarLayout barLayout(const QRectF& frame, const QSizeF& desktop, qreal barHeight, const QFont& font,
                               const QString& clock);
    static QString fileTitle();
    static QString editTitle();

    /// The whole frame without content, for pictures drawn in one pass
    /// (the calendar film): wallpaper, then `content`, then top bar and border.
    void paintBackground(QPainter& painter) const;
    void paintForeground(QPainter& painter) const;

    QSize sizeHint() const override { return {640, kHeight}; }

protected:
    /// Raises the top bar and border over children added since.
    void keepForegroundOnTop();
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPainterPath framePath() const;

    QSizeF m_desktopSize{1440, 900};
    qreal m_menuBarHeight = 24;
    QString m_clockText;
    QPointer<QWidget> m_content;
    QWidget* m_overlay;
};

} // namespace velm

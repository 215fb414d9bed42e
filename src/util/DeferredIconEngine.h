#pragma once

#include <QIcon>
#include <QIconEngine>

#include <functional>
#include <optional>

namespace velm {

/// An icon read at its first use, then kept: an icon the idle program may
/// never draw (a window's, a hidden menu's) costs nothing until it is.
class DeferredIconEngine final : public QIconEngine {
public:
    /// An icon whose engine calls `read` once, when it is first asked anything.
    static QIcon icon(std::function<QIcon()> read);

    explicit DeferredIconEngine(std::function<QIcon()> read);

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override;
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    QString iconName() override;
    bool isNull() override;
    QString key() const override;
    QIconEngine* clone() const override;

private:
    const QIcon& read();

    std::function<QIcon()> m_read;
    std::optional<QIcon> m_icon;
};

} // namespace velm

#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>
#include "ui/kit/WidgetBase.h"

class QNetworkReply;

namespace velm {

class FaviconFetcher;

/// A website's favicon, `size` points square, in a rounded clip (radius 5
/// above 16 points, else 3); until a favicon arrives, the website symbol
/// at 0.7 × size in the secondary colour. The fetch starts when the icon is
/// made or its domain changes and is abandoned when it goes away. Main
/// thread only.
class ActivationWebsiteIcon : public WidgetBase {
    Q_OBJECT
public:
    /// `fetcher` null: never fetches (the symbol stays).
    ActivationWebsiteIcon(FaviconFetcher* fetcher, QString domain, int size, QWidget* parent = nullptr);
    ~ActivationWebsiteIcon() override;

    QString domain() const { return m_domain; }
    void setDomain(const QString& domain);
    QImage favicon() const { return m_favicon; }
    bool isFetching() const { return !m_reply.isNull(); }
    qreal cornerRadius() const { return m_size > 16 ? 5 : 3; }
    qreal fallbackSymbolSize() const { return 0.7 * m_size; }

    QSize sizeHint() const override { return {m_size, m_size}; }

    /// Paints the icon (favicon or symbol) into `rect`.
    static void paintIcon(QPainter& painter, const QRectF& rect, const QImage& favicon, const QColor& symbolColor);

signals:
    void faviconChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void startFetch();

    FaviconFetcher* m_fetcher;
    QString m_domain;
    int m_size;
    QImage m_favicon;
    QPointer<QNetworkReply> m_reply;
};

} // namespace velm

#pragma once

#include <QColor>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QRectF>
#include <QString>

class QPainter;

namespace velm {

class SpringAnimation;

/// The link button's leading symbol changing between link, copy and
/// checkmark: the old symbol shrinks to half its size, blurs by 4 points and
/// fades out while the new one grows from half size, sharpens and fades in,
/// at the same place, on a spring of response 0.32 and damping 0.72. The
/// blur is a cross-fade between a sharp and a fully blurred picture of each
/// symbol, made once per symbol, colour and pixel ratio of the target. With
/// reduced motion the symbol changes at once and no swap frames are drawn.
/// Main thread only.
class ShareGlyphSwap : public QObject {
    Q_OBJECT
public:
    static constexpr qreal kSymbolPoints = 14;
    static constexpr qreal kBlurPoints = 4;
    static constexpr qreal kSwapScale = 0.5;

    explicit ShareGlyphSwap(QString symbol, QObject* parent = nullptr);

    QString symbol() const { return m_symbol; }
    /// Shows `symbol`; swapped in unless `reduceMotion` (or it is already shown).
    void setSymbol(const QString& symbol, bool reduceMotion);
    bool isSwapping() const;
    /// 0 when the swap starts, 1 when it has ended.
    qreal progress() const { return m_progress; }
    /// Jumps to the end of a running swap (tests and the gallery).
    void setProgress(qreal progress);

    /// Paints into a square frame (20 points in the link button) at the
    /// painter's target resolution.
    void paint(QPainter& painter, const QRectF& frame, const QColor& color);

    /// Pictures made so far; each is made once.
    int cachedPictures() const { return int(m_cache.size()); }

signals:
    void changed();

private:
    struct Pictures {
        QImage sharp;
        QImage blurred;
    };
    const Pictures& pictures(const QString& symbol, const QColor& color, qreal scale);
    void paintSymbol(QPainter& painter, const QRectF& frame, const QString& symbol, const QColor& color,
                     qreal swapAmount, qreal scale);

    QString m_symbol;
    QString m_previous;
    qreal m_progress = 1;
    SpringAnimation* m_spring;
    QHash<QString, Pictures> m_cache;
};

} // namespace velm

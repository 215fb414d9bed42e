#pragma once

#include "ui/meeting/share/ShareLinkRevealTiming.h"
#include "ui/meeting/share/SharePillSegmentButton.h"
#include "ui/meeting/share/ShareSheetRules.h"

#include <QHash>
#include <QImage>

#include <optional>

namespace velm {

class ShareFrameClock;
class ShareGlyphSwap;

/// The link button of the share sheet: the address of the live link with
/// its copy or checkmark symbol, the resting "Click to create link", and,
/// while a new link is made, the reveal: a soft band of the glow's colours
/// sweeping over the button, wiping the old label out and the address in.
/// The band is a gradient picture with its own blur, added with
/// CompositionMode_Plus; the two labels are pictures cut by gradient masks
/// (CompositionMode_DestinationIn). The frame clock runs only while a reveal
/// exists. Link URLs are shown, never opened. Main thread only.
class ShareLinkSegment : public SharePillSegmentButton {
    Q_OBJECT
public:
    static constexpr qreal kBandBlur = 6;
    static constexpr qreal kBandBehindHead = 26.4;

    ShareLinkSegment(ShareFrameClock& clock, const QString& sharePrefix, QWidget* parent = nullptr);

    /// The state to show; `reveal` present while a new link is being made.
    void setState(const ShareSheetSnapshot& state, std::optional<ShareLinkRevealTiming> reveal, bool reduceMotion);
    const ShareSheetSnapshot& state() const { return m_state; }
    const std::optional<ShareLinkRevealTiming>& reveal() const { return m_reveal; }
    /// A reveal cancelled by a failure fades its band and wipe out over 0.2 s.
    bool isFadingOut() const { return m_fading.has_value(); }
    static constexpr double kCancelFadeSeconds = 0.2;
    bool showsAccessPill() const;
    ShareGlyphSwap& glyph() const { return *m_glyph; }
    QString sharePrefix() const { return m_sharePrefix; }

    qreal leadingInset() const { return showsAccessPill() ? 14 : 20; }
    /// The label area's width, over which the band travels.
    qreal trackWidth() const;
    /// The share prefix's width in the label font, measured once per state.
    qreal prefixWidth() const { return m_prefixWidth; }

    static QFont labelFont(const QFont& base);

signals:
    /// The frame clock drew a frame at this time (the sheet ends the reveal from it).
    void revealFrame(const QDateTime& at);

protected:
    void paintFace(QPainter& painter) override;

private:
    QRectF labelArea() const;
    QColor addressColor() const;
    QColor restingColor() const;
    void paintResting(QPainter& painter, const QRectF& area, const QString& text, const QString& symbol);
    void paintAddress(QPainter& painter, const QRectF& area, const QString& text);
    void paintReveal(QPainter& painter, const QDateTime& at, bool incomingOnly = false);
    void paintBand(QPainter& painter, const QDateTime& at);
    QImage layer(const QSizeF& size, qreal scale, bool incoming);
    /// The unmasked label picture, drawn once per reveal, size and ratio.
    const QImage& cachedLayer(const QSizeF& size, qreal scale, bool incoming);
    const QImage& bandPicture(qreal scale);

    ShareFrameClock& m_clock;
    QString m_sharePrefix;
    ShareSheetSnapshot m_state;
    std::optional<ShareLinkRevealTiming> m_reveal;
    /// The cancelled reveal and when its fade began.
    std::optional<std::pair<ShareLinkRevealTiming, QDateTime>> m_fading;
    bool m_reduceMotion = false;
    qreal m_prefixWidth = 0;
    ShareGlyphSwap* m_glyph;
    QHash<QString, QImage> m_bands;
    QHash<QString, QImage> m_layers;
};

} // namespace velm

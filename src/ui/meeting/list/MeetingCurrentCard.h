#pragma once

#include "ui/aurora/AuroraConfig.h"
#include "ui/meeting/list/MeetingCurrentCardModel.h"
#include "ui/meeting/list/MeetingListCard.h"

#include <QPixmap>

#include <optional>
#include <utility>

namespace velm {

class AuroraView;
class MeetingLivePulse;

/// The card on top of the meetings list while a meeting records: its title
/// and "Happening now" with the live dot, then the latest transcript line
/// with its speaker, fitted into two lines whose room is kept while the
/// transcript is empty. Padding 18 at the sides, 16 above and below. A
/// child slot over the card's shape holds the border glow (`glowSlot`),
/// lit along the card's outline and clear over its content; it is
/// transparent to the pointer and to accessibility. The glow stands still
/// with reduced motion and draws nothing while the card is hidden. Main
/// thread only.
class MeetingCurrentCard : public MeetingListCard {
    Q_OBJECT
public:
    static constexpr int kPaddingX = 18;
    static constexpr int kPaddingY = 16;
    static constexpr int kRowSpacing = 6;
    static constexpr int kGlowFramesPerSecond = 30;

    MeetingCurrentCard(MeetingCurrentCardModel model, bool reduceMotion, QWidget* parent = nullptr);

    /// A new value repaints the card alone; the same value does nothing.
    void setModel(const MeetingCurrentCardModel& model);
    const MeetingCurrentCardModel& model() const { return m_model; }

    /// The width the latest line is fitted to; 0 until the card is laid out.
    qreal lineWidth() const;
    /// What the second row shows after the speaker label.
    QString shownLine() const;
    /// The slot the border glow is placed in.
    QWidget* glowSlot() const { return m_glowSlot; }
    AuroraView* glow() const { return m_glow; }
    /// The glow's light for an appearance: a blue drift, a little stronger
    /// in the dark. Its shape follows the card (`AuroraView::setBorderShape`).
    static AuroraConfig glowConfig(ColorScheme scheme);
    /// How far in from the outline the light reaches, as a share of the card's height.
    static constexpr qreal kGlowReach = 0.25;
    MeetingLivePulse* pulse() const { return m_pulse; }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    /// Times the card painted itself (tests, benchmarks).
    int paintCount() const { return m_paintCount; }
    /// Times its text was drawn anew; the glow's frames reuse the last drawing.
    int textDrawings() const { return m_textDrawings; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QRectF lineRect() const;
    int headerHeight() const;
    void placeChildren();
    void refreshAccessibleName();
    void paintText(QPainter& painter) const;

    MeetingCurrentCardModel m_model;
    MeetingLivePulse* m_pulse;
    QWidget* m_glowSlot;
    AuroraView* m_glow;
    int m_paintCount = 0;
    int m_textDrawings = 0;
    /// The title, the live label and the latest line for one size, pixel
    /// ratio and appearance; a new model, palette or font draws them again.
    QPixmap m_textLayer;
    QString m_textLayerKey;
    /// The fitted line for the width it was fitted to; a new model or width refits.
    mutable std::optional<std::pair<qreal, QString>> m_fitted;
};

} // namespace velm

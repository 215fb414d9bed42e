#pragma once

#include "modes/OnboardingToastItem.h"
#include "ui/kit/DelayScheduler.h"

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <optional>
#include "ui/kit/WidgetBase.h"

namespace velm {

class DisplayTicker;
class OnboardingToastCard;
class OnboardingToastManager;

/// The visible onboarding toasts of one page as a stack of at most three
/// cards held at their bottom edge: the front card whole, the two behind it
/// smaller and fainter. Only the front card takes input, and only at rest;
/// the others are painted snapshots. Dismissing the front card slides it
/// down, blurred and fading, while the others move forward; the store
/// records the dismissal when that movement is complete. Any other change
/// of the visible toasts shows at once. Reduced motion drops the vertical
/// movement. Main thread only.
class OnboardingToastOverlay : public WidgetBase {
    Q_OBJECT
public:
    /// How a card is drawn: scaled about its bottom centre, moved, blurred, faded.
    struct CardPose {
        double scale = 1;
        double offsetY = 0; ///< Negative: up.
        double blur = 0;
        double opacity = 1;
        double contentOpacity = 1;
    };

    static constexpr int kMaxCards = 3;
    /// Room above the front card for the cards peeking out behind it.
    static constexpr int kPeekRoom = 24;
    static constexpr double kLeaveDuration = 0.2;
    static constexpr double kEntranceDuration = 0.4;
    static constexpr double kEntranceDrop = 12;

    /// `emptyContent` (owned by the overlay) shows while no toast is visible.
    OnboardingToastOverlay(QList<OnboardingToastItem> items, OnboardingToastManager& manager,
                           QWidget* emptyContent = nullptr, QWidget* parent = nullptr,
                           DelayScheduler* scheduler = nullptr);
    ~OnboardingToastOverlay() override;

    /// Ids of the cards drawn, front first.
    QStringList drawnIDs() const;
    std::optional<QString> dismissingID() const { return m_dismissingID; }
    /// The front card when it takes input; null while anything moves.
    OnboardingToastCard* liveCard() const;
    /// The pose of a drawn card at the motion clock's present.
    CardPose poseOf(const QString& id) const;
    /// The pose a card of `depth` rests in (−1: leaving).
    static CardPose restingPose(int depth, bool reducedMotion);
    /// Starts the dismissal of the front card `id`; nothing while one runs.
    void dismiss(const QString& id);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct Motion {
        CardPose from, to;
        double start = 0;
        bool spring = false;
        bool moves = false; ///< false: set in place, nothing to animate
    };
    /// A moving card's pictures at a few points of its motion, drawn and
    /// blurred once; each frame between mixes the two next to it.
    struct KeptPictures {
        double motionStart = -1;
        QSize size;
        qreal scale = 0;
        QList<double> progress; ///< rising, from 0
        QList<QImage> pictures;
    };
    /// The motion's progress from 0 (its `from`) to 1 (its `to`) at `now`;
    /// a spring may pass 1 for a while.
    static double progressOf(const Motion& motion, double now);
    QImage cardPicture(OnboardingToastCard& card, const CardPose& pose, qreal scale) const;
    QImage movingCardPicture(const QString& id, OnboardingToastCard& card, qreal scale);

    void refresh(bool animated);
    void retarget(bool animated);
    int depthOf(int index, const QString& id) const;
    void tick();
    bool isMoving(double now) const;
    void settle();
    OnboardingToastCard* restingFrontCard() const;
    double entranceProgress(double now) const;
    OnboardingToastCard* cardFor(const OnboardingToastItem& item);
    QRect cardGeometry(const OnboardingToastCard& card) const;

    QList<OnboardingToastItem> m_items;
    OnboardingToastManager& m_manager;
    DelayScheduler& m_scheduler;
    QPointer<QWidget> m_emptyContent;
    QList<OnboardingToastItem> m_visible;
    QHash<QString, OnboardingToastCard*> m_cards;
    QHash<QString, Motion> m_motions;
    QHash<QString, KeptPictures> m_kept;
    std::optional<QString> m_dismissingID;
    bool m_hasEntered = false;
    double m_entranceStart = -1;
    DisplayTicker* m_ticker = nullptr;
};

} // namespace velm

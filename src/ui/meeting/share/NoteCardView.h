#pragma once

#include "ui/kit/DelayScheduler.h"
#include "ui/meeting/share/NoteCardFace.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include "ui/kit/WidgetBase.h"

namespace velm {

class SpringAnimation;

/// The meeting note as a small portrait sheet of paper: title, subtitle
/// and a miniature of the Markdown. It lifts while hovered and, when the
/// note was copied, shows the "Copied" face with a short bounce that ends
/// 0.36 s after the latest turn to copied. The paper keeps a 131 x 177
/// point frame in the middle of the widget; the margin around it takes the
/// lift, the bounce and the shadow without moving the neighbours.
/// Main thread only.
class NoteCardView : public WidgetBase {
    Q_OBJECT
public:
    static constexpr int kMargin = 18;
    static constexpr double kBounceSeconds = 0.36;

    /// The scale and shadow of the face in one situation.
    struct Look {
        qreal scale = 1;
        QColor shadowColor;
        qreal shadowRadius = 0;
        qreal shadowY = 0;
        bool operator==(const Look&) const = default;
    };
    /// `primary` is the appearance's primary ink, whose 22 % the bounce's
    /// shadow takes. The bounce wins over the lift.
    static Look lookFor(bool bouncing, bool lifted, bool castsShadow, const QColor& primary);

    /// `scheduler` ends the bounce (tests step it by hand).
    explicit NoteCardView(QWidget* parent = nullptr, DelayScheduler& scheduler = DelayScheduler::qtTimers());
    ~NoteCardView() override;

    void setNote(const QString& title, const QString& markdown, const std::optional<QString>& subtitle);
    void setHovered(bool hovered);
    void setCopied(bool copied);
    void setCopiedFilename(const std::optional<QString>& name);
    void setCastsShadow(bool casts);
    void setSquareCorners(bool square);
    void setTitleTrailingInset(qreal inset);

    QString title() const { return m_title; }
    bool isHovered() const { return m_hovered; }
    bool isCopied() const { return m_copied; }
    /// Whether the short bounce after a copy is on.
    bool isBouncing() const { return m_bouncing; }
    /// The paper's frame in the widget.
    QRectF cardRect() const;
    /// The face as it is drawn now (mid-animation values included).
    NoteCardFace face() const;
    ColorScheme colorScheme() const;

    /// An action assistive technologies offer on the card ("Copy Markdown
    /// file"); the card itself is one element named by accessibleName.
    void addAccessibleAction(const QString& name, std::function<void()> run);
    QStringList accessibleActionNames() const;
    void runAccessibleAction(const QString& name);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updateLift();
    void animate(SpringAnimation* animation, qreal& value, qreal target);

    DelayScheduler& m_scheduler;
    QString m_title;
    QString m_markdown;
    std::optional<QString> m_subtitle;
    QList<NoteCardLine> m_lines;
    bool m_hovered = false;
    bool m_copied = false;
    std::optional<QString> m_copiedFilename;
    bool m_castsShadow = true;
    bool m_squareCorners = false;
    qreal m_trailingInset = 0;

    QList<std::pair<QString, std::function<void()>>> m_actions;
    bool m_bouncing = false;
    std::shared_ptr<DelayScheduler::Handle> m_bounceEnd;
    qreal m_lift = 0;   ///< 0 at rest, 1 lifted
    qreal m_bounce = 0; ///< 0 without, 1 with the bounce's look
    SpringAnimation* m_liftSpring;
    SpringAnimation* m_bounceIn;
    SpringAnimation* m_bounceOut;
};

} // namespace velm

#pragma once

#include <QGraphicsEffect>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include "ui/kit/WidgetBase.h"

class QAbstractButton;
class QLabel;
class QVariantAnimation;

namespace velm {

/// One piece of the empty state coming in: drawn at `progress` opacity and
/// 6 points low at 0, rising into place at 1. Removed once the piece is in.
class MeetingsEntranceEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    static constexpr qreal kRise = 6;
    explicit MeetingsEntranceEffect(QObject* parent = nullptr);
    void setProgress(qreal progress);
    qreal progress() const { return m_progress; }
    QRectF boundingRectFor(const QRectF& rect) const override;

protected:
    void draw(QPainter* painter) override;

private:
    qreal m_progress = 0;
};

/// What the meetings list shows when it has nothing to list: a small stack
/// of note cards, a title, a subtitle and one action, for a search that
/// found nothing (a magnifier over the cards, "Clear search"), meetings not
/// set up yet ("Set up") or no meetings yet ("New recording"). A present
/// search text wins over the set-up case. The four pieces come in one after
/// another (0, 0.06, 0.12 and 0.18 s late), each fading in and rising 6
/// points over 0.26 s on the reveal curve; with reduced motion they still
/// fade and rise. Main thread only.
class MeetingsEmptyState : public WidgetBase {
    Q_OBJECT
public:
    enum class Variant { noResults, needsSetup, noMeetings };
    static constexpr int kEntranceMs = 260;
    static constexpr std::array<int, 4> kDelaysMs{0, 60, 120, 180};
    static constexpr int kIllustrationWidth = 120;
    static constexpr int kIllustrationHeight = 76;

    struct Actions {
        std::function<void()> clearSearch;
        std::function<void()> newRecording;
        std::function<void()> setUp;
    };

    MeetingsEmptyState(std::optional<QString> searchText, bool needsSetup, Actions actions, QWidget* parent = nullptr);

    static Variant variantFor(const std::optional<QString>& searchText, bool needsSetup);
    Variant variant() const { return m_variant; }
    QLabel* title() const { return m_title; }
    QLabel* subtitle() const { return m_subtitle; }
    QAbstractButton* action() const { return m_action; }
    /// Whether the magnifier badge is drawn (search variant only).
    bool showsSearchBadge() const { return m_variant == Variant::noResults; }
    /// The entrance has run to its end.
    bool hasAppeared() const;
    /// Jumps to the end of the entrance (previews).
    void finishEntrance();
    /// Opacity (0…1) of piece `index` (0 illustration … 3 action) `elapsedMs` into the entrance.
    static qreal pieceProgress(int index, int elapsedMs);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void applyEntrance(int elapsedMs);
    QRectF illustrationRect() const;

    Variant m_variant;
    QLabel* m_title;
    QLabel* m_subtitle;
    QAbstractButton* m_action;
    std::array<MeetingsEntranceEffect*, 3> m_effects{};
    std::array<QWidget*, 3> m_pieces{};
    QVariantAnimation* m_entrance;
    int m_elapsedMs = 0;
    QWidget* m_illustrationSlot;
};

} // namespace velm

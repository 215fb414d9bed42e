#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QVariantAnimation;

namespace velm {

class SettingsCard;

/// The preset card's height while its tone row or tone example comes and
/// goes: instead of letting the page jump, the card is frozen at its height,
/// then its clip height is animated to the new natural height (a reveal) or
/// down by the row's height (a collapse), and only then released. Every
/// operation bumps a generation counter; a completion, deferred check or
/// wait of an older generation does nothing, so overlapping reveals and
/// collapses always end on the latest target. The animation runs on Qt's
/// animation clock (a test steps it with its own QAnimationDriver). Main
/// thread only.
class PresetCardClip : public QObject {
    Q_OBJECT
public:
    static constexpr qreal kCardSpacing = 20;

    /// `card` is held at the clip height while one is set (its content cut
    /// at its outline); its natural height is measured from its rows.
    explicit PresetCardClip(SettingsCard* card, QObject* parent = nullptr);
    ~PresetCardClip() override;

    /// 0 while the card takes its natural height.
    qreal clipHeight() const { return m_clipHeight; }
    /// The card's last measured natural height.
    qreal cardHeight() const { return m_cardHeight; }
    bool awaitingRevealTarget() const { return m_awaitingRevealTarget; }
    bool clipEngaged() const { return m_clipEngaged; }
    bool toneRowInLayout() const { return m_toneRowInLayout; }
    qreal toneRowHeight() const { return m_toneRowHeight; }
    int generation() const { return m_generation; }
    bool isAnimating() const;

    /// The card's natural height now, from its rows and padding.
    qreal naturalHeight() const;

    /// The card appeared with the tone row shown or not.
    void setToneRowInLayout(bool inLayout);
    /// The tone row was shown (true) or hidden (false) by a change of the mode.
    void showsToneRowChanged(bool shows);
    void toneRowHeightChanged(qreal height);
    /// Reads the card's natural height again (its content changed).
    void measure();

    /// The tone example is about to be shown (`alreadyShown`: it still is,
    /// perhaps shrinking away); hiding it shrinks the card back to the
    /// height it had before, then calls `hide`.
    void exampleWillShow(bool alreadyShown);
    void hideExample(std::function<void()> hide);

    void beginCardReveal();
    void beginToneRowCollapse();
    void animateCardClip(qreal target, int durationMs, std::function<void()> completion = {});
    void engageCardClip();
    void releaseCardClip();

signals:
    /// The tone row enters or leaves the layout (it stays while it collapses).
    void toneRowInLayoutChanged(bool inLayout);
    void clipHeightChanged(qreal height);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setClipHeight(qreal height);
    void naturalHeightChanged(qreal height);

    QPointer<SettingsCard> m_card;
    QVariantAnimation* m_animation = nullptr;
    qreal m_clipHeight = 0;
    qreal m_cardHeight = 0;
    qreal m_preExampleHeight = 0;
    bool m_awaitingRevealTarget = false;
    bool m_clipEngaged = false;
    bool m_toneRowInLayout = false;
    qreal m_toneRowHeight = 0;
    int m_generation = 0;
};

} // namespace velm

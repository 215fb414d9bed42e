#pragma once

#include "ui/dialogs/WarningConfig.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>
#include "ui/kit/WidgetBase.h"

class QVariantAnimation;

namespace velm {

class WarningCardEffect;
class WarningModalView;
class WarningState;

/// Covers a window's content and, while the shared warning state holds a
/// warning, dims it to 50 % black and shows the card on top. It follows the
/// changes of the state after it is made, not the warning the state already
/// holds. A click on the backdrop takes the warning away without an action;
/// a card button runs its action and then takes it away in every overlay.
/// Main thread only.
class WarningModalOverlay : public WidgetBase {
    Q_OBJECT
public:
    static constexpr int kEntranceMs = 180;
    static constexpr int kExitMs = 120;

    /// `host` is the content to cover (the overlay becomes its child and
    /// follows its size); `state` must outlive this.
    WarningModalOverlay(QWidget* host, WarningState& state);

    const std::optional<WarningConfig>& displayed() const { return m_displayed; }
    /// 0 hidden … 1 shown, as animated now.
    qreal shownAmount() const { return m_shown; }
    WarningModalView* card() const { return m_card; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void stateChanged();
    void animateTo(qreal target, int durationMs);
    void setShownAmount(qreal amount);
    void removeIfStillAbsent();
    void placeCard();
    /// While the backdrop fades it paints a picture of the host taken as the
    /// motion starts, so that the host's widgets are not painted each frame.
    void takeHostPicture();
    void dropHostPicture();

    /// Leaves the host's other content out of the accessible tree while the
    /// card shows, and puts the overlay back in it.
    void coverHost(bool covered);
    /// Takes the keyboard into the card while the user works in the host.
    void takeFocus();
    /// Hands the keyboard back to where it was before the card took it.
    void returnFocus();

    WarningState& m_state;
    /// Where the keyboard was when the card took it.
    QPointer<QWidget> m_focusBefore;
    QList<QPointer<QWidget>> m_coveredHost;
    std::optional<WarningConfig> m_displayed;
    qreal m_shown = 0;
    WarningModalView* m_card = nullptr;
    WarningCardEffect* m_effect = nullptr;
    QVariantAnimation* m_animation;
    QImage m_host;
};

} // namespace velm

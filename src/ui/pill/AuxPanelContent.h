#pragma once

#include "util/SnapPoint.h"

#include <QPointer>
#include <QWidget>

#include <optional>
#include "ui/kit/WidgetBase.h"

class QLabel;
class QScrollArea;

namespace velm {

class DelayScheduler;
class ModeSwitchView;
class NotificationCenter;
class RecorderPillState;

/// The card inside the aux panel: the mode list while the user switches
/// modes, the last dictation's text otherwise. The card sits against the
/// window edge that faces the pill and is always dark. The mode list follows
/// the navigation shortcuts only while it is on screen, and a choice made
/// there becomes the active mode and ends the switching. Main thread only.
class AuxPanelContent : public WidgetBase {
    Q_OBJECT
public:
    static constexpr qreal kCardWidth = 240;
    static constexpr qreal kCornerRadius = 16;
    static constexpr qreal kResultPadding = 20;
    static constexpr qreal kResultMaxHeight = 400;
    static constexpr qreal kInitialResultHeight = 64;

    AuxPanelContent(RecorderPillState& state, NotificationCenter& bus, DelayScheduler& scheduler,
                    QWidget* parent = nullptr);
    ~AuxPanelContent() override;

    ModeSwitchView& modeList() const { return *m_modeList; }
    QScrollArea& resultArea() const { return *m_resultArea; }
    /// The card's frame in this widget.
    QRectF cardRect() const;
    /// The last measured height of the padded result text.
    qreal resultTextHeight() const { return m_resultHeight; }

signals:
    /// The padded result text was measured at `height` (after each change).
    void resultHeightMeasured(qreal height);
    /// The card moved or changed its size.
    void cardChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void observeNavigation();
    bool modeListOnScreen() const;
    void chooseMode(const QString& key);
    void contentChanged();
    void publishModes();
    void measureResultText();
    void relayout();
    std::optional<AuxPin> cardPin() const;

    RecorderPillState& m_state;
    NotificationCenter& m_bus;
    ModeSwitchView* m_modeList;
    QScrollArea* m_resultArea;
    QLabel* m_resultLabel;
    qreal m_resultHeight = kInitialResultHeight;
};

} // namespace velm

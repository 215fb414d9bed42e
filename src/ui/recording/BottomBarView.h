#pragma once

#include "ui/kit/WindowDragger.h"
#include "ui/recording/BottomBarRules.h"

#include <QIcon>
#include <QPixmap>
#include <QStringList>
#include <QWidget>

#include <vector>
#include "ui/kit/WidgetBase.h"

class QVariantAnimation;

namespace velm {

/// The strip along the bottom of the recording window: the active mode (or
/// the no-audio warning) on the left, the controls the moment allows on the
/// right, each with the key caps of the shortcut that does the same. Presses
/// on the background drag the window. The bar only tells what was clicked;
/// its host acts.
class BottomBarView : public WidgetBase {
    Q_OBJECT
public:
    static constexpr int kHeight = 36;

    /// A control of the bar, as painted and hit.
    enum class Control { none, mode, stop, cancel, dismiss, send, audioDevice };

    explicit BottomBarView(QWidget* parent = nullptr);

    void setInputs(const BottomBarInputs& inputs);
    const BottomBarInputs& inputs() const { return m_inputs; }
    BottomBarDecision decision() const { return decideBottomBar(m_inputs); }
    void setKeyLabels(const QStringList& toggle, const QStringList& cancel);
    void setMode(const QString& name, const QString& symbolName);
    void setActiveAppIcon(const QIcon& icon);
    void setTranscribeProgress(int percent);
    /// The first tap of a double tap on the cancel shortcut has been seen.
    void setCancelArmed(bool armed);
    /// The device button's name and symbol, shown beside the no-audio warning;
    /// brighter while the device menu is open.
    void setAudioDevice(const QString& name, const QString& symbolName, bool menuShown);

    /// The toggle caps the Stop button shows at the present width.
    QStringList shownToggleLabels() const;
    /// Where a control lies now; empty when it is not shown.
    QRectF controlRect(Control control) const;
    /// The texts painted at present, in painting order, for checks.
    QStringList shownTexts() const;
    /// The controls shown now, in reading order (leading first).
    QList<Control> shownControls() const;
    /// What a screen reader calls `control` now ("Stop", "Mode: Email").
    QString controlName(Control control) const;
    /// The shortcut that does what `control` does, as its caps show it.
    QString controlShortcut(Control control) const;
    /// Whether `control` would act on a click now.
    bool isControlEnabled(Control control) const;
    /// Does what a click on `control` does, when it is shown and enabled.
    void activate(Control control);

    /// How far the cross-fade between the bar without and with the no-audio
    /// warning has come: 1 when none runs.
    qreal warningFadeProgress() const { return m_warningFade; }
    /// How far the second run of cancel caps of an armed double tap is in:
    /// 0 gone, 1 fully shown.
    qreal armedCapsProgress() const { return m_armedCaps; }
    /// Ends the running animations at their final state.
    void settle();

    QSize sizeHint() const override { return {400, kHeight}; }

signals:
    void modeClicked();
    void stopClicked();
    void cancelClicked();
    void continueClicked();
    void dismissClicked();
    void sendClicked();
    /// The device button, with its place in this bar.
    void audioDeviceClicked(QRectF buttonRect);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct Item {
        Control control = Control::none;
        QRectF rect;
        QString text;
        qreal textOpacity = 0.5;
        qreal textPixelSize = 13;
        QStringList caps;
        qreal capsOpacity = 1;
        QString symbol; ///< a symbol drawn in a 24-point square
        qreal symbolOpacity = 0.5;
        QIcon icon; ///< an icon drawn in a 24-point square
        bool monospaced = false;
        bool smallSymbol = false; ///< the symbol fills `rect` instead of a 24-point square
        /// Caps from this index on are the armed double tap's second run.
        qsizetype armedCapsFrom = -1;
    };

    void rebuild();
    void buildLeading(const BottomBarDecision& decision, qreal right);
    void buildTrailing(const BottomBarDecision& decision);
    qreal textWidth(const QString& text, qreal pixelSize) const;
    qreal textOpacity(Control control) const;
    Control controlAt(const QPointF& point) const;
    void paintItem(QPainter& painter, const Item& item, bool dark) const;
    void paintItems(QPainter& painter, bool dark) const;
    void paintCaps(QPainter& painter, const Item& item, qreal x, bool dark) const;
    void tellReadersIfControlsChanged();

    BottomBarInputs m_inputs;
    QStringList m_toggleLabels;
    QStringList m_cancelLabels;
    QString m_modeName;
    QString m_modeSymbol;
    QIcon m_activeAppIcon;
    int m_progress = 0;
    bool m_cancelArmed = false;
    QString m_deviceName;
    QString m_deviceSymbol;
    bool m_deviceMenuShown = false;
    Control m_hovered = Control::none;
    Control m_pressed = Control::none;
    std::vector<Item> m_items;
    QStringList m_shownToggle;
    /// The controls and names readers were last told of.
    QStringList m_toldControls;
    WindowDragger m_dragger;
    /// The items as they were drawn before the warning came or went.
    QPixmap m_warningFadeFrom;
    qreal m_warningFade = 1;
    QVariantAnimation* m_warningFadeAnimation;
    qreal m_armedCaps = 0;
    QVariantAnimation* m_armedCapsAnimation;
};

} // namespace velm

#pragma once

#include "ui/onboarding/practice/OnboardingKeycap.h"
#include "ui/onboarding/practice/PcKeyboardLayer.h"

#include <QFuture>
#include <QHash>
#include <QImage>
#include <QList>
#include <QSet>
#include <QWidget>

#include <optional>
#include "ui/kit/WidgetBase.h"

class QVariantAnimation;
template <typename T> class QFutureWatcher;

namespace velm {

class KeycapFaceWarmer;
class OnboardingGlowingKey;
class OnboardingKnobs;

/// The drawn laptop keyboard on which the onboarding lets the user choose
/// the push-to-talk key and rehearse it. It shows the shortcut being taught
/// (hero keys, lit), the keys held now (lit and pushed down) and, while
/// choosing, which keys may be chosen (emphasised, the rest dimmed); a click
/// on a choosable shortcut key reports its code through `keySelected`.
///
/// The flow passes every fact in; the view only remembers which keys have
/// been lit so far. Key codes are the app's neutral codes; codes without a
/// drawn key are ignored. The base keys are painted once into a cached
/// picture (at the pixels per point where it lands: a scene that shows the
/// keyboard scaled down gets a small picture) and repainted only when what
/// they show changes or it lands sharper than the picture; lit keys are child widgets over it. Until its
/// first paint after being shown, the view makes that picture on a worker
/// (the first one costs fonts, symbols and shadows), so that the paint only
/// copies it; a paint that comes first draws it directly. The keyboard's own
/// coordinates start at (kMargin, kMargin), leaving room for the
/// keys' shadows. Main thread only.
class PcKeyboardView : public WidgetBase {
    Q_OBJECT
public:
    static constexpr int kMargin = 24;

    explicit PcKeyboardView(OnboardingKnobs& knobs, QWidget* parent = nullptr);
    ~PcKeyboardView() override;

    void setHeroKeyCodes(const QSet<quint16>& codes);
    void setHeroVisible(bool visible);
    /// Choosing mode: choosable keys emphasised and clickable, every held key counts.
    void setHighlightSelectable(bool on);
    void setPressedKeyCodes(const QSet<quint16>& codes);
    /// Each new value of 1 or more plays the lock-in ring on the hero keys.
    void setLockInGeneration(int generation);
    void setHoldingSelectionGlow(bool on);
    /// The scale the flow shows the keyboard at; in choosing mode borders stay 0.5 on screen.
    void setDisplayScale(qreal scale);
    /// Follows the desktop's setting unless set here.
    void setReduceMotion(bool on);

    QSet<quint16> heroKeyCodes() const { return m_hero; }
    QSet<quint16> pressedKeyCodes() const { return m_pressed; }
    QSet<quint16> retainedKeyCodes() const { return m_retained; }
    bool highlightSelectable() const { return m_choosing; }

    /// The held keys that count: all in choosing mode, else the held hero keys.
    QSet<quint16> relevantPressedKeyCodes() const;
    /// The shortcut keys that may be chosen here (fn only where it can be seen).
    QSet<quint16> selectableKeyCodes() const;
    /// Emphasised as choosable now.
    bool isChoosable(quint16 keyCode) const;
    /// A click on this key reports it.
    bool isClickable(quint16 keyCode) const;
    /// The look of a key in the base layer; none for a code without a key.
    std::optional<KeycapLook> baseLook(quint16 keyCode) const;
    /// Drawn in the base layer (not covered by its lit key).
    bool isDrawnInBase(quint16 keyCode) const;
    /// The lit key of a code, null when it has none.
    OnboardingGlowingKey* glowingKey(quint16 keyCode) const;
    /// Where the keyboard's own coordinates put `keyCode` in this widget.
    QRectF keyRectInWidget(quint16 keyCode) const;
    /// What a hover of `keyCode` repaints: the key grown as it is hovered,
    /// with room for its shadows.
    QRect hoverRepaintRect(quint16 keyCode) const;
    /// The key under a point of this widget (arrows too); none between keys.
    std::optional<quint16> keyAt(QPointF point) const;
    /// The hovered key, if any.
    std::optional<quint16> hoveredKey() const { return m_hovered; }
    /// How often the base layer was painted here (for the benchmark and tests).
    int baseRepaints() const { return m_baseRepaints; }
    /// Pixels per point of the base picture painted last (0 before the first).
    qreal basePictureRatio() const { return m_base.isNull() ? 0 : m_base.devicePixelRatio(); }
    /// How often a paint used a picture made on a worker.
    int basePicturesUsed() const { return m_basePicturesUsed; }
    /// What the base layer shows now, at `devicePixelRatio`.
    PcKeyboardLayer baseLayer(qreal devicePixelRatio) const;
    /// Whether a worker is making a picture of the base layer.
    bool isPreparingBase() const;
    /// Whether the faces' fonts are still being laid out on this thread (from
    /// showing on, the lit keys first), ahead of the paints that draw them here.
    bool isWarmingFaces() const;

    QSize sizeHint() const override;

signals:
    void keySelected(quint16 keyCode);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct PreparedBase {
        PcKeyboardLayer layer;
        QImage picture;
    };

    bool heroShown(quint16 keyCode) const;
    bool reduceMotion() const;
    KeycapLook rowKeyLook(std::optional<quint16> keyCode) const;
    KeycapLook arrowKeyLook(quint16 keyCode) const;
    void invalidateBase();
    void paintBase(const PcKeyboardLayer& layer);
    void schedulePreparation();
    void prepareBase();
    QList<PcKeyboardLayout::PlacedKey> litKeys() const;
    void warmFacesWhenIdle();
    void retainPressed();
    void syncGlowingKeys();
    void setHovered(std::optional<quint16> key);

    OnboardingKnobs& m_knobs;
    QSet<quint16> m_hero;
    QSet<quint16> m_pressed;
    QSet<quint16> m_retained;
    bool m_heroVisible = false;
    bool m_choosing = false;
    bool m_holdingGlow = false;
    int m_lockInGeneration = 0;
    qreal m_displayScale = 1;
    std::optional<bool> m_reduceMotion;
    std::optional<quint16> m_hovered;
    qreal m_hoverAmount = 0;
    QVariantAnimation* m_hoverAnimation;
    QImage m_base;
    PcKeyboardLayer m_baseShown;
    bool m_baseDirty = true;
    int m_baseRepaints = 0;
    int m_basePicturesUsed = 0;
    bool m_paintedSinceShown = false;
    bool m_preparationQueued = false;
    QFutureWatcher<PreparedBase>* m_preparation = nullptr;
    PcKeyboardLayer m_preparing; ///< what `m_preparation` draws
    QList<QFuture<PreparedBase>> m_running;
    std::optional<PreparedBase> m_prepared;
    QHash<quint16, OnboardingGlowingKey*> m_glowing;
    KeycapFaceWarmer* m_faceWarmer;
};

} // namespace velm

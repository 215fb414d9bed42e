#pragma once

#include "ui/kit/DelayScheduler.h"
#include "ui/onboarding/flow/OnboardingServices.h"

#include <QPointF>
#include <QSet>
#include <QSizeF>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include "ui/kit/WidgetBase.h"

class QGraphicsProxyWidget;
class QGraphicsView;
class QVariantAnimation;
class QLabel;

namespace velm {

class PcKeyboardView;
class OnboardingContinueButton;
class OnboardingSecondaryButton;

/// The push-to-talk step: the drawn keyboard shows the shortcut's keys; the
/// user holds the shortcut for half a second to pass, or changes it by
/// pressing a combination or clicking a highlighted key. While the page
/// shows, the shortcut manager rehearses: held shortcuts fire nothing.
/// Held keys are read from the display server every 50 ms.
class OnboardingShortcutPage : public WidgetBase {
    Q_OBJECT
public:
    static constexpr int kPollMs = 50;
    static constexpr double kHoldSeconds = 0.5;

    OnboardingShortcutPage(const OnboardingServices& services, std::function<void()> onComplete,
                           QWidget* parent = nullptr);
    ~OnboardingShortcutPage() override;

    bool passed() const { return m_passed; }
    bool isCapturing() const;
    QString heading() const;
    QString message() const;
    OnboardingContinueButton* continueButton() const { return m_continue; }
    OnboardingSecondaryButton* secondaryButton() const { return m_secondary; }
    PcKeyboardView* keyboard() const { return m_keyboard; }

    /// Where the keyboard (at its natural size) sits in an area: its
    /// scale and the offset of its top-left corner.
    struct Placement {
        qreal scale = 1;
        QPointF offset;
        bool operator==(const Placement&) const = default;
    };
    /// The whole keyboard when `keys` is empty (choosing, or no drawn key),
    /// else zoomed onto those keys (their bounding rectangle): a single key
    /// sits 12 points above the bottom edge, several are centred.
    static Placement keyboardPlacement(QSizeF area, const QSet<quint16>& keys);
    Placement placement() const { return m_placement; }

    /// One pass of the held-key poll.
    void pollHeldKeys();
    /// A highlighted key was clicked while choosing.
    void selectKey(int keyCode);
    void changeOrCancel();

signals:
    void stateChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void placeKeyboard();
    void applyPlacement(const Placement& placement);
    void endRehearsal();
    QString fingerprint() const;

    OnboardingServices m_services;
    std::function<void()> m_onComplete;
    QLabel* m_heading;
    QGraphicsView* m_keyboardArea;
    QGraphicsProxyWidget* m_keyboardProxy;
    PcKeyboardView* m_keyboard;
    OnboardingSecondaryButton* m_secondary;
    QLabel* m_message;
    OnboardingContinueButton* m_continue;
    QTimer m_poll;
    std::shared_ptr<DelayScheduler::Handle> m_holdTest;
    bool m_rehearsing = false;
    bool m_passed = false;
    bool m_held = false;
    bool m_wasCapturing = false;
    int m_captureStartGeneration = 0;
    int m_lockInGeneration = 0;
    QString m_fingerprint;
    Placement m_placement;
    QString m_placementIdentity;
    QVariantAnimation* m_placementAnimation = nullptr;
};

} // namespace velm

#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

#include <optional>
#include "ui/kit/WidgetBase.h"

class QLabel;
class QHBoxLayout;
class QVariantAnimation;

namespace velm {

class OnboardingCard;
class OnboardingKnobs;
class OnboardingSmallButton;

/// What one permission row shows; the caller owns the permission logic.
struct OnboardingPermissionRow {
    QString title;
    QString detail;
    QString icon; ///< symbol of the icon chip
    QColor color; ///< colour of the icon chip
    bool granted = false;
    bool denied = false;
    int index = 0; ///< place in the list, 0…2; picks the accent
    bool optional = false;
    bool showsButton = true;
    QImage appIcon; ///< replaces the chip when set
    std::optional<QString> status;

    enum class Trailing { seal, openSettingsButton, allowButton, status, nothing };
    /// The trailing element: granted wins over everything, then the button
    /// (only when shown), then the status text.
    Trailing trailing() const;
};

/// One row of a permission list: icon, title with an optional badge, a
/// one-line detail, and at the end a seal (granted), a small button that
/// asks ("Allow") or opens the settings after a refusal ("Open Settings"),
/// or a status text. Emits `actionRequested` when its button is clicked.
class OnboardingPermissionCard : public WidgetBase {
    Q_OBJECT
public:
    OnboardingPermissionCard(OnboardingKnobs& knobs, const OnboardingPermissionRow& row, QWidget* parent = nullptr);

    void setRow(const OnboardingPermissionRow& row);
    const OnboardingPermissionRow& row() const { return m_row; }

    /// The row's accent: the aurora palette entry of its index (blue in the
    /// light appearance, violet in the dark) lifted toward white by 0, 0.25
    /// or 0.35.
    static QColor accentColor(const OnboardingKnobs& knobs, bool dark, int index);

    /// The trailing button, while one shows.
    OnboardingSmallButton* button() const { return m_button; }
    /// The seal's scale and opacity now (it scales and fades in on granting).
    qreal sealAmount() const { return m_sealAmount; }

signals:
    void actionRequested();

protected:
    void changeEvent(QEvent* event) override;

private:
    void rebuildTrailing(bool animateSeal);

    OnboardingKnobs& m_knobs;
    OnboardingPermissionRow m_row;
    OnboardingCard* m_card;
    QHBoxLayout* m_rowLayout;
    QWidget* m_icon = nullptr;
    QLabel* m_title;
    QLabel* m_badge;
    QLabel* m_detail;
    QWidget* m_trailing = nullptr;
    OnboardingSmallButton* m_button = nullptr;
    qreal m_sealAmount = 0;
    QVariantAnimation* m_sealAnimation;
};

} // namespace velm

#pragma once

#include <QWidget>

#include <optional>
#include "ui/kit/WidgetBase.h"

class QLabel;
class QVBoxLayout;

namespace velm {

/// A card's heading (13-point medium) with optional help lines under it
/// (11-point secondary, wrapped, never cut). No room is kept for a missing
/// description.
class SettingsCardTitle : public WidgetBase {
    Q_OBJECT
public:
    explicit SettingsCardTitle(const QString& title, const QString& description = {}, QWidget* parent = nullptr);
    QLabel* titleLabel() const { return m_title; }
    QLabel* descriptionLabel() const { return m_description; }

private:
    QLabel* m_title;
    QLabel* m_description = nullptr;
};

/// A rounded card that holds rows, on the kit's card surface, padded 16 by
/// 14. With a clip height the card is that height plus the padding whatever
/// its content, which starts at the top and is cut at the outline; without
/// one the card is as tall as its content.
class SettingsCard : public WidgetBase {
    Q_OBJECT
public:
    static constexpr int kPaddingX = 16;
    static constexpr int kPaddingY = 14;

    explicit SettingsCard(qreal cornerRadius, std::optional<int> contentClipHeight = std::nullopt,
                          QWidget* parent = nullptr);

    QVBoxLayout* rows() const { return m_rows; }
    qreal cornerRadius() const { return m_cornerRadius; }
    void setContentClipHeight(std::optional<int> height);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyClip();

    qreal m_cornerRadius;
    std::optional<int> m_clipHeight;
    QWidget* m_content;
    QVBoxLayout* m_rows;
};

/// A titled card: the title (and description) over a card of radius 18.
class SettingsGroup : public WidgetBase {
    Q_OBJECT
public:
    static constexpr qreal kCornerRadius = 18;
    explicit SettingsGroup(const QString& title, const QString& description = {}, QWidget* parent = nullptr);
    SettingsCardTitle* title() const { return m_title; }
    SettingsCard* card() const { return m_card; }
    QVBoxLayout* rows() const;

private:
    SettingsCardTitle* m_title;
    SettingsCard* m_card;
};

} // namespace velm

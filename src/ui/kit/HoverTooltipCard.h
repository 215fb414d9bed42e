#pragma once

#include <QWidget>

#include <optional>
#include "ui/kit/WidgetBase.h"

class QLabel;

namespace velm {

/// The usual tooltip content: a semibold title, a secondary subtitle whose
/// last two words never part, and an optional note.
class HoverTooltipCard : public WidgetBase {
    Q_OBJECT
public:
    HoverTooltipCard(const QString& title, const QString& subtitle, std::optional<int> subtitleLines = std::nullopt,
                     const std::optional<QString>& note = std::nullopt, QWidget* parent = nullptr);

    /// The subtitle as shown: its last space replaced by a no-break space.
    static QString subtitleText(const QString& subtitle);

    QLabel* titleLabel() const { return m_title; }
    QLabel* subtitleLabel() const { return m_subtitle; }
    QLabel* noteLabel() const { return m_note; }

private:
    QLabel* m_title;
    QLabel* m_subtitle;
    QLabel* m_note = nullptr;
};

} // namespace velm

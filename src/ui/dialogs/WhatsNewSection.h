#pragma once

#include "shell/WhatsNewItem.h"

#include <QWidget>

#include <functional>
#include "ui/kit/WidgetBase.h"

class QVariantAnimation;

namespace velm {

class NotificationCenter;

/// One what's-new item as a wide card: provider logo, title, one-line
/// description and date. A click opens the item's web address, else asks for
/// its settings page, else does nothing. Main thread only.
class WhatsNewWideCard : public WidgetBase {
    Q_OBJECT
public:
    using SelectTab = std::function<void(const QString& tab)>;
    static constexpr int kMinimumGap = 8;
    static constexpr qreal kCornerRadius = 14;

    WhatsNewWideCard(WhatsNewItem item, SelectTab selectTab, QString languageCode, QWidget* parent = nullptr);

    const WhatsNewItem& item() const { return m_item; }
    /// Runs the item's action, as a click does.
    void activate();
    QString dateText() const { return m_dateText; }
    /// Where the text column ends and the date begins (for the minimum gap).
    QRect textColumnRect() const;
    QRect dateRect() const;
    bool isHovering() const { return m_hovering; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QFont titleFont() const;
    QFont smallFont() const;

    WhatsNewItem m_item;
    SelectTab m_selectTab;
    QString m_dateText;
    bool m_hovering = false;
    qreal m_hover = 0;
    QVariantAnimation* m_hoverAnimation;
};

/// The titled list of what's-new cards: the whole catalogue, newest first.
class WhatsNewSection : public WidgetBase {
    Q_OBJECT
public:
    /// `selectTab` switches the settings window to a page.
    explicit WhatsNewSection(WhatsNewWideCard::SelectTab selectTab, QList<WhatsNewItem> items = WhatsNewItem::all(),
                             QString languageCode = {}, QWidget* parent = nullptr);

    QList<WhatsNewWideCard*> cards() const { return m_cards; }

    /// The page request of a settings window that is not this section's
    /// host: stores the page as the pending settings tab, then asks for the
    /// settings window ("openSettingsWindow").
    static WhatsNewWideCard::SelectTab openingSettingsPage(NotificationCenter& bus,
                                                           std::function<void(const QString&)> setPendingTab);

private:
    QList<WhatsNewWideCard*> m_cards;
};

} // namespace velm

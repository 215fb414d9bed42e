#pragma once

#include "ui/dialogs/WarningConfig.h"
#include "ui/dialogs/WarningIconPainter.h"

#include <QMargins>
#include <QWidget>
#include "ui/kit/WidgetBase.h"

class QLabel;
class QShortcut;

namespace velm {

class WarningCardButton;

/// The warning card: a rounded translucent card with the icon row, the
/// title, the message and one or two buttons, as wide as the configuration's
/// effective width. Return presses a primary that is not destructive, Escape
/// only a cancel button, while the card's window is active. Pressing a button
/// only reports it. Main thread only.
class WarningModalView : public WidgetBase {
    Q_OBJECT
public:
    static constexpr qreal kBorderRadius = 34;
    static constexpr int kSectionSpacing = 16;
    static constexpr int kTitleMessageSpacing = 10;
    static constexpr int kStackedButtonSpacing = 6;
    static constexpr int kHorizontalButtonSpacing = 8;
    static constexpr int kTextInset = 4;
    static constexpr int kTopMargin = 20;
    static constexpr int kSideMargin = 16;
    static constexpr int kBottomMargin = 16;
    static constexpr qreal kShadowRadius = 48;
    static constexpr qreal kShadowOffset = 18;

    WarningModalView(WarningConfig config, bool showShadow, QWidget* parent = nullptr);

    const WarningConfig& config() const { return m_config; }
    /// Shows another configuration; an equal one changes nothing.
    void setConfig(const WarningConfig& config);
    void setModelLookup(ModelLookup lookup);
    /// Paints the card's base opaque (windows without a compositor).
    void setOpaque(bool opaque);

    /// The card's rectangle inside the widget (the rest is shadow room).
    QRectF cardRect() const;
    QMargins shadowMargins() const;
    /// The rectangle of the icon row; empty without an icon.
    QRectF iconRowRect() const { return m_iconRow; }
    WarningCardButton* primaryButton() const { return m_primary; }
    WarningCardButton* secondaryButton() const { return m_secondary; }
    /// Gives the keyboard to the answer that changes nothing (the second
    /// button where there is one, else the only one).
    void focusFirstButton(Qt::FocusReason reason);

    /// The tint layer's colour.
    static QColor tintColor(ColorScheme scheme, ContentAlignment alignment);
    /// The whole widget height for a configuration at its effective width.
    QSize sizeHint() const override;

signals:
    void primaryPressed();
    void secondaryPressed();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    /// Tab and Shift+Tab go round the card's buttons only.
    bool focusNextPrevChild(bool next) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void rebuild();
    void relayout();
    int layoutHeight(bool apply);
    void applyColors();
    QString messageMarkup() const;

    WarningConfig m_config;
    bool m_showShadow;
    bool m_opaque = false;
    ModelLookup m_lookup;
    qreal m_cardWidth = WarningConfig::kNarrowWidth;
    QRectF m_iconRow;
    QLabel* m_title = nullptr;
    QLabel* m_message = nullptr;
    WarningCardButton* m_primary = nullptr;
    WarningCardButton* m_secondary = nullptr;
    QShortcut* m_returnKey = nullptr;
    QShortcut* m_enterKey = nullptr;
    QShortcut* m_escapeKey = nullptr;
};

} // namespace velm

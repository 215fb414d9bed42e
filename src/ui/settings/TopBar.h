#pragma once

#include <QWidget>

#include <functional>
#include "ui/kit/WidgetBase.h"

class QHBoxLayout;
class QLabel;
class QShortcut;

namespace velm {

class GlassIconButton;
class InfoButton;

/// A page title with an optional info button after it: 13-point semibold,
/// one line, 28 points high. Also used by pages that build their own header.
class TopBarTitle : public WidgetBase {
    Q_OBJECT
public:
    explicit TopBarTitle(const QString& title, const QString& info = {}, QWidget* parent = nullptr);
    QLabel* label() const { return m_label; }
    InfoButton* infoButton() const { return m_info; }

private:
    QLabel* m_label;
    InfoButton* m_info = nullptr;
};

/// An invisible 31-point slot a list puts first, so its first row starts
/// below the bar.
class TopBarSpacer : public WidgetBase {
    Q_OBJECT
public:
    explicit TopBarSpacer(QWidget* parent = nullptr);
    QSize sizeHint() const override { return QSize(0, kHeight); }
    static constexpr int kHeight = 31;
};

/// The 46-point bar along the top of a settings page: an optional back
/// button, the title, and the page's trailing controls. It has no fill: the
/// tint band of the page's scroll content keeps the title readable. The page
/// places it over its content (see SettingsScrollView::placeTopBar); clicks
/// outside its controls reach the content beneath.
class TopBar : public WidgetBase {
    Q_OBJECT
public:
    static constexpr int kHeight = 46;
    static constexpr qreal kWindowCornerRadius = 12;
    static constexpr int kLeadingPadding = 12;
    static constexpr int kTitleOnlyPadding = 4;
    static constexpr int kBackTitleSpacing = 10;

    /// `hasBack`: the bar shows a back button; `backRequested` is the intent,
    /// also sent by Ctrl+[ and Alt+Left anywhere on the page.
    TopBar(const QString& title, const QString& titleInfo, bool hasBack, QWidget* page);

    /// Keeps controls clear of the window's rounded corners.
    static int cornerInset(qreal windowCornerRadius);

    /// The right-hand controls (owned by the bar from then on).
    void setTrailing(QWidget* trailing);
    QWidget* trailing() const { return m_trailing; }
    TopBarTitle* title() const { return m_title; }
    GlassIconButton* backButton() const { return m_back; }

signals:
    void backRequested();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();
    void updateMask();

    QWidget* m_page;
    QHBoxLayout* m_row;
    TopBarTitle* m_title = nullptr;
    GlassIconButton* m_back = nullptr;
    QWidget* m_trailing = nullptr;
    QList<QShortcut*> m_backKeys;
};

} // namespace velm

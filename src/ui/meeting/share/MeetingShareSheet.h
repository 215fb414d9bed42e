#pragma once

#include "meeting/share/ShareLinkController.h"
#include "ui/meeting/share/ShareSheetRules.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include "ui/kit/WidgetBase.h"

class QScrollArea;

namespace velm {

class MeetingModalCloseButton;
class PanelEnvironment;
class ShareFrameClock;
class ShareLinkSection;

/// The card the meeting window shows over its content when the user shares
/// a meeting's notes: the note's panel with the link section (who may view
/// the link, and the button that creates, reveals and copies it) and the
/// destination row, in a scroll area as tall as its content allows within
/// the window. The rounded clip, the border and the shadow are painted. It
/// works through its share-link controller, including the state without a
/// signed-in account, in which the link row says so and nothing is asked
/// of the server. Link addresses are shown and copied, never opened.
/// Main thread only.
class MeetingShareSheet : public WidgetBase {
    Q_OBJECT
public:
    static constexpr qreal kCornerRadius = 24;
    static constexpr int kPadding = 24;
    /// Room for the painted shadow (radius 24, 12 points down).
    static constexpr int kShadowSide = 20;
    static constexpr int kShadowTop = 10;
    static constexpr int kShadowBottom = 34;
    /// The sheet's dynamic property the meeting window reads: clicks beside
    /// the card must not close it while true.
    static constexpr auto kOutsideDismissalSuspended = "outsideDismissalSuspended";

    struct Dependencies {
        std::unique_ptr<ShareLinkController> controller;
        /// Closes the sheet (the meeting window drops its share draft).
        std::function<void()> dismiss;
        /// The note's panel around the link section and the destination row;
        /// without one the sheet stacks the two itself.
        std::function<QWidget*(QWidget* linkSection, QWidget* destinationRow, QWidget* parent)> makePanel;
        /// The destination row (made by the card's factory); may be null.
        QWidget* destinationRow = nullptr;
        /// Run once each time the sheet shows: compiles the paper drag's
        /// shaders ahead of the first drag. Empty: the paper renderer's warm-up.
        std::function<void()> warmPaper;
        /// The clock the reveal is drawn by; empty: the system clock.
        std::function<QDateTime()> now;
        bool reduceMotion = false;
        PanelEnvironment* panels = nullptr;
        /// The product's public web address, whose host begins a share link.
        QString webAddress;
    };

    explicit MeetingShareSheet(Dependencies dependencies, QWidget* parent = nullptr);
    ~MeetingShareSheet() override;

    ShareLinkController& controller() const { return *m_controller; }
    ShareLinkSection& linkSection() const { return *m_section; }
    MeetingModalCloseButton& closeButton() const { return *m_close; }
    QScrollArea& scrollArea() const { return *m_scroll; }
    ShareFrameClock& frameClock() const { return *m_clock; }
    /// What the link row shows now.
    ShareSheetSnapshot snapshot() const;
    QString cardTitle() const;
    std::optional<QString> cardSubtitle() const;
    int warmUps() const { return m_warmUps; }

    /// The card's size for its content (shadow room included).
    QSize sizeHint() const override;
    /// The card's own rectangle inside the widget.
    QRectF cardRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    void syncContentPalette();
    void fitToContent();
    void placeChildren();
    void revealFrame(const QDateTime& at);

    std::unique_ptr<ShareLinkController> m_controller;
    std::function<void()> m_dismiss;
    std::function<void()> m_warmPaper;
    bool m_reduceMotion;
    ShareFrameClock* m_clock;
    QScrollArea* m_scroll;
    QWidget* m_content;
    ShareLinkSection* m_section;
    MeetingModalCloseButton* m_close;
    QImage m_shadow;
    QSize m_shadowFor;
    bool m_policyLoading = false;
    bool m_shown = false; ///< this showing's work is done
    int m_warmUps = 0;
};

} // namespace velm

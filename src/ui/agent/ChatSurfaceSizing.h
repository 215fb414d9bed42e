#pragma once

#include "agent/AgentLayoutHint.h"
#include "ui/kit/DelayScheduler.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace velm {

/// What the sizing reads of the displayed content at one view update.
struct ChatSurfaceSizingInput {
    QString markdown;
    int markdownLength = 0; ///< user-perceived characters of `markdown`
    std::optional<AgentLayoutHint> hint;
    bool shown = false; ///< the surface answers an agent
    QString title;
    bool hasTitle = false;
    int questionCount = 0;
    int batchCount = 0;
    int questionIndex = 0;
    int permissionIndex = 0;
    int optionCount = 0;
    bool operator==(const ChatSurfaceSizingInput&) const = default;
};

/// The height model of the chat surface: as tall as its message within a
/// size class, using the session's layout hint until the message body has
/// reported its own height, settling the bubble 0.12 s after the last
/// change, and reporting height and layout to the panel. Main thread only.
class ChatSurfaceSizing {
public:
    static constexpr int kLargeClassLength = 300;
    static constexpr double kSmallWidth = 429, kLargeWidth = 560;
    static constexpr double kSmallMaxHeight = 410, kLargeMaxHeight = 600;
    static constexpr double kBodyPadding = 44;
    static constexpr double kTitleHeight = 35;
    static constexpr double kProgressHeight = 36;
    static constexpr double kOptionHeight = 28, kOptionsPadding = 6;
    static constexpr double kMinimumBubbleHeight = 86;
    static constexpr double kSpaceAboveBubble = 42;
    static constexpr double kPanelHeightTolerance = 0.5;
    static constexpr double kSettleDelay = 0.12;
    static constexpr double kOpacityRestoreDelay = 0.22;
    static constexpr double kDefaultPanelHeight = 680;
    static constexpr double kInitialSummaryHeight = 64;

    struct Callbacks {
        std::function<void(double height)> onHeightChange;
        std::function<void(double maxHeight, double width)> onLayoutChange;
        std::function<double()> textOpacity;
        std::function<void(double)> setTextOpacity;
        /// The bubble's framed height changed.
        std::function<void()> effectiveHeightChanged;
    };

    ChatSurfaceSizing(DelayScheduler& scheduler, Callbacks callbacks);
    ~ChatSurfaceSizing();

    /// The view is first shown with `input`.
    void firstShown(const ChatSurfaceSizingInput& input);
    /// A view update: runs the reactions of every value that changed.
    void update(const ChatSurfaceSizingInput& input);
    /// The message body reported its height.
    void bodyHeightReported(double height);
    /// The panel offers this height to the content.
    void panelHeightOffered(double height);
    /// A settle still to come takes effect now (the surface is about to be
    /// seen: nothing is left to smooth).
    void settleNow();

    double maxPanelHeight() const;
    double panelWidth() const;
    bool isLargeClass() const;
    double progressHeight() const;
    /// The bubble height the content asks for, within the size class.
    double computedHeight() const;
    double targetSummaryHeight() const;
    double effectiveSummaryHeight() const;
    /// The bubble height the content settles at, within the panel.
    double settledSummaryHeight() const;
    double summaryHeight() const { return m_summaryHeight; }
    double displayedSummaryHeight() const { return m_displayedSummaryHeight; }
    double availablePanelHeight() const { return m_availablePanelHeight; }
    bool hasMeasuredCurrentContent() const { return m_measured; }
    bool hasPendingSettle() const { return m_settle != nullptr; }

private:
    void scheduleHeightSettle(bool immediate, double height);
    void applySettledHeight(double height);
    void cancelSettle();
    void reportLayout();
    void reportHeight();
    void reactToTarget(double previousTarget);
    bool usesMaxSummaryHeight() const { return m_input.hint && m_input.hint->usesMaxSummaryHeight; }

    DelayScheduler& m_scheduler;
    Callbacks m_callbacks;
    ChatSurfaceSizingInput m_input;
    double m_summaryHeight = kInitialSummaryHeight;
    double m_displayedSummaryHeight = kInitialSummaryHeight;
    double m_availablePanelHeight = kDefaultPanelHeight;
    bool m_measured = false;
    std::shared_ptr<DelayScheduler::Handle> m_settle; ///< the pending settle's handle
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace velm

#pragma once

#include <QString>
#include <QVariantMap>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace velmomarkdown {

/// The notification names one editor uses: the embedder's requests (apply
/// formatting, find) and the editor's announcements (selection state, find
/// results). A name that is none turns that channel off. Names must be unique
/// per editor, since observers take any sender.
struct MarkdownEditorBus {
    std::optional<QString> applyBoldRequest;
    std::optional<QString> applyItalicRequest;
    std::optional<QString> applyHeadingRequest;
    std::optional<QString> applyHighlightRequest;
    std::optional<QString> applyStrikethroughRequest;
    std::optional<QString> applyInlineCodeRequest;
    std::optional<QString> applyBlockquoteRequest;
    std::optional<QString> applyUnorderedListRequest;
    std::optional<QString> applyOrderedListRequest;
    std::optional<QString> applyTaskListRequest;
    std::optional<QString> applyTaskToggleRequest;
    std::optional<QString> applyLinkRequest;
    std::optional<QString> applyCodeBlockRequest;
    std::optional<QString> applyHorizontalRuleRequest;
    std::optional<QString> applyImageRequest;
    std::optional<QString> selectionBoldDidChange;
    std::optional<QString> selectionItalicDidChange;
    std::optional<QString> selectionHighlightDidChange;
    std::optional<QString> findScrollToRange;
    std::optional<QString> findClearHighlights;
    std::optional<QString> findQuery;
    std::optional<QString> findResults;

    friend bool operator==(const MarkdownEditorBus&, const MarkdownEditorBus&) = default;
};

/// The requests the editor observes, in field order.
enum class BusRequest {
    bold, italic, heading, highlight, strikethrough, inlineCode, blockquote, unorderedList, orderedList, taskList,
    taskToggle, link, codeBlock, horizontalRule, image, findScrollToRange, findClearHighlights, findQuery,
};

/// The user-info keys of requests and announcements.
namespace BusKeys {
inline const QString level = QStringLiteral("level");
inline const QString url = QStringLiteral("url");
inline const QString query = QStringLiteral("query");
inline const QString currentIndex = QStringLiteral("currentIndex");
inline const QString allRanges = QStringLiteral("allRanges");
inline const QString isBold = QStringLiteral("isBold");
inline const QString isItalic = QStringLiteral("isItalic");
inline const QString isHighlight = QStringLiteral("isHighlight");
inline const QString count = QStringLiteral("count");
} // namespace BusKeys

/// The request names of `bus` that are present, with their request.
std::vector<std::pair<BusRequest, QString>> presentRequests(const MarkdownEditorBus& bus);

/// Posting and observing named notifications. The embedder adapts its
/// application-wide notification centre to it; `LocalCommandBus` is an
/// in-process one. Main thread only; delivery on the main thread.
class CommandBus {
public:
    using Handler = std::function<void(const QVariantMap& userInfo)>;
    using Observation = uint64_t;

    virtual ~CommandBus() = default;
    /// Posts with no sender object; every observer of the name is called.
    virtual void post(const QString& name, const QVariantMap& userInfo) = 0;
    virtual Observation observe(const QString& name, Handler handler) = 0;
    virtual void removeObservation(Observation observation) = 0;
};

/// Delivers synchronously to the observers of the name, in registration order.
class LocalCommandBus final : public CommandBus {
public:
    void post(const QString& name, const QVariantMap& userInfo) override;
    Observation observe(const QString& name, Handler handler) override;
    void removeObservation(Observation observation) override;

private:
    std::map<Observation, std::pair<QString, Handler>> m_observers;
    Observation m_next = 1;
};

/// An editor's observations of its request names. Registering again first
/// removes every earlier observation, so a renamed request no longer
/// reaches the editor; destruction removes them all. The bus must outlive it.
class BusObservers {
public:
    using RequestHandler = std::function<void(BusRequest request, const QVariantMap& userInfo)>;

    explicit BusObservers(CommandBus& bus) : m_bus(bus) {}
    ~BusObservers() { clear(); }
    BusObservers(const BusObservers&) = delete;
    BusObservers& operator=(const BusObservers&) = delete;

    void registerObservers(const MarkdownEditorBus& names, RequestHandler handler);
    void clear();
    size_t size() const { return m_observations.size(); }

private:
    CommandBus& m_bus;
    std::vector<CommandBus::Observation> m_observations;
};

} // namespace velmomarkdown

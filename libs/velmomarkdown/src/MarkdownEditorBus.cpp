/*
 * Carries editor commands by name: a handler is stored under an id with the name it listens to,
 * and posting a name calls the handlers stored under it. A request name may be unset, and such a
 * request is not registered. The registering side keeps the ids it was given and hands them back
 * on clearing, so registration can be repeated without doubling the calls.
 */
#include "velmomarkdown/MarkdownEditorBus.h"

namespace velmomarkdown {

std::vector<std::pair<BusRequest, QString>> presentRequests(const MarkdownEditorBus& bus)
{
    using Field = std::optional<QString> MarkdownEditorBus::*;
    // The table order is the order of the result, and so the order of registration. A request
    // missing here is not registered even when its name is set.
    static const std::pair<BusRequest, Field> kRequests[] = {
        {BusRequest::bold, &MarkdownEditorBus::applyBoldRequest},
        {BusRequest::italic, &MarkdownEditorBus::applyItalicRequest},
        {BusRequest::heading, &MarkdownEditorBus::applyHeadingRequest},
        {BusRequest::highlight, &MarkdownEditorBus::applyHighlightRequest},
        {BusRequest::strikethrough, &MarkdownEditorBus::applyStrikethroughRequest},
        {BusRequest::inlineCode, &MarkdownEditorBus::applyInlineCodeRequest},
        {BusRequest::blockquote, &MarkdownEditorBus::applyBlockquoteRequest},
        {BusRequest::unorderedList, &MarkdownEditorBus::applyUnorderedListRequest},
        {BusRequest::orderedList, &MarkdownEditorBus::applyOrderedListRequest},
        {BusRequest::taskList, &MarkdownEditorBus::applyTaskListRequest},
        {BusRequest::taskToggle, &MarkdownEditorBus::applyTaskToggleRequest},
        {BusRequest::link, &MarkdownEditorBus::applyLinkRequest},
        {BusRequest::codeBlock, &MarkdownEditorBus::applyCodeBlockRequest},
        {BusRequest::horizontalRule, &MarkdownEditorBus::applyHorizontalRuleRequest},
        {BusRequest::image, &MarkdownEditorBus::applyImageRequest},
        {BusRequest::findScrollToRange, &MarkdownEditorBus::findScrollToRange},
        {BusRequest::findClearHighlights, &MarkdownEditorBus::findClearHighlights},
        {BusRequest::findQuery, &MarkdownEditorBus::findQuery},
    };
    std::vector<std::pair<BusRequest, QString>> present;
    for (const auto& [request, field] : kRequests) {
        if (const std::optional<QString>& name = bus.*field) {
            present.emplace_back(request, *name);
        }
    }
    return present;
}

void LocalCommandBus::post(const QString& name, const QVariantMap& userInfo)
{
    // A handler may add or remove observations; call the ones present now.
    std::vector<Observation> targets;
    for (const auto& [id, entry] : m_observers) {
        if (entry.first == name) {
            targets.push_back(id);
        }
    }
    for (const Observation id : targets) {
        // Looked up again, since an earlier handler may have removed this one. The handler is
        // copied before the call, because one that removes its own observation would otherwise
        // destroy the function while it runs.
        if (const auto found = m_observers.find(id); found != m_observers.end()) {
            const Handler handler = found->second.second;
            handler(userInfo);
        }
    }
}

CommandBus::Observation LocalCommandBus::observe(const QString& name, Handler handler)
{
    // Ids come from a counter and are not taken over from removed entries, so an old id can't
    // erase a newer observation.
    const Observation id = m_next++;
    m_observers.emplace(id, std::make_pair(name, std::move(handler)));
    return id;
}

void LocalCommandBus::removeObservation(Observation observation)
{
    m_observers.erase(observation);
}

void BusObservers::registerObservers(const MarkdownEditorBus& names, RequestHandler handler)
{
    // Drops the earlier registrations first; without this a second call would run the handler
    // twice per post.
    clear();
    for (const auto& [request, name] : presentRequests(names)) {
        m_observations.push_back(
            m_bus.observe(name, [handler, request = request](const QVariantMap& userInfo) { handler(request, userInfo); }));
    }
}

void BusObservers::clear()
{
    for (const CommandBus::Observation observation : m_observations) {
        m_bus.removeObservation(observation);
    }
    m_observations.clear();
}

} // namespace velmomarkdown

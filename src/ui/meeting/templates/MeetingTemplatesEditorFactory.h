#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace velm {

class MeetingTemplateManager;
class MeetingTemplateSuggestionService;
class MeetingTemplatesEditor;

/// Makes the templates editor for the meeting window's "Summary Templates"
/// modal over the shared template store and suggestion service. Each editor
/// gets its own confirmation state, shown in an overlay over the window it
/// sits in, so two meeting windows never show each other's question.
/// Main thread only.
class MeetingTemplatesEditorFactory {
public:
    struct Services {
        MeetingTemplateManager& templates;
        MeetingTemplateSuggestionService& suggestions;
    };
    /// What the modal hands over: its content widget, whether it is compact,
    /// whether a template is created as it opens, and its apply action with
    /// the applied template's key (the modal closes itself afterwards).
    using Maker = std::function<QWidget*(QWidget* parent, bool compact, bool createOnAppear,
                                         std::function<void(const QString& key)> apply)>;

    explicit MeetingTemplatesEditorFactory(Services services) : m_services(services) {}

    /// The editor starts on the store's first template. `apply` may be empty:
    /// then the editor shows no apply button.
    MeetingTemplatesEditor* create(QWidget* parent, bool compact, bool createOnAppear,
                                   std::function<void(const QString& key)> apply) const;
    /// `create` as the meeting window's dependency; the factory must outlive it.
    Maker maker() const;

private:
    Services m_services;
};

} // namespace velm

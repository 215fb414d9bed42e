/*
 * Builds an editor together with the state and the overlay for its delete question, and ties their
 * lifetimes to each other. The editor reports to the caller by template key, and maker wraps the
 * same construction in a function object.
 */
#include "ui/meeting/templates/MeetingTemplatesEditorFactory.h"

#include "meeting/notes/MeetingTemplateManager.h"
#include "ui/dialogs/WarningModalOverlay.h"
#include "ui/dialogs/WarningState.h"
#include "ui/meeting/templates/MeetingTemplatesEditor.h"

#include <QPointer>

namespace velm {

MeetingTemplatesEditor* MeetingTemplatesEditorFactory::create(QWidget* parent, bool compact, bool createOnAppear,
                                                              std::function<void(const QString& key)> apply) const
{
    // Starts without a parent because the editor needs a reference to it before the overlay
    // exists; the overlay becomes its owner below.
    auto* confirmation = new WarningState(nullptr);
    MeetingTemplatesEditor::Options options;
    const QList<MeetingTemplate>& all = m_services.templates.templates();
    options.selectedKey = all.isEmpty() ? QString() : all.first().key;
    options.createOnAppear = createOnAppear;
    options.compact = compact;
    // Left empty when `apply` is empty, since the editor's hasApplyAction tests exactly this
    // function.
    if (apply)
        options.onApply = [apply](const MeetingTemplate& applied) { apply(applied.key); };
    auto* editor = new MeetingTemplatesEditor({m_services.templates, m_services.suggestions, *confirmation},
                                              std::move(options), parent);
    // The overlay covers the whole window the modal is in, as the window's
    // own warnings do. It owns the question and goes with the editor.
    QWidget* host = parent ? parent->window() : editor;
    QPointer<WarningModalOverlay> overlay = new WarningModalOverlay(host, *confirmation);
    confirmation->setParent(overlay);
    // With the window as host, the overlay would stay behind when the editor goes, so the editor's
    // destroyed signal removes it.
    if (host != editor)
        QObject::connect(editor, &QObject::destroyed, overlay, [overlay] {
            if (overlay)
                overlay->deleteLater();
        });
    return editor;
}

MeetingTemplatesEditorFactory::Maker MeetingTemplatesEditorFactory::maker() const
{
    return [this](QWidget* parent, bool compact, bool createOnAppear, std::function<void(const QString&)> apply) {
        return create(parent, compact, createOnAppear, std::move(apply));
    };
}

} // namespace velm

/*
 * Offers one button for each suggested mode, and a click runs applySuggestedMode() for it. That
 * method checks the current modes, adds an eligible one if none is there, and only then restores
 * the suggestion in the history. Each outcome is written to the caller's feedback string and
 * copied to the label.
 */
#include "ui/debug/SuggestedModesPanel.h"

#include "catalog/ModelManager.h"
#include "modes/ModeManager.h"
#include "ui/debug/DebugWidgets.h"
#include "ui/dialogs/SuggestedMode.h"
#include "ui/dialogs/SuggestedModeHistory.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velm {

SuggestedModesPanel::SuggestedModesPanel(Dependencies dependencies, QString& feedback, QWidget* parent)
    : WidgetBase(parent), m_dependencies(std::move(dependencies)), m_feedback(feedback)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    QLabel* explanation = debugui::caption(
        QStringLiteral("Clears the selected suggestion's dismissal and adds a real eligible mode when needed."), true);
    explanation->setWordWrap(true);
    column->addWidget(explanation);
    for (const SuggestedMode& suggestion : SuggestedMode::all()) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        auto* button = new QPushButton(QStringLiteral("Show ") + suggestion.localizedCardTitle(), this);
        button->setObjectName(QStringLiteral("suggestion-") + suggestion.id);
        // The lambda keeps a reference to the list's element, not a copy, so the list behind
        // SuggestedMode::all() must live as long as the button.
        connect(button, &QPushButton::clicked, this, [this, &suggestion] { applySuggestedMode(suggestion); });
        row->addWidget(button);
        row->addStretch(1);
        column->addLayout(row);
    }
    // Starts with the text already in the caller's string, so a panel built anew still shows the
    // last outcome.
    m_feedbackLabel = debugui::caption(m_feedback, true);
    m_feedbackLabel->setObjectName(QStringLiteral("modeUpdateFeedback"));
    column->addWidget(m_feedbackLabel);
}

void SuggestedModesPanel::applySuggestedMode(const SuggestedMode& suggestion)
{
    const QList<Mode>& modes = m_dependencies.modes.modes();
    // A mode with the suggestion's own models is the suggestion already.
    for (const Mode& mode : modes) {
        // Both models must match; a mode that shares just one of them does not stop the request.
        // On a match the history and the modes stay as they were.
        if (mode.voiceModelID == suggestion.voiceModelID && mode.languageModelID == suggestion.languageModelID) {
            m_feedback = QStringLiteral("Delete the existing ") + suggestion.modeName + QStringLiteral(" mode first");
            m_feedbackLabel->setText(m_feedback);
            return;
        }
    }
    // With no modes at all this is false, so an empty list leads to adding one.
    const bool eligiblePresent =
        std::any_of(modes.begin(), modes.end(), [&](const Mode& mode) { return suggestion.eligibility.matches(mode); });
    if (!eligiblePresent) {
        // Without a model manager the preview is tried against an empty catalog.
        const SuggestedModeCatalog catalog =
            m_dependencies.models ? SuggestedModeCatalog::from(*m_dependencies.models, m_dependencies.supportFolder)
                                  : SuggestedModeCatalog{};
        const std::optional<Mode> preview = suggestion.previewMode(catalog);
        // Leaves before the history is touched, so a failed attempt does not restore the
        // suggestion.
        if (!preview) {
            m_feedback =
                QStringLiteral("Could not satisfy ") + suggestion.localizedCardTitle() + QStringLiteral(" eligibility");
            m_feedbackLabel->setText(m_feedback);
            return;
        }
        // The list reference taken above is not read after this call, which changes the modes.
        m_dependencies.modes.addMode(*preview);
    }
    // Reached with an eligible mode in place, whether it was found or has just been added.
    m_dependencies.history.restore(suggestion);
    m_feedback = suggestion.localizedCardTitle() + QStringLiteral(" enabled in Modes");
    m_feedbackLabel->setText(m_feedback);
}

} // namespace velm

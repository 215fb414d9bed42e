#pragma once

#include <QWidget>
#include "ui/kit/WidgetBase.h"

class QLabel;

namespace velm {

class ModeManager;
class ModelManager;
class SuggestedModeHistory;
struct SuggestedMode;

/// The Mode Updates tab's panel: for each mode suggestion a button that
/// clears its dismissal and, when no existing mode is eligible for it, adds
/// one that is. Main thread only.
class SuggestedModesPanel : public WidgetBase {
    Q_OBJECT
public:
    struct Dependencies {
        ModeManager& modes;
        SuggestedModeHistory& history;
        /// Null: no mode can be built for a suggestion.
        ModelManager* models = nullptr;
        /// Where the installed model files lie.
        QString supportFolder;
    };

    /// `feedback` is the root view's state.
    SuggestedModesPanel(Dependencies dependencies, QString& feedback, QWidget* parent = nullptr);

    /// Runs the suggestion's button; the result is in the feedback line.
    void applySuggestedMode(const SuggestedMode& suggestion);

private:
    Dependencies m_dependencies;
    QString& m_feedback;
    QLabel* m_feedbackLabel;
};

} // namespace velm

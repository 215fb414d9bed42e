#pragma once

#include "ui/debug/DebugInfo.h"

#include <QString>
#include <QWidget>

#include <functional>
#include "ui/kit/WidgetBase.h"

class QLabel;
class QPushButton;

namespace velm {

class OnboardingToastStore;
class PasteClipboard;
class UserDefaults;
class VelmoToggleSwitch;

/// The Inspector's reading panels: each shows fields of the latest snapshot
/// and keeps nothing of its own. Children carry object names for tests.

/// Onboarding toasts reset, the automatic vocabulary capture switch and the
/// device identifier with its copy button.
class DebugActionsPanel : public WidgetBase {
    Q_OBJECT
public:
    static constexpr auto kAutoVocabCaptureKey = "autoVocabCaptureEnabled";

    struct Dependencies {
        UserDefaults& defaults;
        /// Null: Reset does nothing.
        OnboardingToastStore* toasts = nullptr;
        /// Null: Copy reports the failure.
        PasteClipboard* clipboard = nullptr;
        QString deviceIdentifier;
    };

    /// `feedback` is the root view's, so it outlives a tab switch.
    DebugActionsPanel(Dependencies dependencies, QString& feedback, QWidget* parent = nullptr);

    void resetToasts();
    void copyDeviceIdentifier();
    QString feedbackText() const;

private:
    void showFeedback();

    Dependencies m_dependencies;
    QString& m_feedback;
    VelmoToggleSwitch* m_autoVocab = nullptr;
    QLabel* m_feedbackRow = nullptr;
    QLabel* m_feedbackLabel = nullptr;
    QWidget* m_feedbackLine = nullptr;
};

class ActiveApplicationPanel : public WidgetBase {
    Q_OBJECT
public:
    explicit ActiveApplicationPanel(QWidget* parent = nullptr);
    void show(const DebugInfo& info);

private:
    QWidget* m_rows;
    QLabel *m_name, *m_domain, *m_description, *m_category, *m_format, *m_url;
};

class SelectedTextPanel : public WidgetBase {
    Q_OBJECT
public:
    explicit SelectedTextPanel(QWidget* parent = nullptr);
    void show(const DebugInfo& info);

private:
    QLabel *m_count, *m_before, *m_range, *m_box, *m_placeholder;
};

class ClipboardPanel : public WidgetBase {
    Q_OBJECT
public:
    explicit ClipboardPanel(QWidget* parent = nullptr);
    void show(const DebugInfo& info);

private:
    QLabel *m_count, *m_dot, *m_box, *m_empty;
};

class FocusedElementPanel : public WidgetBase {
    Q_OBJECT
public:
    explicit FocusedElementPanel(QWidget* parent = nullptr);
    void show(const DebugInfo& info);

private:
    QLabel *m_role, *m_input, *m_frame, *m_title, *m_value, *m_description;
};

class FocusedContentPanel : public WidgetBase {
    Q_OBJECT
public:
    explicit FocusedContentPanel(QWidget* parent = nullptr);
    void show(const DebugInfo& info);

private:
    QLabel *m_count, *m_box, *m_placeholder;
};

} // namespace velm

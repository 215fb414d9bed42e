#pragma once

#include <QWidget>

#include <functional>
#include "ui/kit/WidgetBase.h"

class QVBoxLayout;

namespace velm {

class DictationSettingsFlow;
class ModeEditorSession;
class OrganizationPolicySource;
class ProcessingSwitch;
class ProcessingTierSelector;
class TierModelDownloads;
class ToneRow;
class VelmoPicker;

/// The body of the Transcribe page's first card: the language row, the tone
/// row (when the mode takes a tone) and the Cloud | Offline switch. Where
/// this build cannot run the offline models the switch says so and the
/// offline choice changes nothing. Main thread only.
class DictationSettingsSectionView : public WidgetBase {
    Q_OBJECT
public:
    struct Dependencies {
        ModeEditorSession& editor;
        DictationSettingsFlow& flow;
        ProcessingTierSelector& selector;
        TierModelDownloads& downloads;
        const OrganizationPolicySource* policy = nullptr;
        /// Whether an account key is stored (read on every refresh); null: one is.
        std::function<bool()> accountKeyStored;
    };

    explicit DictationSettingsSectionView(Dependencies dependencies, QWidget* parent = nullptr);

    VelmoPicker* languagePicker() const { return m_language; }
    ProcessingSwitch* processingSwitch() const { return m_switch; }
    ToneRow* toneRow() const { return m_tone; }

    static QString offlineUnavailableText();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    Dependencies m_deps;
    VelmoPicker* m_language = nullptr;
    ToneRow* m_tone = nullptr;
    ProcessingSwitch* m_switch = nullptr;
    bool m_seeded = false;
};

} // namespace velm

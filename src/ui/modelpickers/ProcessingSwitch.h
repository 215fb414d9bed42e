#pragma once

#include "catalog/ProcessingTier.h"
#include "ui/modelpickers/ProcessingSwitchRules.h"

#include <QFont>
#include <QWidget>

#include <optional>
#include "ui/kit/WidgetBase.h"

class QLabel;

namespace velm {

class InfoButton;
class OrganizationPolicySource;
class ProcessingTierSelector;
class TierModelDownloads;
class VelmoSegmentedPicker;

/// The "Processing" row: the title, an info button and the Cloud | Offline
/// control, with a status line under it (download progress, a failure, the
/// owner's note or the organisation's). It holds no choice of its own: the
/// owner passes the tier its models correspond to and acts on `tierPicked`.
/// Follows the selector and the download progress; `refresh()` re-reads the
/// organisation policy. Main thread only.
class ProcessingSwitch : public WidgetBase {
    Q_OBJECT
public:
    struct Dependencies {
        ProcessingTierSelector& selector;
        TierModelDownloads& downloads;
        const OrganizationPolicySource* policy = nullptr;
    };
    struct Options {
        std::optional<ProcessingTier> current;
        QString info;
        std::optional<QString> customNote;
        QFont::Weight titleWeight = QFont::Normal;
        /// Without an account key the Cloud tier shows disabled, with why.
        bool accountKeyStored = true;
    };

    static constexpr int kProgressBarWidth = 120;

    ProcessingSwitch(Dependencies dependencies, Options options, QWidget* parent = nullptr);

    /// The tier the owner's models correspond to now.
    void setCurrent(std::optional<ProcessingTier> current);
    void setCustomNote(std::optional<QString> note);
    void setAccountKeyStored(bool stored);
    /// Reads the selector, the progress and the policy again.
    void refresh();

    const ProcessingSwitchLook& look() const { return m_look; }
    VelmoSegmentedPicker& control() const { return *m_control; }
    QLabel& statusLabel() const { return *m_status; }

signals:
    /// The user picked a tier (also the one already in use).
    void tierPicked(ProcessingTier tier);

protected:
    void changeEvent(QEvent* event) override;

private:
    Dependencies m_deps;
    Options m_options;
    ProcessingSwitchLook m_look;
    VelmoSegmentedPicker* m_control = nullptr;
    QWidget* m_progressRow = nullptr;
    QWidget* m_progress = nullptr;
    QLabel* m_progressText = nullptr;
    QLabel* m_status = nullptr;
};

} // namespace velm

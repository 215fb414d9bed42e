#pragma once

#include "audio/TapMixer.h"
#include "modes/PlaybackSuppression.h"

#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>
#include "ui/kit/WidgetBase.h"

namespace velm {

class VelmoPicker;

/// The drop-down that chooses what other audio does while a recording runs.
/// With `followsDefault` the list starts with an entry (an empty selection)
/// for the global default, named after it. Zuruve needs per-application
/// audio taps; where the computer has none it is shown disabled and Lower
/// is used instead. Main thread only.
class PlaybackSuppressionPicker : public WidgetBase {
    Q_OBJECT
public:
    /// What the router watch (the tap-mixer monitor) reports now.
    struct TapMixerFindings {
        TapMixerStatus status;
        std::vector<UnverifiedAudioApp> unverifiedApps;
    };

    struct Options {
        QString id;
        bool followsDefault = true;
        qreal labelWidth = 195;
        qreal panelWidth = 220;
        /// The stored global default ("defaultPlaybackBehavior"); anything
        /// but the five raw values counts as pause.
        QString globalDefaultRaw = QStringLiteral("pause");
        /// Whether this computer can run Zuruve at all.
        bool muffleAvailable = false;
        /// Read each time the list is drawn or a row explained; null: no
        /// router running.
        std::function<TapMixerFindings()> tapMixers;
    };

    PlaybackSuppressionPicker(Options options, std::optional<PlaybackSuppression> selection, QWidget* parent = nullptr);

    std::optional<PlaybackSuppression> selection() const { return m_selection; }
    void setSelection(std::optional<PlaybackSuppression> selection);
    void setGlobalDefaultRaw(const QString& raw);
    VelmoPicker& picker() const { return *m_picker; }

    // The rules, without widgets. An entry is a raw value; the empty text is
    // the global default's entry.
    static QStringList entries(bool followsDefault);
    static PlaybackSuppression resolved(const QString& entry, const QString& globalDefaultRaw);
    static QString title(PlaybackSuppression option);
    static QString detail(PlaybackSuppression option);
    static QString symbol(PlaybackSuppression option);
    /// "Pause (Default)" for the empty entry; the option's title otherwise.
    static QString entryTitle(const QString& entry, const QString& globalDefaultRaw);
    /// Zuruve cannot work while this router runs and cannot be set up for it.
    static bool isMuffleBlocked(PlaybackSuppression option, const TapMixerStatus& status);
    static bool isDisabled(const QString& entry, const QString& globalDefaultRaw, bool muffleAvailable,
                           const TapMixerStatus& status = {});
    static std::optional<QString> note(const QString& entry, const QString& globalDefaultRaw, bool muffleAvailable,
                                       const TapMixerFindings& findings = {}, bool followsDefault = true);
    /// "A", "A and B", "A, B and C".
    static QString joinedAppNames(const std::vector<UnverifiedAudioApp>& apps);

signals:
    /// The user chose an entry; none: follow the global default.
    void selectionChosen(std::optional<PlaybackSuppression> selection);

private:
    void configureRows();
    TapMixerFindings findings() const;

    Options m_options;
    std::optional<PlaybackSuppression> m_selection;
    VelmoPicker* m_picker = nullptr;
};

} // namespace velm

#pragma once

#include <QList>
#include <QString>
#include <QWidget>
#include "ui/kit/WidgetBase.h"

class QButtonGroup;

namespace velm {

class UserDefaults;

/// Which situation with outside audio-routing apps the sound settings are
/// to pretend to be in.
enum class TapMixerDebugScenario {
    off,
    fineTuneSetup,
    fineTuneDone,
    soundSourceSetup,
    soundSourceDone,
    unsupported,
    untested
};

namespace tapmixer {
QList<TapMixerDebugScenario> allScenarios();
QString rawValue(TapMixerDebugScenario scenario);
QString title(TapMixerDebugScenario scenario);
} // namespace tapmixer

/// The Zuruve tab: a radio group bound to "debugTapMixerScenario"; a row
/// chosen is stored at once. A stored value that names no scenario leaves
/// every row unchecked. Main thread only.
class DebugMuffleTab : public WidgetBase {
    Q_OBJECT
public:
    static constexpr auto kScenarioKey = "debugTapMixerScenario";

    explicit DebugMuffleTab(UserDefaults& defaults, QWidget* parent = nullptr);

    void choose(TapMixerDebugScenario scenario);
    /// The checked row's raw value; empty when none is checked.
    QString checkedScenario() const;

private:
    void showStored();

    UserDefaults& m_defaults;
    QButtonGroup* m_rows;
};

} // namespace velm

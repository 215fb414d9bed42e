#pragma once

#include "audio/TapMixer.h"
#include "ui/settings/general/RevealingCallout.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <optional>

#include <QPushButton>
#include "ui/kit/WidgetBase.h"
class QVBoxLayout;

namespace velm {

class RevealingCallout;
class TapMixerSetup;

/// The Zuruve set-up callout under "Sound while recording": the set-up row
/// of a router we can set up, its confirmation, and the notes about routers
/// we cannot set up and tools never tested with muffling. At most one box.
class TapMixerCallout : public WidgetBase {
    Q_OBJECT
public:
    enum class Box { none, done, setUp, untestedApps, unsupportedApp };

    struct GuideLinks {
        QUrl manualSetup;
        QUrl unsupportedApps;
        QUrl untestedApps;
    };

    TapMixerCallout(TapMixerSetup& setup, GuideLinks links, QWidget* parent = nullptr);

    /// The box the current values call for, and its mixer.
    static std::pair<Box, std::optional<TapMixer>> chooseBox(const TapMixerSetup& setup);
    /// The mixer whose set-up row shows, if any.
    static std::optional<TapMixer> currentMixer(const TapMixerSetup& setup);
    static QString setupDescription(TapMixer mixer);

    Box box() const { return m_box; }
    RevealingCallout* callout() const { return m_callout; }
    QPushButton* setUpButton() const { return m_setUpButton; }
    /// Ends every running reveal (pictures).
    void finishReveal();

private:
    void refresh();
    QWidget* buildDone(TapMixer mixer);
    QWidget* buildSetUp(TapMixer mixer);
    QWidget* buildUntested();
    QWidget* buildUnsupported(TapMixer mixer);
    void leave(Box box);
    void enter(Box box, TapMixer mixer);

    TapMixerSetup& m_setup;
    GuideLinks m_links;
    QVBoxLayout* m_stack;
    Box m_box = Box::none;
    std::optional<TapMixer> m_mixer;
    QString m_contentKey;
    QPointer<RevealingCallout> m_callout;
    QPointer<QPushButton> m_setUpButton;
    bool m_refreshing = false;
    bool m_refreshAgain = false;
};

} // namespace velm

#pragma once

#include "meeting/share/MeetingNoteExport.h"
#include "ui/kit/DelayScheduler.h"
#include "ui/meeting/paper/MeetingNoteDragSource.h"
#include "ui/meeting/share/FloatingNotePanel.h"
#include "ui/meeting/share/FloatingNotePlacement.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QVariantAnimation;

namespace velm {

class NoteCardBitmapCache;
class WindowCompositing;

/// The one floating note panel of the application: shows it where the
/// note card was, reveals its controls, fades it out. It outlives the
/// sheets and windows that ask for it: only dropping the note, closing it,
/// or coming back to this application closes it (the last unless the note
/// is being dragged). The meeting views own one. Main thread only.
class FloatingNotePanelController : public QObject {
    Q_OBJECT
public:
    struct Services {
        MeetingNoteDragSource::Services drag;
        NoteCardBitmapCache* bitmaps = nullptr;
        WindowCompositing* compositing = nullptr;
        DelayScheduler* scheduler = nullptr; ///< none: Qt timers
        /// The screens, the main one first; empty: Qt's.
        std::function<QList<FloatingNotePlacement::Screen>()> screens;
        /// Whether the user asked for less motion; empty: ReducedMotion.
        std::function<bool()> reduceMotion;
    };

    static constexpr double kRevealDelaySeconds = 0.016;
    static constexpr int kRevealMilliseconds = 900;
    static constexpr int kDismissMilliseconds = 180;

    explicit FloatingNotePanelController(Services services, QObject* parent = nullptr);
    ~FloatingNotePanelController() override;

    /// Shows the note in a new panel, replacing one already shown, unless
    /// `onlyIfHidden` is set and a panel is visible. `anchorFrame` is the
    /// card's rectangle on screen (Qt coordinates), when it is in a visible
    /// window. `onDropAccepted` runs when another application takes the
    /// note from the panel.
    void show(const MeetingNoteExport& note, const QString& destinationName, const std::optional<QRectF>& anchorFrame,
              std::function<void()> onDropAccepted, bool onlyIfHidden, MeetingNoteTransferStyle transferStyle);
    /// Fades the close button and caption in, once per panel.
    void reveal();
    /// Fades the panel out (and shrinks it by 3 points a side unless motion
    /// is reduced), then closes it.
    void dismiss();

    FloatingNotePanel* panel() const { return m_panel; }
    bool isDismissing() const { return m_dismissing; }

public slots:
    /// Coming back to this application closes the panel at once, unless
    /// the note is being dragged out of it.
    void applicationStateChanged(Qt::ApplicationState state);

signals:
    void panelChanged();

private:
    void closeNow();

    Services m_services;
    QPointer<FloatingNotePanel> m_panel;
    bool m_revealStarted = false;
    bool m_dismissing = false;
    std::shared_ptr<DelayScheduler::Handle> m_revealWait;
};

} // namespace velm

#pragma once

#include "ui/activation/AppActivationComponent.h"

#include <QAbstractButton>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include "ui/kit/WidgetBase.h"

namespace velm {

class ActivationAppSource;
class FaviconFetcher;
class InstalledAppIconIndex;
class ModeEditorSession;
class ModeShortcutRecorder;
class PanelEnvironment;
class ShortcutManager;
class SideSheet;

/// The summary of a mode's activation: up to four icons (the first four
/// applications, then sites while there are fewer than four applications),
/// or "Add apps and sites" when there are none. Main thread only.
class ActivationSummaryChip : public ButtonBase {
    Q_OBJECT
public:
    ActivationSummaryChip(InstalledAppIconIndex& icons, QWidget* parent = nullptr);

    void setActivation(const QStringList& apps, const QStringList& sites);
    /// The icons shown, in order: "app-<name>" or "site-<domain>".
    QStringList iconIds() const;
    /// "Add apps and sites" when there are no icons, else empty.
    QString text() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    InstalledAppIconIndex& m_icons;
    QStringList m_apps;
    QStringList m_sites;
};

/// The mode editor's "Activate for apps" and "Keyboard shortcut" card. The
/// chip opens the activation side sheet over `page`; the recorder records
/// the mode's own shortcut. Both write into the editor's working copy.
/// Main thread only.
class ModeActivationCard : public WidgetBase {
    Q_OBJECT
public:
    /// What the card needs besides the editor; owned by the application.
    struct Services {
        ShortcutManager& shortcuts;
        ActivationAppSource& apps;
        InstalledAppIconIndex& icons;
        FaviconFetcher* favicons = nullptr;
        PanelEnvironment* panelEnvironment = nullptr;
    };

    ModeActivationCard(ModeEditorSession& editor, const Services& services, QWidget* page, QWidget* parent = nullptr);
    ~ModeActivationCard() override;

    ActivationSummaryChip* chip() const { return m_chip; }
    ModeShortcutRecorder* recorder() const { return m_recorder; }
    SideSheet* sideSheet() const { return m_sheet; }
    /// The sheet's component while the sheet holds one.
    AppActivationComponent* component() const { return m_component; }

    void openActivationSheet();

private:
    void modeChanged();

    ModeEditorSession& m_editor;
    Services m_services;
    ActivationSummaryChip* m_chip;
    ModeShortcutRecorder* m_recorder;
    SideSheet* m_sheet;
    QPointer<AppActivationComponent> m_component;
};

} // namespace velm

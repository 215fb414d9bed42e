#pragma once

#include "shell/AppTheme.h"
#include "ui/settings/RecordingWindowType.h"

#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include "ui/kit/WidgetBase.h"

namespace velm {

class AppearanceService;
class ConfigurationDivider;
class ConfigurationToggle;
class NotificationCenter;
class SelectionTile;
class SettingsCard;
class UserDefaults;
class WaveRipple;

/// The card of picture tiles that chooses the application's appearance
/// (Auto, Light, Dark) and what a dictation shows (Classic window, Mini
/// pill, None). Each choice takes effect at once: the theme is stored and
/// applied, the window choice stored and announced as
/// "setRecordingWindowType". With Mini chosen the card grows to show
/// "Always show". Main thread only.
class RecordingWindowSelectorView : public WidgetBase {
    Q_OBJECT
public:
    static constexpr auto kRecordingViewEnabledKey = "recordingViewEnabled";

    struct Dependencies {
        UserDefaults& defaults;
        NotificationCenter& bus;
        AppearanceService& appearance;
        /// The application's flags (its "isMinimized" and "alwaysShowMiniRecorder").
        std::function<bool()> isMinimized;
        std::function<bool()> alwaysShowMiniRecorder;
        std::function<void(bool)> setAlwaysShowMiniRecorder;
    };

    explicit RecordingWindowSelectorView(Dependencies dependencies, QWidget* parent = nullptr);

    RecordingWindowType selection() const { return m_selection; }
    AppTheme selectedTheme() const { return m_selectedTheme; }
    /// The window choice the stored settings describe.
    RecordingWindowType storedSelection() const;
    /// The stored theme; an unknown or missing value is "system".
    AppTheme storedTheme() const;

    void selectWindowType(RecordingWindowType type);
    void selectTheme(AppTheme theme);

    SelectionTile* windowTile(RecordingWindowType type) const;
    SelectionTile* themeTile(AppTheme theme) const;
    ConfigurationToggle* alwaysShowToggle() const { return m_alwaysShowToggle; }
    QWidget* alwaysShowBlock() const { return m_alwaysShowBlock; }
    SettingsCard* card() const { return m_card; }
    WaveRipple* classicWave() const { return m_classicWave; }
    WaveRipple* miniWave() const { return m_miniWave; }
    /// Whether "Always show" can be reached (Mini chosen and the card grown).
    bool isAlwaysShowAvailable() const;

public slots:
    /// Takes the selection from the stored settings (the highlight moves).
    void syncSelection();
    /// The switch follows the application's flag.
    void syncAlwaysShow();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setSelection(RecordingWindowType type);
    void updateTiles();
    int collapsedHeight() const;
    int expandedHeight() const;
    void animateCard();

    Dependencies m_deps;
    RecordingWindowType m_selection = RecordingWindowType::classic;
    AppTheme m_selectedTheme = AppTheme::system;
    bool m_syncedSelection = false;
    SettingsCard* m_card;
    QWidget* m_themeRow;
    ConfigurationDivider* m_rowDivider;
    QWidget* m_windowRow;
    QWidget* m_alwaysShowBlock;
    ConfigurationToggle* m_alwaysShowToggle;
    QList<SelectionTile*> m_themeTiles;
    QList<SelectionTile*> m_windowTiles;
    WaveRipple* m_classicWave;
    WaveRipple* m_miniWave;
    QVariantAnimation m_cardHeight;
};

} // namespace velm

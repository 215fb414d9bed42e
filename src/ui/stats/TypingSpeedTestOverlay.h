#pragma once

#include <QObject>

class QWidget;

namespace velm {

class DimmingOverlay;
class SecondTicker;
class TypingSpeedSheet;
class TypingSpeedTestState;
class UserDefaults;

/// Shows the typing-speed test over the settings window while the shared
/// state asks for it; closing the sheet clears the state.
class TypingSpeedTestOverlay : public QObject {
    Q_OBJECT
public:
    TypingSpeedTestOverlay(TypingSpeedTestState& state, UserDefaults& defaults, QWidget* host,
                           SecondTicker* ticker = nullptr);

    DimmingOverlay* overlay() const { return m_overlay; }
    TypingSpeedSheet* sheet() const;
    void close();

private:
    void present();

    TypingSpeedTestState& m_state;
    UserDefaults& m_defaults;
    SecondTicker* m_ticker;
    DimmingOverlay* m_overlay;
};

} // namespace velm

#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace velm {

/// Whether the desktop's input method is a Japanese converting one (not a
/// plain Japanese keyboard layout): fcitx5's current input method on the
/// session bus, else IBus's global engine on IBus's own bus. Every question is
/// an asynchronous call with a short limit; a missing or silent input method
/// answers false. Main thread only.
class InputMethodProbe : public QObject {
    Q_OBJECT
public:
    static constexpr int kCallTimeoutMs = 250;

    /// `ibusAddress` gives IBus's bus address, empty when IBus is not running.
    InputMethodProbe(QDBusConnection session, std::function<QString()> ibusAddress, QObject* parent = nullptr);
    ~InputMethodProbe() override;

    void readJapaneseInputMode(std::function<void(bool)> done);

    /// The IBus address this session's daemon published: $IBUS_ADDRESS, else
    /// the address file under the configuration folder for the display.
    static QString sessionIBusAddress();
    /// Whether an engine (IBus name or fcitx5 unique name) with its language
    /// converts Japanese; keyboard layouts ("xkb:jp::jpn", "keyboard-jp") do not.
    static bool isJapaneseConvertingEngine(const QString& name, const QString& language);

private:
    void askFcitx(std::function<void(std::optional<bool>)> done);
    void askIBus(std::function<void(bool)> done);
    std::optional<QDBusConnection> ibusConnection();

    QDBusConnection m_session;
    std::function<QString()> m_ibusAddress;
    QString m_ibusConnectionName;
    QString m_ibusConnectedAddress;
};

} // namespace velm

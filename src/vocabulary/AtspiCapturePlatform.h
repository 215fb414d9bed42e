#pragma once

#include "vocabulary/CapturePlatform.h"

#include <QObject>

#include <memory>

namespace velm {

class AtspiConnection;
class InputMethodProbe;

/// The capture's desktop over AT-SPI: the watched field's text and focus
/// state, each one asynchronous call bounded at 250 ms so that the main
/// thread never waits on the other application; the input method through
/// the probe; the text's language through CLD2. Main thread only.
class AtspiCapturePlatform final : public QObject, public CapturePlatform {
    Q_OBJECT
public:
    static constexpr int kReadTimeoutMs = 250;

    /// `connection` gives the accessibility bus (opened on demand, null when
    /// there is none); `inputMethod` must outlive the platform.
    AtspiCapturePlatform(std::function<std::shared_ptr<AtspiConnection>()> connection, InputMethodProbe& inputMethod,
                         QObject* parent = nullptr);

    void readText(const CaptureTarget& target, std::function<void(std::optional<QString>)> done) override;
    void readFocus(const CaptureTarget& target, std::function<void(bool)> done) override;
    void readJapaneseInputMode(std::function<void(bool)> done) override;
    std::optional<QString> dominantLanguage(const QString& text) override;

    /// The field kind for an element's accessibility role and subrole.
    static CaptureFieldRole fieldRoleOf(const QString& axRole, const QString& subrole);

private:
    std::function<std::shared_ptr<AtspiConnection>()> m_connection;
    InputMethodProbe& m_inputMethod;
};

} // namespace velm

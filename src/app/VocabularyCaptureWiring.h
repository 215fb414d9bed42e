#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace velm {

class AtspiFocusedElementReader;
class AxManager;
class CaptureReturnKeys;
class EnchantSpellChecker;
class FrontmostApplicationSource;
class GlobalKeyMonitor;
class InputMethodProbe;
class AtspiCapturePlatform;
class MecabTokenizer;
class QtCaptureClock;
class SettingsManager;
class UserDefaults;
class VLUIElement;
class VocabularyCaptureManager;

/// Learning vocabulary after a paste: starts the capture on the pasted field,
/// feeds it Return presses and application switches, and ends it when a new
/// recording starts. The spell checker, tokenizer and accessibility adapter
/// are made at the first capture with the switch on. Main thread only.
class VocabularyCaptureWiring final : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        SettingsManager& settings;
        UserDefaults& defaults;
        GlobalKeyMonitor& keys;
        AxManager& accessibility; ///< Tells when the frontmost application changes.
        FrontmostApplicationSource& frontmost;
        AtspiFocusedElementReader& focusedElements; ///< Holds the accessibility bus.
    };

    explicit VocabularyCaptureWiring(Dependencies dependencies, QObject* parent = nullptr);
    ~VocabularyCaptureWiring() override;

    /// Right after a completed paste of `text` into `element`.
    void start(const QString& text, const std::shared_ptr<VLUIElement>& element, const QString& language);
    /// Ends a running capture without learning ("new recording started").
    void end(const QString& reason);

private:
    bool isEnabled() const;
    void makeCapture();
    void frontmostChanged();

    Dependencies m_dependencies;
    std::optional<qint32> m_frontmostProcess;
    std::unique_ptr<CaptureReturnKeys> m_returnKeys;
    std::unique_ptr<EnchantSpellChecker> m_spelling;
    std::unique_ptr<MecabTokenizer> m_tokenizer;
    std::unique_ptr<QtCaptureClock> m_clock;
    std::unique_ptr<InputMethodProbe> m_inputMethod;
    std::unique_ptr<AtspiCapturePlatform> m_platform;
    std::unique_ptr<VocabularyCaptureManager> m_manager;
};

} // namespace velm

#pragma once

#include "DictationDesktop.h"
#include "KeyPresser.h"
#include "SpeechEndpoint.h"
#include "TextFieldApp.h"
#include "VelmorandineProcess.h"

#include <QString>
#include <QStringList>

#include <optional>

#include <functional>
#include <memory>
#include <vector>

namespace velm::test {

/// One desktop with everything a dictation needs: the loopback speech
/// endpoint and the mode that uses it, the text-field program holding the
/// focus with something on the clipboard, the running application, and the
/// spoken sentence ready for the microphone. Shared by the end-to-end test
/// and the benchmark.
class DictationRun {
public:
    static constexpr auto kSentence = "Seven wild horses jumped over the quiet river at dawn.";
    static constexpr auto kClipboard = "What the user had copied before.";
    static const QStringList kToggleKeys;     ///< Control+Alt+Space
    static const QStringList kPushToTalkKeys; ///< F9, held while speaking

    DictationRun();
    ~DictationRun();

    /// Empty on success, else what failed. In a Wayland session no keys are
    /// pressed for us (there is no XTest): dictations start by the record link.
    QString start(DictationDesktop::Session session = DictationDesktop::Session::x11);

    /// Writes the user's mode before the first start; the loopback speech
    /// mode unless a test sets another.
    std::function<QString(const DictationDesktop& desktop, quint16 endpointPort)> writeMode;
    /// What the speech endpoint answers for the spoken sentence; set before start().
    QString answer = QString::fromLatin1(kSentence);
    /// Variables added to the application's environment; set before start().
    QProcessEnvironment appVariables;
    /// The terminal the application is started from (its controlling
    /// terminal); set before start(). Empty: none.
    QString appTerminal;

    DictationDesktop desktop;
    std::unique_ptr<SpeechEndpoint> endpoint;
    std::unique_ptr<TextFieldApp> field;
    std::unique_ptr<VelmorandineProcess> app;
    std::unique_ptr<KeyPresser> keys;
    std::vector<int16_t> speech; ///< kSentence spoken, plus a little silence.

    /// Whether the application is capturing from the microphone (an
    /// uncorked record stream on the sound server).
    bool isCapturing() const;
    /// Waits until capture has begun or ended.
    bool waitForCapture(bool capturing, int timeoutMs = 10000) const;
    /// Opens velmorandine://record as a desktop key binding does, with
    /// xdg-open (which starts a second instance that forwards the link).
    /// Whether xdg-open succeeded.
    bool openRecordLink();
    /// Whether the desktop knows a handler for velmorandine:// links.
    bool linkHandlerRegistered() const;
    /// The clipboard as another program reads it: the text field on X11,
    /// wl-paste on Wayland (a Qt program there sees the clipboard only while
    /// it holds the keyboard focus).
    std::optional<QString> readClipboard();
    /// Plays the sentence into the microphone and waits until it is played.
    bool speak();
    /// What went wrong, for a failure message: the application's log and the endpoint's last problem.
    std::string diagnosis() const;
};

} // namespace velm::test

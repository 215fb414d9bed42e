#pragma once

#include "modes/Mode.h"

#include <QWidget>

#include <functional>
#include <optional>
#include "ui/kit/WidgetBase.h"

class QLabel;
class QTimer;

namespace velm {

class ModeEditorSession;
class ToneExampleText;
class ToneSlider;

/// The tone row of the preset card: "Tone" with its help, the five-stop
/// slider between "Casual" and "Formal", and an example sentence shown while
/// the slider is dragged and for 2 s after a drag or a tap on an end label.
/// The slider writes the working copy's tone. Main thread only.
class ToneRow : public WidgetBase {
    Q_OBJECT
public:
    static constexpr int kExampleSeconds = 2;

    explicit ToneRow(ModeEditorSession& editor, QWidget* parent = nullptr);

    /// The slider's stop for the mode's tone; 3 (semi-formal) without one.
    static int toneIndex(std::optional<Tone> tone);
    static QString accessibilityText(int index);
    static QString exampleText(int index);
    /// Whether the mode takes a tone at all (not while it is being created).
    static bool showsToneRow(const Mode& mode, bool isNewMode);

    ToneSlider* slider() const { return m_slider; }
    ToneExampleText* example() const { return m_example; }
    bool showsExample() const { return m_showsExample; }
    /// Shows the example for the usual 2 s (as a tap on an end label does).
    void tapEndLabel(int index);

    /// Set by a card that animates its height around the example: told
    /// before the example shows, and asked to hide it (it calls `hide` once
    /// the card has shrunk back).
    struct ExampleHooks {
        std::function<void(bool alreadyShown)> willShow;
        std::function<void(std::function<void()> hide)> hide;
    };
    void setExampleHooks(ExampleHooks hooks) { m_hooks = std::move(hooks); }

private:
    void refresh();
    void showExample();
    void hideExample();
    void setExampleShown(bool shown);

    ModeEditorSession& m_editor;
    ToneSlider* m_slider = nullptr;
    ToneExampleText* m_example = nullptr;
    QTimer* m_hideExample = nullptr;
    bool m_showsExample = false;
    bool m_refreshing = false;
    ExampleHooks m_hooks;
};

} // namespace velm

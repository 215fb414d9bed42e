/*
 * Edits a mode's tone through a five-stop slider and reveals a sample sentence while the user is
 * choosing. Slider changes go to the session as edits. The session's modeChanged leads back to
 * refresh(), which moves the slider under m_refreshing so that the move is not written back as an
 * edit. Drags and taps on an end label both show the example, and one single-shot timer hides it.
 * Showing and hiding pass through the optional hooks, so a surrounding card can animate around the
 * change.
 */
#include "ui/modes/ToneRow.h"

#include "ui/content/ToneExampleText.h"
#include "ui/content/ToneSlider.h"
#include "ui/kit/InfoButton.h"
#include "ui/modes/ModeEditorSession.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace velm {

namespace {

/// An end label of the slider; a click sets that end's tone.
class EndLabel final : public QLabel {
public:
    EndLabel(const QString& text, std::function<void()> onClick, QWidget* parent)
        : QLabel(text, parent), m_onClick(std::move(onClick))
    {
        QFont small = font();
        small.setPixelSize(11);
        small.setWeight(QFont::Medium);
        setFont(small);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Letting go after sliding off the label is no click.
        if (rect().contains(event->position().toPoint()) && m_onClick)
            m_onClick();
    }

private:
    std::function<void()> m_onClick;
};

} // namespace

ToneRow::ToneRow(ModeEditorSession& editor, QWidget* parent) : WidgetBase(parent), m_editor(editor)
{
    setObjectName(QStringLiteral("ToneRow"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    auto* line = new QHBoxLayout();
    line->setSpacing(12);
    auto* title = new QLabel(tr("Tone"), this);
    QFont medium = title->font();
    medium.setWeight(QFont::Medium);
    title->setFont(medium);
    line->addWidget(title);
    line->addWidget(new InfoButton(tr("Controls the formality of the cleaned transcript."), 300, std::nullopt, this));
    line->addStretch(1);
    line->addWidget(new EndLabel(
        tr("Casual"), [this] { tapEndLabel(0); }, this));
    m_slider = new ToneSlider(5, this, 100);
    m_slider->setAccessibleName(tr("Tone"));
    line->addWidget(m_slider);
    line->addWidget(new EndLabel(
        tr("Formal"), [this] { tapEndLabel(4); }, this));
    column->addLayout(line);
    m_example = new ToneExampleText(QString(), this);
    m_example->hide();
    column->addWidget(m_example);

    m_hideExample = new QTimer(this);
    m_hideExample->setSingleShot(true);
    // Seconds become milliseconds: 2 * 1000 = 2000. Calling start() on the running timer begins
    // the wait anew, so a second tap gets the full time again.
    m_hideExample->setInterval(kExampleSeconds * 1000);
    connect(m_hideExample, &QTimer::timeout, this, &ToneRow::hideExample);

    connect(m_slider, &ToneSlider::selectedIndexChanged, this, [this](int index) {
        // Showing the mode's tone is no edit: a mode without one keeps none.
        if (m_refreshing)
            return;
        const Tone tone = Tones::allCases().value(qBound(0, index, 4));
        // An unset tone compares unequal to every Tone, so a first choice is written; a choice
        // equal to the stored tone makes no edit.
        if (m_editor.mode().tone != tone)
            m_editor.edit([&](Mode& mode) { mode.tone = tone; });
    });
    connect(m_slider, &ToneSlider::isDraggingChanged, this, [this](bool dragging) {
        if (dragging) {
            // A hide still pending from an earlier tap would otherwise take the example away in
            // mid-drag. The countdown starts again on release.
            m_hideExample->stop();
            showExample();
        } else if (m_showsExample) {
            m_hideExample->start();
        }
    });
    connect(&m_editor, &ModeEditorSession::modeChanged, this, &ToneRow::refresh);
    // Fills the slider and the example from the current mode, without waiting for a modeChanged.
    refresh();
}

// The stop is the tone's position in Tones::allCases(), so that order has to agree with the cases
// of exampleText() and with the slider's stops 0 to 4.
int ToneRow::toneIndex(std::optional<Tone> tone)
{
    return tone ? int(Tones::allCases().indexOf(*tone)) : 3;
}

// Out-of-range stops are clamped first: -1 reads as stop 0 and 9 as stop 4.
QString ToneRow::accessibilityText(int index)
{
    return Tones::displayName(Tones::allCases().value(qBound(0, index, 4)));
}

QString ToneRow::exampleText(int index)
{
    switch (qBound(0, index, 4)) {
    case 0: return tr("hmm im gonna be late. theres a cute dog outside.\ni cant just walk past him");
    case 1: return tr("hmm, I'm gonna be late. there's a cute dog outside.\nI can't just walk past him");
    case 2: return tr("Hmm, I'm gonna be late. There's a cute dog outside.\nI can't just walk past him");
    case 3: return tr("I'm going to be late. There's a cute dog outside.\nI can't just walk past him.");
    default: return tr("I am going to be late. There is a cute dog outside.\nI cannot just walk past him.");
    }
}

bool ToneRow::showsToneRow(const Mode& mode, bool isNewMode)
{
    return !isNewMode && mode.type != ModeType::voice && !mode.languageModelID.isEmpty() &&
           ModeTypes::toneTypes().contains(mode.type);
}

// The tone is written by the slider's selectedIndexChanged handler, not here. The example is shown
// directly, so a tap on the end that is already selected still brings it up.
void ToneRow::tapEndLabel(int index)
{
    m_slider->setSelectedIndex(index);
    showExample();
    m_hideExample->start();
}

void ToneRow::refresh()
{
    const int index = toneIndex(m_editor.mode().tone);
    if (m_slider->selectedIndex() != index) {
        // Without the flag, merely displaying a mode that has no tone would move the slider to
        // stop 3 and store that stop's tone in the mode.
        m_refreshing = true;
        m_slider->setSelectedIndex(index);
        m_refreshing = false;
    }
    m_slider->setAccessibilityValueText(accessibilityText(index));
    if (m_example->text() != exampleText(index))
        m_example->setText(exampleText(index));
}

void ToneRow::showExample()
{
    // The hook receives the state from before the change, so it has to run ahead of
    // setExampleShown().
    if (m_hooks.willShow)
        m_hooks.willShow(m_showsExample);
    setExampleShown(true);
}

void ToneRow::hideExample()
{
    if (!m_showsExample)
        return;
    // Without a card to animate, the example goes at once.
    if (!m_hooks.hide) {
        setExampleShown(false);
        return;
    }
    // The example stays while the card shrinks over it; a new show in
    // between keeps it (the card's newer animation voids this one).
    QPointer<ToneRow> self(this);
    // The hook may call back after the row is destroyed; the QPointer is null by then and the call
    // does nothing.
    m_hooks.hide([self] {
        if (self)
            self->setExampleShown(false);
    });
}

// Flag and visibility change together here and nowhere else after construction, which keeps
// showsExample() true to the widget.
void ToneRow::setExampleShown(bool shown)
{
    if (m_showsExample == shown)
        return;
    m_showsExample = shown;
    m_example->setVisible(shown);
}

} // namespace velm

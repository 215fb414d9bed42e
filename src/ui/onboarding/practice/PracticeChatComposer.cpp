/*
 * Builds the practice chat's message field from a text editor, a placeholder label, a send button,
 * a rim and an optional aurora, all children of one composer. Text and width changes lead to a
 * newly measured height, which the composer only announces; whoever owns it does the resizing, and
 * the resize then places the children again. Return and a click on the button end in the same send
 * signal, and the text stays until the receiver clears it. The rim reads the radius and focus ring
 * state straight from the composer, so a change to either needs a repaint of the rim.
 */
#include "ui/onboarding/practice/PracticeChatComposer.h"

#include "ui/aurora/AuroraView.h"
#include "ui/kit/ColorScheme.h"
#include "ui/kit/KitFocusRing.h"
#include "ui/kit/SymbolIcons.h"
#include "ui/motion/SpringAnimation.h"
#include "ui/onboarding/practice/ClippedAuroraView.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include "ui/kit/WidgetBase.h"

namespace velm {

namespace {

constexpr int kTextLeft = 13;
constexpr int kTextRight = 13 + 26; // room for the send button
constexpr int kTextVertical = 9;

QFont fieldFont(QFont font)
{
    font.setPixelSize(11);
    return font;
}

/// The text field colour of the appearance; a light one in a dark palette
/// (a palette that sets no field colour) gives way to the dark field grey.
QColor textBackground(const QPalette& palette)
{
    const QColor base = palette.color(QPalette::Base);
    if (colorSchemeOf(palette) == ColorScheme::dark && base.lightnessF() > 0.5)
        return QColor(0x1e, 0x1e, 0x1e);
    return base;
}

/// The aurora that blinks inside the field when a dictation lands.
AuroraConfig blinkConfig(QSizeF size)
{
    AuroraConfig c;
    c.scale = 0.2f;
    c.speed = 0.115f;
    c.warp = 0.8f;
    c.edge0 = 1.0f;
    c.edge1 = 0.5f;
    c.baseLum = 0.026f;
    c.glowLum = 0.893f;
    c.octaves = 2;
    c.tint = 1.0f;
    // Half the width to height ratio, never below 1: a 300 by 32 field gives 300 / 64, about 4.7,
    // while a square one stays at 1. The inner maximum keeps a field without height from dividing
    // by zero.
    c.edgeReach = std::max(1.0f, float(size.width()) / (2 * std::max(1.0f, float(size.height()))));
    c.alpha = 0.6f;
    c.colorScale = 0.6f;
    c.pillCenter = {0.5f, 0.5f};
    c.pillHalf = {0.18f, 0.12f};
    c.pillCorner = 0.1f;
    c.hoverTarget = 0;
    c.responseDuration = 0.55;
    c.completionTarget = 1.0f;
    c.completionRate = 1.4f;
    return c;
}

/// The border and the focus ring, over everything in the field.
/// The chat line's text. Tab reaches its key handler only when Qt found no
/// other stop to move to (the page's only one, before Continue shows): a
/// one-line field then keeps the focus and types nothing.
class PracticeLineEdit final : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        const bool tab = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
        // Shift is left out of the test on purpose, since Backtab arrives with it. Tab with Ctrl,
        // Alt or Meta still goes to the editor.
        if (tab && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
            event->accept();
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
    }
};

// Lies over all the other children as a separate widget, because what the composer paints itself
// ends up beneath them.
class ComposerRim final : public WidgetBase {
public:
    ComposerRim(PracticeChatComposer& composer, const qreal& radius)
        : WidgetBase(&composer), m_composer(composer), m_radius(radius)
    {
        // The rim covers the whole field, so without this it would take the clicks meant for the
        // editor and the send button.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool dark = colorSchemeOf(palette()) == ColorScheme::dark;
        // Half a pixel inwards, so that the one pixel pen falls inside the widget instead of being
        // cut off at its edge.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QColor separator = palette().color(QPalette::WindowText);
        separator.setAlphaF(0.1f);
        p.setPen(QPen(separator, 1));
        p.drawRoundedRect(r, m_radius, m_radius);
        if (m_composer.isFocusRingShown()) {
            p.setPen(QPen(dark ? QColor::fromRgbF(1, 1, 1, 0.3f) : QColor::fromRgbF(0, 0, 0, 0.25f), 1));
            p.drawRoundedRect(r, m_radius, m_radius);
        }
    }

private:
    PracticeChatComposer& m_composer;
    // A reference to the composer's own field, so a new radius shows at the next paint. It must be
    // bound to that member and not to a temporary value.
    const qreal& m_radius;
};

} // namespace

PracticeSendButton::PracticeSendButton(QWidget* parent)
    : ButtonBase(parent), m_spring(new SpringAnimation(0.35, 0.6, this))
{
    setFixedSize(32, 32);
    setCursor(Qt::PointingHandCursor);
    // A click leaves the keyboard focus in the editor, so the user can go on typing after sending.
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(m_label);
    connect(m_spring, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_popScale = value.toReal();
        update();
    });
    connect(this, &QAbstractButton::pressed, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::released, this, qOverload<>(&QWidget::update));
}

void PracticeSendButton::setCanSend(bool canSend)
{
    m_canSend = canSend;
    // A disabled button emits no click, so this is what blocks sending by mouse; the flag above
    // only chooses the colours.
    setEnabled(canSend);
    // Named whether or not it can send: its unavailable state says the rest.
    setAccessibleName(m_label);
    update();
}

void PracticeSendButton::setLabel(const QString& label)
{
    m_label = label.isEmpty() ? QStringLiteral("Send") : label;
    setAccessibleName(m_label);
}

void PracticeSendButton::pop()
{
    m_spring->stop();
    // Set by hand as well, so that a paint before the animation's first value already shows the
    // small size.
    m_popScale = 0.85;
    m_spring->setStartValue(0.85);
    m_spring->setEndValue(1.0);
    m_spring->startSpring();
    update();
}

void PracticeSendButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal press = isDown() && !m_reduceMotion ? 0.96 : 1.0;
    // The two effects multiply: pressed at the very start of a pop, the button is drawn at 0.85 *
    // 0.96 = 0.816.
    const qreal s = m_popScale * press;
    const QPointF centre = QRectF(rect()).center();
    // Moving the origin to the centre and back makes the button shrink towards its middle, not
    // towards its top left corner.
    p.translate(centre);
    p.scale(s, s);
    p.translate(-centre);
    // The circle is 22 across in a 32 wide widget, so the area that takes clicks reaches 5 beyond
    // it on each side.
    const QRectF circle(centre.x() - 11, centre.y() - 11, 22, 22);
    QColor fill = palette().color(QPalette::Highlight);
    QColor arrow = Qt::white;
    if (!m_canSend) {
        fill = palette().color(QPalette::WindowText);
        fill.setAlphaF(0.09f);
        arrow = palette().color(QPalette::WindowText);
        arrow.setAlphaF(0.5f * 0.6f);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(circle);
    SymbolIcons::paint(p, QRectF(centre.x() - 6, centre.y() - 6, 12, 12), QStringLiteral("arrow.up"), arrow);
}

PracticeChatComposer::PracticeChatComposer(QWidget* parent)
    : WidgetBase(parent), m_editor(new PracticeLineEdit(this)), m_placeholder(new QLabel(this)),
      m_send(new PracticeSendButton(this)), m_rim(new ComposerRim(*this, m_radius))
{
    // No frame, no scroll bars and no document margin: the editor then wraps its text at the same
    // width that preferredHeight measures with. Anything that takes width here would make the two
    // disagree on the number of lines.
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_editor->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // A chat line has no use for a tab character; Tab moves on, so that a
    // keyboard user can leave the field.
    m_editor->setTabChangesFocus(true);
    // Reached by Tab, the field shows where the keyboard is.
    KitFocusRing::attach(m_editor, 8);
    m_editor->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_editor->document()->setDocumentMargin(0);
    m_editor->setFont(fieldFont(font()));
    // The field's own fill (and the blink) show through the editor.
    m_editor->setAutoFillBackground(false);
    m_editor->viewport()->setAutoFillBackground(false);
    m_editor->installEventFilter(this);
    m_placeholder->setFont(fieldFont(font()));
    m_placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette hint = m_placeholder->palette();
    QColor secondary = hint.color(QPalette::WindowText);
    secondary.setAlphaF(0.68f); // a placeholder that still reads at 4.5:1
    hint.setColor(QPalette::WindowText, secondary);
    m_placeholder->setPalette(hint);
    // Also runs when the text is set from code, so inserted text needs no extra call to update the
    // placeholder and the height.
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
        refreshPlaceholder();
        refreshHeight();
    });
    connect(m_send, &QAbstractButton::clicked, this, &PracticeChatComposer::sendRequested);
    setMinimumHeight(32);
    placeChildren();
}

void PracticeChatComposer::setRadius(qreal radius)
{
    m_radius = radius;
    update();
    m_rim->update();
}

void PracticeChatComposer::setPlaceholder(const QString& text)
{
    m_placeholder->setText(text);
    // The field is called by its placeholder, which readers do not see painted.
    m_editor->setAccessibleName(text);
    refreshPlaceholder();
}

void PracticeChatComposer::setCanSend(bool canSend)
{
    m_canSend = canSend;
    m_send->setCanSend(canSend);
}

// The ring does not follow the editor's focus by itself; the caller decides, for example on
// focusChanged.
void PracticeChatComposer::setFocusRing(bool shown)
{
    m_ring = shown;
    refreshPlaceholder();
    m_rim->update();
}

bool PracticeChatComposer::isPlaceholderShown() const
{
    // Asks for the label's own hidden flag, because isVisible would also be false while a parent
    // is not shown.
    return !m_placeholder->isHidden();
}

void PracticeChatComposer::refreshPlaceholder()
{
    m_placeholder->setVisible(!m_editor->hasFocus() && m_editor->document()->isEmpty());
}

void PracticeChatComposer::setBlinkShown(bool shown)
{
    // The old view is destroyed at once, so a pointer taken from blink() must not be kept across
    // this call.
    delete m_blink;
    m_blink = nullptr;
    if (!shown)
        return;
    // A fresh view each time, so every blink starts from its beginning.
    m_blink = new ClippedAuroraView(m_radius, this);
    placeChildren();
    m_blink->setConfig(blinkConfig(size()));
    m_blink->show();
    // Puts the aurora beneath the editor, placeholder and button, yet still above the fill that
    // the composer paints.
    m_blink->lower();
}

int PracticeChatComposer::preferredHeight() const
{
    // The text plus one space, wrapped as the editor wraps it, six lines at most.
    const QFont font = m_editor->font();
    // The added space gives an empty text one line and counts the empty line after a final break:
    // "a" plus a break measures as two lines.
    QString text = m_editor->toPlainText() + QLatin1Char(' ');
    // QTextLayout breaks at the line separator, not at a newline character.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const qreal width = std::max(1, this->width() - kTextLeft - kTextRight);
    int lines = 0;
    layout.beginLayout();
    // Stops after a seventh line, since any further ones are cut to six below; a very long text
    // costs no more to measure.
    for (QTextLine line = layout.createLine(); line.isValid() && lines <= kMaxLines; line = layout.createLine()) {
        line.setLineWidth(width);
        ++lines;
    }
    layout.endLayout();
    const qreal height = std::min(lines, kMaxLines) * QFontMetricsF(font).lineSpacing();
    // With a line spacing of 13, one line gives 13 + 18 = 31 and is raised to 32, two give 44, and
    // six or more give 96.
    return std::max(32, int(std::ceil(height)) + 2 * kTextVertical);
}

void PracticeChatComposer::refreshHeight()
{
    const int h = preferredHeight();
    // The result depends on the width and not on the height, so once the owner applies the
    // announced height, the resize that follows finds them equal and the exchange ends.
    if (h != height())
        emit heightChanged(h);
}

void PracticeChatComposer::placeChildren()
{
    m_editor->setGeometry(kTextLeft, kTextVertical, std::max(1, width() - kTextLeft - kTextRight),
                          std::max(1, height() - 2 * kTextVertical));
    m_placeholder->setGeometry(kTextLeft, kTextVertical, std::max(1, width() - kTextLeft - kTextRight),
                               m_placeholder->sizeHint().height());
    // Held to the bottom right corner, so the button stays beside the last line as the field
    // grows.
    m_send->move(width() - m_send->width(), height() - m_send->height());
    m_rim->setGeometry(rect());
    m_rim->raise();
    if (m_blink)
        m_blink->setGeometry(rect());
}

void PracticeChatComposer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeChildren();
    refreshHeight();
}

bool PracticeChatComposer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_editor) {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            const bool isReturn = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
            // While sending is off, a plain Return goes on to the editor like any other key.
            if (isReturn && !(key->modifiers() & Qt::ShiftModifier) && m_canSend) {
                emit sendRequested();
                return true;
            }
            if (isReturn && (key->modifiers() & Qt::ShiftModifier)) {
                // A line break, whatever the editor makes of Shift.
                m_editor->insertPlainText(QStringLiteral("\n"));
                return true;
            }
        } else if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
            // Qt moves the focus before it sends these events, so hasFocus already gives the new
            // state. The event is not consumed, as the editor needs it for its cursor.
            refreshPlaceholder();
            emit focusChanged(event->type() == QEvent::FocusIn);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PracticeChatComposer::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    p.fillPath(shape, textBackground(palette()));
}

} // namespace velm

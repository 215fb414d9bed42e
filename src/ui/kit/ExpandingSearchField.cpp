/*
 * Moves one width between a round button and an open search field, with a line edit laid over the
 * part right of the magnifier. Clicks, keys, the Find shortcut, focus changes and text set by the
 * program all lead to setExpanded, which switches the state and the focus policy and then drives
 * applyWidth, directly or through a spring. The text is held by the line edit alone; its signals
 * and focus events come back through the constructor's connections and the event filter. Opening
 * has to precede focusing, because a hidden line edit cannot take the focus.
 */
#include "ui/kit/ExpandingSearchField.h"

#include "ui/kit/ContinuousRoundedRect.h"
#include "ui/kit/GlassCapsule.h"
#include "ui/kit/KitAccessibility.h"
#include "ui/kit/KitColors.h"
#include "ui/kit/KitFocusRing.h"
#include "ui/kit/SymbolIcons.h"
#include "ui/motion/SpringAnimation.h"
#include "ui/text/PlainInputField.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>
#include <QTimer>

namespace velm {

namespace {
// The magnifier spans 7 to 21, so its centre lies at 14, the middle of the 28-point circle. The
// text starts at 7 + 14 + 6 = 27.
constexpr int kLeadingInset = 7;
constexpr int kMagnifierWidth = 14;
constexpr int kGap = 6;
constexpr int kClearWidth = 26;
} // namespace

namespace {

/// Closed, the field is a "Search" button that opens it with the focus in
/// its text; open, a group around the text field, with a clear action
/// while there is text.
class ExpandingSearchFieldAccessible final : public QAccessibleWidget {
public:
    explicit ExpandingSearchFieldAccessible(ExpandingSearchField* field) : QAccessibleWidget(field) {}
    QAccessible::Role role() const override
    {
        // The role follows the live state, so one interface object serves both the closed and the
        // open field.
        return field()->isExpanded() ? QAccessible::Grouping : QAccessible::Button;
    }
    QStringList actionNames() const override
    {
        // The action that suits the state goes in front of the inherited ones; an open field
        // without text adds none.
        QStringList names = QAccessibleWidget::actionNames();
        if (!field()->isExpanded())
            names.prepend(pressAction());
        else if (!field()->text().isEmpty())
            names.prepend(clearAction());
        return names;
    }
    void doAction(const QString& action) override
    {
        // Each action is checked against the state again, since a client may act on a list of
        // names it read before the field opened or closed. Whatever does not fit goes to the base
        // class.
        if (action == pressAction() && !field()->isExpanded())
            field()->setFocused(true);
        else if (action == clearAction() && field()->isExpanded())
            field()->clear();
        else
            QAccessibleWidget::doAction(action);
    }
    static QString clearAction() { return ExpandingSearchField::tr("Clear"); }

private:
    ExpandingSearchField* field() const { return static_cast<ExpandingSearchField*>(widget()); }
};

} // namespace

ExpandingSearchField::ExpandingSearchField(const QString& placeholder, int expandedWidth, QWidget* parent)
    : WidgetBase(parent), m_expandedWidth(expandedWidth)
{
    // Before the name: naming the widget may already ask for its interface.
    static const bool registered = [] {
        // The static initialiser runs once, so later fields share this factory.
        KitAccessibility::registerInterface(staticMetaObject.className(), [](QObject* object) {
            return static_cast<QAccessibleInterface*>(
                new ExpandingSearchFieldAccessible(static_cast<ExpandingSearchField*>(object)));
        });
        return true;
    }();
    Q_UNUSED(registered);
    setAccessibleName(tr("Search"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    m_edit = new PlainInputField(this);
    m_edit->setPlaceholderText(placeholder);
    // Escape with text only clears it; in an empty field it collapses.
    m_edit->setClearsOnFirstCancel(true);
    m_edit->setOnCancel([this] {
        // Read before collapse, which takes the focus away from the text field.
        const bool hadFocus = m_edit->hasFocus();
        collapse();
        // The keyboard user stays where they were: on the closed field.
        if (hadFocus)
            setFocus(Qt::TabFocusReason);
    });
    // The 53 is 27 points before the text plus 26 after it: a field 200 wide gets a text field
    // from 27 to 174. setExpandedWidth repeats this sum, so the two must change together.
    m_edit->setGeometry(kLeadingInset + kMagnifierWidth + kGap, 0, expandedWidth - 53, kHeight);
    m_edit->installEventFilter(this);
    m_edit->setCursor(Qt::IBeamCursor);
    m_edit->hide(); // outside the collapsed circle
    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Text set while the field is closed opens it; off screen it jumps to full width instead
        // of animating. The update below makes the clear button come and go with the text.
        if (!text.isEmpty() && !m_expanded)
            setExpanded(true, isVisible());
        update();
    });
    m_findShortcut = new QShortcut(QKeySequence::Find, this);
    // Find works wherever the focus is in the window, not just inside this widget.
    m_findShortcut->setContext(Qt::WindowShortcut);
    connect(m_findShortcut, &QShortcut::activated, this, &ExpandingSearchField::expand);
    setFocusPolicy(Qt::TabFocus);
    // The ring stays while the field's text has the focus that Tab brought.
    KitFocusRing::attach(this)->followFocusOf(m_edit);
    applyWidth(kHeight);
}

QString ExpandingSearchField::text() const
{
    return m_edit->text();
}

void ExpandingSearchField::setText(const QString& text)
{
    m_edit->setText(text);
}

QSize ExpandingSearchField::sizeHint() const
{
    return QSize(int(m_width + 0.5), kHeight);
}

void ExpandingSearchField::applyWidth(qreal width)
{
    // The fractional width is kept beside the rounded widget size, so a spring that replaces a
    // running one starts from the exact spot.
    m_width = width;
    setFixedSize(std::max(1, int(width + 0.5)), kHeight);
    update();
}

// Calling it with the state the field already has still settles or restarts the width; only the
// signal depends on a real change.
void ExpandingSearchField::setExpanded(bool expanded, bool animated)
{
    if (m_animation)
        m_animation->stop();
    const bool changed = expanded != m_expanded;
    m_expanded = expanded;
    // Open, the text field is the Tab stop; the circle around it is not.
    setFocusPolicy(expanded ? Qt::NoFocus : Qt::TabFocus);
    // During a closing animation the text field is still on screen. Letting the mouse through
    // sends a click to the circle below, which opens the field again.
    m_edit->setAttribute(Qt::WA_TransparentForMouseEvents, !expanded);
    m_edit->setVisible(expanded || m_width > kHeight);
    const qreal target = expanded ? m_expandedWidth : kHeight;
    if (!animated) {
        applyWidth(target);
    } else {
        // A fresh animation replaces the old one, so no connection of an earlier run can write the
        // width.
        delete m_animation;
        m_animation = new SpringAnimation(0.32, 0.82, this);
        m_animation->setHonoursReducedMotion(true);
        m_animation->setStartValue(m_width);
        m_animation->setEndValue(target);
        // With damping below 1 the spring can swing past its end. On closing that would take the
        // width under 28, and the floor of 14 limits the dip.
        connect(m_animation, &QVariantAnimation::valueChanged, this,
                [this](const QVariant& v) { applyWidth(std::max<qreal>(kHeight * 0.5, v.toDouble())); });
        // Reads the state when the spring ends, hiding the text field only if the field is closed
        // by then.
        connect(m_animation, &QAbstractAnimation::finished, this, [this] { m_edit->setVisible(m_expanded); });
        m_animation->startSpring();
        // An animation that is already stopped after starting, as a jump is, cannot be relied on
        // for further ticks, so the end state is set by hand.
        if (m_animation->state() == QAbstractAnimation::Stopped) {
            applyWidth(target);
            m_edit->setVisible(m_expanded);
        }
    }
    // Comes last, so a listener sees the new state; an animated width may still be on its way.
    if (changed)
        emit expandedChanged(expanded);
}

void ExpandingSearchField::expand()
{
    if (!m_expanded)
        setExpanded(true, true);
    // The focus goes to the field on the next turn, once it is shown.
    QTimer::singleShot(0, m_edit, [this] { m_edit->setFocus(Qt::ShortcutFocusReason); });
}

void ExpandingSearchField::collapse()
{
    // With signals blocked, textChanged does not fire for this clear, so neither the constructor's
    // handler nor an outside listener runs.
    m_edit->blockSignals(true);
    m_edit->clear();
    m_edit->blockSignals(false);
    // clearFocus delivers FocusOut at once, and with the text already empty the event filter calls
    // collapse a second time from inside. The outer setExpanded then finds the state unchanged, so
    // expandedChanged is emitted once.
    if (m_edit->hasFocus())
        m_edit->clearFocus();
    setExpanded(false, true);
}

void ExpandingSearchField::setExpandedWidth(int width)
{
    // Twice the height keeps the text field's width positive: a request for 40 becomes 56, which
    // leaves 56 - 53 = 3 points.
    width = std::max(width, kHeight * 2);
    if (width == m_expandedWidth)
        return;
    m_expandedWidth = width;
    m_edit->setGeometry(kLeadingInset + kMagnifierWidth + kGap, 0, width - 53, kHeight);
    // A closed field only remembers the width, and the next opening uses it.
    if (!m_expanded)
        return;
    // A spring still running is heading for the old width and would overwrite the new one.
    if (m_animation)
        m_animation->stop();
    m_edit->setVisible(true);
    applyWidth(width);
}

void ExpandingSearchField::clear()
{
    // Unlike collapse, this lets textChanged through and leaves the field open with the focus in
    // it.
    m_edit->clear();
    m_edit->setFocus(Qt::OtherFocusReason);
    update();
}

QRect ExpandingSearchField::clearButtonRect() const
{
    if (!m_expanded || m_edit->text().isEmpty())
        return {};
    // Measured from the current width, so the button rides on the trailing edge during the
    // animation. At 200 wide it covers 172 to 198.
    return QRect(width() - 2 - kClearWidth, 0, kClearWidth, kHeight);
}

void ExpandingSearchField::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Comes on screen in the state its text gives, without animation.
    setExpanded(!m_edit->text().isEmpty(), false);
}

void ExpandingSearchField::setFocused(bool focused)
{
    if (!focused) {
        m_edit->clearFocus(); // losing the focus with no text collapses
        return;
    }
    if (!m_expanded)
        setExpanded(true, true);
    // Immediate, where expand waits for the next turn. The state is already open, so the FocusIn
    // branch of the event filter does nothing.
    m_edit->setFocus(Qt::OtherFocusReason);
}

void ExpandingSearchField::mousePressEvent(QMouseEvent* event)
{
    // The rectangle is empty without text or when closed, and an empty rectangle contains no
    // point, so such a press falls through to the opening check.
    if (clearButtonRect().contains(event->position().toPoint())) {
        clear();
        return;
    }
    if (!m_expanded)
        expand();
}

void ExpandingSearchField::keyPressEvent(QKeyEvent* event)
{
    // Enter on the number pad carries the keypad modifier, which must not count as a real one.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (!m_expanded && plain &&
        (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        setFocused(true);
        return;
    }
    QWidget::keyPressEvent(event);
}

bool ExpandingSearchField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_edit) {
        if (event->type() == QEvent::FocusIn && !m_expanded)
            setExpanded(true, true);
        // The focus reason is not looked at, so switching to another window also closes an empty
        // field.
        if (event->type() == QEvent::FocusOut && m_edit->text().isEmpty() && m_expanded)
            collapse();
    }
    // The events are only observed; the base result lets the text field handle them as usual.
    return QWidget::eventFilter(watched, event);
}

void ExpandingSearchField::paintEvent(QPaintEvent*)
{
    const ColorScheme s = colorSchemeOf(palette());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const GlassCapsule capsule{m_expanded};
    // The opacity stays on the painter, so it also applies to the magnifier and the clear symbol.
    p.setOpacity(capsule.opacity());
    capsule.paint(p, QRectF(0, 0, width(), height()), s);

    // The magnifier, centred in the first 28 points when collapsed.
    const QColor glass =
        m_expanded ? forScheme(s, blackAt(0.7), whiteAt(0.9)) : forScheme(s, blackAt(0.55), whiteAt(0.75));
    SymbolIcons::paint(p, QRectF(kLeadingInset, (height() - 13) / 2.0, kMagnifierWidth, 13),
                       QStringLiteral("magnifyingglass"), glass);

    const QRect clearRect = clearButtonRect();
    if (!clearRect.isEmpty()) {
        const QPointF c = QRectF(clearRect).center();
        SymbolIcons::paint(p, QRectF(c - QPointF(6, 6), QSizeF(12, 12)), QStringLiteral("xmark.circle.fill"),
                           forScheme(s, blackAt(0.5), whiteAt(0.55)));
    }
    // The text field's colours follow the appearance.
    QPalette editPalette = m_edit->palette();
    editPalette.setColor(QPalette::Text, forScheme(s, blackAt(0.85), whiteAt(0.85)));
    editPalette.setColor(QPalette::PlaceholderText, readableSecondaryText(s));
    // Setting a palette asks for another repaint, so without this comparison each paint would
    // schedule the next.
    if (editPalette != m_edit->palette())
        m_edit->setPalette(editPalette);
}

} // namespace velm

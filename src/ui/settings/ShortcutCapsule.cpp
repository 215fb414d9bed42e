/*
 * Shows one shortcut as key caps, or a placeholder, in a capsule that starts or cancels a
 * recording when clicked, with a small round button beside it. No copy of the shortcut or of the
 * recording is held here: state, labels and button kind are worked out from the manager at each
 * call, by the shortcut's name. Clicks act on the manager, and its shortcutsChanged and
 * recordingChanged signals lead to refresh, which matches the caps and the button to the new
 * state.
 */
#include "ui/settings/ShortcutCapsule.h"

#include "input/ShortcutManager.h"
#include "ui/kit/ContinuousRoundedRect.h"
#include "ui/kit/KeyView.h"
#include "ui/kit/KitColors.h"
#include "ui/kit/KitFocusRing.h"
#include "ui/kit/SymbolIcons.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>
#include "ui/kit/WidgetBase.h"

namespace velm {

namespace {

constexpr int kCapHeight = 18;
constexpr int kCapRadius = 4;
constexpr int kCapsulePadding = 6;

ColorScheme schemeOf(const QWidget* widget)
{
    return colorSchemeOf(widget->palette());
}

// The size hint measures with this font and the painting draws with it; a change to only one would
// clip the text or leave it loose.
QFont placeholderFont(const QFont& base)
{
    QFont font = base;
    font.setPixelSize(11);
    font.setWeight(QFont::Medium);
    return font;
}

/// The capsule: caps or the placeholder on a background that shows only
/// under the pointer.
class CapsuleButton final : public ButtonBase {
public:
    CapsuleButton(const ShortcutCapsule& owner, QWidget* parent) : ButtonBase(parent), m_owner(owner)
    {
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
        // Tab reaches it; Space or Return starts the recording, as a click does.
        setFocusPolicy(Qt::TabFocus);
        KitFocusRing::attach(this, 8);
    }
    // With caps the layout decides the size. Without them the text is measured instead: a
    // placeholder 90 wide gives 90 + 8 + 12 = 110, and the height is 18 + 12 = 30.
    QSize sizeHint() const override
    {
        const QSize content = layout() ? layout()->sizeHint() : QSize();
        if (!m_owner.labels().isEmpty())
            return content;
        const int text = QFontMetrics(placeholderFont(font())).horizontalAdvance(m_owner.placeholderText());
        return QSize(text + 8 + 2 * kCapsulePadding, kCapHeight + 2 * kCapsulePadding);
    }
    // As large as the hint, so a tight row does not squeeze the caps or cut the text.
    QSize minimumSizeHint() const override { return sizeHint(); }
    void setPlaceholderOpacity(qreal opacity)
    {
        m_placeholderOpacity = opacity;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ColorScheme scheme = schemeOf(this);
        // Read at each paint, which is why entering and leaving must call update().
        if (underMouse()) {
            painter.setOpacity(0.4);
            painter.fillPath(continuousRoundedRect(QRectF(rect()), 8), forScheme(scheme, blackAt(0.08), whiteAt(0.16)));
            painter.setOpacity(1);
        }
        // The caps are child widgets and draw themselves; only the placeholder is painted here.
        if (!m_owner.labels().isEmpty())
            return;
        const bool problem =
            m_owner.state() == ShortcutCapsule::State::rejected || m_owner.state() == ShortcutCapsule::State::conflict;
        // A problem is drawn at full strength whatever opacity was set for the placeholder.
        painter.setOpacity(problem ? 1.0 : m_placeholderOpacity);
        painter.setPen(problem ? QColor(255, 149, 0) : readableSecondaryText(scheme));
        painter.setFont(placeholderFont(font()));
        painter.drawText(QRectF(rect()), Qt::AlignCenter, m_owner.placeholderText());
    }
    void enterEvent(QEnterEvent* event) override
    {
        QAbstractButton::enterEvent(event);
        update();
    }
    void leaveEvent(QEvent* event) override
    {
        QAbstractButton::leaveEvent(event);
        update();
    }

private:
    const ShortcutCapsule& m_owner;
    // Full: the placeholder is secondary text already, and fainter it would
    // read below 4.5:1.
    qreal m_placeholderOpacity = 1;
};

/// The small round reset, disable or cancel button; it spins once when pressed.
class RoundSymbolButton final : public ButtonBase {
public:
    explicit RoundSymbolButton(QWidget* parent) : ButtonBase(parent)
    {
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        KitFocusRing::attach(this);
        m_spin.setStartValue(0.0);
        // One full turn anticlockwise. It ends at the angle where it began, so the paint can drop
        // the rotation when the animation stops without a jump.
        m_spin.setEndValue(-360.0);
        m_spin.setDuration(300);
        QObject::connect(&m_spin, &QVariantAnimation::valueChanged, this, [this] { update(); });
    }
    void setSymbol(const QString& symbol)
    {
        m_symbol = symbol;
        update();
    }
    QString symbol() const { return m_symbol; }
    // A press during a spin does not restart it: start() does nothing while the animation runs.
    void spin() { m_spin.start(); }
    QSize sizeHint() const override { return QSize(15, 15); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(underMouse() ? 0.8 : 0.5);
        const QPointF centre = QRectF(rect()).center();
        // With the origin at the centre, the rotation turns the symbol on the spot, and its
        // 9-point square runs from -4.5 to 4.5 each way.
        painter.translate(centre);
        if (m_spin.state() == QAbstractAnimation::Running)
            painter.rotate(m_spin.currentValue().toReal());
        const QColor ink = forScheme(schemeOf(this), Qt::black, Qt::white);
        SymbolIcons::paint(painter, QRectF(-4.5, -4.5, 9, 9), m_symbol, ink);
    }
    void enterEvent(QEnterEvent* event) override
    {
        QAbstractButton::enterEvent(event);
        update();
    }
    void leaveEvent(QEvent* event) override
    {
        QAbstractButton::leaveEvent(event);
        update();
    }

private:
    QString m_symbol;
    QVariantAnimation m_spin;
};

} // namespace

ShortcutCapsule::ShortcutCapsule(ShortcutManager& manager, VLKeyboardShortcutName name, const QString& title,
                                 QWidget* parent)
    : WidgetBase(parent), m_manager(manager), m_name(std::move(name)), m_title(title)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    m_button = new RoundSymbolButton(this);
    // The capsule gets this object as its owner before the constructor ends; its size hint needs
    // only the manager and the name, which are set by then.
    m_capsule = new CapsuleButton(*this, this);
    m_capRow = new QHBoxLayout(m_capsule);
    m_capRow->setContentsMargins(kCapsulePadding, kCapsulePadding, kCapsulePadding, kCapsulePadding);
    m_capRow->setSpacing(4);
    // The stretch holds both buttons at the trailing end, so the capsule keeps its place there
    // when the round button hides.
    row->addStretch(1);
    row->addWidget(m_button, 0, Qt::AlignVCenter);
    row->addWidget(m_capsule, 0, Qt::AlignVCenter);
    m_capsule->setAccessibleName(tr("%1 shortcut").arg(title));

    connect(m_capsule, &QAbstractButton::clicked, this, &ShortcutCapsule::toggleRecording);
    connect(m_button, &QAbstractButton::clicked, this, &ShortcutCapsule::pressButton);
    connect(&m_manager, &ShortcutManager::shortcutsChanged, this, &ShortcutCapsule::refresh);
    connect(&m_manager, &ShortcutManager::recordingChanged, this, &ShortcutCapsule::refresh);
    refresh();
}

ShortcutCapsule::~ShortcutCapsule() = default;

bool ShortcutCapsule::showsShortcut() const
{
    return storedShortcut().has_value();
}

void ShortcutCapsule::spinButton()
{
    static_cast<RoundSymbolButton*>(m_button)->spin();
}

std::optional<VLKeyboardShortcut> ShortcutCapsule::storedShortcut() const
{
    for (const VLKeyboardShortcut& shortcut : m_manager.shortcuts())
        if (shortcut.name == m_name)
            return shortcut;
    return std::nullopt;
}

bool ShortcutCapsule::hasDefault() const
{
    // Asks whether the name has a default at all, not whether the stored keys differ from it, so
    // reset is offered even for a shortcut already at its default.
    return VLKeyboardShortcut::defaults().contains(m_name);
}

bool ShortcutCapsule::isRecordingThis() const
{
    return m_manager.recordingState() == m_name;
}

bool ShortcutCapsule::hasCaptureProblem() const
{
    // The manager's rejection and conflict are not tied to a name, so they count here only while
    // the recording is this shortcut's.
    return isRecordingThis() && (m_manager.recordingRejectedFnCombo() || m_manager.recordingConflict().has_value());
}

QStringList ShortcutCapsule::labels() const
{
    // With nothing stored the list is empty even during a recording, so a first recording shows
    // the placeholder rather than the keys held down.
    if (!storedShortcut())
        return {};
    return isRecordingThis() ? m_manager.keysDownDescription() : m_manager.displayString(m_name);
}

ShortcutCapsule::State ShortcutCapsule::state() const
{
    if (!isRecordingThis())
        return showsShortcut() ? State::set : State::empty;
    // The order decides: held keys hide a rejection or a conflict, and a rejection goes before a
    // conflict, as in placeholderText().
    if (!labels().isEmpty())
        return State::recordingWithKeys;
    if (m_manager.recordingRejectedFnCombo())
        return State::rejected;
    if (m_manager.recordingConflict())
        return State::conflict;
    return State::recording;
}

ShortcutCapsule::ButtonKind ShortcutCapsule::buttonKind() const
{
    // No button while nothing is stored, even during a recording; a second click on the capsule
    // cancels that one.
    if (!storedShortcut())
        return ButtonKind::none;
    if (isRecordingThis())
        return ButtonKind::cancel;
    return hasDefault() ? ButtonKind::reset : ButtonKind::disable;
}

QString ShortcutCapsule::placeholderText() const
{
    if (isRecordingThis() && m_manager.recordingRejectedFnCombo())
        return tr("Fn can't combine with mouse buttons");
    if (isRecordingThis() && m_manager.recordingConflict())
        return tr("Already in use");
    if (isRecordingThis())
        return tr("Recording..");
    return tr("Record shortcut");
}

void ShortcutCapsule::toggleRecording()
{
    if (isRecordingThis())
        m_manager.cancelShortcutCapture();
    else
        m_manager.beginShortcutCapture(m_name);
}

void ShortcutCapsule::pressButton()
{
    spinButton();
    if (isRecordingThis())
        m_manager.cancelShortcutCapture();
    if (const auto stored = storedShortcut()) {
        if (hasDefault())
            m_manager.resetShortcut(*stored);
        else
            m_manager.removeShortcut(*stored);
    }
}

// Matches the caps to the labels wanted now instead of starting over. From Ctrl, A to Ctrl, B the
// Ctrl cap is kept, the A cap is dropped and a new one is made for B; the caps then go back into
// the row in the wanted order.
void ShortcutCapsule::refresh()
{
    const QStringList wanted = labels();
    // Caps are known by their label: a key that stays keeps its cap and does
    // not spring in again; a key that joins gets a new one.
    QList<KeyView*> kept;
    for (KeyView* cap : std::as_const(m_caps)) {
        if (wanted.contains(cap->label())) {
            kept.append(cap);
        } else {
            m_capRow->removeWidget(cap);
            cap->deleteLater();
        }
    }
    QList<KeyView*> ordered;
    for (const QString& label : wanted) {
        auto found = std::find_if(kept.begin(), kept.end(), [&](KeyView* cap) { return cap->label() == label; });
        if (found != kept.end()) {
            ordered.append(*found);
            // Each cap is given out once: if a label is wanted twice and one cap has it, the
            // second place gets a new cap.
            kept.erase(found);
        } else {
            ordered.append(new KeyView(label, kCapHeight, kCapRadius, 0, 10, m_capsule));
        }
    }
    // addWidget appends, so the kept caps must leave the layout first for the order to follow the
    // labels; for a new cap this does nothing.
    for (KeyView* cap : std::as_const(ordered))
        m_capRow->removeWidget(cap);
    for (KeyView* cap : std::as_const(ordered)) {
        m_capRow->addWidget(cap);
        // A child made while its parent is on screen starts hidden.
        cap->show();
    }
    m_caps = ordered;

    auto* button = static_cast<RoundSymbolButton*>(m_button);
    // Disable and cancel share a symbol, so the tooltip, from which the accessible name is taken
    // below, tells them apart.
    switch (buttonKind()) {
    case ButtonKind::none: button->hide(); break;
    case ButtonKind::reset:
        button->setSymbol(QStringLiteral("arrow.counterclockwise"));
        button->setToolTip(tr("Reset to default"));
        button->show();
        break;
    case ButtonKind::disable:
        button->setSymbol(QStringLiteral("xmark"));
        button->setToolTip(tr("Disable"));
        button->show();
        break;
    case ButtonKind::cancel:
        button->setSymbol(QStringLiteral("xmark"));
        button->setToolTip(tr("Cancel"));
        button->show();
        break;
    case ButtonKind::remove:
        button->setSymbol(QStringLiteral("xmark"));
        button->setToolTip(tr("Remove shortcut"));
        button->show();
        break;
    }
    button->setAccessibleName(button->toolTip());
    // The description reads "Ctrl+A" for the labels Ctrl and A, or else gives the placeholder.
    const QString shown = wanted.isEmpty() ? placeholderText() : wanted.join(QLatin1Char('+'));
    m_capsule->setAccessibleDescription(shown);
    // The size hint depends on the caps and the text, so the row must ask for it again; otherwise
    // a longer placeholder would be drawn in the old width.
    m_capsule->updateGeometry();
    m_capsule->update();
}

} // namespace velm

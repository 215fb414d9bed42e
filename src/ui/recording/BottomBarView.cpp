/*
 * Lays out and paints the recording window's bottom bar and turns clicks into signals. The setters
 * store their values and call rebuild, which asks decideBottomBar what to show and turns the
 * answer into a flat list of items with rectangles, texts, symbols and key caps. Painting, hit
 * testing and the answers for screen readers read that same list, so they agree on what is where.
 * Two animations run on top: a cross-fade when the microphone warning comes or goes, and a second
 * run of key caps that appears while cancelling is armed.
 */
#include "ui/recording/BottomBarView.h"

#include "ui/kit/ColorScheme.h"
#include "ui/kit/KitAccessibility.h"
#include "ui/kit/KitColors.h"
#include "ui/kit/SymbolIcons.h"
#include "ui/kit/TimingCurves.h"
#include "ui/recording/BottomBarAccessible.h"
#include "ui/recording/RecordingWindowKeyView.h"
#include "ui/recording/UnevenRoundedRect.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>
#include <utility>

namespace velm {

namespace {

constexpr qreal kLeadingInset = 8;
constexpr qreal kTrailingInset = 12;
constexpr qreal kControlSpacing = 12;
constexpr qreal kLabelSpacing = 6;
constexpr qreal kGlyphSize = 24;
constexpr qreal kProgressWidth = 36;
constexpr qreal kHintSpacing = 8;
// The least width kept for the mode's name when the Stop button works out how many caps it may
// show.
constexpr qreal kNameMinimum = 40;
// controlShortcut compares caps with this string to say "Return", so a cap for that key has to
// equal it.
const QString kReturn = QStringLiteral("⏎");

QPainterPath barBackground(const QRectF& r)
{
    return unevenRoundedRect(r, 8, 20);
}

QString noAudioText()
{
    return QCoreApplication::translate("recording.bottom.controls", "No Audio Detected");
}

} // namespace

BottomBarView::BottomBarView(QWidget* parent)
    : WidgetBase(parent), m_warningFadeAnimation(new QVariantAnimation(this)),
      m_armedCapsAnimation(new QVariantAnimation(this))
{
    m_warningFadeAnimation->setDuration(250);
    m_warningFadeAnimation->setEasingCurve(TimingCurves::revealEaseOut());
    // The value is the weight of the new arrangement: 0 shows the snapshot alone, 1 the current
    // items alone.
    m_warningFadeAnimation->setStartValue(0.0);
    m_warningFadeAnimation->setEndValue(1.0);
    connect(m_warningFadeAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_warningFade = value.toReal();
        update();
    });
    // Dropping the snapshot frees its pixels and sends paintEvent back to painting the items
    // directly.
    connect(m_warningFadeAnimation, &QVariantAnimation::finished, this, [this] { m_warningFadeFrom = {}; });
    connect(m_armedCapsAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_armedCaps = value.toReal();
        update();
    });
    // The leaving run keeps its place until it has faded out.
    connect(m_armedCapsAnimation, &QVariantAnimation::finished, this, [this] {
        if (!m_cancelArmed)
            rebuild();
    });
    setAttribute(Qt::WA_TranslucentBackground);
    // Hovering needs move events while no button is held.
    setMouseTracking(true);
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Worked by pointer and shortcut only: the focus stays in the field
    // the text goes to. Screen readers press the controls through actions.
    setFocusPolicy(Qt::NoFocus);
    BottomBarAccessible::install();
    rebuild();
}

void BottomBarView::setInputs(const BottomBarInputs& inputs)
{
    // Must happen before m_inputs is replaced: the snapshot draws m_items and takes its dimming
    // from m_inputs, and both still describe the old arrangement here. A hidden or empty bar
    // switches without a fade.
    if (inputs.warningPending != m_inputs.warningPending && isVisible() && !size().isEmpty()) {
        // The warning and the device button take over the bar, or give it
        // back, as a cross-fade of the two arrangements.
        const qreal scale = devicePixelRatioF();
        // The pixmap is sized in device pixels, so a bar 600 wide at a scale of 2 gets 1200. With
        // the ratio set before painting, the painter still works in the bar's own coordinates.
        QPixmap before((QSizeF(size()) * scale).toSize());
        before.setDevicePixelRatio(scale);
        before.fill(Qt::transparent);
        {
            QPainter painter(&before);
            painter.setRenderHint(QPainter::Antialiasing);
            paintItems(painter, colorSchemeOf(palette()) == ColorScheme::dark);
        }
        m_warningFadeFrom = before;
        // Set by hand so that a paint before the first animation step shows the old arrangement,
        // not a flash of the new one.
        m_warningFade = 0;
        // start() does nothing on a running animation; stopping first makes a second change fade
        // from the beginning.
        m_warningFadeAnimation->stop();
        m_warningFadeAnimation->start();
    }
    m_inputs = inputs;
    rebuild();
}

void BottomBarView::settle()
{
    // A stopped animation that has not reached its end does not emit finished, so the work of both
    // finished handlers is done by hand: the snapshot is dropped, and the rebuild removes a
    // leaving run of caps.
    m_warningFadeAnimation->stop();
    m_warningFadeFrom = {};
    m_warningFade = 1;
    m_armedCapsAnimation->stop();
    m_armedCaps = m_cancelArmed ? 1 : 0;
    rebuild();
}

void BottomBarView::setKeyLabels(const QStringList& toggle, const QStringList& cancel)
{
    m_toggleLabels = toggle;
    m_cancelLabels = cancel;
    rebuild();
}

void BottomBarView::setMode(const QString& name, const QString& symbolName)
{
    m_modeName = name;
    m_modeSymbol = symbolName;
    rebuild();
}

void BottomBarView::setActiveAppIcon(const QIcon& icon)
{
    m_activeAppIcon = icon;
    rebuild();
}

void BottomBarView::setTranscribeProgress(int percent)
{
    m_progress = percent;
    rebuild();
}

void BottomBarView::setCancelArmed(bool armed)
{
    if (armed == m_cancelArmed)
        return;
    m_cancelArmed = armed;
    // The second run comes in over 0.15 s and leaves in 0.06 s.
    m_armedCapsAnimation->stop();
    // Starts from the present value, so disarming halfway through the entrance fades out from
    // there without a jump.
    m_armedCapsAnimation->setStartValue(m_armedCaps);
    m_armedCapsAnimation->setEndValue(armed ? 1.0 : 0.0);
    m_armedCapsAnimation->setDuration(armed ? 150 : 60);
    m_armedCapsAnimation->setEasingCurve(armed ? QEasingCurve::OutQuad : QEasingCurve::InQuad);
    // A hidden bar takes the end value at once, and the rebuild below then already sees the final
    // state.
    if (isVisible())
        m_armedCapsAnimation->start();
    else
        m_armedCaps = armed ? 1 : 0;
    // After disarming, this rebuild still lays out the second run, because m_armedCaps is above
    // zero until the fade ends. The finished handler rebuilds once more without it.
    rebuild();
}

void BottomBarView::setAudioDevice(const QString& name, const QString& symbolName, bool menuShown)
{
    m_deviceName = name;
    m_deviceSymbol = symbolName;
    m_deviceMenuShown = menuShown;
    rebuild();
}

QStringList BottomBarView::shownToggleLabels() const
{
    return m_shownToggle;
}

QRectF BottomBarView::controlRect(Control control) const
{
    // A control may be painted as several items (the device's name and symbol).
    QRectF united;
    for (const Item& item : m_items)
        if (item.control == control)
            united = united.isNull() ? item.rect : united.united(item.rect);
    // Null for a control that is not shown.
    return united;
}

QStringList BottomBarView::shownTexts() const
{
    QStringList texts;
    for (const Item& item : m_items)
        if (!item.text.isEmpty())
            texts << item.text;
    return texts;
}

qreal BottomBarView::textWidth(const QString& text, qreal pixelSize) const
{
    QFont f = font();
    // Cut to whole pixels as in paintItem; were the two to differ, texts would be painted wider or
    // narrower than the room measured for them.
    f.setPixelSize(int(pixelSize));
    return QFontMetricsF(f).horizontalAdvance(text);
}

qreal BottomBarView::textOpacity(Control control) const
{
    // Cancel and Dismiss count as one for the highlight. They are never laid out together, and
    // m_hovered changes only when the pointer moves or leaves, so the highlight holds when one
    // replaces the other under a resting pointer.
    const bool hovered = m_hovered == control || (control == Control::dismiss && m_hovered == Control::cancel) ||
                         (control == Control::cancel && m_hovered == Control::dismiss);
    // At rest still 4.5:1 on the bar: the labels are read, not decoration.
    return hovered ? 0.85 : 0.62;
}

void BottomBarView::rebuild()
{
    m_items.clear();
    m_shownToggle.clear();
    const BottomBarDecision decision = decideBottomBar(m_inputs);
    // The trailing side comes first because its width is fixed by its content; the leading side,
    // whose mode name can be elided, gets what is left.
    buildTrailing(decision);
    // In a bar 600 wide with one trailing button of 100, the button starts at 488 and the leading
    // side ends at 480. Without trailing items the edge stays at 588.
    qreal trailingLeft = width() - kTrailingInset;
    for (const Item& item : m_items)
        trailingLeft = std::min(trailingLeft, item.rect.left());
    buildLeading(decision, trailingLeft - kHintSpacing);
    update();
    // Comes last, since it reads names and positions from the finished items.
    tellReadersIfControlsChanged();
}

void BottomBarView::buildTrailing(const BottomBarDecision& decision)
{
    // The edge where the next item ends. Each item placed moves it left, so the items go into the
    // list from right to left.
    qreal right = width() - kTrailingInset;
    const auto button = [&](Control control, const QString& text, const QStringList& caps, qreal opacity,
                            qreal capsOpacity = 1) {
        // The rectangle holds the text, the gap and the caps; paintItem divides it up again with
        // the same measures.
        const qreal w = textWidth(text, 13) + (caps.isEmpty() ? 0 : kLabelSpacing + keyCapRunWidth(caps));
        Item item;
        item.control = control;
        item.rect = QRectF(right - w, 0, w, kHeight);
        item.text = text;
        item.textOpacity = opacity;
        item.caps = caps;
        item.capsOpacity = capsOpacity;
        m_items.push_back(item);
        right -= w + kControlSpacing;
    };
    // A cap on its own is only a hint: its item gets no control and so cannot be clicked.
    const auto cap = [&](const QString& label) {
        const qreal w = RecordingWindowKeyView::capWidth(label);
        Item item;
        item.rect = QRectF(right - w, 0, w, kHeight);
        item.caps = {label};
        m_items.push_back(item);
        right -= w + kHintSpacing;
    };
    // The width the leading side needs at the least, reserved before that side is built.
    const auto leadingMinimum = [&] {
        if (decision.leading != BottomBarLeading::modeControl)
            return kGlyphSize + 8;
        return kGlyphSize + kNameMinimum + (decision.progressShown ? kProgressWidth : 0);
    };
    const auto stop = [&] {
        const QString text = QCoreApplication::translate("recording.bottom.controls", "Stop");
        const qreal textRight = right - textWidth(text, 13) - kLabelSpacing;
        // What is left for caps once the text, its gap and the leading minimum are taken off. With
        // the right edge at 300, a text 30 wide and a plain mode control, it is 264 - (8 + 64 + 8)
        // = 184.
        const qreal room = textRight - (kLeadingInset + leadingMinimum() + kHintSpacing);
        m_shownToggle = fittingToggleLabels(m_toggleLabels, room);
        button(Control::stop, text, m_shownToggle, textOpacity(Control::stop));
    };
    const QString cancelText = bottomBarCancelText(decision.cancelTitle);

    switch (decision.trailing) {
    case BottomBarTrailing::audioDevice: {
        if (m_deviceName.isEmpty())
            break;
        // Name, then symbol; 6 between them, insets 6 left and right.
        const qreal symbolSize = 13;
        // The device stays in the right half of the bar. At a width of 600 the room is 288 and the
        // name gets at most 257, which is 288 less the symbol's 13 and three spaces of 6. A longer
        // name is elided.
        const qreal room = std::max<qreal>(0, right - width() / 2.0);
        const qreal nameWidth = std::min(textWidth(m_deviceName, 13), std::max<qreal>(0, room - symbolSize - 18));
        Item name;
        name.control = Control::audioDevice;
        name.text = m_deviceName;
        // Stays bright while the device menu is open, even when the pointer has moved off the bar.
        name.textOpacity = m_hovered == Control::audioDevice || m_deviceMenuShown ? 0.85 : 0.62;
        name.rect = QRectF(right - 6 - symbolSize - 6 - nameWidth, 0, nameWidth, kHeight);
        Item symbol;
        symbol.control = Control::audioDevice;
        symbol.symbol = m_deviceSymbol;
        symbol.symbolOpacity = name.textOpacity;
        symbol.rect = QRectF(right - 6 - symbolSize, (kHeight - symbolSize) / 2, symbolSize, symbolSize);
        symbol.smallSymbol = true;
        m_items.push_back(name);
        m_items.push_back(symbol);
        break;
    }
    case BottomBarTrailing::modeSwitchHints: {
        // ↑ ↓ · Select ⏎ · Back: the dots are 4-point empty elements.
        const qreal emptyElement = 4;
        right -= 4;
        button(Control::cancel, cancelText, m_cancelLabels, textOpacity(Control::cancel));
        // button() has already moved the edge by the 12 between controls. That is given back and
        // replaced by 8 + 4 + 8, so Back stands 20 from the return cap with the empty element
        // between them.
        right += kControlSpacing - kHintSpacing - emptyElement - kHintSpacing;
        cap(kReturn);
        const QString select = QCoreApplication::translate("recording.bottom.controls", "Select");
        const qreal w = textWidth(select, 14);
        Item item;
        item.rect = QRectF(right - 2 - w, 0, w, kHeight);
        item.text = select;
        item.textPixelSize = 14;
        m_items.push_back(item);
        // The first 2 repeats the offset used in the rectangle above; the rest is padding of 6 and
        // another 20 for the second empty element.
        right -= 2 + w + 6 + kHintSpacing + emptyElement + kHintSpacing;
        // Placed from the right, so the down arrow goes first to end up after the up arrow.
        cap(QStringLiteral("↓"));
        cap(QStringLiteral("↑"));
        break;
    }
    case BottomBarTrailing::agentControls: {
        if (decision.sendShown) {
            const QString text = decision.hasNextQuestion
                                     ? QCoreApplication::translate("recording.bottom.controls", "Next")
                                     : QCoreApplication::translate("recording.bottom.controls", "Send");
            // A reply that cannot be sent yet leaves the button in its place but faint;
            // isControlEnabled keeps it from acting.
            button(Control::send, text, {kReturn}, decision.canSendReply ? textOpacity(Control::send) : 0.2,
                   decision.canSendReply ? 1 : 0.4);
        }
        QStringList caps = m_cancelLabels;
        // True through the fade-out as well, when cancelling is no longer armed but the second run
        // is still visible.
        const bool armedRun = m_cancelArmed || m_armedCaps > 0;
        if (armedRun)
            caps += m_cancelLabels;
        // The width covers both runs as soon as the second one exists, so the fade itself moves
        // nothing.
        button(Control::dismiss, QCoreApplication::translate("recording.bottom.controls", "Dismiss"), caps,
               textOpacity(Control::dismiss));
        // Marks where the second run begins. It applies to the item button() has just added, so
        // nothing may be added in between.
        if (armedRun)
            m_items.back().armedCapsFrom = m_cancelLabels.size();
        if (decision.stopShown)
            stop();
        break;
    }
    case BottomBarTrailing::recordingControls:
        button(Control::cancel, cancelText, m_cancelLabels, textOpacity(Control::cancel));
        if (decision.stopShown)
            stop();
        break;
    }
}

void BottomBarView::buildLeading(const BottomBarDecision& decision, qreal right)
{
    qreal x = kLeadingInset;
    switch (decision.leading) {
    case BottomBarLeading::warning: {
        Item item;
        item.symbol = QStringLiteral("exclamationmark.triangle.fill");
        item.symbolOpacity = 1;
        item.text = noAudioText();
        item.textOpacity = 1;
        // The 14 and 8 are the symbol size and gap paintItem uses for the warning. They have to
        // match, or the text would be elided or leave a gap.
        item.rect = QRectF(x + 4, 0, 14 + 8 + textWidth(item.text, 13), kHeight);
        m_items.push_back(item);
        return;
    }
    case BottomBarLeading::appIcon: {
        Item item;
        item.icon = QGuiApplication::windowIcon();
        // Nothing installs an application icon on Linux unless a desktop
        // entry does; the active mode's symbol then keeps the place filled.
        if (item.icon.isNull())
            item.symbol = m_modeSymbol.isEmpty() ? QStringLiteral("mic.fill") : m_modeSymbol;
        item.symbolOpacity = 0.5;
        item.rect = QRectF(x + 4, (kHeight - kGlyphSize) / 2, kGlyphSize, kGlyphSize);
        m_items.push_back(item);
        return;
    }
    case BottomBarLeading::modeControl: break;
    }
    const qreal progressRoom = decision.progressShown ? kLabelSpacing + kProgressWidth : 0;
    // With the limit at 200 and progress shown, the name gets 200 - 8 - 24 - 42 = 126. In a very
    // narrow bar it gets nothing and the glyph remains.
    const qreal nameRoom = std::max<qreal>(0, right - x - kGlyphSize - progressRoom);
    Item mode;
    mode.control = Control::mode;
    mode.text = m_modeName;
    const bool hovered = m_hovered == Control::mode;
    const bool dark = colorSchemeOf(palette()) == ColorScheme::dark;
    // As the other labels: at rest 4.5:1 on the bar in both appearances.
    mode.textOpacity = textOpacity(Control::mode);
    if (decision.modeGlyph == BottomBarModeGlyph::frontmostAppIcon) {
        mode.icon = m_activeAppIcon;
        mode.symbolOpacity = 1;
    } else {
        mode.symbol = m_modeSymbol;
        mode.symbolOpacity = dark ? (hovered ? 0.8 : 0.5) : (hovered ? 0.5 : 0.3);
    }
    // The name follows the glyph without a gap of its own, since a symbol is drawn 5 inside its
    // square.
    mode.rect = QRectF(x, 0, kGlyphSize + std::min(textWidth(m_modeName, 13), nameRoom), kHeight);
    m_items.push_back(mode);
    if (decision.progressShown) {
        Item progress;
        progress.text = QStringLiteral("%1%").arg(m_progress);
        progress.monospaced = true;
        progress.textPixelSize = 11;
        // At zero percent the text is fully transparent, though its item is still in the list.
        progress.textOpacity = m_progress != 0 ? 0.8 : 0;
        progress.rect = QRectF(mode.rect.right() + kLabelSpacing, 0, kProgressWidth, kHeight);
        m_items.push_back(progress);
    }
}

void BottomBarView::paintItem(QPainter& painter, const Item& item, bool dark) const
{
    const QColor ink = dark ? Qt::white : Qt::black;
    // Moves from left to right past the symbol, the text and the caps, using the sizes the item
    // was built with.
    qreal x = item.rect.left();
    if (!item.symbol.isEmpty() || !item.icon.isNull()) {
        const bool warning = item.symbol == QStringLiteral("exclamationmark.triangle.fill");
        const qreal size = warning ? 14 : item.smallSymbol ? item.rect.height() : kGlyphSize;
        const QRectF square(x, (kHeight - size) / 2, size, size);
        if (!item.icon.isNull()) {
            painter.save();
            // Multiplied, not set, so that the dimming already on the painter is kept.
            painter.setOpacity(painter.opacity() * item.symbolOpacity);
            item.icon.paint(&painter, square.toAlignedRect());
            painter.restore();
        } else {
            QColor tint = warning ? QColor(255, 149, 0) : ink;
            // The warning keeps its full colour; other symbols take the item's opacity.
            if (!warning)
                tint.setAlphaF(float(item.symbolOpacity));
            // A regular symbol shrinks from 24 to 14 within its square, while the warning and
            // small symbols fill theirs.
            const QRectF glyph = warning || item.smallSymbol ? square : square.adjusted(5, 5, -5, -5);
            SymbolIcons::paint(painter, glyph, item.symbol, tint);
        }
        x += size + (warning ? 8 : 0);
    }
    if (!item.text.isEmpty()) {
        QFont f = font();
        f.setPixelSize(int(item.textPixelSize));
        if (item.monospaced)
            f.setFamilies({QFontDatabase::systemFont(QFontDatabase::FixedFont).family()});
        painter.setFont(f);
        QColor colour = ink;
        colour.setAlphaF(float(item.textOpacity));
        painter.setPen(colour);
        const qreal room =
            item.rect.right() - x - (item.caps.isEmpty() ? 0 : kLabelSpacing + keyCapRunWidth(item.caps));
        // The extra half pixel keeps a text that fits exactly from being elided through rounding.
        const QString shown = QFontMetricsF(f).elidedText(item.text, Qt::ElideRight, std::max<qreal>(room, 0) + 0.5);
        painter.drawText(QRectF(x, 0, std::max<qreal>(room, 0) + 1, kHeight), Qt::AlignLeft | Qt::AlignVCenter, shown);
        // Advances by the room, not by the text drawn, so the caps stay at the rectangle's right
        // end even after an elided text.
        x += room + kLabelSpacing;
    }
    if (!item.caps.isEmpty())
        paintCaps(painter, item, item.text.isEmpty() ? item.rect.left() : x, dark);
}

void BottomBarView::paintCaps(QPainter& painter, const Item& item, qreal x, bool dark) const
{
    const qreal top = (kHeight - RecordingWindowKeyView::kHeight) / 2;
    painter.save();
    painter.setOpacity(painter.opacity() * item.capsOpacity);
    // A negative index means there is no armed run, and all caps are drawn in the plain loop.
    const qsizetype armedFrom = item.armedCapsFrom < 0 ? item.caps.size() : item.armedCapsFrom;
    for (qsizetype i = 0; i < armedFrom; ++i) {
        RecordingWindowKeyView::paintCap(painter, {x, top}, item.caps[i], dark);
        x += RecordingWindowKeyView::capWidth(item.caps[i]) + 4;
    }
    if (armedFrom < item.caps.size() && m_armedCaps > 0) {
        // The armed run grows from 0.8 about its centre while it fades in;
        // it leaves by fading only.
        qreal runWidth = -4;
        // Starting at -4 cancels the gap counted after the last cap: two caps of 20 give 44.
        for (qsizetype i = armedFrom; i < item.caps.size(); ++i)
            runWidth += RecordingWindowKeyView::capWidth(item.caps[i]) + 4;
        const QPointF centre(x + runWidth / 2, kHeight / 2);
        // Halfway in, the scale is 0.9. On the way out it stays at 1.
        const qreal scale = m_cancelArmed ? 0.8 + 0.2 * m_armedCaps : 1;
        painter.setOpacity(painter.opacity() * m_armedCaps);
        // Moving to the centre and back around the scaling makes the run grow in place instead of
        // away from the bar's corner.
        painter.translate(centre);
        painter.scale(scale, scale);
        painter.translate(-centre);
        for (qsizetype i = armedFrom; i < item.caps.size(); ++i) {
            RecordingWindowKeyView::paintCap(painter, {x, top}, item.caps[i], dark);
            x += RecordingWindowKeyView::capWidth(item.caps[i]) + 4;
        }
    }
    painter.restore();
}

void BottomBarView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = colorSchemeOf(palette()) == ColorScheme::dark;
    // Painted once at full strength, so only the items take part in the cross-fade and the bar
    // behind them stays steady.
    painter.fillPath(barBackground(rect()), dark ? blackAt(0.2) : whiteAt(0.5));
    if (m_warningFade >= 1 || m_warningFadeFrom.isNull()) {
        paintItems(painter, dark);
        return;
    }
    painter.setOpacity(1 - m_warningFade);
    painter.drawPixmap(0, 0, m_warningFadeFrom);
    // The new arrangement is drawn to a pixmap of its own because paintItems sets the painter's
    // opacity for each item, which would overwrite the fade's value if it drew here directly.
    QPixmap coming(m_warningFadeFrom.size());
    coming.setDevicePixelRatio(m_warningFadeFrom.devicePixelRatio());
    coming.fill(Qt::transparent);
    {
        QPainter itemsPainter(&coming);
        itemsPainter.setRenderHint(QPainter::Antialiasing);
        paintItems(itemsPainter, dark);
    }
    painter.setOpacity(m_warningFade);
    painter.drawPixmap(0, 0, coming);
}

void BottomBarView::paintItems(QPainter& painter, bool dark) const
{
    const BottomBarDecision decision = decideBottomBar(m_inputs);
    const bool modeDisabled = !decision.modeButtonEnabled;
    for (const Item& item : m_items) {
        // Set anew for each item, so the mode control's extra dimming does not carry over to the
        // items after it.
        painter.setOpacity(decision.controlsDimmed ? 0.5 : 1);
        if (item.control == Control::mode && modeDisabled && !decision.controlsDimmed)
            painter.setOpacity(0.5);
        paintItem(painter, item, dark);
    }
}

void BottomBarView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Items are placed from the right edge and elided to the width, so a new size needs a new
    // layout.
    rebuild();
}

BottomBarView::Control BottomBarView::controlAt(const QPointF& point) const
{
    const BottomBarDecision decision = decideBottomBar(m_inputs);
    for (const Item& item : m_items) {
        if (item.control == Control::none || !item.rect.contains(point))
            continue;
        // A disabled mode control counts as bare bar: it does not light up, and a press on it can
        // start a drag. A disabled Send is still found here and is stopped later, in activate.
        if (item.control == Control::mode && !decision.modeButtonEnabled)
            return Control::none;
        return item.control;
    }
    return Control::none;
}

void BottomBarView::mousePressEvent(QMouseEvent* event)
{
    // A press on a control is remembered and never reaches the dragger; a press elsewhere is
    // offered to it first.
    m_pressed = controlAt(event->position());
    if (m_pressed != Control::none) {
        event->accept();
        return;
    }
    if (m_dragger.press(this, event))
        event->accept();
    else
        QWidget::mousePressEvent(event);
}

void BottomBarView::mouseMoveEvent(QMouseEvent* event)
{
    // While a drag is under way the highlight is left alone.
    if (m_dragger.move(event)) {
        event->accept();
        return;
    }
    const Control hovered = controlAt(event->position());
    if (hovered != m_hovered) {
        m_hovered = hovered;
        // The highlight's opacity is stored in the items, so a repaint alone would not show it.
        rebuild();
    }
}

void BottomBarView::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_dragger.release(event)) {
        event->accept();
        return;
    }
    // Forgets the press whatever follows, so one released elsewhere cannot take effect later. A
    // click counts only if the button goes up over the control it went down on.
    const Control pressed = std::exchange(m_pressed, Control::none);
    if (pressed == Control::none || controlAt(event->position()) != pressed)
        return;
    activate(pressed);
}

QList<BottomBarView::Control> BottomBarView::shownControls() const
{
    QList<Control> controls;
    // The audio device has two items but is listed once; items without a control are left out.
    for (const Item& item : m_items)
        if (item.control != Control::none && !controls.contains(item.control))
            controls << item.control;
    // Painted from the trailing edge inwards; read from the leading edge.
    std::sort(controls.begin(), controls.end(),
              [this](Control a, Control b) { return controlRect(a).left() < controlRect(b).left(); });
    return controls;
}

QString BottomBarView::controlName(Control control) const
{
    const auto translated = [](const char* text) {
        return QCoreApplication::translate("recording.bottom.controls", text);
    };
    switch (control) {
    case Control::mode: return m_modeName.isEmpty() ? translated("Mode") : translated("Mode: %1").arg(m_modeName);
    case Control::audioDevice:
        return m_deviceName.isEmpty() ? translated("Microphone") : translated("Microphone: %1").arg(m_deviceName);
    case Control::none: return {};
    default: break;
    }
    // The other controls are named by the text they show, so Send reads "Next" while another
    // question follows, and Cancel reads "Back" under the mode switcher.
    for (const Item& item : m_items)
        if (item.control == control && !item.text.isEmpty())
            return item.text;
    return {};
}

QString BottomBarView::controlShortcut(Control control) const
{
    for (const Item& item : m_items) {
        if (item.control != control || item.caps.isEmpty())
            continue;
        // The armed run repeats the same keys and is left out. Labels A and B are painted as A B A
        // B while armed, but still read "A+B".
        const QStringList caps = item.armedCapsFrom >= 0 ? item.caps.mid(0, item.armedCapsFrom) : item.caps;
        QStringList keys;
        for (const QString& cap : caps)
            keys << (cap == kReturn ? QStringLiteral("Return") : cap);
        return keys.join(QLatin1Char('+'));
    }
    return {};
}

bool BottomBarView::isControlEnabled(Control control) const
{
    // Dimming the bar disables nothing by itself; only the mode control and Send depend on the
    // decision.
    const BottomBarDecision decision = decideBottomBar(m_inputs);
    switch (control) {
    case Control::none: return false;
    case Control::mode: return decision.modeButtonEnabled;
    case Control::send: return decision.canSendReply;
    default: return true;
    }
}

void BottomBarView::activate(Control control)
{
    // Screen readers call this directly, without the hit test of a click, so both whether the
    // control may act and whether it is still shown are checked here.
    if (!isControlEnabled(control) || !shownControls().contains(control))
        return;
    const BottomBarDecision decision = decideBottomBar(m_inputs);
    switch (control) {
    case Control::mode: emit modeClicked(); break;
    case Control::stop: emit stopClicked(); break;
    case Control::cancel:
        // One button, two meanings: under the cancel guard it resumes the recording.
        if (decision.cancelResumes)
            emit continueClicked();
        else
            emit cancelClicked();
        break;
    case Control::dismiss: emit dismissClicked(); break;
    case Control::send: emit sendClicked(); break;
    case Control::audioDevice: emit audioDeviceClicked(controlRect(Control::audioDevice)); break;
    case Control::none: break;
    }
}

void BottomBarView::tellReadersIfControlsChanged()
{
    QStringList told;
    // One entry per control, such as "Stop|1", in reading order. A new mode name or a changed
    // enabled state counts as a change; the progress figure has no control and does not.
    for (Control control : shownControls())
        told << controlName(control) + QLatin1Char('|') + QString::number(int(isControlEnabled(control)));
    if (told == m_toldControls)
        return; // a hover repaints, it changes nothing a reader hears
    // Stored before the notice goes out, so a rebuild it might cause finds nothing new to tell.
    m_toldControls = told;
    KitAccessibility::notify(this, QAccessible::ObjectReorder);
}

void BottomBarView::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    // No move event arrives from outside the bar, so without this the last control would stay lit.
    if (m_hovered != Control::none) {
        m_hovered = Control::none;
        rebuild();
    }
}

} // namespace velm

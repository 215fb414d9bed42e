/*
 * Paints and drives the table of the model library: its rows, the header with sortable titles and
 * the disclosure for older models. ModelLibraryColumns::across() serves layout, painting and hit
 * tests alike, so a header and rows of equal width line up. A row paints its star and icon itself
 * while the child widgets take the input, and it caches measured and elided text until the model
 * or the font changes. Clicks, keys and accessible presses leave as signals, and the owner reports
 * the outcome back through the setters.
 */
#include "ui/models/ModelLibraryRow.h"

#include "ui/content/AppThemePreference.h"
#include "ui/content/ModelLogo.h"
#include "ui/kit/ColorScheme.h"
#include "ui/kit/FavoriteStarButton.h"
#include "ui/kit/HoverTooltip.h"
#include "ui/kit/KitAccessibility.h"
#include "ui/kit/KitColors.h"
#include "ui/kit/KitFocusRing.h"
#include "ui/kit/KitItemAccessible.h"
#include "ui/kit/SymbolIcons.h"
#include "ui/kit/TabOrder.h"
#include "ui/models/ModelLibraryStyle.h"
#include "ui/models/ModelRowIcon.h"
#include "ui/models/ModelRowPictures.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace velm {

namespace {

// The header's accessible items are indexes into this array: name, rectangle and press action look
// the column up here, so index 2 means speed in all three. The order follows the painted titles
// from left to right.
constexpr ModelSortColumn kSortColumns[] = {ModelSortColumn::name, ModelSortColumn::type, ModelSortColumn::speed,
                                            ModelSortColumn::cloudOffline};

// Names the columns for screen readers. The header's paintEvent() has the same titles in a table
// of its own, so new wording must go into both.
QString sortColumnTitle(ModelSortColumn column)
{
    switch (column) {
    case ModelSortColumn::name: return ModelLibraryHeader::tr("Model name");
    case ModelSortColumn::type: return ModelLibraryHeader::tr("Type");
    case ModelSortColumn::speed: return ModelLibraryHeader::tr("Speed / Accuracy");
    case ModelSortColumn::cloudOffline: return ModelLibraryHeader::tr("Cloud/Offline");
    }
    return {};
}

/// A row of the table is a list item named by its model; pressing it opens
/// the model's details, as a click does.
class ModelLibraryRowAccessible final : public QAccessibleWidget {
public:
    explicit ModelLibraryRowAccessible(ModelLibraryRow* row) : QAccessibleWidget(row, QAccessible::ListItem) {}
    // Press is listed ahead of the actions QAccessibleWidget offers, such as taking the focus;
    // doAction() passes those on to the base class.
    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }
    void doAction(const QString& action) override
    {
        if (action == pressAction())
            emit static_cast<ModelLibraryRow*>(widget())->clicked();
        else
            QAccessibleWidget::doAction(action);
    }
};

/// The header's painted column titles are column headers that sort when pressed.
class ModelLibraryHeaderAccessible final : public QAccessibleWidget, public KitItemSource {
public:
    explicit ModelLibraryHeaderAccessible(ModelLibraryHeader* header) : QAccessibleWidget(header, QAccessible::Grouping)
    {
    }
    int childCount() const override { return itemCount(); }
    QAccessibleInterface* child(int index) const override
    {
        // child() is const, but the item list takes this object in non-const form, both as the
        // parent and as the source of the items.
        auto* self = const_cast<ModelLibraryHeaderAccessible*>(this);
        return m_items.item(self, self, index);
    }
    int indexOfChild(const QAccessibleInterface* child) const override { return m_items.indexOf(child); }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name ? ModelLibraryHeader::tr("Sort by") : QAccessibleWidget::text(t);
    }

    int itemCount() const override { return int(std::size(kSortColumns)); }
    QString itemName(int index) const override { return sortColumnTitle(kSortColumns[index]); }
    QAccessible::State itemState(int) const override { return {}; }
    QRect itemRect(int index) const override
    {
        const QRect local = header()->columnRect(kSortColumns[index]);
        // Accessible rectangles are in screen coordinates, so the corner is mapped and the size
        // carries over.
        return QRect(header()->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role itemRole() const override { return QAccessible::ColumnHeader; }
    QStringList itemActions(int) const override { return {QAccessibleActionInterface::pressAction()}; }
    // The action name can be ignored because itemActions() offers nothing but press.
    void doItemAction(int index, const QString&) override { emit header()->columnClicked(kSortColumns[index]); }

private:
    ModelLibraryHeader* header() const { return static_cast<ModelLibraryHeader*>(widget()); }
    KitItemList m_items;
};

void registerModelLibraryAccessibility()
{
    // The initialiser of a local static runs once, so the row and header constructors can each
    // call this without registering a class twice. Each factory casts to the class whose name it
    // is registered under; the two must stay paired.
    static const bool registered = [] {
        KitAccessibility::registerInterface(ModelLibraryRow::staticMetaObject.className(), [](QObject* object) {
            return static_cast<QAccessibleInterface*>(
                new ModelLibraryRowAccessible(static_cast<ModelLibraryRow*>(object)));
        });
        KitAccessibility::registerInterface(ModelLibraryHeader::staticMetaObject.className(), [](QObject* object) {
            return static_cast<QAccessibleInterface*>(
                new ModelLibraryHeaderAccessible(static_cast<ModelLibraryHeader*>(object)));
        });
        return true;
    }();
    Q_UNUSED(registered);
}

} // namespace

namespace {

constexpr int kLeadingInset = 4;
constexpr int kTrailingInset = 12;
constexpr int kColumnSpacing = 8;
constexpr int kFavoriteWidth = 20;
constexpr int kTypeWidth = 42;
constexpr int kGaugesWidth = 90;
constexpr int kAvailabilityWidth = 125;
const QString kTooltipOwner = QStringLiteral("SettingsWindow");

QRect typeBox(const QRect& column)
{
    // A tile 24 wide and 19 high at the column's left edge, with nine pixels above and nine below
    // the centre pixel.
    return {column.left(), column.center().y() - 9, 24, 19};
}

/// A line of plain text laid out once: names are never read as markup.
QStaticText laidOutLine(const QString& text, const QFont& font)
{
    QStaticText line(text);
    line.setTextFormat(Qt::PlainText);
    line.setPerformanceHint(QStaticText::AggressiveCaching);
    // Does the layout ahead of painting. The painter must have the same font set when it draws the
    // line, or Qt lays it out again.
    line.prepare(QTransform(), font);
    return line;
}

/// The top of a line centred in `box` as `QPainter::drawText` would place it.
qreal centredLineTop(const QRectF& box, qreal lineHeight)
{
    return box.top() + (box.height() - lineHeight) / 2;
}

} // namespace

// Places the five columns from left to right, with the name taking what the fixed widths leave. At
// width 600 the fixed part is 325, so the name gets 275 from x 32, the type starts at 315, the
// gauges at 365 and the availability at 463, which ends at 588, 12 short of the edge.
ModelLibraryColumns ModelLibraryColumns::across(int width, int top, int height)
{
    ModelLibraryColumns columns;
    int x = kLeadingInset;
    columns.favorite = {x, top, kFavoriteWidth, height};
    x += kFavoriteWidth + kColumnSpacing;
    const int fixed = kTypeWidth + kGaugesWidth + kAvailabilityWidth + 4 * kColumnSpacing + kFavoriteWidth +
                      kLeadingInset + kTrailingInset;
    // Below a width of 325 the name column is empty, and the later columns run past the right edge
    // instead of shrinking.
    const int nameWidth = std::max(0, width - fixed);
    columns.name = {x, top, nameWidth, height};
    x += nameWidth + kColumnSpacing;
    columns.type = {x, top, kTypeWidth, height};
    x += kTypeWidth + kColumnSpacing;
    columns.gauges = {x, top, kGaugesWidth, height};
    x += kGaugesWidth + kColumnSpacing;
    columns.availability = {x, top, kAvailabilityWidth, height};
    return columns;
}

// Maps two rating steps to one bar, rounding up: 1 and 2 give one bar, 3 gives two, 9 and 10 give
// five. Zero and below give none, and higher ratings stay at five.
int filledGaugeBars(int rating)
{
    if (rating <= 0)
        return 0;
    return std::min(5, (rating + 1) / 2);
}

// The clicks of the star and the icon go out as the row's own signals. The row does not work out
// the new state itself: m_favorite and m_progress change when setFavorite() and setDownload() are
// called.
ModelLibraryRow::ModelLibraryRow(const Model& model, QWidget* parent)
    : WidgetBase(parent), m_model(model), m_star(new FavoriteStarButton(this)), m_icon(new ModelRowIcon(this)),
      m_typeTip(new QWidget(this))
{
    setFixedHeight(kHeight);
    setAttribute(Qt::WA_Hover);
    // A Tab stop of its own: Return or Space opens the model's details, as a click does.
    setFocusPolicy(Qt::TabFocus);
    KitFocusRing::attach(this, 10);
    setObjectName(QStringLiteral("modelRow-") + model.id);
    // Before the name: naming the widget may already ask for its interface.
    registerModelLibraryAccessibility();
    setAccessibleName(model.name);
    m_star->setAccessibleName(tr("Favorite: %1").arg(model.name));
    m_icon->setAccessibleName(iconActionName());
    // The star and the icon are drawn with the row in one pass; the widgets
    // stay for clicks, the cursor, tooltips and screen readers.
    m_star->setPaintedByOwner(true);
    m_icon->setPaintedByOwner(true);
    connect(m_star, &QAbstractButton::clicked, this, &ModelLibraryRow::favoriteToggled);
    connect(m_icon, &QAbstractButton::clicked, this, &ModelLibraryRow::iconClicked);
    m_typeTip->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    const bool language = model.type == ModelType::language;
    HoverTooltip::attachCard(m_typeTip, language ? tr("Language model") : tr("Voice model"),
                             language ? tr("Processes and transforms transcribed text.")
                                      : tr("Converts speech audio to text."),
                             HoverTooltipPlacement::trailing, kTooltipOwner, 2);
    // Gives the children a first position; resizeEvent() repeats this whenever the row gets a new
    // size.
    layoutChildren();
}

// An equal model causes no work. For a new one the text cache is dropped, because its elided name
// belongs to the old model, and m_model is set before iconActionName() builds a label from it. The
// children keep their places, which depend on the row's size alone.
void ModelLibraryRow::setModel(const Model& model)
{
    if (m_model == model)
        return;
    m_model = model;
    m_text.valid = false;
    setAccessibleName(model.name);
    m_star->setAccessibleName(tr("Favorite: %1").arg(model.name));
    m_icon->setAccessibleName(iconActionName());
    update();
}

// Reads the icon's state and the model's name, so setDownload() and setModel() renew the label
// after changing either.
QString ModelLibraryRow::iconActionName() const
{
    // What a press on the icon does, as ModelRowActions does it.
    switch (m_icon->state()) {
    case ModelRowIconState::custom: return tr("Remove %1").arg(m_model.name);
    case ModelRowIconState::cloud: return tr("%1 runs in the cloud").arg(m_model.name);
    case ModelRowIconState::downloaded: return tr("Delete %1").arg(m_model.name);
    case ModelRowIconState::downloading: return tr("Cancel download of %1").arg(m_model.name);
    case ModelRowIconState::download: break;
    }
    return tr("Download %1").arg(m_model.name);
}

// Filled on the first call and returned by reference afterwards, so a focusable child made after
// that call would not appear in it.
const QList<QWidget*>& ModelLibraryRow::madeOrder() const
{
    // Only the widgets that take focus: those are the row's own buttons and
    // live as long as it; a tooltip card made later never takes focus.
    if (!m_madeOrderKept) {
        for (QWidget* widget : TabOrder::madeOrderOf(const_cast<ModelLibraryRow*>(this))) {
            if (widget->focusPolicy() != Qt::NoFocus)
                m_madeOrder.append(widget);
        }
        m_madeOrderKept = true;
    }
    return m_madeOrder;
}

void ModelLibraryRow::setFavorite(bool favorite)
{
    m_favorite = favorite;
    m_star->setFavorite(favorite);
}

void ModelLibraryRow::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

void ModelLibraryRow::setDownload(ModelRowIconState state, double progress)
{
    // Taken before m_progress changes, since availabilityText() reads that field and the two texts
    // are compared at the end.
    const QString before = availabilityText();
    m_progress = progress;
    // A different progress value matters to the icon only while downloading. The label depends on
    // the state but not on the progress, so it is renewed only when the state changes, not on
    // every tick.
    if (m_icon->state() != state || (state == ModelRowIconState::downloading && m_icon->progress() != progress)) {
        const bool stateChanges = m_icon->state() != state;
        m_icon->setState(state, progress);
        if (stateChanges)
            m_icon->setAccessibleName(iconActionName());
    }
    // Repaints the availability column when its text differs, so a tick that leaves the shown text
    // alone asks for no repaint here.
    if (availabilityText() != before)
        update(ModelLibraryColumns::across(width(), 0, height()).availability);
}

QString ModelLibraryRow::availabilityText() const
{
    if (m_model.isCloud() || isUserEndpointModel(m_model))
        return {};
    // Progress shows strictly between 0 and 1. At exactly 0 or 1 the model's size is shown; cloud
    // models and user endpoints have returned an empty text by then.
    if (m_progress > 0 && m_progress < 1)
        return progressText(m_progress);
    return m_model.size;
}

bool ModelLibraryRow::showsEnglishBadge() const
{
    return !m_model.isCloud() && m_model.language == QLatin1String("en");
}

QRect ModelLibraryRow::typeCellRect() const
{
    return typeBox(ModelLibraryColumns::across(width(), 0, height()).type);
}

void ModelLibraryRow::resizeEvent(QResizeEvent*)
{
    layoutChildren();
}

void ModelLibraryRow::changeEvent(QEvent* event)
{
    // The cached fonts and widths derive from the widget's font, so they are rebuilt at the next
    // use after it changes.
    if (event->type() == QEvent::FontChange)
        m_text.valid = false;
    QWidget::changeEvent(event);
}

// Returns a reference to m_text, so what paintName() and paintEvent() write into m_text is visible
// through it at once. A rebuild starts from a fresh object, so elided lines for an earlier model
// or font go too.
const ModelLibraryRow::TextCache& ModelLibraryRow::textCache() const
{
    if (m_text.valid)
        return m_text;
    TextCache fresh;
    fresh.valid = true;
    fresh.nameFont = library::font(font(), 13);
    const QFont roomFont = library::font(font(), 8, QFont::DemiBold);
    fresh.badgeFont = roomFont;
    fresh.badgeFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    fresh.sizeFont = library::font(font(), 11);
    fresh.nameLineHeight = QFontMetricsF(fresh.nameFont, this).height();
    fresh.sizeLineHeight = QFontMetricsF(fresh.sizeFont, this).height();
    // The room is measured without the badge's letter spacing.
    const QFontMetricsF roomMetrics(roomFont);
    // The 6 is the gap paintName() leaves before a badge; the 10 covers the 8 of padding
    // paintBadge() adds to the caption and 2 more.
    fresh.newBadgeRoom = 6 + roomMetrics.horizontalAdvance(tr("NEW")) + 10;
    fresh.englishBadgeRoom = 6 + roomMetrics.horizontalAdvance(QStringLiteral("EN")) + 10;
    m_text = fresh;
    return m_text;
}

// Places the real widgets. paintEvent() draws the star and the icon at these same geometries, so
// what is seen and what reacts to a click stay together.
void ModelLibraryRow::layoutChildren()
{
    const ModelLibraryColumns columns = ModelLibraryColumns::across(width(), 0, height());
    // The column spans pixels 4 to 23, so its integer centre is 13, and 13 - 9 puts the star back
    // at the column's left edge.
    m_star->setGeometry(QRect(QPoint(0, 0), QSize(20, 20)).translated(columns.favorite.center() - QPoint(9, 9)));
    const QRect& cell = columns.availability;
    // right() of a QRect is its last inner pixel, so the +1 puts the icon flush with the cell's
    // right edge.
    m_icon->setGeometry(cell.right() - ModelRowIcon::kSize + 1, cell.center().y() - ModelRowIcon::kSize / 2,
                        ModelRowIcon::kSize, ModelRowIcon::kSize);
    m_typeTip->setGeometry(typeCellRect());
}

void ModelLibraryRow::enterEvent(QEnterEvent*)
{
    m_hovered = true;
    update();
    emit hoveredChanged(true);
}

void ModelLibraryRow::leaveEvent(QEvent*)
{
    m_hovered = false;
    update();
    emit hoveredChanged(false);
}

void ModelLibraryRow::mouseReleaseEvent(QMouseEvent* event)
{
    // Letting the button go outside the row does not count as a click, so a press can be dropped
    // by moving away.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

void ModelLibraryRow::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // Enter on the numeric keypad arrives with KeypadModifier set, so that modifier counts as
    // plain. Any other modifier leaves the key to the base class.
    const bool plain = event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
    if (plain && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
        event->accept();
        emit clicked();
        return;
    }
    WidgetBase::keyPressEvent(event);
}

// Draws one badge around the vertical centre and returns its right edge, from which paintName()
// places the next one.
qreal ModelLibraryRow::paintBadge(QPainter& painter, qreal left, qreal centreY, const QString& text, bool dark) const
{
    const QFont& font = textCache().badgeFont;
    painter.setFont(font);
    const qreal textWidth = QFontMetrics(font, this).horizontalAdvance(text);
    const QRectF badge(left, centreY - 6, textWidth + 8, 12);
    // The badge's ground is a picture kept per width; its caption is drawn
    // as text, in the row's own text rendering.
    const QRect ground = badge.toAlignedRect();
    // The kept picture is used only when the badge lies on whole pixels. With a fractional edge,
    // such as a left of 100.5, the ground is drawn directly so that it keeps its exact place.
    if (QRectF(ground) == badge) {
        // The key must name everything the picture depends on. The height is fixed at 12, so width
        // and colour scheme are enough; a new influence on the look has to join the key.
        const QString key = QStringLiteral("badge|%1|%2").arg(ground.width()).arg(int(dark));
        ModelRowPictures::draw(painter, ground, key, [&](QPainter& picture) {
            picture.setPen(Qt::NoPen);
            picture.setBrush(library::tone(dark, 0.08, 0.06));
            picture.drawRoundedRect(QRectF(QPointF(0, 0), badge.size()), 4, 4);
        });
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(library::tone(dark, 0.08, 0.06));
        painter.drawRoundedRect(badge, 4, 4);
    }
    painter.setPen(readableSecondaryText(dark ? ColorScheme::dark : ColorScheme::light));
    painter.drawText(badge, Qt::AlignCenter, text);
    return badge.right();
}

void ModelLibraryRow::paintGauge(QPainter& painter, const QRectF& box, int filledBars, bool dark)
{
    // Five bars with four gaps of 2: a box 84 wide gives bars of 15.2, starting every 17.2, and
    // the last one ends at 84.
    const qreal barWidth = (box.width() - 4 * 2) / 5;
    painter.setPen(Qt::NoPen);
    for (int bar = 0; bar < 5; ++bar) {
        painter.setBrush(bar < filledBars ? library::tone(dark, 0.35, 0.3) : (dark ? whiteAt(0.05) : blackAt(0.05)));
        painter.drawRoundedRect(QRectF(box.left() + bar * (barWidth + 2), box.top(), barWidth, 2), 1, 1);
    }
}

// Draws the logo, the name and then the badges. The badges' room is set aside first, so in a tight
// column the name is shortened and the badges stay.
void ModelLibraryRow::paintName(QPainter& painter, const QRectF& name, bool dark) const
{
    const QRectF logo(name.left(), name.center().y() - 10, 20, 20);
    ModelLogo::paint(painter, logo, m_model, IntelligenceProvider::velmorandine(), 5, false,
                     AppThemePreference::shared().current(), dark ? ColorScheme::dark : ColorScheme::light);
    const TextCache& text = textCache();
    qreal badgesWidth = 0;
    if (m_model.isNew)
        badgesWidth += text.newBadgeRoom;
    if (showsEnglishBadge())
        badgesWidth += text.englishBadgeRoom;
    painter.setFont(text.nameFont);
    const qreal nameLeft = logo.right() + 8;
    // In a row 600 wide the name column ends at 307 and the text starts at 32 + 20 + 8 = 60, which
    // leaves 247 before badges. A column too narrow for them gives 0, not a negative room.
    const qreal nameRoom = std::max<qreal>(0, name.right() - nameLeft - badgesWidth);
    // Elides again only when the room changes by a whole pixel. The results go into m_text, which
    // `text` refers to, so the drawing below uses the new line and width.
    if (text.elidedForRoom != int(nameRoom)) {
        const QFontMetrics metrics(text.nameFont, this);
        const QString elided = metrics.elidedText(m_model.name, Qt::ElideRight, int(nameRoom));
        m_text.elidedName = laidOutLine(elided, text.nameFont);
        m_text.elidedNameWidth = metrics.horizontalAdvance(elided);
        m_text.elidedForRoom = int(nameRoom);
    }
    painter.setPen(library::tone(dark, 0.85, 0.85));
    // The name is elided to its room, so it needs no clip.
    painter.drawStaticText(QPointF(nameLeft, centredLineTop(name, text.nameLineHeight)), text.elidedName);
    // Badges follow the end of the shown text, not the edge of the column, so they sit right
    // behind a short name.
    qreal badgeLeft = nameLeft + text.elidedNameWidth + 6;
    if (m_model.isNew)
        badgeLeft = paintBadge(painter, badgeLeft, name.center().y(), tr("NEW"), dark) + 6;
    if (showsEnglishBadge())
        paintBadge(painter, badgeLeft, name.center().y(), QStringLiteral("EN"), dark);
}

void ModelLibraryRow::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = colorSchemeOf(palette()) == ColorScheme::dark;
    const QRectF whole = QRectF(rect());
    // The ground comes first so that the cells lie on top of it. Selection wins over hover when
    // both apply.
    if (m_selected || m_hovered) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_selected ? library::tone(dark, 0.08, 0.06) : library::tone(dark, 0.04, 0.03));
        painter.drawRoundedRect(whole, 10, 10);
    }
    const ModelLibraryColumns columns = ModelLibraryColumns::across(width(), 0, height());
    // A progress tick repaints the icon's square only: cells outside the
    // repainted area are skipped.
    const QRect dirty = event->rect();

    if (dirty.intersects(columns.name))
        paintName(painter, QRectF(columns.name), dark);

    const QRect type = typeCellRect();
    if (dirty.intersects(type)) {
        const bool language = m_model.type == ModelType::language;
        const QString key = QStringLiteral("type|%1|%2").arg(int(language)).arg(int(dark));
        // The picture has its own origin, so the tile is drawn from 0, 0 and not at its place in
        // the row.
        ModelRowPictures::draw(painter, type, key, [&](QPainter& cell) {
            const QRectF box(QPointF(0, 0), QSizeF(type.size()));
            cell.setPen(Qt::NoPen);
            cell.setBrush(library::tone(dark, 0.03, 0.03));
            cell.drawRoundedRect(box, 5.86, 5.86);
            const QString symbol = language ? QStringLiteral("text.word.spacing") : QStringLiteral("waveform");
            SymbolIcons::paint(cell, QRectF(box.center().x() - 6.75, box.center().y() - 6.75, 13.5, 13.5), symbol,
                               library::tone(dark, 0.5, 0.4));
        });
    }

    // Speed above accuracy, as one picture per pair of ratings.
    if (dirty.intersects(columns.gauges)) {
        // A block 8 high around the middle of the row: speed takes the top 2, accuracy the bottom
        // 2, with 4 between them.
        const QRect gauges(columns.gauges.left(), columns.gauges.top() + columns.gauges.height() / 2 - 4, 84, 8);
        const int speed = filledGaugeBars(m_model.speed);
        const int accuracy = filledGaugeBars(m_model.accuracy);
        // The key uses bar counts, not ratings, so ratings 7 and 8 share a picture with four bars.
        // With six counts per gauge and two schemes, there are at most 72 pictures.
        const QString key = QStringLiteral("gauges|%1|%2|%3").arg(speed).arg(accuracy).arg(int(dark));
        ModelRowPictures::draw(painter, gauges, key, [&](QPainter& pair) {
            paintGauge(pair, QRectF(0, 0, 84, 2), speed, dark);
            paintGauge(pair, QRectF(0, 6, 84, 2), accuracy, dark);
        });
    }

    // Size or progress, left of the icon.
    const QString availability = availabilityText();
    // Ends the text 12 before the icon, which takes the right end of the same column.
    const QRectF sizeCell = QRectF(columns.availability).adjusted(0, 0, -(ModelRowIcon::kSize + 12), 0);
    if (!availability.isEmpty() && dirty.intersects(sizeCell.toAlignedRect())) {
        const TextCache& text = textCache();
        painter.setFont(text.sizeFont);
        painter.setPen(library::tone(dark, 0.85, 0.85));
        // The laid-out line is reused while the text and the whole-pixel width stay the same; a
        // new font has already reset the cache.
        if (text.sizeFor != availability || text.sizeForWidth != int(sizeCell.width())) {
            const QString elided =
                QFontMetrics(text.sizeFont, this).elidedText(availability, Qt::ElideRight, int(sizeCell.width()));
            m_text.elidedSize = laidOutLine(elided, text.sizeFont);
            m_text.sizeFor = availability;
            m_text.sizeForWidth = int(sizeCell.width());
        }
        // Right-aligned in its cell.
        const QPointF topLeft(sizeCell.right() - text.elidedSize.size().width(),
                              centredLineTop(sizeCell, text.sizeLineHeight));
        painter.drawStaticText(topLeft, text.elidedSize);
    }

    // The star and the action icon on top, as their own widgets would lie.
    const QRect starBox = m_star->geometry();
    if (dirty.intersects(starBox)) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setClipRect(starBox, Qt::IntersectClip);
        // paintCurrent() draws from the widget's own origin, so the painter is moved there. The
        // surrounding save and restore keep the shift, the clip and the render hint from reaching
        // the icon below.
        painter.translate(starBox.topLeft());
        m_star->paintCurrent(painter);
        painter.restore();
    }
    const QRect iconBox = m_icon->geometry();
    if (dirty.intersects(iconBox)) {
        painter.save();
        painter.translate(iconBox.topLeft());
        m_icon->paintCurrent(painter);
        painter.restore();
    }
}

ModelLibraryHeader::ModelLibraryHeader(QWidget* parent) : WidgetBase(parent)
{
    setFixedHeight(sizeHint().height());
    setObjectName(QStringLiteral("modelLibraryHeader"));
    registerModelLibraryAccessibility();
}

// A click on a title only emits columnClicked(); the arrow moves once the resulting order is
// handed back here.
void ModelLibraryHeader::setSort(ModelSortColumn column, bool ascending)
{
    m_column = column;
    m_ascending = ascending;
    update();
}

// The title cells are 14 high and start 18 down. Painting, clicks and the accessible items all
// take their rectangles from here.
QRect ModelLibraryHeader::columnRect(ModelSortColumn column) const
{
    const ModelLibraryColumns columns = ModelLibraryColumns::across(width(), 18, 14);
    switch (column) {
    case ModelSortColumn::name: return columns.name;
    case ModelSortColumn::type: return columns.type;
    case ModelSortColumn::speed: return columns.gauges;
    case ModelSortColumn::cloudOffline: return columns.availability;
    }
    return {};
}

void ModelLibraryHeader::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint position = event->position().toPoint();
    for (ModelSortColumn column :
         {ModelSortColumn::name, ModelSortColumn::type, ModelSortColumn::speed, ModelSortColumn::cloudOffline}) {
        QRect hit = columnRect(column);
        // Stretches the title's cell over the header's height, so a click above or below the text
        // sorts as well. The gaps between columns and the favourite column belong to no title and
        // do nothing.
        hit.setTop(0);
        hit.setBottom(height());
        if (hit.contains(position)) {
            emit columnClicked(column);
            return;
        }
    }
}

void ModelLibraryHeader::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = colorSchemeOf(palette()) == ColorScheme::dark;
    const QFont titleFont = library::font(font(), 11);
    painter.setFont(titleFont);
    const QFontMetricsF metrics(titleFont);
    struct Title {
        ModelSortColumn column;
        QString text;
        bool trailing;
    };
    const Title titles[] = {{ModelSortColumn::name, tr("Model name"), false},
                            {ModelSortColumn::type, tr("Type"), false},
                            {ModelSortColumn::speed, tr("Speed / Accuracy"), false},
                            {ModelSortColumn::cloudOffline, tr("Cloud/Offline"), true}};
    for (const Title& title : titles) {
        const QRectF box = QRectF(columnRect(title.column));
        const qreal textWidth = metrics.horizontalAdvance(title.text);
        // Room for the arrow, 7 wide after a gap of 3, is counted whether or not the column is
        // sorted, so the right-aligned title does not move when the sort changes.
        const qreal labelWidth = textWidth + 3 + 7;
        const qreal left = title.trailing ? box.right() - labelWidth : box.left();
        painter.setPen(dark ? whiteAt(0.48) : palette().color(QPalette::WindowText));
        painter.drawText(QRectF(left, box.top(), textWidth + 1, box.height()), Qt::AlignVCenter | Qt::AlignLeft,
                         title.text);
        if (title.column == m_column) {
            const QRectF chevron(left + textWidth + 3, box.center().y() - 3.5, 7, 7);
            SymbolIcons::paint(painter, chevron,
                               m_ascending ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"),
                               dark ? whiteAt(0.4) : blackAt(0.4));
        }
    }
}

OlderModelsDisclosure::OlderModelsDisclosure(QWidget* parent) : ButtonBase(parent)
{
    setObjectName(QStringLiteral("olderModelsDisclosure"));
    setAccessibleName(tr("OLDER MODELS"));
    // A button's width policy would hold the table at its preferred 550
    // points; the disclosure spans the table at whatever width it gets.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(sizeHint().height());
    setCursor(Qt::PointingHandCursor);
    KitFocusRing::attach(this, 6);
}

// Changes the direction of the arrow and nothing else here; the older rows themselves are not
// touched.
void OlderModelsDisclosure::setExpanded(bool expanded)
{
    if (m_expanded == expanded)
        return;
    m_expanded = expanded;
    update();
}

void OlderModelsDisclosure::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = colorSchemeOf(palette()) == ColorScheme::dark;
    const QColor color = readableSecondaryText(dark ? ColorScheme::dark : ColorScheme::light);
    QFont font = library::font(this->font(), 11, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    painter.setFont(font);
    const QString text = tr("OLDER MODELS");
    const qreal textWidth = QFontMetricsF(font).horizontalAdvance(text);
    const QRectF label(4, 12, textWidth + 1, height() - 24);
    painter.setPen(color);
    painter.drawText(label, Qt::AlignVCenter | Qt::AlignLeft, text);
    const QRectF chevron(label.right() + 6, label.center().y() - 5, 10, 10);
    // rotate() turns around the painter's origin, so the origin is moved to the arrow's centre and
    // back. A quarter turn clockwise makes the right-pointing arrow point down while the label,
    // drawn before, stays level.
    painter.translate(chevron.center());
    painter.rotate(m_expanded ? 90 : 0);
    painter.translate(-chevron.center());
    SymbolIcons::paint(painter, chevron, QStringLiteral("chevron.right"), color);
}

} // namespace velm

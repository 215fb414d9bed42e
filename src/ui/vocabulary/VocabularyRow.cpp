#include "ui/vocabulary/VocabularyRow.h"

#include "ui/kit/ColorScheme.h"
#include "ui/kit/KitAccessibility.h"
#include "ui/kit/KitColors.h"
#include "ui/kit/KitFocusRing.h"
#include "ui/kit/SymbolIcons.h"
#include "ui/text/HighlightedText.h"
#include "ui/vocabulary/VocabularyRows.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

#include <algorithm>
#include "ui/kit/WidgetBase.h"

namespace velm {

namespace {

const QColor kMatchBlue = QColor::fromRgbF(0, 0.48f, 1, 0.2f);
// The text view trims a background by 14 points of the line's height; the
// padding gives that back and one point more, so the blue ground spans the
// whole line of the match instead of a sliver through its middle.
const QMarginsF kMatchPadding(2, 8, 2, 8);
constexpr qreal kMatchCornerRadius = 4;

bool rowIsDark(const QWidget* widget)
{
    return colorSchemeOf(widget->palette()) == ColorScheme::dark;
}

QList<TextPiece> highlighted(const QString& text, const QString& query)
{
    const auto found = VocabularyRows::match(text, query);
    if (!found)
        return {TextPiece{text}};
    const auto [at, length] = *found;
    QList<TextPiece> pieces;
    if (at > 0)
        pieces.append(TextPiece{text.left(at)});
    pieces.append(TextPiece{text.mid(at, length), std::nullopt, kMatchBlue, kMatchCornerRadius, kMatchPadding});
    if (at + length < text.size())
        pieces.append(TextPiece{text.mid(at + length)});
    return pieces;
}

class DeleteButton final : public ButtonBase {
public:
    explicit DeleteButton(QWidget* parent) : ButtonBase(parent)
    {
        setFixedSize(28, 28);
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
        // The keyboard deletes with Delete on the row: the button shows only under the pointer.
        setFocusPolicy(Qt::NoFocus);
        setAccessibleName(tr("Delete"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool dark = rowIsDark(this);
        if (underMouse()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(dark ? whiteAt(0.08) : blackAt(0.08));
            painter.drawRoundedRect(QRectF(rect()), 6, 6);
        }
        SymbolIcons::paint(painter, QRectF(8, 8, 12, 12), QStringLiteral("xmark"), dark ? whiteAt(0.6) : blackAt(0.55));
    }
};

/// The small arrow tile between the two sides of a replacement.
class ReplacementArrow final : public WidgetBase {
public:
    explicit ReplacementArrow(QWidget* parent) : WidgetBase(parent) { setFixedSize(19, 19); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool dark = rowIsDark(this);
        painter.setPen(Qt::NoPen);
        painter.setBrush(dark ? whiteAt(0.16) : blackAt(0.12));
        painter.drawRoundedRect(QRectF(rect()), 5, 5);
        SymbolIcons::paint(painter, QRectF(4, 4, 11, 11), QStringLiteral("arrow.right"),
                           dark ? whiteAt(0.85) : blackAt(0.7));
    }
};

/// Rows show at most this many characters of an entry before eliding it:
/// more never fits a row, and measuring a text of hundreds of thousands of
/// characters (an entry stored before entries had a limit) would hold the
/// main thread for a long time.
constexpr qsizetype kShownPrefix = 300;

/// `text` on one line, cut with an ellipsis to `width` points (none: only
/// to the prefix).
QString shownText(const QString& text, const QFont& font, int width)
{
    QString line;
    if (text.size() > kShownPrefix) {
        qsizetype cut = kShownPrefix;
        if (text.at(cut - 1).isHighSurrogate())
            --cut;
        line = VocabularyRows::singleLine(text.left(cut)) + QChar(0x2026);
    } else {
        line = VocabularyRows::singleLine(text);
    }
    if (width <= 0)
        return line;
    return QFontMetrics(font).elidedText(line, Qt::ElideRight, width);
}

constexpr int kLabelFontSize = 13;

int textWidth(const HighlightedText* label)
{
    // A point less than the line holds, so that rounding never wraps it.
    return label->width() - 2 * int(HighlightedText::kLinePadding) - 1;
}

/// The font the label draws with: its own, at the label's pixel size.
QFont labelFont(const HighlightedText* label)
{
    QFont font = label->font();
    font.setPixelSize(kLabelFontSize);
    font.setWeight(QFont::Normal);
    return font;
}

HighlightedText* rowLabel(QWidget* parent)
{
    auto* label = new HighlightedText(parent);
    label->setFontSize(kLabelFontSize);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    label->setMaximumHeight(28);
    return label;
}

} // namespace

namespace {

/// A row is a list item named by its word (or its rule); pressing it edits
/// it, as a click does.
class VocabularyRowAccessible final : public QAccessibleWidget {
public:
    explicit VocabularyRowAccessible(VocabularyRow* row) : QAccessibleWidget(row, QAccessible::ListItem) {}
    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name)
            return QAccessibleWidget::text(t);
        const SettingsTextItem& item = row()->item();
        if (const auto* word = std::get_if<QString>(&item.value))
            return *word;
        const auto& rule = std::get<Replacement>(item.value);
        return VocabularyRow::tr("%1 becomes %2").arg(rule.original, rule.with);
    }
    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (!row()->isEditing())
            names.prepend(pressAction());
        return names;
    }
    void doAction(const QString& action) override
    {
        if (action == pressAction() && !row()->isEditing())
            emit row()->clicked();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    VocabularyRow* row() const { return static_cast<VocabularyRow*>(widget()); }
};

} // namespace

VocabularyRow::VocabularyRow(SettingsTextItem item, QWidget* parent)
    : WidgetBase(parent), m_item(std::move(item)), m_delete(new DeleteButton(this))
{
    setFixedHeight(kHeight);
    setAttribute(Qt::WA_Hover);
    // The list is the Tab stop; it hands the focus to a row, and the arrows move it on.
    setFocusPolicy(Qt::ClickFocus);
    KitFocusRing::attach(this, 10);
    static const bool registered = [] {
        KitAccessibility::registerInterface(staticMetaObject.className(), [](QObject* object) {
            return static_cast<QAccessibleInterface*>(
                new VocabularyRowAccessible(static_cast<VocabularyRow*>(object)));
        });
        return true;
    }();
    Q_UNUSED(registered);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 4, 4, 4);
    row->setSpacing(8);
    m_first = rowLabel(this);
    row->addWidget(m_first);
    row->addWidget(m_delete);
    m_delete->hide();
    connect(m_delete, &QAbstractButton::clicked, this, &VocabularyRow::deleteRequested);
    applyKind();
    refreshLabels();
}

void VocabularyRow::applyKind()
{
    auto* row = static_cast<QHBoxLayout*>(layout());
    if (m_item.isVocabulary()) {
        m_first->setMinimumWidth(0);
        m_first->setMaximumWidth(QWIDGETSIZE_MAX);
        row->setStretchFactor(m_first, 1);
        if (m_arrow) {
            // Hidden parts take neither room nor spacing in the row.
            m_arrow->hide();
            m_second->hide();
        }
        return;
    }
    if (!m_arrow) {
        // After the word's label (the editor is closed here), before the delete button.
        m_arrow = new ReplacementArrow(this);
        m_second = rowLabel(this);
        row->insertWidget(1, m_arrow);
        row->insertWidget(2, m_second, 1);
    }
    // The first side has its fixed 140 points.
    m_first->setFixedWidth(140);
    row->setStretchFactor(m_first, 0);
    m_arrow->show();
    m_second->show();
}

QList<HighlightedText*> VocabularyRow::labels() const
{
    QList<HighlightedText*> result{m_first};
    if (!m_item.isVocabulary())
        result.append(m_second);
    return result;
}

void VocabularyRow::setItem(const SettingsTextItem& item)
{
    if (item == m_item)
        return;
    setEditing(false);
    const bool kindChanged = item.isVocabulary() != m_item.isVocabulary();
    m_item = item;
    if (kindChanged) {
        applyKind();
        // The labels take their new widths now, so that the text is cut to them.
        layout()->activate();
    }
    refreshLabels();
    QAccessibleEvent named(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&named);
}

void VocabularyRow::setQuery(const QString& query)
{
    if (m_query == query)
        return;
    m_query = query;
    refreshLabels();
}

void VocabularyRow::refreshLabels()
{
    // Each side is one line cut at its tail to the label's width, so that a
    // long entry neither wraps out of the row nor costs a layout of its
    // whole text. Before the first layout only the prefix is taken.
    const bool laidOut = m_first->testAttribute(Qt::WA_Resized);
    if (const auto* word = std::get_if<QString>(&m_item.value)) {
        m_first->setPieces(
            highlighted(shownText(*word, labelFont(m_first), laidOut ? textWidth(m_first) : 0), m_query));
        return;
    }
    const auto& rule = std::get<Replacement>(m_item.value);
    // The first side has its fixed 140 points.
    m_first->setPieces(highlighted(shownText(rule.original, labelFont(m_first), textWidth(m_first)), m_query));
    m_second->setPieces(highlighted(
        shownText(rule.with, labelFont(m_second), m_second->testAttribute(Qt::WA_Resized) ? textWidth(m_second) : 0),
        m_query));
}

void VocabularyRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The layout has placed the labels by now; cut the text to their width.
    refreshLabels();
}

void VocabularyRow::setHovered(bool hovered)
{
    if (m_hovered == hovered)
        return;
    m_hovered = hovered;
    m_delete->setVisible(hovered && !isEditing());
    update();
}

void VocabularyRow::setEditing(bool editing, const QString& text)
{
    if (editing == isEditing())
        return;
    auto* row = static_cast<QHBoxLayout*>(layout());
    if (editing) {
        m_editor = new QLineEdit(text, this);
        // A word stored before there was a limit is not cut by merely
        // opening it (leaving the editor commits its text).
        m_editor->setMaxLength(int(std::max(Settings::kMaxWordLength, text.size())));
        m_editor->setFrame(false);
        m_editor->setAccessibleName(m_item.isVocabulary() ? tr("Word") : tr("Text to replace"));
        QFont font = m_editor->font();
        font.setPointSizeF(13);
        m_editor->setFont(font);
        const bool dark = rowIsDark(this);
        m_editor->setStyleSheet(QStringLiteral("QLineEdit { background: %1; border: 1px solid %2; border-radius: 5px; "
                                               "padding: 2px 8px; color: %3; }")
                                    .arg((dark ? blackAt(0.12) : whiteAt(0.7)).name(QColor::HexArgb),
                                         (dark ? whiteAt(0.25) : blackAt(0.25)).name(QColor::HexArgb),
                                         (dark ? whiteAt(0.95) : blackAt(0.9)).name(QColor::HexArgb)));
        m_first->hide();
        row->insertWidget(0, m_editor, 1);
        row->setContentsMargins(8, 4, 8, 4);
        m_delete->hide();
        m_editor->installEventFilter(this);
        connect(m_editor, &QLineEdit::returnPressed, this, [this] { emit editCommitted(m_editor->text()); });
    } else {
        m_editor->removeEventFilter(this);
        m_editor->deleteLater();
        m_editor = nullptr;
        m_first->show();
        row->setContentsMargins(16, 4, 4, 4);
        m_delete->setVisible(m_hovered);
    }
}

bool VocabularyRow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_editor) {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            emit editCancelled();
            return true;
        }
        if (event->type() == QEvent::FocusOut)
            emit editCommitted(m_editor->text());
    }
    return QWidget::eventFilter(watched, event);
}

void VocabularyRow::paintEvent(QPaintEvent*)
{
    if (!m_hovered)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(rowIsDark(this) ? whiteAt(0.04) : blackAt(0.04));
    painter.drawRoundedRect(QRectF(rect()), 10, 10);
}

void VocabularyRow::keyPressEvent(QKeyEvent* event)
{
    // Only keys pressed on the row itself: a key the editor let through
    // (its Return, after the edit has ended) must not start another edit.
    if (isEditing() || !hasFocus() || event->modifiers() != Qt::NoModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space: emit clicked(); break;
    case Qt::Key_Delete:
    case Qt::Key_Backspace: emit deleteRequested(); break;
    default: QWidget::keyPressEvent(event); return; // the arrows go on to the list
    }
}

void VocabularyRow::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
    if (!isEditing())
        emit clicked();
}

void VocabularyRow::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    emit hoverEntered();
}

void VocabularyRow::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    emit hoverLeft();
}

} // namespace velm

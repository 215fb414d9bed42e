#include "ui/kit/InfoButton.h"

#include "ui/kit/KitAccessibility.h"
#include "ui/kit/KitFocusRing.h"
#include "ui/kit/SymbolIcons.h"

#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace velm {

InfoButton::InfoButton(const QString& text, std::optional<int> width, std::optional<InfoButtonAction> action,
                       QWidget* parent)
    : ButtonBase(parent), m_text(text), m_width(width), m_action(std::move(action))
{
    // Tab reaches it; a click leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    KitAccessibility::install();
    KitFocusRing::attach(this);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    applyName();
    connect(this, &QAbstractButton::clicked, this, &InfoButton::toggle);
}

void InfoButton::setSubject(const QString& subject)
{
    m_subject = subject.simplified();
    m_subjectGiven = true;
    m_appliedName = accessibleName(); // asked for: this name replaces any
    applyName();
}

void InfoButton::applyName()
{
    // A screen reader says the name at every stop: "Help: " and what the
    // help is about, with the help itself as the description; without a
    // subject a short text is the name, a paragraph the description.
    const QString plain = m_text.simplified();
    // A name the owner gave stays.
    if (accessibleName() != m_appliedName)
        return;
    const bool brief = plain.size() <= kBriefNameLength && !plain.contains(QLatin1String(". "));
    m_appliedName = !m_subject.isEmpty() ? tr("Help: %1").arg(m_subject) : brief ? plain : tr("Help");
    setAccessibleName(m_appliedName);
    setAccessibleDescription(!m_subject.isEmpty() || !brief ? plain : QString());
}

namespace {

/// The innermost layout under `layout` that holds `target` directly.
QLayout* layoutHolding(QLayout* layout, const QWidget* target)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == target)
            return layout;
        if (QLayout* inner = item->layout())
            if (QLayout* found = layoutHolding(inner, target))
                return found;
    }
    return nullptr;
}

QString shownText(const QLabel& label)
{
    const QString text = label.textFormat() == Qt::PlainText || !Qt::mightBeRichText(label.text())
                             ? label.text()
                             : QTextDocumentFragment::fromHtml(label.text()).toPlainText();
    return text.simplified();
}

} // namespace

QString InfoButton::labelBeside() const
{
    QWidget* row = parentWidget();
    QLayout* line = row && row->layout() ? layoutHolding(row->layout(), this) : nullptr;
    if (!line)
        return {};
    QString before;
    for (int i = 0; i < line->count(); ++i) {
        QWidget* widget = line->itemAt(i)->widget();
        if (widget == this)
            return before;
        if (auto* label = qobject_cast<QLabel*>(widget); label && !label->isHidden() && !shownText(*label).isEmpty())
            before = shownText(*label);
    }
    return {};
}

bool InfoButton::event(QEvent* event)
{
    // Placed in its row (shown), the button learns what it is beside.
    if (event->type() == QEvent::Show && !m_subjectGiven) {
        const QString beside = labelBeside();
        if (beside != m_subject) {
            m_subject = beside;
            applyName();
        }
    }
    return QAbstractButton::event(event);
}

InfoButton* InfoButton::questionMark(const QString& text, QWidget* parent)
{
    auto* button = new InfoButton(text, 300, std::nullopt, parent);
    button->m_symbol = QStringLiteral("questionmark.circle");
    button->m_questionMark = true;
    return button;
}

void InfoButton::toggle()
{
    if (isInfoDisplayed()) {
        m_popover->close();
        return;
    }
    open();
}

void InfoButton::open()
{
    auto* popover = new QWidget(this, Qt::Popup);
    popover->setAttribute(Qt::WA_DeleteOnClose);
    auto* stack = new QVBoxLayout(popover);
    const int padding = m_questionMark ? 16 : 10; // the standard padding twice, or 10
    stack->setContentsMargins(padding, padding, padding, padding);
    stack->setSpacing(8);
    auto* label = new QLabel(m_text, popover);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    stack->addWidget(label);
    if (m_action) {
        auto* link = new QPushButton(m_action->title, popover);
        link->setFlat(true);
        KitFocusRing::attach(link, 4);
        link->setCursor(Qt::PointingHandCursor);
        link->setStyleSheet(QStringLiteral("QPushButton { color: palette(link); border: none; text-align: left; }"));
        const std::function<void()> perform = m_action->perform;
        connect(link, &QPushButton::clicked, popover, [popover, perform] {
            popover->close(); // first close, then the action
            if (perform)
                perform();
        });
        stack->addWidget(link, 0, Qt::AlignLeft);
    }
    if (m_width)
        popover->setFixedWidth(*m_width);
    popover->adjustSize();
    // Beside the button's trailing edge, vertically centred on it.
    const QPoint anchor = mapToGlobal(QPoint(width() + 4, height() / 2));
    popover->move(anchor.x(), anchor.y() - popover->height() / 2);
    m_popover = popover;
    popover->show();
}

void InfoButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor color =
        m_questionMark ? palette().color(QPalette::WindowText) : palette().color(QPalette::PlaceholderText);
    SymbolIcons::paint(p, QRectF(rect()), m_symbol, color);
}

} // namespace velm

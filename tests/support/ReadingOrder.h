#pragma once

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace velm::test {

/// The widgets Tab visits inside `root`, in Qt's own order: the focus chain
/// from `root`, keeping what Qt's Tab would stop at (takes Tab focus, shown,
/// enabled, no focus proxy).
inline QList<QWidget*> tabChain(QWidget* root)
{
    QList<QWidget*> chain;
    for (QWidget* widget = root->nextInFocusChain(); widget && widget != root; widget = widget->nextInFocusChain()) {
        if (!root->isAncestorOf(widget) || !widget->isVisible() || !widget->isEnabled() || widget->focusProxy())
            continue;
        if ((widget->focusPolicy() & Qt::TabFocus) != Qt::TabFocus)
            continue;
        if (chain.contains(widget))
            break;
        chain << widget;
    }
    return chain;
}

/// How a failure names a widget: its accessible name, else its object name,
/// with its class.
inline QString describeWidget(const QWidget* widget)
{
    QString name = widget->accessibleName();
    if (name.isEmpty())
        name = widget->objectName();
    return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(widget->metaObject()->className()), name);
}

/// The stops of `chain` a screen reader would read without a name (an
/// unnamed "filler"), each described.
inline QStringList unnamedTabStops(const QList<QWidget*>& chain)
{
    QStringList unnamed;
    for (QWidget* widget : chain) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
        if (!face || face->text(QAccessible::Name).trimmed().isEmpty())
            unnamed << QStringLiteral("%1 (role %2)").arg(describeWidget(widget)).arg(face ? int(face->role()) : -1);
    }
    return unnamed;
}

/// Where `widget` sits on screen as laid out, every scrolling area counted
/// at its top: a walk that scrolled the page as it went reads the same.
inline QRect globalRect(const QWidget* widget)
{
    QPoint at;
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (w->isWindow()) {
            at += w->mapToGlobal(QPoint(0, 0));
            break;
        }
        const QWidget* parent = w->parentWidget();
        const auto* area = parent ? qobject_cast<const QAbstractScrollArea*>(parent->parentWidget()) : nullptr;
        if (!area || area->viewport() != parent)
            at += w->pos();
    }
    return QRect(at, widget->size());
}

/// The steps of `chain` that go against reading order: the next widget above
/// the row of the one before, or left of it on the same row. Two widgets
/// share a row when either's vertical middle lies within the other. A step
/// between a widget and an area enclosing it (a scroll area and its
/// content, or a bar floating over it) has no reading order and passes.
inline QStringList readingOrderBreaks(const QList<QWidget*>& chain)
{
    QStringList breaks;
    for (qsizetype i = 1; i < chain.size(); ++i) {
        const QRect before = globalRect(chain[i - 1]);
        const QRect next = globalRect(chain[i]);
        if (before.contains(next) || next.contains(before))
            continue;
        const bool sameRow = (next.center().y() >= before.top() && next.center().y() <= before.bottom()) ||
                             (before.center().y() >= next.top() && before.center().y() <= next.bottom());
        const bool backwards = sameRow ? next.left() < before.left() : next.center().y() < before.center().y();
        if (backwards)
            breaks << QStringLiteral("%1 at (%2,%3) then %4 at (%5,%6)")
                          .arg(describeWidget(chain[i - 1]))
                          .arg(before.left())
                          .arg(before.top())
                          .arg(describeWidget(chain[i]))
                          .arg(next.left())
                          .arg(next.top());
    }
    return breaks;
}

} // namespace velm::test

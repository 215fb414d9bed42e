#include "ui/markdown/MarkdownEditorAccessible.h"

#include "ui/kit/KitAccessibility.h"
#include "ui/markdown/LazyDocumentLayout.h"
#include "ui/markdown/MarkdownEditorWidget.h"
#include "ui/markdown/MarkdownTableAccessible.h"
#include "ui/markdown/MarkdownTaskAccessible.h"
#include "ui/markdown/MarkdownTextEdit.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QScrollBar>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace velm {

namespace {

/// The glyphs of document positions [start, end) in the viewport: on each
/// line they cross, from the first one's left edge to the last one's right,
/// not the whole line.
QRect textExtents(const MarkdownTextEdit& edit, int start, int end)
{
    QRect united;
    QTextCursor cursor(edit.document());
    for (QTextBlock block = edit.document()->findBlock(start); block.isValid() && block.position() < end;
         block = block.next()) {
        // The lazy layout makes a block's lines only when asked for them.
        if (LazyDocumentLayout* lazy = LazyDocumentLayout::of(edit.document()))
            (void)lazy->blockBoundingRect(block);
        const QTextLayout* layout = block.layout();
        if (!layout)
            continue;
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const int lineStart = block.position() + line.textStart();
            const int from = std::max(start, lineStart);
            const int to = std::min(end, lineStart + line.textLength());
            if (from >= to)
                continue;
            cursor.setPosition(from);
            const QRect caret = edit.cursorRect(cursor);
            // The caret at the first glyph tells where the line sits in the viewport.
            const qreal width = line.cursorToX(to - block.position()) - line.cursorToX(from - block.position());
            united |= QRect(caret.left(), caret.top(), std::max(1, int(std::lround(width))), caret.height());
        }
    }
    return united;
}

/// One link of the rendered text: read by its text, opened by its action.
/// Its name is the text shown when it was made: reading the editor's text
/// again could rebuild the editor's children and delete this one while a
/// screen reader is still asking it.
class MarkdownLinkAccessible : public QAccessibleInterface,
                               public QAccessibleActionInterface,
                               public QAccessibleHyperlinkInterface {
public:
    MarkdownLinkAccessible(MarkdownEditorAccessible* editor, MarkdownRenderedText::Link link, QString name)
        : m_editor(editor), m_link(std::move(link)), m_name(std::move(name))
    {
    }

    bool isValid() const override { return m_editor && m_editor->isValid(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_editor->window(); }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return m_editor; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name: return m_name;
        case QAccessible::Description:
        case QAccessible::Value: return m_link.target;
        default: return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        MarkdownTextEdit* edit = m_editor->edit();
        const QRect local = textExtents(*edit, m_link.documentStart, m_link.documentEnd);
        return local.isEmpty() ? QRect() : QRect(edit->viewport()->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::Link; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.linked = true;
        s.invisible = !m_editor->edit()->isVisible();
        s.offscreen = rect().isEmpty();
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface*>(this);
        if (type == QAccessible::HyperlinkInterface)
            return static_cast<QAccessibleHyperlinkInterface*>(this);
        return nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& actionName) override
    {
        if (actionName == pressAction() && isValid())
            m_editor->edit()->followLink((m_link.documentStart + m_link.documentEnd) / 2,
                                         {m_link.documentStart, m_link.documentEnd - m_link.documentStart},
                                         m_link.target);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    QString anchor() const override { return text(QAccessible::Name); }
    QString anchorTarget() const override { return m_link.target; }
    int startIndex() const override { return m_link.textStart; }
    int endIndex() const override { return m_link.textEnd; }

private:
    MarkdownEditorAccessible* m_editor;
    MarkdownRenderedText::Link m_link;
    QString m_name;
};

} // namespace

MarkdownEditorAccessible::MarkdownEditorAccessible(MarkdownTextEdit* edit)
    : QAccessibleWidget(edit, QAccessible::EditableText)
{
}

MarkdownEditorAccessible::~MarkdownEditorAccessible()
{
    dropLinks();
    dropTasks();
    dropTables();
}

void MarkdownEditorAccessible::install()
{
    static const bool registered = [] {
        KitAccessibility::registerInterface("velm::MarkdownTextEdit", [](QObject* object) -> QAccessibleInterface* {
            return new MarkdownEditorAccessible(static_cast<MarkdownTextEdit*>(object));
        });
        return true;
    }();
    Q_UNUSED(registered);
}

MarkdownTextEdit* MarkdownEditorAccessible::edit() const
{
    return static_cast<MarkdownTextEdit*>(widget());
}

const MarkdownRenderedText& MarkdownEditorAccessible::rendered() const
{
    QTextDocument* document = edit()->document();
    if (document != m_document) {
        // A note swapped in: follow its changes from now on.
        if (m_document)
            QObject::disconnect(m_document, nullptr, &const_cast<QObject&>(m_watch), nullptr);
        m_document = document;
        m_rendered.reset();
        QObject::connect(document, &QTextDocument::contentsChange, &const_cast<QObject&>(m_watch),
                         [this](int, int, int) {
                             m_rendered.reset(); // restyled or edited: built again when next asked
                             notifyTaskStates();
                         });
    }
    const int caret = edit()->textCursor().position();
    if (!m_rendered || !m_rendered->covers(caret)) {
        dropLinks();
        dropTables();
        m_rendered = MarkdownRenderedText::build(*document, caret);
        pruneTasks();
    }
    return *m_rendered;
}

namespace {

MarkdownTaskAccessible* taskNode(QAccessible::Id id)
{
    return static_cast<MarkdownTaskAccessible*>(QAccessible::accessibleInterface(id));
}

} // namespace

void MarkdownEditorAccessible::pruneTasks() const
{
    const auto& shown = m_rendered->tasks();
    // An edit across two boxes can bring two children onto one box: one stays.
    QSet<int> taken;
    std::erase_if(m_tasks, [&](QAccessible::Id id) {
        const int box = taskNode(id)->boxStart();
        const bool kept =
            box >= 0 && !taken.contains(box) &&
            std::any_of(shown.begin(), shown.end(), [box](const auto& task) { return task.documentStart == box; });
        taken.insert(box);
        if (!kept)
            QAccessible::deleteAccessibleInterface(id);
        return !kept;
    });
}

void MarkdownEditorAccessible::dropTasks() const
{
    for (QAccessible::Id id : m_tasks)
        QAccessible::deleteAccessibleInterface(id);
    m_tasks.clear();
}

void MarkdownEditorAccessible::notifyTaskStates() const
{
    for (QAccessible::Id id : m_tasks)
        taskNode(id)->notifyIfCheckedChanged();
}

void MarkdownEditorAccessible::dropTables() const
{
    for (QAccessible::Id id : m_tables)
        if (id)
            QAccessible::deleteAccessibleInterface(id);
    m_tables.clear();
}

void MarkdownEditorAccessible::dropLinks() const
{
    for (QAccessible::Id id : m_links)
        if (id)
            QAccessible::deleteAccessibleInterface(id);
    m_links.clear();
}

void* MarkdownEditorAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::EditableTextInterface && !edit()->isReadOnly())
        return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State MarkdownEditorAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    s.multiLine = true;
    s.selectableText = true;
    s.readOnly = edit()->isReadOnly();
    s.editable = !edit()->isReadOnly();
    return s;
}

QString MarkdownEditorAccessible::text(QAccessible::Text t) const
{
    if ((t != QAccessible::Name && t != QAccessible::Description) || !edit()->accessibleName().isEmpty())
        return QAccessibleWidget::text(t);
    for (QWidget* host = edit()->parentWidget(); host; host = host->parentWidget()) {
        auto* editor = qobject_cast<MarkdownEditorWidget*>(host);
        if (!editor)
            continue;
        if (t == QAccessible::Description)
            return editor->placeholderLabel()->text();
        // The widget that holds the editor names what the notes are for.
        for (QWidget* named = editor; named && !named->isWindow(); named = named->parentWidget())
            if (!named->accessibleName().isEmpty())
                return named->accessibleName();
        break;
    }
    if (t == QAccessible::Description)
        return QAccessibleWidget::text(t);
    return QCoreApplication::translate("velm::MarkdownEditorAccessible", "Notes");
}

int MarkdownEditorAccessible::widgetChildCount() const
{
    return QAccessibleWidget::childCount();
}

int MarkdownEditorAccessible::childCount() const
{
    const MarkdownRenderedText& shown = rendered();
    return widgetChildCount() + int(shown.links().size() + shown.tasks().size() + shown.tables().size());
}

QAccessibleInterface* MarkdownEditorAccessible::child(int index) const
{
    const int widgets = widgetChildCount();
    if (index < widgets)
        return QAccessibleWidget::child(index);
    const auto& links = rendered().links();
    const int link = index - widgets;
    if (link < 0)
        return nullptr;
    if (link >= int(links.size())) {
        const auto& tasks = m_rendered->tasks();
        const int task = link - int(links.size());
        if (task >= int(tasks.size())) {
            const auto& tables = m_rendered->tables();
            const size_t table = size_t(task - int(tasks.size()));
            if (table >= tables.size())
                return nullptr;
            if (m_tables.size() < tables.size())
                m_tables.resize(tables.size(), 0);
            if (!m_tables[table])
                m_tables[table] = QAccessible::registerAccessibleInterface(
                    new MarkdownTableAccessible(const_cast<MarkdownEditorAccessible*>(this), tables[table]));
            return QAccessible::accessibleInterface(m_tables[table]);
        }
        const int box = tasks[size_t(task)].documentStart;
        for (QAccessible::Id id : m_tasks)
            if (taskNode(id)->boxStart() == box)
                return taskNode(id);
        auto* node = new MarkdownTaskAccessible(const_cast<MarkdownEditorAccessible*>(this), box);
        m_tasks.push_back(QAccessible::registerAccessibleInterface(node));
        return node;
    }
    if (m_links.size() < links.size())
        m_links.resize(links.size(), 0);
    if (!m_links[size_t(link)]) {
        const MarkdownRenderedText::Link& shown = links[size_t(link)];
        auto* node =
            new MarkdownLinkAccessible(const_cast<MarkdownEditorAccessible*>(this), shown,
                                       m_rendered->text().mid(shown.textStart, shown.textEnd - shown.textStart));
        m_links[size_t(link)] = QAccessible::registerAccessibleInterface(node);
    }
    return QAccessible::accessibleInterface(m_links[size_t(link)]);
}

int MarkdownEditorAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    for (size_t i = 0; i < m_links.size(); ++i)
        if (m_links[i] && QAccessible::accessibleInterface(m_links[i]) == child)
            return widgetChildCount() + int(i);
    for (size_t i = 0; i < m_tables.size(); ++i)
        if (m_tables[i] && QAccessible::accessibleInterface(m_tables[i]) == child)
            return widgetChildCount() + int(m_rendered->links().size() + m_rendered->tasks().size() + i);
    for (QAccessible::Id id : m_tasks) {
        if (taskNode(id) != child)
            continue;
        // Read before the text is brought up to date, which may delete it.
        const int box = taskNode(id)->boxStart();
        const MarkdownRenderedText& shown = rendered();
        if (std::find(m_tasks.begin(), m_tasks.end(), id) == m_tasks.end())
            return -1;
        const auto& tasks = shown.tasks();
        for (size_t i = 0; i < tasks.size(); ++i)
            if (tasks[i].documentStart == box)
                return widgetChildCount() + int(shown.links().size() + i);
        return -1;
    }
    return QAccessibleWidget::indexOfChild(child);
}

void MarkdownEditorAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = 0;
    const QTextCursor cursor = edit()->textCursor();
    if (selectionIndex != 0 || !cursor.hasSelection())
        return;
    const MarkdownRenderedText& shown = rendered();
    *startOffset = shown.textOffset(cursor.selectionStart());
    *endOffset = shown.textOffset(cursor.selectionEnd());
}

int MarkdownEditorAccessible::selectionCount() const
{
    return edit()->textCursor().hasSelection() ? 1 : 0;
}

void MarkdownEditorAccessible::addSelection(int startOffset, int endOffset)
{
    setSelection(0, startOffset, endOffset);
}

void MarkdownEditorAccessible::removeSelection(int selectionIndex)
{
    if (selectionIndex != 0)
        return;
    QTextCursor cursor = edit()->textCursor();
    cursor.clearSelection();
    edit()->setTextCursor(cursor);
}

void MarkdownEditorAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex != 0)
        return;
    const MarkdownRenderedText& shown = rendered();
    const int anchor = shown.documentPosition(startOffset);
    const int position = shown.documentPosition(endOffset);
    QTextCursor cursor(edit()->document());
    cursor.setPosition(anchor);
    cursor.setPosition(position, QTextCursor::KeepAnchor);
    edit()->setTextCursor(cursor);
}

int MarkdownEditorAccessible::cursorPosition() const
{
    return rendered().textOffset(edit()->textCursor().position());
}

void MarkdownEditorAccessible::setCursorPosition(int position)
{
    QTextCursor cursor = edit()->textCursor();
    cursor.setPosition(rendered().documentPosition(position));
    edit()->setTextCursor(cursor);
}

QString MarkdownEditorAccessible::text(int startOffset, int endOffset) const
{
    const QString& shown = rendered().text();
    const int start = std::clamp(startOffset, 0, int(shown.size()));
    const int end = endOffset < 0 ? int(shown.size()) : std::clamp(endOffset, start, int(shown.size()));
    return shown.mid(start, end - start);
}

int MarkdownEditorAccessible::characterCount() const
{
    return int(rendered().text().size());
}

QRect MarkdownEditorAccessible::characterRect(int offset) const
{
    const int position = rendered().documentPosition(offset);
    QTextCursor cursor(edit()->document());
    cursor.setPosition(position);
    QRect local = edit()->cursorRect(cursor);
    const QRect glyph = textExtents(*edit(), position, position + 1);
    if (!glyph.isEmpty())
        local = glyph;
    return QRect(edit()->viewport()->mapToGlobal(local.topLeft()), local.size());
}

int MarkdownEditorAccessible::offsetAtPoint(const QPoint& point) const
{
    const QPoint local = edit()->viewport()->mapFromGlobal(point);
    return rendered().textOffset(edit()->cursorForPosition(local).position());
}

void MarkdownEditorAccessible::scrollToSubstring(int startIndex, int endIndex)
{
    // Scrolled to, the caret left where the user put it.
    const MarkdownRenderedText& shown = rendered();
    const int start = shown.documentPosition(startIndex);
    const QRectF wanted = edit()->rangeRect(start, std::max(1, shown.documentPosition(endIndex) - start));
    if (wanted.isEmpty())
        return;
    const QRect visible = edit()->viewport()->rect();
    QScrollBar* bar = edit()->verticalScrollBar();
    if (wanted.top() < visible.top())
        bar->setValue(bar->value() + int(wanted.top()) - visible.top());
    else if (wanted.bottom() > visible.bottom())
        bar->setValue(bar->value() + int(std::min(wanted.bottom() - visible.bottom(), wanted.top() - visible.top())));
}

QString MarkdownEditorAccessible::attributes(int offset, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = std::clamp(offset, 0, characterCount());
    return {};
}

void MarkdownEditorAccessible::deleteText(int startOffset, int endOffset)
{
    replaceText(startOffset, endOffset, QString());
}

void MarkdownEditorAccessible::insertText(int offset, const QString& text)
{
    replaceText(offset, offset, text);
}

void MarkdownEditorAccessible::replaceText(int startOffset, int endOffset, const QString& text)
{
    MarkdownTextEdit* editor = edit();
    if (editor->isReadOnly())
        return;
    const MarkdownRenderedText& shown = rendered();
    const int count = int(shown.text().size());
    const int from = std::clamp(std::min(startOffset, endOffset), 0, count);
    const int to = endOffset < 0 ? count : std::clamp(std::max(startOffset, endOffset), from, count);
    int start = shown.documentPosition(from);
    int end = shown.documentPosition(to);
    if (from < to) {
        // A range from the first or to the last character takes the hidden
        // syntax before or after it too: "all the text" is all of it.
        const int last = editor->document()->characterCount() - 1;
        if (from == 0 && shown.documentStart() == 0)
            start = 0;
        if (to == count && shown.documentEnd() >= last)
            end = last;
    }
    // As an input method's commit: the editor's own edit path takes it, with
    // its editing rules, its undo history and the saving of the notes.
    QTextCursor cursor(editor->document());
    cursor.setPosition(start);
    editor->setTextCursor(cursor);
    QInputMethodEvent commit;
    commit.setCommitString(text, 0, end - start);
    QCoreApplication::sendEvent(editor, &commit);
}

} // namespace velm

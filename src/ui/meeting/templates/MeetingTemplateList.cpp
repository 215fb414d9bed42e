/*
 * Builds and updates a scrolling column of template rows, section headers and one separator.
 * `setSections` compares the keys and their grouping with the last ones it laid out, calls
 * `rebuild` only when those differ, then refills the rows' content and reapplies the selection
 * through `setSelection`. Row clicks and star clicks leave as signals carrying the key; the list
 * changes no selection by itself and waits for its owner to call back. `m_pieces` holds everything
 * in the layout in order, `m_order` just the rows, and `m_rows` finds a row by id; `rebuild`
 * refills all three together.
 */
#include "ui/meeting/templates/MeetingTemplateList.h"

#include "ui/kit/KitAccessibility.h"
#include "ui/kit/KitContainerAccessible.h"
#include "ui/kit/KitFocusRing.h"
#include "ui/kit/ThinScrollBar.h"
#include "ui/meeting/templates/MeetingTemplatesStyle.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace velm {

namespace {

// Built-in and custom rows share the "t:" prefix, so a template keeps its id when it changes
// between the two. Suggestions get their own: key "a" gives "t:a" for a template and "s:a" for a
// suggestion, and both can be listed at once.
QString rowId(MeetingTemplateRow::Kind kind, const QString& key)
{
    return (kind == MeetingTemplateRow::Kind::suggestion ? QStringLiteral("s:") : QStringLiteral("t:")) + key;
}

} // namespace

MeetingTemplateList::MeetingTemplateList(QWidget* parent) : QScrollArea(parent)
{
    // A list of its rows, moved through with the arrow keys once focused;
    // before the name, whose change event would make Qt's own interface.
    KitAccessibility::registerInterface("velm::MeetingTemplateList", [](QObject* object) -> QAccessibleInterface* {
        return new KitContainerAccessible(static_cast<QWidget*>(object), QAccessible::List);
    });
    setObjectName(QStringLiteral("MeetingTemplateList"));
    setAccessibleName(tr("Templates"));
    KitFocusRing::attach(this, 6);
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBar(new ThinScrollBar(this)); // the modal's own thin bar, no trough or arrows
    viewport()->setAutoFillBackground(false);
    m_content = new QWidget(this);
    m_content->setAutoFillBackground(false);
    m_layout = new QVBoxLayout(m_content);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(2);
    // The stretch stays the last layout item and takes up spare height, so a short list sits at
    // the top. `rebuild` inserts its pieces before it.
    m_layout->addStretch(1);
    setWidget(m_content);
}

MeetingTemplateRow* MeetingTemplateList::row(MeetingTemplateRow::Kind kind, const QString& key) const
{
    // An unknown id yields null. The kind is checked as well because the id does not tell built-in
    // from custom.
    MeetingTemplateRow* found = m_rows.value(rowId(kind, key));
    return found && found->kind() == kind ? found : nullptr;
}

QStringList MeetingTemplateList::headers() const
{
    QStringList texts;
    for (QWidget* piece : m_pieces)
        if (auto* label = qobject_cast<QLabel*>(piece))
            texts << label->text();
    return texts;
}

QLabel* MeetingTemplateList::header(const QString& text, int extraTop)
{
    auto* label = new QLabel(text, m_content);
    label->setObjectName(QStringLiteral("MeetingTemplateSectionHeader"));
    label->setTextFormat(Qt::PlainText);
    label->setFont(MeetingTemplatesStyle::font(font(), 11, QFont::Medium));
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, MeetingTemplatesStyle::secondary(palette()));
    label->setPalette(pal);
    // `extraTop` widens the gap above a header that follows other rows: "All templates" passes 8
    // and gets a top margin of 16, the others get 8.
    label->setContentsMargins(8, 8 + extraTop, 8, 4);
    // The compact column is narrower than "Suggested templates": the header
    // wraps rather than widening the list past its column.
    label->setWordWrap(true);
    label->setMinimumWidth(0);
    label->setAccessibleName(text);
    return label;
}

MeetingTemplateRow* MeetingTemplateList::makeRow(MeetingTemplateRow::Kind kind, const QString& key)
{
    auto* row = new MeetingTemplateRow(kind, key, m_content);
    // The key is captured by value. A row's key and kind are fixed when it is built, so these
    // connections stay right however often the row is reused.
    if (kind == MeetingTemplateRow::Kind::suggestion)
        connect(row, &QAbstractButton::clicked, this, [this, key] { emit suggestionClicked(key); });
    else
        connect(row, &QAbstractButton::clicked, this, [this, key] { emit templateClicked(key); });
    connect(row, &MeetingTemplateRow::starClicked, this, &MeetingTemplateList::starClicked);
    return row;
}

void MeetingTemplateList::setSections(const Sections& sections)
{
    // The signature is the section marks and keys in display order, for example "#builtin", "a",
    // "#starred", "b". Names, icons and prompts are left out, so editing them causes no rebuild.
    // Unstarring "b" puts it under "#unstarred", which changes the signature and moves the row.
    QStringList signature;
    auto sign = [&signature](const QString& section, const QList<MeetingTemplate>& entries) {
        if (entries.isEmpty())
            return;
        signature << section;
        for (const MeetingTemplate& entry : entries)
            signature << entry.key;
    };
    sign(QStringLiteral("#builtin"), sections.builtIns);
    sign(QStringLiteral("#starred"), sections.starred);
    sign(QStringLiteral("#unstarred"), sections.unstarred);
    sign(QStringLiteral("#suggested"), sections.suggestions);
    if (signature != m_signature) {
        m_signature = signature;
        rebuild(sections);
    }
    // Runs whether or not a rebuild happened: new rows get their first content here, and kept rows
    // drop the call when nothing they show has changed.
    auto fill = [this](MeetingTemplateRow::Kind kind, const QList<MeetingTemplate>& entries) {
        for (const MeetingTemplate& entry : entries)
            if (MeetingTemplateRow* found = m_rows.value(rowId(kind, entry.key)))
                found->setContent(entry.iconName, MeetingTemplate::localizedName(entry.name, entry.key),
                                  entry.isStarred);
    };
    fill(MeetingTemplateRow::Kind::builtIn, sections.builtIns);
    fill(MeetingTemplateRow::Kind::custom, sections.starred);
    fill(MeetingTemplateRow::Kind::custom, sections.unstarred);
    fill(MeetingTemplateRow::Kind::suggestion, sections.suggestions);
    // Rows made by `rebuild` start unselected, so the stored selection is applied again.
    setSelection(m_selectedKey, m_previewedKey);
}

void MeetingTemplateList::rebuild(const Sections& sections)
{
    // Rows whose key and kind stay are kept, so a hovered row keeps its star.
    QHash<QString, MeetingTemplateRow*> previous = std::move(m_rows);
    // A moved-from hash is only guaranteed to be valid, not empty, so it is cleared before being
    // refilled.
    m_rows.clear();
    for (QWidget* piece : std::as_const(m_pieces)) {
        m_layout->removeWidget(piece);
        // Rows only leave the layout here; they are still held in `previous` and may be placed
        // again below. Headers and separators are made anew each time. Hiding comes first because
        // `deleteLater` waits for the event loop, and the old piece would stay on screen until
        // then.
        if (!qobject_cast<MeetingTemplateRow*>(piece)) {
            piece->hide();
            piece->deleteLater();
        }
    }
    m_pieces.clear();
    m_order.clear();

    int at = 0;
    auto place = [&](QWidget* piece) {
        m_layout->insertWidget(at++, piece);
        m_pieces << piece;
        // A widget created under a parent that is already visible starts hidden.
        piece->show();
    };
    auto addRows = [&](MeetingTemplateRow::Kind kind, const QList<MeetingTemplate>& entries) {
        for (const MeetingTemplate& entry : entries) {
            const QString id = rowId(kind, entry.key);
            // `take` removes the row from `previous`, so whatever is left there at the end belongs
            // to no current entry.
            MeetingTemplateRow* row = previous.take(id);
            // A template moving between built-in and custom needs a row of the other kind.
            if (row && row->kind() != kind) {
                // The star toggle is created in the row's constructor according to its kind, so a
                // row cannot be converted. If "t:x" was built-in and is now starred, the old row
                // goes and `makeRow` supplies a custom one.
                row->hide();
                row->deleteLater();
                row = nullptr;
            }
            if (!row)
                row = makeRow(kind, entry.key);
            m_rows.insert(id, row);
            m_order << row;
            place(row);
        }
    };
    addRows(MeetingTemplateRow::Kind::builtIn, sections.builtIns);
    if (!sections.starred.isEmpty()) {
        place(header(tr("My templates"), 0));
        addRows(MeetingTemplateRow::Kind::custom, sections.starred);
    }
    if (!sections.unstarred.isEmpty()) {
        place(header(tr("All templates"), 8));
        addRows(MeetingTemplateRow::Kind::custom, sections.unstarred);
    }
    if (!sections.suggestions.isEmpty()) {
        // The line is wrapped in a widget with 4 pixel margins, making one piece 9 pixels high
        // that the next rebuild can remove as a whole.
        auto* separator = new QWidget(m_content);
        separator->setObjectName(QStringLiteral("MeetingTemplateSeparator"));
        auto* around = new QVBoxLayout(separator);
        around->setContentsMargins(0, 4, 0, 4);
        auto* line = new QFrame(separator);
        line->setFixedHeight(1);
        line->setAutoFillBackground(true);
        QPalette linePalette = line->palette();
        linePalette.setColor(QPalette::Window, MeetingTemplatesStyle::quaternary(palette()));
        line->setPalette(linePalette);
        around->addWidget(line);
        place(separator);
        place(header(tr("Suggested templates"), 0));
        addRows(MeetingTemplateRow::Kind::suggestion, sections.suggestions);
    }
    // These rows' entries are gone from the sections. They are already out of `m_rows`, `m_order`
    // and `m_pieces`, so nothing here reaches them while deletion is pending.
    for (MeetingTemplateRow* stale : std::as_const(previous)) {
        stale->hide();
        stale->deleteLater();
    }
}

void MeetingTemplateList::setSelection(const QString& selectedKey, const std::optional<QString>& previewedKey)
{
    m_selectedKey = selectedKey;
    m_previewedKey = previewedKey;
    for (MeetingTemplateRow* row : std::as_const(m_order)) {
        // With "a" selected and suggestion "b" previewed, only row "b" is marked. Once the preview
        // is nullopt, "a" is marked again, since the selected key was kept. An empty previewed key
        // still counts as a preview, because the test is whether the optional holds a value.
        const bool selected = row->kind() == MeetingTemplateRow::Kind::suggestion
                                  ? previewedKey && *previewedKey == row->key()
                                  : !previewedKey && row->key() == selectedKey;
        row->setSelected(selected);
    }
}

} // namespace velm

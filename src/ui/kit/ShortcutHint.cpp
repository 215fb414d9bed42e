/*
 * Shows a shortcut as a row of key caps with a caption beside it. The constructor leaves the cap
 * row empty, connects shortcutsChanged to refresh() and calls it once, so the first fill and later
 * changes take the same path. refresh() and setVisible() share m_requestedVisible: the widget
 * shows only while it has caps, and the caller's last request outlives a spell without them.
 */
#include "ui/kit/ShortcutHint.h"

#include "input/ShortcutManager.h"
#include "ui/kit/KeyView.h"

#include <QHBoxLayout>
#include <QLabel>

namespace velm {

namespace {
constexpr qreal kEntranceScale = 0;
constexpr qreal kEntranceBlur = 10;
} // namespace

ShortcutHint::ShortcutHint(VLKeyboardShortcutName shortcut, const QString& label, ShortcutManager& manager,
                           QWidget* parent)
    : WidgetBase(parent), m_shortcut(std::move(shortcut)), m_manager(manager)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(6);
    m_keyRow = new QHBoxLayout;
    m_keyRow->setContentsMargins(0, 0, 0, 0);
    m_keyRow->setSpacing(4);
    row->addLayout(m_keyRow);
    row->setAlignment(m_keyRow, Qt::AlignVCenter);
    m_caption = new QLabel(label, this);
    QFont font = m_caption->font();
    font.setPixelSize(12);
    m_caption->setFont(font);
    m_caption->setTextFormat(Qt::PlainText);
    m_caption->setForegroundRole(QPalette::PlaceholderText);
    row->addWidget(m_caption, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    connect(&m_manager, &ShortcutManager::shortcutsChanged, this, &ShortcutHint::refresh);
    refresh();
}

void ShortcutHint::refresh()
{
    // The first stored shortcut of that name decides, as the manager reads it.
    const QStringList labels = m_manager.displayString(m_shortcut);
    m_labels = labels;
    // Caps are known by their label: one that stays keeps its place at rest,
    // a new one springs in.
    QList<KeyView*> previous = m_keys;
    m_keys.clear();
    for (const QString& label : labels) {
        KeyView* key = nullptr;
        for (qsizetype i = 0; i < previous.size(); ++i) {
            if (previous.at(i)->label() == label) {
                // Taken out of `previous`, a cap cannot be matched twice, so a repeated label gets
                // a cap of its own.
                key = previous.takeAt(i);
                break;
            }
        }
        if (!key)
            key = new KeyView(label, kKeyHeight, kKeyRadius, kEntranceScale, kEntranceBlur, this);
        // Re-adding each cap at the end gives the row the order of `labels`: from A B to B C, B
        // moves behind A, C follows, and A is deleted below.
        m_keyRow->removeWidget(key);
        m_keyRow->addWidget(key, 0, Qt::AlignVCenter);
        m_keys.append(key);
    }
    for (KeyView* gone : previous)
        delete gone;
    for (KeyView* key : m_keys)
        key->show();
    // Without a request so far, a hint with a parent shows itself and a top-level one stays
    // hidden. The base setVisible() is called below so that m_requestedVisible keeps only what
    // callers asked for.
    const bool wanted = m_requestedVisible.value_or(parentWidget() != nullptr);
    if (m_keys.isEmpty())
        QWidget::setVisible(false);
    else if (isHidden() && wanted)
        QWidget::setVisible(true);
    updateGeometry();
}

void ShortcutHint::setVisible(bool visible)
{
    m_requestedVisible = visible;
    QWidget::setVisible(visible && !m_keys.isEmpty());
}

} // namespace velm

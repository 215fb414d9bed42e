#pragma once

#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

namespace velm {

/// What an application-wide key filter of the content views acts on:
/// Ctrl+C and Ctrl+A (the keypad modifier aside), each press once.
class ViewCopyKeys {
public:
    enum class Chord { none, copy, selectAll };

    /// The chord of a press reaching `widget`, or `none` when it is another
    /// key or the same press travelling on: a press that nobody takes goes
    /// from the focus widget up to its parents, and counts only at the first.
    Chord chordOf(QWidget* widget, const QKeyEvent* key)
    {
        const bool travelling = key == m_last.event && m_last.widget && widget->isAncestorOf(m_last.widget) &&
                                key->key() == m_last.key && key->modifiers() == m_last.modifiers &&
                                key->timestamp() == m_last.timestamp;
        m_last = {key, widget, key->key(), key->modifiers(), key->timestamp()};
        if (travelling || (key->modifiers() & ~Qt::KeypadModifier) != Qt::ControlModifier)
            return Chord::none;
        if (key->key() == Qt::Key_C)
            return Chord::copy;
        return key->key() == Qt::Key_A ? Chord::selectAll : Chord::none;
    }

private:
    struct Seen {
        const QEvent* event = nullptr;
        QPointer<QWidget> widget;
        int key = 0;
        Qt::KeyboardModifiers modifiers;
        quint64 timestamp = 0;
    } m_last;
};

} // namespace velm

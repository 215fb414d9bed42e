#pragma once

#include <QObject>
#include <QSet>
#include <QStringList>

#include <optional>

namespace velm {

class DelayScheduler;

/// The mode switcher's keyboard rules: the highlight moved by the arrow
/// shortcuts (wrapping at both ends), a row chosen by number, Return or a
/// click, and the hand-over of the chosen mode 0.3 s later. The chosen
/// mode's key is taken at the choice: a list that changes meanwhile (a file
/// sync, a deletion) never hands over another mode, and a mode that is gone
/// by then hands over nothing. Main thread only.
class ModeSwitchNavigation : public QObject {
    Q_OBJECT
public:
    static constexpr double kHandOverSeconds = 0.3;

    explicit ModeSwitchNavigation(DelayScheduler& scheduler, QObject* parent = nullptr);

    /// The rows' mode keys, in the list's order.
    QStringList modeKeys() const { return m_keys; }
    void setModeKeys(const QStringList& keys);

    int hoverIndex() const { return m_hoverIndex; }
    /// The rows drawn highlighted: the keyboard's row and any row under the
    /// pointer. Moving the keyboard highlight clears the others.
    bool isHighlighted(const QString& key) const { return m_highlighted.contains(key); }
    /// The pointer entered (true) or left (false) a row; the keyboard's
    /// position stays where it is.
    void setRowHovered(const QString& key, bool hovered);
    /// The row whose hand-over is pending; it shows the checkmark meanwhile.
    std::optional<int> selectionIndex() const { return m_selectionIndex; }

    /// Moves the highlight; out of range it stays and the attempt is logged.
    void setHoverIndex(int index);
    void navigateUp();
    void navigateDown();
    /// "modeSelect": chooses row `number` (1-based); out of range is ignored.
    void selectRow(int number);
    /// "actionSubmit": chooses the highlighted row.
    void submit() { selectRow(m_hoverIndex + 1); }
    /// The switcher came on screen: the first row is highlighted.
    void shown() { setHoverIndex(0); }

    /// The key-cap text of row `index`: "1" to "9", "0" for the tenth, none after.
    static QString keyCapLabel(int index);

signals:
    void hoverIndexChanged();
    void highlightChanged();
    void selectionIndexChanged();
    /// The chosen mode, handed over after kHandOverSeconds.
    void modeChosen(const QString& key);

private:
    DelayScheduler& m_scheduler;
    QStringList m_keys;
    int m_hoverIndex = 0;
    QSet<QString> m_highlighted;
    std::optional<int> m_selectionIndex;
};

} // namespace velm

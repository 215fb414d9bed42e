#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace velm {

/// The notes' texts (editors and title fields) that a card laid over the
/// meeting window freezes: while covered they can be neither edited nor
/// selected. Each text enrols itself with the registry of the window content
/// it sits in, with the function that freezes it and gives it back its own
/// state, so the registry never has to find texts by their kind. Main thread only.
class MeetingCoveredTexts final : public QObject {
    Q_OBJECT
public:
    /// Called with true to freeze, with false to give the text back what its
    /// own state says (editable or not, selectable).
    using Cover = std::function<void(bool covered)>;

    /// Texts inside `host` (at any depth) find this registry.
    explicit MeetingCoveredTexts(QWidget& host);
    ~MeetingCoveredTexts() override;

    /// The registry of the content `widget` sits in; none outside one.
    static MeetingCoveredTexts* of(const QWidget& widget);
    /// Enrols `text` with the registry around it, once; a text that enrols
    /// while the content is covered is frozen at once. Returns false when no
    /// registry is around it (yet).
    static bool enrol(QWidget& text, Cover cover);

    void add(QWidget& text, Cover cover);
    bool contains(const QWidget& text) const;
    int count() const;
    bool isCovered() const { return m_covered; }
    /// Freezes every enrolled text, or gives each back its own state, at once.
    void setCovered(bool covered);

private:
    struct Entry {
        QPointer<QWidget> text;
        Cover cover;
    };
    QList<Entry> m_entries;
    bool m_covered = false;
};

} // namespace velm

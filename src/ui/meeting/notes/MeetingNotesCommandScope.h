#pragma once

#include <QString>
#include <QUuid>

namespace velm {

/// What one notes editor keeps across updates: its identity, from which the
/// names of its four commands are made. Every editor has its own id, so a
/// command posted for one editor never reaches another.
class MeetingNotesCommandScope {
public:
    MeetingNotesCommandScope() : m_id(QUuid::createUuid()) {}
    explicit MeetingNotesCommandScope(const QUuid& id) : m_id(id) {}

    const QUuid& id() const { return m_id; }
    /// "MeetingNotes.<ID>.<word>", the id upper-case without braces.
    QString commandName(const QString& word) const;

private:
    QUuid m_id;
};

} // namespace velm

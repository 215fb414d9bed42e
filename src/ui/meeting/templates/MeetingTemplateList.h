#pragma once

#include "meeting/notes/MeetingTemplate.h"
#include "ui/meeting/templates/MeetingTemplateRow.h"

#include <QHash>
#include <QList>
#include <QScrollArea>

#include <optional>

class QLabel;
class QVBoxLayout;

namespace velm {

/// The left column's scrolling list: the built-in templates without a
/// header, "My templates" (starred), "All templates" (not starred), and the
/// suggestions under a separator. Rows are kept across updates so that
/// typing in a template (which republishes the whole list) only repaints.
/// Main thread only.
class MeetingTemplateList : public QScrollArea {
    Q_OBJECT
public:
    struct Sections {
        QList<MeetingTemplate> builtIns;
        QList<MeetingTemplate> starred;
        QList<MeetingTemplate> unstarred;
        QList<MeetingTemplate> suggestions;
    };

    explicit MeetingTemplateList(QWidget* parent = nullptr);

    void setSections(const Sections& sections);
    /// A template row is selected when no suggestion is previewed and its key
    /// is `selectedKey`; a suggestion row when it is the previewed one.
    void setSelection(const QString& selectedKey, const std::optional<QString>& previewedKey);

    /// The rows in list order, and the section headers shown.
    QList<MeetingTemplateRow*> rows() const { return m_order; }
    MeetingTemplateRow* row(MeetingTemplateRow::Kind kind, const QString& key) const;
    QStringList headers() const;

signals:
    void templateClicked(const QString& key);
    void suggestionClicked(const QString& key);
    void starClicked(const QString& key);

private:
    void rebuild(const Sections& sections);
    QLabel* header(const QString& text, int extraTop);
    MeetingTemplateRow* makeRow(MeetingTemplateRow::Kind kind, const QString& key);

    QWidget* m_content;
    QVBoxLayout* m_layout;
    QStringList m_signature;
    QList<QWidget*> m_pieces;
    QList<MeetingTemplateRow*> m_order;
    QHash<QString, MeetingTemplateRow*> m_rows;
    QString m_selectedKey;
    std::optional<QString> m_previewedKey;
};

} // namespace velm

#pragma once

#include "ui/markdown/MentionPopup.h"

#include "velmomarkdown/TextRange.h"
#include "velmomarkdown/ThemeColor.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <optional>

namespace velm {

class MarkdownEditorCoordinator;

/// An "@" and the start of a name being typed: from the "@" to the caret.
struct MentionQuery {
    velmomarkdown::TextRange range;
    QString text;
    friend bool operator==(const MentionQuery&, const MentionQuery&) = default;
};

/// The query before `caret` on its line: "@" after a non-alphanumeric (or
/// the text's start), single spaces allowed inside, no longer than `maxLength`.
std::optional<MentionQuery> mentionQuery(QStringView text, int caret, int maxLength);
/// Names starting with the query, then names containing it, each sorted;
/// all names for an empty query. Case is ignored; no pattern is built from it.
QStringList mentionCandidates(const QString& query, const QStringList& names);

/// The mention list of one editor: refreshed after every text and
/// selection pass, shown below the typed query and clamped to the screen
/// with the floating panels' geometry, driven by the keys the coordinator
/// hands it. Up and Down move over the shown rows only, so Return always
/// inserts a name the user sees. Hidden when the application loses the
/// focus. Main thread only.
class MentionCompletionController : public QObject {
    Q_OBJECT
public:
    explicit MentionCompletionController(MarkdownEditorCoordinator& editor);
    ~MentionCompletionController() override;

    void refresh(const QHash<QString, velmomarkdown::ThemeColor>& names);
    /// Up, Down, Return, Enter, Tab and Escape while the list shows; true when consumed.
    bool handleKey(int key);
    void dismiss();

    bool isShown() const;
    MentionPopup* popup() const { return m_popup; }
    const QStringList& rows() const { return m_rows; }
    int selection() const { return m_selection; }

private:
    void show(const QHash<QString, velmomarkdown::ThemeColor>& names);
    void render();
    void accept(const QString& name);

    MarkdownEditorCoordinator& m_editor;
    QPointer<MentionPopup> m_popup;
    QStringList m_rows;
    int m_selection = 0;
    std::optional<MentionQuery> m_query;
    QHash<QString, velmomarkdown::ThemeColor> m_colors;
    // The name just inserted: its own query would offer it again and take
    // the next Return.
    std::optional<MentionQuery> m_accepted;
};

} // namespace velm

#pragma once

#include "velmomarkdown/TextRange.h"

#include <QHash>
#include <QObject>
#include <QRectF>
#include <QString>

#include <functional>
#include <vector>

namespace velm {

class MarkdownEditorCoordinator;
class SpellChecker;

/// The editor's spelling marks: words of the shown paragraphs that the
/// spell checker does not know, underlined in a mark layer of their own (so
/// restyles leave them alone), never inside code, formulas or links. Checks
/// run once per turn of the event loop after edits and scrolling, over the
/// visible paragraphs only, with each word's answer remembered. Main thread only.
class MarkdownSpellMarker : public QObject {
    Q_OBJECT
public:
    explicit MarkdownSpellMarker(MarkdownEditorCoordinator& editor);

    /// None turns the marks off.
    void setChecker(SpellChecker* checker, const QString& language);
    void setEnabled(bool enabled);
    /// The text edit's viewport rectangle that is on screen; none: all of it.
    std::function<QRectF()> visibleRect;

    /// Checks again on the next turn of the event loop.
    void schedule();
    /// Checks now.
    void update();
    const std::vector<velmomarkdown::TextRange>& marks() const { return m_marks; }

private:
    bool isKnown(const QString& word);

    MarkdownEditorCoordinator& m_editor;
    SpellChecker* m_checker = nullptr;
    QString m_language;
    bool m_enabled = true;
    bool m_scheduled = false;
    QHash<QString, bool> m_known;
    std::vector<velmomarkdown::TextRange> m_marks;
};

} // namespace velm

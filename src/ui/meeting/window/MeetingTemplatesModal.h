#pragma once

#include <QSizeF>
#include <QWidget>

#include <functional>
#include "ui/kit/WidgetBase.h"

class QLabel;

namespace velm {

class MeetingModalCloseButton;

/// The card in which the user looks through, edits and creates summary
/// templates and applies one to the meeting: a heading, the templates
/// editor the window is given, and a close button in its top trailing
/// corner. Applying a template closes it; so does the close button.
/// Main thread only.
class MeetingTemplatesModal final : public WidgetBase {
    Q_OBJECT
public:
    using Apply = std::function<void(const QString& templateKey)>;
    /// Makes the editor inside the card: its parent, whether the card is
    /// compact, whether the editor starts a new template as it appears, and
    /// what applying a template does.
    using EditorFactory = std::function<QWidget*(QWidget* parent, bool compact, bool createOnAppear, Apply apply)>;

    static constexpr qreal kCornerRadius = 14;
    static constexpr qreal kCompactBelow = 560;

    /// `onApply` (may be empty) runs before the card closes through `dismiss`.
    MeetingTemplatesModal(const EditorFactory& makeEditor, bool compact, bool createOnAppear, Apply onApply,
                          std::function<void()> dismiss, QWidget* parent = nullptr);

    bool isCompact() const { return m_compact; }
    QWidget* editor() const { return m_editor; }
    MeetingModalCloseButton* closeButton() const { return m_close; }
    QLabel* title() const { return m_title; }
    QLabel* description() const { return m_description; }

    /// The card's size in a content of `content`: its margin is 24 points
    /// below 560 points of width, else 56, and it stays between 320 × 300
    /// and 900 × 660.
    static QSizeF cardSize(QSizeF content);
    static bool isCompactIn(QSizeF content) { return content.width() < kCompactBelow; }
    static QString descriptionText(bool compact);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool m_compact;
    QLabel* m_title;
    QLabel* m_description;
    QWidget* m_editor = nullptr;
    MeetingModalCloseButton* m_close;
};

} // namespace velm

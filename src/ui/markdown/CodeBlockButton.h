#pragma once

#include <QAbstractButton>
#include <QRectF>
#include <QString>

#include <optional>
#include "ui/kit/WidgetBase.h"

namespace velm {

/// A fenced code block the editor shows, as the embedder gets it.
struct CodeBlockSelection {
    int id = 0;
    QRectF rect;
    std::optional<QString> language;
    QString code;
    friend bool operator==(const CodeBlockSelection&, const CodeBlockSelection&) = default;
};

/// The copy pill an embedder lays over a code block's top-trailing corner:
/// the language in capitals and the copy symbol on black at 0.3. It keeps no
/// state; a click emits clicked() and the embedder copies.
class CodeBlockButton : public ButtonBase {
    Q_OBJECT
public:
    CodeBlockButton(const CodeBlockSelection& selection, double topInset, double trailingInset,
                    QWidget* parent = nullptr);

    QSize sizeHint() const override;
    /// Puts the pill at the block's top-trailing corner, insets inside it.
    void place();
    const CodeBlockSelection& selection() const { return m_selection; }
    /// The label's text, empty without a language.
    QString languageText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont labelFont() const;

    CodeBlockSelection m_selection;
    double m_topInset;
    double m_trailingInset;
};

} // namespace velm

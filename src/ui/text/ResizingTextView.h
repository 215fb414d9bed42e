#pragma once

#include <QColor>
#include <QMargins>
#include <QWidget>

#include <functional>
#include <optional>
#include "ui/kit/WidgetBase.h"

class QPlainTextEdit;
class QVariantAnimation;

namespace velm {

class ResizingTextEdit;

/// The multi-line editor of the forms: a frameless plain-text editor in a
/// painted box (fill, hairline border, animated focus ring) whose height
/// follows its text up to an optional line limit; the last permitted line
/// ends with an ellipsis when the text goes on. Read-only, it is plain
/// selectable text without chrome. The height comes from a measuring
/// document of its own, never from the shown one. Main thread only.
class ResizingTextView : public WidgetBase {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(bool focused READ isFocused NOTIFY focusedChanged)
public:
    explicit ResizingTextView(QWidget* parent = nullptr);
    ~ResizingTextView() override;

    QString text() const;
    /// The model's text; the user's selection is kept where it still fits.
    void setText(const QString& text);
    void setPlaceholder(const QString& placeholder);

    void setEditable(bool editable);
    bool isEditable() const { return m_editable; }
    /// Editable and scrollable: the box takes the height offered and the
    /// text scrolls inside it. Otherwise it hugs its text and wheel events
    /// go to the enclosing scroll area.
    void setScrollable(bool scrollable);
    void setSelectable(bool selectable);
    /// 0 means no limit.
    void setLineLimit(int lines);
    int lineLimit() const { return m_lineLimit; }
    void setTextFont(const QFont& font);
    void setCanHaveNewLineCharacters(bool allowed);
    /// Editable with line breaks, the box keeps room for the next line
    /// before it is typed; a heading that must hug its text turns it off.
    void setReservesNextLine(bool reserves);
    void setForegroundColor(std::optional<QColor> color);
    void setBackgroundColor(std::optional<QColor> color);
    void setStrokeColor(std::optional<QColor> color);
    void setGreedyWidth(bool greedy);
    void setCornerRadius(qreal radius);
    void setContentPadding(const QMargins& padding);
    void setShowsFocusRing(bool shows);
    void setFocusesNextByTab(bool moves);
    /// Return, Tab and Shift+Tab: true means handled.
    void setOnInsertNewline(std::function<bool()> action);
    void setOnTab(std::function<bool()> action);
    void setOnBacktab(std::function<bool()> action);

    bool isFocused() const { return m_focused; }
    /// The focus ring's strength, 0…1 (fades in over 0.2 s, gone at once).
    qreal focusRing() const { return m_ring; }
    /// True while the shown text is cut at the line limit.
    bool isTruncated() const;

    QPlainTextEdit* editor() const;

    /// Effective colours: the caller's, else the appearance's defaults.
    QColor effectiveForeground() const;
    QColor effectiveBackground() const;
    QColor effectiveStroke() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr int kRingOutset = 2; ///< room for the ring's outer half

signals:
    /// The user changed the text.
    void textChanged(const QString& text);
    void focusedChanged(bool focused);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    friend class ResizingTextEdit;
    void onFocusChanged(bool focused);
    void refresh();
    QMargins padding() const;
    qreal measuredTextHeight(int textWidth) const;
    bool isDark() const;

    ResizingTextEdit* m_edit;
    QVariantAnimation* m_ringAnimation;
    QString m_placeholder;
    bool m_editable = true;
    bool m_scrollable = false;
    bool m_selectable = true;
    int m_lineLimit = 0;
    bool m_newLines = true;
    bool m_reservesNextLine = true;
    std::optional<QColor> m_foreground, m_background, m_stroke;
    bool m_greedy = false;
    qreal m_cornerRadius = 8;
    QMargins m_padding{8, 6, 8, 6};
    bool m_showsRing = true;
    bool m_tabMovesFocus = true;
    bool m_focused = false;
    qreal m_ring = 0;
};

} // namespace velm

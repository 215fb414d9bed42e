#pragma once

#include "ui/onboarding/practice/PracticeReplies.h"

#include <QHash>
#include <QList>
#include <QWidget>

#include <array>
#include <memory>
#include "ui/kit/WidgetBase.h"

class QTextLayout;

namespace velm {

/// The painted content of the practice chat's thread: the opening message,
/// then one row per message (avatar, name, time, wrapped text), then room
/// for the composer. Text wraps between graphemes, never inside one. It
/// paints only what its viewport shows and fades it out under the top edge
/// and above the composer. Main thread only.
class PracticeChatThread : public WidgetBase {
    Q_OBJECT
public:
    explicit PracticeChatThread(QWidget* parent = nullptr);

    void setOpening(const ChatMessage& opening);
    void setMessages(const QList<ChatMessage>& messages);
    void setYouLabel(const QString& label);
    /// The user's avatar colours (inner, middle, outer).
    void setYouPalette(const std::array<QColor, 3>& palette);
    /// Room kept clear at the bottom (the composer and its inset).
    void setBottomReserve(qreal reserve);
    /// How far a newly added row has arrived (0 below its place and clear, 1 in place).
    void setArrival(const QUuid& id, qreal progress);

    /// Height of the content for `width`.
    int contentHeight(int width) const;
    /// The rows' rectangles for the current width, opening message first.
    QList<QRectF> rowRects() const;
    /// The rows' texts in the same order: the opening, then the messages.
    QStringList rowTexts() const;

    static constexpr qreal kTopPadding = 16;
    static constexpr qreal kRowSpacing = 14;
    static constexpr qreal kTopFade = 18;
    static constexpr qreal kBottomFade = 16;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Row {
        const ChatMessage* message;
        QRectF rect;
    };
    /// A message's text laid out for one width, kept while the text, the
    /// width and the font stay: a scroll frame only draws it.
    struct TextBlock {
        std::shared_ptr<QTextLayout> layout;
        qreal height = 0;
    };
    /// The fonts and metrics of a row, made once per font.
    struct RowFonts {
        QFont name;
        QFont time;
        QFont body;
        QFont initial;
        qreal nameAscent = 0;
        qreal nameHeight = 0;
    };
    const QList<Row>& layoutRows(int width) const;
    qreal rowHeight(const ChatMessage& message, int width) const;
    const TextBlock& textBlock(const QString& text, int width) const;
    const RowFonts& rowFonts() const;
    void forgetLayouts();
    void paintRow(QPainter& p, const ChatMessage& message, const QRectF& rect) const;
    void paintAvatar(QPainter& p, const QRectF& circle, bool you) const;
    void refreshHeight();

    ChatMessage m_opening;
    QList<ChatMessage> m_messages;
    QString m_youLabel = QStringLiteral("You");
    std::array<QColor, 3> m_youPalette;
    qreal m_bottomReserve = 46;
    QHash<QUuid, qreal> m_arrival;
    mutable QHash<QString, TextBlock> m_blocks;
    mutable int m_blocksWidth = -1;
    mutable std::unique_ptr<RowFonts> m_fonts;
    mutable QList<Row> m_rows;
    mutable int m_rowsWidth = -1;
};

} // namespace velm

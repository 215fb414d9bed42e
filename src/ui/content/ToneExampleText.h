#pragma once

#include "ui/content/ExampleTextWords.h"
#include "ui/content/WordFlow.h"
#include "ui/kit/ColorScheme.h"

#include <QFont>
#include <QHash>
#include <QWidget>
#include "ui/kit/WidgetBase.h"

class QVariantAnimation;

namespace velm {

class SpringAnimation;

/// The example sentence of the tone controls. When the text changes only
/// what is new moves: new characters fade in, sharpen, grow and slide into
/// place in the brand gradient, which settles into the text colour; new
/// words open from nothing. Words wrap by `WordFlow`. Main thread only.
class ToneExampleText : public WidgetBase {
    Q_OBJECT
public:
    using Word = toneexample::Word;
    using CharItem = toneexample::CharItem;

    explicit ToneExampleText(const QString& text = {}, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    /// Diffs against the words shown now and starts the entrance of what is
    /// new on a later turn of the event loop.
    void setText(const QString& text);

    const QList<Word>& words() const { return m_words; }
    qreal charEnter() const { return m_charEnter; }
    qreal changeRatio() const { return m_changeRatio; }
    /// How far the entrance tint has faded into the text colour, 0 to 1.
    qreal tintSettledAmount() const { return m_tintSettled; }

    /// How one character is drawn now.
    struct CharacterLook {
        qreal enter = 1; ///< e: 1 when settled
        qreal opacity = 1;
        qreal scale = 1;
        qreal blur = 0;    ///< points
        qreal offsetX = 0; ///< points
        QColor color;
    };
    CharacterLook characterLook(const CharItem& item, ColorScheme scheme) const;

    /// The entrance colour of a character at `fraction` of the text.
    static QColor tintColor(qreal fraction, ColorScheme scheme);
    /// The text colour characters settle into.
    static QColor settledColor(ColorScheme scheme);

    /// The animations that carry an entrance (tests step them by hand).
    SpringAnimation* enterAnimation() const { return m_enterAnimation; }
    QVariantAnimation* tintAnimation() const { return m_tintAnimation; }

    /// Word frames for a width (none: unwrapped).
    WordFlow::Layout layoutFor(std::optional<qreal> width) const;
    qreal measureWordWidth(const QString& text) const;
    qreal spaceWidth() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, 0}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void playEnterAnimation(quint64 generation);
    qreal charAdvance(const QString& text) const;
    qreal naturalWordWidth(const Word& word) const;
    QImage sharpGlyph(const QString& text, qreal scale) const;
    QImage blurredGlyph(const QString& text, qreal blurPoints, qreal scale) const;

    QString m_text;
    QFont m_font;
    QList<Word> m_words;
    qreal m_charEnter = 1;
    qreal m_tintSettled = 1;
    qreal m_changeRatio = 0;
    quint64 m_fadeGeneration = 0;
    SpringAnimation* m_enterAnimation;
    QVariantAnimation* m_tintAnimation;
    mutable QHash<QString, qreal> m_advances;
    mutable QHash<QString, QImage> m_glyphs;
};

} // namespace velm

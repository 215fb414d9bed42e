#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>
#include "ui/kit/WidgetBase.h"

class QVariantAnimation;

namespace velm {

class DelayScheduler;

/// The meetings tour's title: the brand word followed by the translated
/// feature name, whose letters appear one after another, each first in an
/// accent colour and then settling to the text colour, while the whole
/// mark glides so that what is already visible stays centred. Drawn at a
/// reference size and scaled as a whole, 34 points high. The fonts are the
/// desktop's UI font at the nearest weights it has to the design's (Qt
/// cannot set a font's variation axes), so the layout runs on measured
/// widths. Shown at once, without glide, with reduced motion or when it
/// does not animate. Main thread only.
class MeetingsWordmark : public WidgetBase {
    Q_OBJECT
public:
    static constexpr qreal kReferenceSize = 40.251;
    static constexpr qreal kOrSpacing = 1.0;
    static constexpr qreal kLineHeight = 70.841;
    /// The feature name starts this far after the brand word's measured
    /// end (the design's 254.63 assumes a face this desktop may not have).
    static constexpr qreal kWordGap = 2.0;
    static constexpr qreal kBrandTracking = -0.3;
    static constexpr qreal kLetterSpacing = -0.5;
    static constexpr int kFrameHeight = 34;
    static constexpr int kFirstRevealMs = 500;
    static constexpr int kRevealStepMs = 100;
    static constexpr double kFadeSeconds = 0.2;
    static constexpr double kSettleDelay = 0.35;
    static constexpr int kBrandWeight = 590;
    static constexpr int kLetterWeight = 274;

    /// Each character's advance in a font; the onboarding wordmark's
    /// measure when empty.
    using Measure = std::function<std::vector<qreal>(const QString& chars, const QFont& font)>;

    MeetingsWordmark(qreal size, bool animates, DelayScheduler* scheduler = nullptr, Measure measure = {},
                     QWidget* parent = nullptr);
    ~MeetingsWordmark() override;

    static QString brand() { return QStringLiteral("velmorandine"); }
    /// The translated feature name ("meetings").
    static QString featureName();
    /// The desktop UI font at the reference size, at the nearest weight.
    static QFont wordmarkFont(int weight);
    static QColor accent(int index);

    // The layout in reference points, from measured widths.
    /// Where the feature name starts, before the word spacing.
    static qreal featureX(qreal brandWidth) { return brandWidth + kWordGap; }
    static qreal referenceWidth(const std::vector<qreal>& letterWidths, qreal brandWidth);
    /// The brand word's width: its advances with the tracking, the fifth
    /// character's widened by the word spacing.
    static qreal brandWidth(const std::vector<qreal>& brandAdvances);
    /// What is still hidden; `shown` holds each letter's reveal, 0 to 1.
    static qreal hiddenWidth(const std::vector<qreal>& letterWidths, const std::vector<qreal>& shown,
                             qreal brandWidth);

    const std::vector<qreal>& letterWidths() const { return m_letterWidths; }
    qreal measuredBrandWidth() const { return m_brandWidth; }
    qreal scale() const { return m_size / kReferenceSize; }
    /// The glide now, in real points to the right.
    qreal offset() const;
    int letterCount() const { return int(m_letters.size()); }
    bool isLetterVisible(int index) const;
    qreal letterOpacity(int index) const;
    QColor letterColor(int index) const;
    bool animatesNow() const;
    void setReduceMotion(bool on);
    /// Holds the reveal with the first `count` letters shown and settled,
    /// the rest hidden (pictures).
    void holdWithLetters(int count);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Letter;
    void measure();
    void startReveal();
    void reveal(int index);
    void settle(int index);
    QColor primary() const;

    qreal m_size;
    bool m_animates;
    bool m_reduceMotion;
    DelayScheduler& m_scheduler;
    Measure m_measure;
    QString m_featureName;
    std::vector<std::unique_ptr<Letter>> m_letters;
    std::vector<qreal> m_letterWidths;
    std::vector<qreal> m_brandAdvances;
    qreal m_brandWidth = 0;
    bool m_started = false;
};

} // namespace velm

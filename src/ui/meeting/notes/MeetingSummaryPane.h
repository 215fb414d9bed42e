#pragma once

#include <QTimer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>
#include "ui/kit/WidgetBase.h"

namespace velmomarkdown {
class CommandBus;
}

class QLabel;
class QScrollArea;
class QStackedWidget;

namespace velm {

class MeetingNotesEditor;
class MeetingTitleField;
class MeetingViewModel;

/// The main pane of a reviewed meeting in summary mode: one scrolling column
/// with the title, the written notes (editable; text streamed in fades in)
/// and the private notes, or a quiet placeholder while the recording has
/// ended and no notes exist yet. The three sections enter one after another.
/// Everything shown is read from the model; edits go back through it. Main
/// thread only.
class MeetingSummaryPane : public WidgetBase {
    Q_OBJECT
public:
    using Clock = std::function<double()>; ///< Seconds, monotonic.

    /// `bus` carries both editors' commands and must outlive the pane;
    /// `clock` times the entrance and the fade (none: the steady clock).
    MeetingSummaryPane(MeetingViewModel& model, velmomarkdown::CommandBus& bus, double columnWidth,
                       bool reduceMotion = false, QWidget* parent = nullptr, Clock clock = {});

    void setColumnWidth(double width);
    /// Where both editors show the arrow instead of the text cursor (window
    /// coordinates): over the playback pill and a covering modal.
    void setCursorExclusion(std::function<bool(QPoint inWindow)> excluded);

    bool showsPlaceholder() const;
    bool showsPrivateNotes() const;
    /// A section's entrance now: its opacity and its downward offset in points.
    struct Entrance {
        double opacity = 1;
        double offset = 0;
    };
    Entrance entrance(int index) const;
    /// The sections are being drawn coming in.
    bool isEntering() const { return m_entranceTimer.isActive(); }
    /// The entrance of section `index` `elapsed` seconds after the column appeared.
    static Entrance entranceAt(int index, double elapsed, bool reduceMotion);

    MeetingTitleField& titleField() const { return *m_title; }
    MeetingNotesEditor& summaryEditor() const { return *m_summary; }
    MeetingTitleField& privateNotesTitle() const { return *m_notesTitle; }
    MeetingNotesEditor& privateNotesEditor() const { return *m_notes; }

    static constexpr double kNotesOpacity = 0.65;
    /// Notes taller than this (pixels), or longer (UTF-16 units), appear
    /// without fading in.
    static constexpr int kLongestFadedNotes = 4000;
    static constexpr qsizetype kLongestFadedUnits = 16384;
    static constexpr double kBottomFade = 40;

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QString identityKey() const;
    void placeInTabOrder();
    /// The summary's document for the editor: one per template and per notes regeneration.
    QString summaryDocumentId(const QString& key);
    void refresh();
    void applyEntrance();
    /// The parts that take the keyboard, for handing it back after a freeze.
    enum class Part { none, title, summary, notesTitle, notes };
    Part partOf(const QWidget* widget) const;
    void noteFocusChange(QWidget* old, QWidget* now);
    void giveBackTakenFocus();

    MeetingViewModel& m_model;
    double m_columnWidth;
    bool m_reduceMotion;
    Clock m_clock;
    std::function<bool(QPoint)> m_cursorExcluded;
    QStackedWidget* m_pages = nullptr;
    QWidget* m_placeholder = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_column = nullptr;
    QWidget* m_sections[3] = {};
    MeetingTitleField* m_title = nullptr;
    MeetingNotesEditor* m_summary = nullptr;
    MeetingTitleField* m_notesTitle = nullptr;
    MeetingNotesEditor* m_notes = nullptr;
    QWidget* m_fade = nullptr;
    QTimer m_entranceTimer;
    double m_appearedAt = -1;
    int m_bodyFocusToken = 0;
    int m_notesFocusToken = 0;
    bool m_refreshHeld = false;
    std::optional<QUuid> m_lastRegeneration;
    int m_summaryGeneration = 0;
    Part m_takenPart = Part::none;                           ///< the part whose keyboard the notes being written took
    std::optional<std::pair<bool, qreal>> m_placeholderLook; ///< Dark, pixel ratio.
};

} // namespace velm

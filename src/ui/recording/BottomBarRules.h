#pragma once

#include "audio/RecordingState.h"
#include "ui/recording/RecordingViewState.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace velm {

/// Everything the recording window's bottom bar depends on, read afresh on
/// every change.
struct BottomBarInputs {
    RecordingState engineState = RecordingState::ready;
    std::optional<RecordingDisplayRequest> displayRequest;
    bool realtimeOutput = false; ///< the active mode streams its text
    bool warningPending = false; ///< the silent-microphone warning is up
    bool showModeSwitch = false; ///< the mode switcher is open
    int modeCount = 0;
    bool velmModeType = false;     ///< the active mode types into the frontmost application
    bool hasActiveAppIcon = false; ///< the frontmost application has an icon
    QString agentDraft;            ///< the agent reply being composed
    bool currentQuestionAnswered = false;
    int questionCount = 0;
    int questionIndex = 0;
};

enum class BottomBarLeading { warning, appIcon, modeControl };
enum class BottomBarTrailing { audioDevice, modeSwitchHints, agentControls, recordingControls };
enum class BottomBarCancelTitle { back, continueRecording, close, cancel };
enum class BottomBarModeGlyph { frontmostAppIcon, modeSymbol };

/// What the bar shows and how its controls act, decided from its inputs.
struct BottomBarDecision {
    bool controlsDimmed = false;
    BottomBarLeading leading = BottomBarLeading::modeControl;
    bool modeButtonEnabled = true;
    BottomBarModeGlyph modeGlyph = BottomBarModeGlyph::modeSymbol;
    bool progressShown = false;
    BottomBarTrailing trailing = BottomBarTrailing::recordingControls;
    bool stopShown = false;
    BottomBarCancelTitle cancelTitle = BottomBarCancelTitle::close;
    /// Under the cancel guard the cancel-type button resumes the recording.
    bool cancelResumes = false;
    bool sendShown = false;
    bool canSendReply = false;
    bool hasNextQuestion = false;
};

BottomBarDecision decideBottomBar(const BottomBarInputs& inputs);

/// The cancel-type button's text, translated.
QString bottomBarCancelText(BottomBarCancelTitle title);

/// Width of a run of key caps spaced 4 apart.
qreal keyCapRunWidth(const QStringList& labels);

/// The Stop button's caps: the longest prefix of at most four labels whose
/// run fits `availableWidth` (possibly none).
QStringList fittingToggleLabels(const QStringList& labels, qreal availableWidth);

} // namespace velm

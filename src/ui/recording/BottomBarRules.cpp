/*
 * Decides what the recording window's bottom bar shows, as pure functions of their arguments, and
 * measures the key caps that fit into it. decideBottomBar works out the leading and the trailing
 * side separately and then fills in the flags that depend on the trailing choice. In most chains
 * of tests here the order is the priority: the first match wins.
 */
#include "ui/recording/BottomBarRules.h"

#include "ui/recording/RecordingWindowKeyView.h"

#include <QCoreApplication>

namespace velm {

namespace {

constexpr qreal kCapSpacing = 4;
constexpr int kMostToggleCaps = 4;

bool capturing(RecordingState state)
{
    return state == RecordingState::initializing || state == RecordingState::recording;
}

bool busy(RecordingState state)
{
    return state == RecordingState::processing || state == RecordingState::printing;
}

bool dimmed(const BottomBarInputs& in)
{
    // Has to come before the last test, which would otherwise dim the bar for an initializing
    // engine while a reply waits to be sent.
    if (in.displayRequest == RecordingDisplayRequest::agentPendingSend &&
        in.engineState == RecordingState::initializing)
        return false;
    // A mode that streams its text keeps the bar bright while processing or printing; the next
    // test dims it for the others.
    if (in.realtimeOutput && busy(in.engineState))
        return false;
    if (busy(in.engineState))
        return true;
    return in.engineState == RecordingState::initializing;
}

BottomBarCancelTitle cancelTitle(const BottomBarInputs& in)
{
    // The open mode switcher outranks the cancel guard, and the guard outranks the engine's state.
    if (in.showModeSwitch)
        return BottomBarCancelTitle::back;
    if (in.displayRequest == RecordingDisplayRequest::cancelRecording)
        return BottomBarCancelTitle::continueRecording;
    if (!capturing(in.engineState))
        return BottomBarCancelTitle::close;
    return BottomBarCancelTitle::cancel;
}

} // namespace

BottomBarDecision decideBottomBar(const BottomBarInputs& in)
{
    BottomBarDecision out;
    out.controlsDimmed = dimmed(in);

    // The warning takes the place over everything else. With fewer than two modes there is nothing
    // to switch between, so the icon stands there instead.
    if (in.warningPending)
        out.leading = BottomBarLeading::warning;
    else if (in.showModeSwitch || in.modeCount < 2)
        out.leading = BottomBarLeading::appIcon;
    else
        out.leading = BottomBarLeading::modeControl;
    out.modeButtonEnabled = !busy(in.engineState) || in.realtimeOutput;
    out.modeGlyph = in.velmModeType && !in.showModeSwitch && in.hasActiveAppIcon ? BottomBarModeGlyph::frontmostAppIcon
                                                                                 : BottomBarModeGlyph::modeSymbol;
    // Shown only beside the mode control, and not for streaming modes, even though the engine is
    // busy.
    out.progressShown = out.leading == BottomBarLeading::modeControl && busy(in.engineState) && !in.realtimeOutput;

    if (in.warningPending)
        out.trailing = BottomBarTrailing::audioDevice;
    else if (in.showModeSwitch)
        out.trailing = BottomBarTrailing::modeSwitchHints;
    else if (in.displayRequest == RecordingDisplayRequest::agentPendingSend)
        out.trailing = BottomBarTrailing::agentControls;
    else
        out.trailing = BottomBarTrailing::recordingControls;

    out.cancelTitle = cancelTitle(in);
    out.cancelResumes = in.displayRequest == RecordingDisplayRequest::cancelRecording;
    // With three questions, indexes 0 and 1 have a next one and 2 has not.
    out.hasNextQuestion = in.questionCount > 1 && in.questionIndex < in.questionCount - 1;
    out.canSendReply = !in.agentDraft.trimmed().isEmpty() || in.currentQuestionAnswered;
    // Here exactly one of Stop and Send shows, and Stop already appears while initializing. The
    // recording controls wait for actual recording, and the two other arrangements leave both
    // flags false.
    if (out.trailing == BottomBarTrailing::agentControls) {
        out.stopShown = capturing(in.engineState);
        out.sendShown = !capturing(in.engineState);
    } else if (out.trailing == BottomBarTrailing::recordingControls) {
        out.stopShown = in.engineState == RecordingState::recording;
    }
    return out;
}

QString bottomBarCancelText(BottomBarCancelTitle title)
{
    switch (title) {
    case BottomBarCancelTitle::back:
        //: Returns from the current recording subflow without committing its pending action.
        return QCoreApplication::translate("recording.bottom.controls", "Back");
    case BottomBarCancelTitle::continueRecording:
        //: Resume the current recording after opening its cancel guard.
        return QCoreApplication::translate("recording.bottom.controls", "Continue");
    case BottomBarCancelTitle::close:
        //: Close the completed recording result view.
        return QCoreApplication::translate("recording.bottom.controls", "Close");
    case BottomBarCancelTitle::cancel:
        //: Discard the current recording while it is being captured.
        return QCoreApplication::translate("recording.bottom.controls", "Cancel");
    }
    // Reached only by a value outside the enumeration, since the switch covers each title.
    return {};
}

qreal keyCapRunWidth(const QStringList& labels)
{
    qreal width = 0;
    for (const QString& label : labels)
        width += RecordingWindowKeyView::capWidth(label);
    // There is one gap fewer than there are caps: two caps of 20 make 44. An empty run is 0 wide.
    if (labels.size() > 1)
        width += kCapSpacing * qreal(labels.size() - 1);
    return width;
}

QStringList fittingToggleLabels(const QStringList& labels, qreal availableWidth)
{
    // Tries the longest run first and drops caps from the end. Four caps of 20 need 92 and three
    // need 68, so a room of 70 shows three. The minimum keeps first() within the list, and a
    // negative room gives no caps.
    for (qsizetype count = std::min<qsizetype>(labels.size(), kMostToggleCaps); count > 0; --count) {
        const QStringList prefix = labels.first(count);
        if (keyCapRunWidth(prefix) <= availableWidth)
            return prefix;
    }
    return {};
}

} // namespace velm

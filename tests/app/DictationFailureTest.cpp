// What the user is told when a dictation produces no text, through the fake
// desktop notifications.
#include "app/DictationFailure.h"
#include "app/DictationFailureNotifier.h"
#include "dictation/DictationEngine.h"
#include "platform/fake/RecordingDesktopNotifications.h"
#include "transcription/TranscriptionError.h"
#include "util/http/HttpError.h"

#include <gtest/gtest.h>

using namespace velm;

namespace {

// Wires a notifier to places the tests can read: the shown notices, a counter for opened settings
// and the reasons sent to the recording window. The notifier is declared last because members are
// built in order and destroyed in reverse, so what it refers to exists before it and outlives it.
// The lambdas capture this, so a Told must stay where it was built.
struct Told {
    RecordingDesktopNotifications notifications;
    int settingsOpened = 0;
    QStringList inWindow;
    DictationFailureNotifier notifier{
        notifications, {[this] { ++settingsOpened; }, [this](const QString& reason) { inWindow << reason; }}};
};

} // namespace

TEST(DictationFailure, EachFailureIsToldWithItsReasonAndWhereToMendIt)
{
    using Kind = DictationFailure::Kind;
    struct Case {
        const char* name;
        std::exception_ptr error;
        // Passed to fromError beside the error. In the first row false goes with a plain
        // runtime_error, and the expected kind is noSpeechEngine with a text that does not repeat
        // the error's own.
        bool engineChosen;
        Kind kind;
        const char* reasonPart;
        bool offersSettings;
    };
    // Two different errors, a refused connection and a time-out, must end in the same kind,
    // engineUnreachable. A 401 answer is engineFailed instead: the engine was reached, and no
    // settings button is offered.
    const Case cases[] = {
        {"no engine", std::make_exception_ptr(std::runtime_error("whisper.cpp is not available")), false,
         Kind::noSpeechEngine, "No speech engine chosen", true},
        {"refused", std::make_exception_ptr(HttpError(HttpError::cannotConnectToHost, "Connection refused")), true,
         Kind::engineUnreachable, "Could not reach the speech engine: Connection refused", true},
        {"time-out", std::make_exception_ptr(TranscriptionError::timeout()), true, Kind::engineUnreachable,
         "Could not reach the speech engine", true},
        {"local model not downloaded",
         std::make_exception_ptr(DictationModelError(DictationModelError::Kind::couldNotLocateModel)), true,
         Kind::voiceModelMissing, "voice model is not downloaded", true},
        {"server said no", std::make_exception_ptr(TranscriptionError::response(401)), true, Kind::engineFailed,
         "The speech engine failed", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DictationFailure failure = DictationFailure::fromError(c.error, c.engineChosen);
        EXPECT_EQ(failure.kind, c.kind);

        // A fresh Told for each row, so the counts of 1 notice and 0 or 1 opened settings do not
        // carry over.
        Told told;
        told.notifier.tell(failure);
        ASSERT_EQ(told.notifications.shown.size(), 1);
        const DesktopNotice& notice = told.notifications.shown[0].notice;
        EXPECT_EQ(notice.title, QStringLiteral("Dictation failed"));
        EXPECT_TRUE(notice.body.contains(QString::fromUtf8(c.reasonPart))) << notice.body.toStdString();
        EXPECT_EQ(told.inWindow, QStringList{notice.body}) << "the recording window shows the same reason";
        EXPECT_EQ(!notice.actionLabel.isEmpty(), c.offersSettings);
        // Invoking the notice's action must succeed exactly when a button was offered. For the 401
        // row invoke(0) gives false and settingsOpened stays 0.
        EXPECT_EQ(told.notifications.invoke(0), c.offersSettings);
        EXPECT_EQ(told.settingsOpened, c.offersSettings ? 1 : 0);
    }
}

// The streamed text stood in for a transcription that failed: the user reads
// that the text was inserted, that its end may be missing, and why.
TEST(DictationFailure, StreamedTextKeptIsToldAsPossiblyIncomplete)
{
    DictationFailure failure = DictationFailure::fromError(
        std::make_exception_ptr(HttpError(HttpError::cannotConnectToHost, "Connection refused")), true);
    // The flag is set by hand on a failure built from the same error as the "refused" row above.
    // It changes the title from "Dictation failed" to "Dictation may be incomplete", while the
    // reason stays in the body.
    failure.streamedTextKept = true;
    Told told;
    told.notifier.tell(failure);
    ASSERT_EQ(told.notifications.shown.size(), 1);
    const DesktopNotice& notice = told.notifications.shown[0].notice;
    EXPECT_EQ(notice.title, QStringLiteral("Dictation may be incomplete"));
    EXPECT_TRUE(notice.body.contains(QStringLiteral("its end may be missing"))) << notice.body.toStdString();
    EXPECT_TRUE(notice.body.contains(QStringLiteral("Connection refused"))) << notice.body.toStdString();
    EXPECT_TRUE(notice.body.contains(QStringLiteral("kept in the history"))) << notice.body.toStdString();
    EXPECT_EQ(told.inWindow, QStringList{notice.body});
}

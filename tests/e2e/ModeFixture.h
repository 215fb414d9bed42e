#pragma once

#include <QJsonObject>
#include <QString>

namespace velm::test {

class DictationDesktop;

/// Writes `object` as a JSON file at `path`, making its folder. Empty on
/// success, else what failed.
QString writeJsonFile(const QString& path, const QJsonObject& object);

/// A model file's content, as a user describes a server of their own: model
/// `modelID` on http://127.0.0.1:`port` without a key.
QJsonObject loopbackModel(const QString& id, const QString& name, const QString& modelID, quint16 port);

/// Writes, before the application's first start, the files a user would
/// make: a custom speech model on an OpenAI-compatible endpoint at
/// 127.0.0.1:`port`, and a default voice mode that uses it. Empty on
/// success, else what failed.
QString writeLoopbackSpeechMode(const DictationDesktop& desktop, quint16 port);

/// The loopback speech mode's settings, with a mode whose voice model is the
/// local whisper.cpp model `modelID`, its file copied from `modelFile` into
/// the application's data folder. Empty on success, else what failed.
QString writeLocalWhisperMode(const DictationDesktop& desktop, const QString& modelID, const QString& modelFile);

/// The loopback speech mode's settings, with the meeting mode set in its
/// mode file as a user sets it by hand: the loopback speech model for the
/// voice and a language model on a loopback chat endpoint at `chatPort`
/// (nothing needs to answer there). Empty on success, else what failed.
QString writeLoopbackMeetingMode(const DictationDesktop& desktop, quint16 speechPort, quint16 chatPort = 9);

/// The loopback meeting mode's settings, with the meeting mode's voice model
/// Deepgram's realtime Nova 3, its stream pointed at ws://127.0.0.1:`streamPort`
/// and the account's key fetched from http://127.0.0.1:`keyPort`. The chunked
/// fallback has no server: a failing stream shows no words. The notes are
/// asked of a chat endpoint at `chatPort`. Empty on success, else what failed.
QString writeLoopbackRealtimeMeetingMode(const DictationDesktop& desktop, quint16 streamPort, quint16 keyPort,
                                         quint16 chatPort = 9);

/// The loopback speech mode's settings, with the dictation mode's voice
/// model Deepgram's realtime Nova 3 with realtime output on, its stream
/// pointed at ws://127.0.0.1:`streamPort` and the account's key fetched from
/// http://127.0.0.1:`keyPort`. Empty on success, else what failed.
QString writeLoopbackRealtimeDictationMode(const DictationDesktop& desktop, quint16 streamPort, quint16 keyPort);

/// A second speech server of the user's own at `port`, described by hand
/// (model "E2E-SECOND", "Second speech server"), for a voice picker to offer.
QString writeSecondSpeechModel(const DictationDesktop& desktop, quint16 port);

/// The user data folder the application picks on a first start.
QString userDataFolder(const DictationDesktop& desktop);

} // namespace velm::test

#pragma once

#include "history/RecordingMetadataParts.h"

#include <QList>
#include <QMap>
#include <QString>

#include <vector>

namespace velm {

/// The load and save rules of the speaker editor, kept apart from the view.
namespace SpeakerNames {

/// One entry per number: the first stored speaker with that number, as
/// stored, unless it is blank or a default label (then empty).
QMap<qint64, QString> load(const std::vector<RecordingSpeaker>& stored, const QList<qint64>& speakerNumbers);

/// 1 when the transcript numbers speakers from 0, else 0.
qint64 displayOffset(const QList<qint64>& speakerCount);

/// "Speaker " and the number as shown (always English: it is stored).
QString defaultLabel(qint64 number, const QList<qint64>& speakerCount);

/// One entry per number: the typed name (untrimmed) unless it is only spaces
/// and tabs, else the default label.
QMap<qint64, QString> save(const QMap<qint64, QString>& names, const QList<qint64>& speakerNumbers,
                           const QList<qint64>& speakerCount);

} // namespace SpeakerNames

} // namespace velm

#pragma once

#include <QByteArray>
#include <QCoroTask>

#include <vector>

namespace velm {

/// Encodes 16 kHz mono samples as an Ogg Opus file in memory (through a
/// temporary file that is always removed). Throws the encoder's or the
/// file's error. Main thread only.
QCoro::Task<QByteArray> encodeOggOpusUpload(const std::vector<float>& samples);

} // namespace velm

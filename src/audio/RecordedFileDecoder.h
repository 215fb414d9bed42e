#pragma once

#include <QString>

#include <vector>

namespace velm {

/// Turns a recorded or imported audio file back into mono float samples at
/// 16000 Hz: "ogg" files (any case) through the Ogg Opus reader, everything
/// else, and Ogg files that reader cannot read, through FFmpeg. Never fails: problems are logged and give an empty
/// result, never a partial one. Blocks while decoding; any thread but the
/// main thread.
std::vector<float> decodeRecordedFile(const QString& path);

} // namespace velm

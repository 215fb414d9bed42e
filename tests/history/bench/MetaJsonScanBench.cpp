// How fast a meta.json's bytes are walked for its members: a buffer held
// whole and a file read a piece at a time, for the shapes a meeting synced
// from elsewhere takes. Run by hand:
//   build/tests/history/velm_meta_json_scan_bench [row name part]
#include "history/MetaJsonLayout.h"
#include "support/BenchFigure.h"

#include <QBuffer>
#include <QByteArray>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>

namespace {

QByteArray speakersSpeaking(int count)
{
    QByteArray meta = "{\n    \"kind\": \"meeting\",\n    \"privateNotes\": \"mine\",\n    \"segments\": [";
    for (int i = 0; i < count; ++i)
        meta += (i ? ",\n" : "\n") + QByteArray("        {\n            \"end\": ") + QByteArray::number(i) +
                ".9,\n            \"speaker\": " + QByteArray::number(i) +
                ",\n            \"start\": " + QByteArray::number(i) + ",\n            \"text\": \"Yes.\"\n        }";
    meta += "\n    ],\n    \"speakers\": [";
    for (int i = 0; i < count; ++i)
        meta += (i ? ",\n" : "\n") + QByteArray("        {\n            \"name\": \"Speaker name ") +
                QByteArray::number(i) + "\",\n            \"number\": " + QByteArray::number(i) + "\n        }";
    meta += "\n    ]\n}\n";
    return meta;
}

QByteArray attendees(int count)
{
    QByteArray meta = "{\n    \"attendees\": [";
    for (int i = 0; i < count; ++i)
        meta += (i ? ",\n        \"Attendee " : "\n        \"Attendee ") + QByteArray::number(i) + " <person" +
                QByteArray::number(i) + "@example.org>\"";
    meta += "\n    ],\n    \"kind\": \"meeting\"\n}\n";
    return meta;
}

QByteArray longNotes(qsizetype bytes)
{
    QByteArray text;
    while (text.size() < bytes)
        text += "a line of notes with a \\\"quote\\\" and a break\\n";
    return "{\n    \"kind\": \"meeting\",\n    \"privateNotes\": \"" + text + "\"\n}\n";
}

/// As the real budget keeps them.
qint64 keep(const QString& key)
{
    return key == QLatin1String("attendees") ? 1'000'000 : 20'000;
}

void bench(const char* name, const QByteArray& bytes)
{
    double bestHeld = 1e18;
    double bestBaseline = 1e18;
    double bestRead = 1e18;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer timer;
        timer.start();
        const velm::MetaJsonLayout held = velm::MetaJsonLayout::scan(bytes, keep);
        bestHeld = std::min(bestHeld, timer.nsecsElapsed() / 1e6);
        timer.restart();
        const velm::MetaJsonLayout baseline = velm::MetaJsonLayout::scan(
            bytes, keep, std::numeric_limits<qint64>::max(), velm::MetaJsonLayout::Kernel::baseline);
        bestBaseline = std::min(bestBaseline, timer.nsecsElapsed() / 1e6);
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        timer.restart();
        const velm::MetaJsonLayout read = velm::MetaJsonLayout::scan(buffer, keep, 16 << 20, 64 << 20);
        bestRead = std::min(bestRead, timer.nsecsElapsed() / 1e6);
        if (held.members.size() != read.members.size() || held.members.size() != baseline.members.size())
            std::printf("%s: the two scans disagree\n", name);
    }
    const double megabytes = bytes.size() / 1e6;
    std::printf("%s: %.0f MB, held %.1f ms (%.0f MB/s), read in pieces %.1f ms (%.0f MB/s)\n", name, megabytes,
                bestHeld, megabytes / bestHeld * 1000, bestRead, megabytes / bestRead * 1000);
    velm::bench::benchAtLeast((std::string("meta-json-scan-held-") + name).c_str(), megabytes / bestHeld * 1000, "MB/s",
                              2000);
    // The build for processors without AVX2, and a file read from a device,
    // the members' texts held: figures, no budget.
    velm::bench::benchFigure((std::string("meta-json-scan-held-baseline-") + name).c_str(),
                             megabytes / bestBaseline * 1000, "MB/s");
    velm::bench::benchFigure((std::string("meta-json-scan-pieces-") + name).c_str(), megabytes / bestRead * 1000,
                             "MB/s");
}

} // namespace

int main(int argc, char** argv)
{
    // A row name part given: only the rows whose names hold it, as for a profile.
    const std::string only = argc > 1 ? argv[1] : "";
    const auto wanted = [&](const char* name) { return std::string(name).find(only) != std::string::npos; };
    if (wanted("speakers-1M-speaking"))
        bench("speakers-1M-speaking", speakersSpeaking(1'000'000));
    if (wanted("attendees-1M"))
        bench("attendees-1M", attendees(1'000'000));
    if (wanted("notes-64MB"))
        bench("notes-64MB", longNotes(64 << 20));
    return 0;
}

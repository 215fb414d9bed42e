#include "history/MetaJsonLayout.h"

#include <QBuffer>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velm {
namespace {

/// A meta.json whose string ends with `body` at a chosen place twice: in a
/// top-level string after `notesPad` bytes, and inside an object of a list
/// after `listPad` bytes (then once more as a list element of its own).
struct Placed {
    QByteArray text;
    struct Span {
        const char* key;
        qint64 valueStart;
        qint64 valueEnd;
    };
    std::vector<Span> spans;
    qint64 firstElementEnd = 0;
};

Placed placed(const QByteArray& body, qsizetype notesPad, qsizetype listPad)
{
    Placed doc;
    QByteArray& t = doc.text;
    t = "{\"notes\": ";
    qint64 start = t.size();
    t += '"' + QByteArray(notesPad, 'n') + body + '"';
    doc.spans.push_back({"notes", start, t.size()});
    t += ", \"list\": ";
    start = t.size();
    t += "[\"first\"";
    doc.firstElementEnd = t.size();
    t += ", {\"p\": \"" + QByteArray(listPad, 'p') + body + "\", \"v\": [1, 2]}, \"" + body + "\", 3]";
    doc.spans.push_back({"list", start, t.size()});
    t += ",\n\t\"after\": ";
    start = t.size();
    t += "\"end\"";
    doc.spans.push_back({"after", start, t.size()});
    t += "}\n";
    return doc;
}

TEST(MetaJsonLayoutScan, StringEndsAtEveryBlockAndPieceBoundaryAreFound)
{
    struct Body {
        const char* name;
        QByteArray text;
    };
    const Body bodies[] = {
        {"escaped backslash before the closing quote", R"(\\)"},
        {"escaped quote", R"(\")"},
        {"escaped backslash, then escaped quote", R"(\\\")"},
        {"two escaped backslashes", R"(\\\\)"},
        {"brackets and commas", "]},[{,"},
        {"an escape of a code unit", R"(\u005c)"},
        // Damaged: the closing quote is escaped.
        {"a lone backslash", R"(\)"},
        {"three backslashes", R"(\\\)"},
    };
    // Each byte of each body on each side of a 16- and a 64-byte block's
    // edge, wherever a walk starts (the file, a string, a list, the rest of
    // a list counted), then across the 4 MB pieces a file is read in.
    std::vector<std::pair<qsizetype, qsizetype>> pads;
    for (qsizetype pad = 0; pad <= 140; ++pad)
        pads.push_back({pad, pad});
    constexpr qsizetype kPiece = qsizetype(4) << 20;
    const qsizetype notesBody = placed("", 0, 0).text.indexOf("\"\"") + 1;
    for (qsizetype shift = -7; shift <= 2; ++shift) {
        const qsizetype notesPad = kPiece - notesBody + shift;
        const qsizetype listBody = placed("", notesPad, 0).text.indexOf("\"p\": \"") + 6;
        pads.push_back({notesPad, 2 * kPiece - listBody + shift});
    }
    for (const Body& body : bodies) {
        for (const auto& [notesPad, listPad] : pads) {
            const Placed doc = placed(body.text, notesPad, listPad);
            SCOPED_TRACE(std::string(body.name) + " after " + std::to_string(notesPad) + " and " +
                         std::to_string(listPad) + " bytes");
            const bool valid = QJsonDocument::fromJson(doc.text).isObject();
            for (const qint64 keep : {1, 10}) {
                const auto keepList = [keep](const QString& key) { return key == QLatin1String("list") ? keep : -1; };
                for (const bool pieces : {false, true}) {
                    QBuffer device;
                    device.setData(doc.text);
                    device.open(QIODevice::ReadOnly);
                    const auto scan = [&] {
                        return pieces ? MetaJsonLayout::scan(device, keepList, 64 << 20, 64 << 20)
                                      : MetaJsonLayout::scan(doc.text, keepList);
                    };
                    if (!valid) {
                        EXPECT_ANY_THROW(scan());
                        continue;
                    }
                    MetaJsonLayout layout;
                    ASSERT_NO_THROW(layout = scan()) << (pieces ? "read in pieces" : "held");
                    ASSERT_EQ(layout.members.size(), doc.spans.size());
                    for (size_t i = 0; i < doc.spans.size(); ++i) {
                        EXPECT_EQ(layout.members[i].key, QLatin1String(doc.spans[i].key));
                        EXPECT_EQ(layout.members[i].valueStart, doc.spans[i].valueStart);
                        EXPECT_EQ(layout.members[i].valueEnd, doc.spans[i].valueEnd);
                    }
                    const MetaJsonLayout::Member& list = layout.members[1];
                    EXPECT_EQ(list.elementCount, 4);
                    EXPECT_EQ(list.keptCount, keep == 1 ? 1 : 4);
                    if (keep == 1) {
                        EXPECT_EQ(list.keptEnd, doc.firstElementEnd);
                    }
                    EXPECT_EQ(layout.closingBrace, doc.text.size() - 2);
                }
            }
        }
    }
}

TEST(MetaJsonLayoutScan, BytesNoValueHoldsOutsideStringsAreDamage)
{
    // Inside a list counted past what is kept and inside an object skipped.
    const char* const strays[] = {"#", "\x01", "\xc3\xa9", "/", "\\", "'"};
    for (const char* stray : strays) {
        for (int at = 0; at < 80; ++at) {
            SCOPED_TRACE(std::string("stray byte ") + std::to_string(int(static_cast<unsigned char>(stray[0]))) +
                         " at " + std::to_string(at));
            const QByteArray spaces(at, ' ');
            const QByteArray counted = "{\"list\": [1, 2, " + spaces + stray + "3]}";
            EXPECT_ANY_THROW(MetaJsonLayout::scan(counted, [](const QString&) { return qint64(1); }));
            const QByteArray skipped = "{\"o\": {\"a\": [" + spaces + stray + "]}}";
            EXPECT_ANY_THROW(MetaJsonLayout::scan(skipped));
            // The same bytes inside a string are the string's.
            const QByteArray quoted = "{\"o\": {\"a\": [\"" + spaces + (stray[0] == '\\' ? "\\\\" : stray) + "\"]}}";
            EXPECT_NO_THROW(MetaJsonLayout::scan(quoted));
        }
    }
}

} // namespace
} // namespace velm

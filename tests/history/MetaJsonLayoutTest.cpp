#include "history/MetaJsonLayout.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <functional>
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

/// Documents of the shapes the walk takes a shortcut or a wide look for,
/// each where its bytes meet the edges of 16, 32 and 64 bytes.
std::vector<QByteArray> kernelShapes()
{
    std::vector<QByteArray> docs;
    for (int pad = 0; pad <= 70; ++pad) {
        const QByteArray blanks(pad, ' ');
        const QByteArray word(pad, 'w');
        // A list of names: blanks then plain strings, the shortcut's case.
        docs.push_back("{\"list\": [\"" + word + "\",\n" + blanks + "\"b\",\t\"" + word + "\"" + blanks + "]}");
        docs.push_back("{\"list\": [" + blanks + "\"" + word + "\"" + blanks + "," + blanks + "\"\"]}");
        // An escape where the shortcut would see the string end.
        docs.push_back("{\"list\": [\"" + word + "\\\"\", \"" + word + "\\\\\", \"x\\u00e9\\ud83d\\ude00\"]}");
        docs.push_back("{\"list\": [\"" + word + "\\\\\\\"" + word + "\"," + blanks + "\"\\n\"]}");
        // Numbers, literals and containers after blanks of every length.
        docs.push_back("{\"list\": [" + blanks + "-1.5e+3, true," + blanks + "null, {\"a\": [\"" + word +
                       "\"]}, [" + blanks + "]]}");
        // Damage the kept elements are held to: two values without a comma,
        // an empty element, a trailing comma, a string left open.
        docs.push_back("{\"list\": [\"" + word + "\"" + blanks + "\"b\"]}");
        docs.push_back("{\"list\": [\"a\"," + blanks + ",\"b\"]}");
        docs.push_back("{\"list\": [\"" + word + "\"," + blanks + "]}");
        docs.push_back("{\"list\": [\"" + word + blanks + "]}");
        docs.push_back("{\"list\": [1" + blanks + "2]}");
    }
    // Nesting deeper than the brackets held inline, matched and not.
    for (const int depth : {1, 31, 32, 33, 200, 400}) {
        const QByteArray open = QByteArray("[{\"k\": ").repeated(depth);
        const QByteArray close = QByteArray("}]").repeated(depth);
        docs.push_back("{\"list\": [1, " + open + "\"deep\"" + close + ", 2], \"after\": " + open + "3" + close + "}");
        QByteArray mismatched = close;
        mismatched[2 * (depth / 2)] = ']';
        docs.push_back("{\"list\": [1, " + open + "\"deep\"" + mismatched + ", 2]}");
        docs.push_back("{\"list\": [1, " + open + "\"deep\"" + close.left(close.size() - 1) + ", 2]}");
    }
    return docs;
}

/// A scan's result, or that it threw.
struct Outcome {
    bool threw = false;
    std::vector<std::vector<qint64>> members;
    qint64 closingBrace = 0;
    bool operator==(const Outcome&) const = default;
};

Outcome outcomeOf(const std::function<MetaJsonLayout()>& scan)
{
    Outcome outcome;
    try {
        const MetaJsonLayout layout = scan();
        for (const MetaJsonLayout::Member& m : layout.members)
            outcome.members.push_back({qint64(m.key.size()), m.keyStart, m.valueStart, m.valueEnd, m.elementCount,
                                       m.keptCount, m.keptEnd});
        outcome.closingBrace = layout.closingBrace;
    } catch (...) {
        outcome.threw = true;
    }
    return outcome;
}

TEST(MetaJsonLayoutScan, BothBuildsAndBothSourcesAgreeOnEveryShape)
{
    if (!MetaJsonLayout::wideKernelSupported())
        GTEST_SKIP() << "this processor runs only the one build";
    const std::vector<QByteArray> docs = kernelShapes();
    for (size_t d = 0; d < docs.size(); ++d) {
        const QByteArray& doc = docs[d];
        SCOPED_TRACE("document " + std::to_string(d) + ": " + doc.left(160).toStdString());
        const QJsonDocument parsed = QJsonDocument::fromJson(doc);
        for (const qint64 keep : {qint64(0), qint64(1), qint64(2), qint64(1) << 40}) {
            SCOPED_TRACE("keep " + std::to_string(keep));
            const auto keepList = [keep](const QString& key) { return key == QLatin1String("list") ? keep : -1; };
            const Outcome baseline = outcomeOf(
                [&] { return MetaJsonLayout::scan(doc, keepList, 64 << 20, MetaJsonLayout::Kernel::baseline); });
            const Outcome wide =
                outcomeOf([&] { return MetaJsonLayout::scan(doc, keepList, 64 << 20, MetaJsonLayout::Kernel::wide); });
            const Outcome pieces = outcomeOf([&] {
                QBuffer device;
                device.setData(doc);
                device.open(QIODevice::ReadOnly);
                return MetaJsonLayout::scan(device, keepList, 64 << 20, 64 << 20);
            });
            EXPECT_EQ(wide, baseline);
            EXPECT_EQ(pieces, baseline);
            if (parsed.isObject()) {
                // Whatever is valid is walked, its elements counted right.
                ASSERT_FALSE(baseline.threw);
                const qint64 count = parsed.object().value(QLatin1String("list")).toArray().size();
                EXPECT_EQ(baseline.members.front()[4], count);
                EXPECT_EQ(baseline.members.front()[5], std::min(keep, count));
            } else if (keep > 2) {
                // Every element kept is held to being one value.
                EXPECT_TRUE(baseline.threw);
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

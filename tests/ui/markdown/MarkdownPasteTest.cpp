/*
 * Checks how pasted clipboard data turns into Markdown, from the conversion rules up to the text
 * that lands in a note. The rule tests call MarkdownPasteRules directly with HTML, entities and
 * bytes. The fixture tests fill a QMimeData and hand it to the coordinator of a shown editor; one
 * compares the stored text and the images passed to the pasteImage callback, the other asks
 * whether a paste would be offered at all. Files for the clipboard are made in a temporary
 * directory.
 */
#include "ui/markdown/MarkdownEditorCoordinator.h"
#include "ui/markdown/MarkdownEditorWidget.h"
#include "ui/markdown/MarkdownPasteRules.h"
#include "ui/markdown/MarkdownTextEdit.h"
#include "ui/markdown/PasteboardImageReader.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTextCursor>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

using namespace velm;
using namespace velmomarkdown;

namespace {

QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Bitwise CRC-32 as PNG chunks carry it: all ones to start, low bit first, inverted at the end.
quint32 crc32(const QByteArray& data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : data) {
        // char may be signed, and without the cast a byte such as 0x89 would widen to 0xFFFFFF89
        // and flip the upper bits too.
        crc ^= quint8(byte);
        for (int k = 0; k < 8; ++k) {
            // 0u minus the low bit is a mask, all ones for 1 and zero for 0, so the polynomial is
            // mixed in just when a set bit is shifted out.
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

// A PNG whose header claims 60000 x 60000 pixels (a decompression bomb's shape).
QByteArray hugePngHeader()
{
    // PNG stores numbers with the highest byte first: 60000 is 0xEA60 and becomes 00 00 EA 60.
    auto be32 = [](quint32 v) {
        QByteArray b(4, 0);
        for (int i = 0; i < 4; ++i) {
            b[i] = char((v >> (24 - 8 * i)) & 0xFF);
        }
        return b;
    };
    QByteArray ihdr = QByteArray("IHDR") + be32(60000) + be32(60000) + QByteArray("\x08\x06\x00\x00\x00", 5);
    // The length field counts the data alone, 4 + 4 + 5 = 13, while the checksum also covers the
    // four letters of the type.
    QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + be32(13) + ihdr + be32(crc32(ihdr));
    QByteArray idat("IDAT");
    // The data chunk is empty, so 45 bytes in total claim 3.6 billion pixels.
    return png + be32(0) + idat + be32(crc32(idat));
}

class MarkdownPasteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        MarkdownEditorInputs in;
        in.text = u"before\n- item"_s;
        in.documentId = u"a"_s;
        in.fontName = u"DejaVu Sans"_s;
        // Records the bytes it gets and answers with the Markdown that the editor is to insert for
        // the picture.
        in.pasteImage = [this](const QByteArray& png) -> std::optional<QString> {
            pastedPngs.push_back(png);
            return u"![[picture]]"_s;
        };
        widget = std::make_unique<MarkdownEditorWidget>(in);
        widget->resize(500, 300);
        widget->show();
    }

    QString file(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        // EXPECT rather than ASSERT, because a fatal assertion cannot stand in a function that
        // returns a value. The file closes when f goes out of scope, so its bytes are written
        // before a caller uses the path.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    void placeCaret(int location)
    {
        QTextCursor cursor(widget->textEdit().document());
        cursor.setPosition(location);
        widget->textEdit().setTextCursor(cursor);
    }

    QTemporaryDir dir;
    std::unique_ptr<MarkdownEditorWidget> widget;
    std::vector<QByteArray> pastedPngs;
};

TEST(MarkdownPasteRules, HtmlTablesBecomePipeTables)
{
    struct Case {
        const char* name;
        QString html;
        std::optional<QString> expected;
    };
    // Short rows are filled up with empty cells, a pipe inside a cell is escaped and a line break
    // in it becomes a space. The first row serves as the header even when it is made of td cells.
    // A table without cells or with broken-off markup gives no value.
    const std::vector<Case> cases{
        {"browser",
         u"<meta charset='utf-8'><table><thead><tr><th>A</th><th>B</th><th>C</th></tr></thead>"
         "<tbody><tr><td>1</td><td>a|b</td><td>x &amp; y</td></tr><tr><td>2</td><td>two\nlines</td></tr></tbody></table>"_s,
         u"| A | B | C |\n|---|---|---|\n| 1 | a\\|b | x & y |\n| 2 | two lines |  |"_s},
        {"office",
         u"<TABLE border=1><TR style='height:12pt'><TD width=100><P class=Mso><B>Name</B></P></TD>"
         "<TD><P>&amp;lt;tag&amp;gt;</P></TD></TR><TR><TD><SPAN>Ada</SPAN></TD><TD>&nbsp;</TD></TR></TABLE>"_s,
         u"| Name | &lt;tag&gt; |\n|---|---|\n| Ada |  |"_s},
        {"no cells", u"<table><tr></tr></table>"_s, std::nullopt},
        {"no table", u"<p>hello</p>"_s, std::nullopt},
        {"malformed", u"<table><tr><td>open<tr><td>x</td></table"_s, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MarkdownPasteRules::markdownTable(c.html), c.expected) << c.name;
    }
    // The delimiter row decides: pipes alone, as in the second text, do not make a table.
    EXPECT_TRUE(MarkdownPasteRules::containsMarkdownTable(u"| a | b |\n| --- | :-: |"_s));
    EXPECT_FALSE(MarkdownPasteRules::containsMarkdownTable(u"| a | b |\n| x | y |"_s));
}

TEST_F(MarkdownPasteTest, MimeFixturesArriveAsCleanMarkdown)
{
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::red);
    // The literal is split because a hex escape takes in every hex digit after it, so an "e" right
    // behind \xe9 would be read as part of the number. The two halves have 16 and 10 bytes, 26
    // together.
    const QString latin1 = file(u"latin.txt"_s, QByteArray("caf\xe9 cr\xe8me br\xfbl\xe9"
                                                           "e, d\xe9j\xe0 vu",
                                                           26));
    const QString markdown = file(u"notes.MD"_s, "# Title\n\nBody");
    const QString picture = file(u"image.png"_s, encoded(image, "PNG"));
    // 20 << 20 is 20,971,520 bytes, a size the cases below expect a paste to skip.
    const QString big = file(u"big.txt"_s, QByteArray(20 << 20, 'a'));
    const QString fifo = dir.filePath(u"pipe.txt"_s);
    // A plain open of a FIFO for reading blocks until a writer comes, so a paste that tried it
    // would hang here instead of failing.
    ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);

    struct Case {
        const char* name;
        std::function<void(QMimeData&)> fill;
        QString expected; // the note after pasting at the end of "before"
        int pngs;
    };
    const auto urls = [](QStringList paths) {
        return [paths](QMimeData& m) {
            QList<QUrl> list;
            for (const QString& p : paths) {
                list << QUrl::fromLocalFile(p);
            }
            m.setUrls(list);
        };
    };
    // The caret stands right after "before", so pasted text joins that word directly, while a
    // picture goes on a line of its own. Where nothing can be pasted, the starting note is
    // expected unchanged.
    const std::vector<Case> cases{
        {"png", [&](QMimeData& m) { m.setData(u"image/png"_s, encoded(image, "PNG")); },
         u"before\n![[picture]]\n- item"_s, 1},
        {"tiff", [&](QMimeData& m) { m.setData(u"image/tiff"_s, encoded(image, "TIFF")); },
         u"before\n![[picture]]\n- item"_s, 1},
        {"bomb", [&](QMimeData& m) { m.setData(u"image/png"_s, hugePngHeader()); }, u"before\n- item"_s, 0},
        {"html table",
         [](QMimeData& m) {
             // Plain text and HTML come together here; the HTML wins because it holds a table and
             // the plain text does not.
             m.setText(u"A B"_s);
             m.setHtml(u"<table><tr><td>A</td><td>B</td></tr></table>"_s);
         },
         u"before| A | B |\n|---|---|\n- item"_s, 0},
        {"pipe text wins over html",
         [](QMimeData& m) {
             m.setText(u"| A |\n|---|"_s);
             m.setHtml(u"<table><tr><td>other</td></tr></table>"_s);
         },
         u"before| A |\n|---|\n- item"_s, 0},
        {"bullets", [](QMimeData& m) { m.setText(u"\n\u2022 one\n  \u2022\ttwo\n\n\n\n\u00B7x\n\n"_s); },
         u"before- one\n  - two\n\n\u00B7x\n- item"_s, 0},
        {"a trailing space stays", [](QMimeData& m) { m.setText(u"words "_s); }, u"beforewords \n- item"_s, 0},
        {"blank lines go, the blanks of the text's lines stay",
         [](QMimeData& m) { m.setText(u"\n  \n two words \n\n"_s); }, u"before two words \n- item"_s, 0},
        {"a lone space goes in as it is", [](QMimeData& m) { m.setText(u" "_s); }, u"before \n- item"_s, 0},
        // Stored as every text of a meeting is: one kind of line break, no
        // control or bidirectional override characters.
        {"every line break becomes a line feed",
         [](QMimeData& m) { m.setText(u"a\r\nb\rc\u000Bd\u000Ce\u0085f\u2028g\u2029h"_s); },
         u"beforea\nb\nc\nd\ne\nf\ng\nh\n- item"_s, 0},
        {"bidirectional overrides and control characters go",
         [](QMimeData& m) { m.setText(u"note\u202Egnp.exe\u202C \u2066x\u2069\u001B[2J\u0007"_s); },
         u"beforenotegnp.exe x[2J\n- item"_s, 0},
        {"markdown file", urls({markdown}), u"before# Title\n\nBody\n- item"_s, 0},
        {"latin-1 file", urls({latin1}), u"beforecaf\u00e9 cr\u00e8me br\u00fbl\u00e9e, d\u00e9j\u00e0 vu\n- item"_s,
         0},
        {"missing, fifo and huge files are skipped", urls({dir.filePath(u"gone.md"_s), fifo, big, markdown}),
         u"before# Title\n\nBody\n- item"_s, 0},
        {"only special files", urls({fifo, big}), u"before\n- item"_s, 0},
        {"an image file is no text", urls({picture}), u"before\n- item"_s, 0},
    };
    for (const Case& c : cases) {
        // A document id of its own and the same starting text keep each case apart from the paste
        // before it. Copying the current inputs carries the pasteImage callback along.
        widget->applyInputs([&] {
            MarkdownEditorInputs in = widget->inputs();
            in.text = u"before\n- item"_s;
            in.documentId = QString::fromUtf8(c.name);
            return in;
        }());
        pastedPngs.clear();
        placeCaret(6);
        QMimeData data;
        c.fill(data);
        widget->coordinator().insertMimeData(&data);
        EXPECT_EQ(widget->inputs().text.toStdString(), c.expected.toStdString()) << c.name;
        EXPECT_EQ(int(pastedPngs.size()), c.pngs) << c.name;
        // The callback is to get PNG whatever format the clipboard held, so the TIFF case must
        // pass this too.
        for (const QByteArray& png : pastedPngs) {
            EXPECT_TRUE(png.startsWith("\x89PNG")) << c.name;
        }
    }
}

TEST_F(MarkdownPasteTest, PasteIsOfferedByTypesAndNamesOnly)
{
    const QString fifo = dir.filePath(u"pipe.txt"_s);
    ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    const QString notes = file(u"n.markdown"_s, "x");
    struct Case {
        const char* name;
        std::function<void(QMimeData&)> fill;
        bool enabled;
    };
    // The first case holds bytes that are no image and is still offered, so the answer cannot
    // depend on decoding them. The FIFO shows that a matching name is not enough.
    const std::vector<Case> cases{
        {"png only", [](QMimeData& m) { m.setData(u"image/png"_s, "not even decoded"); }, true},
        {"text file only", [&](QMimeData& m) { m.setUrls({QUrl::fromLocalFile(notes)}); }, true},
        {"fifo named .txt", [&](QMimeData& m) { m.setUrls({QUrl::fromLocalFile(fifo)}); }, false},
        {"nothing", [](QMimeData&) {}, false},
    };
    for (const Case& c : cases) {
        QMimeData data;
        c.fill(data);
        EXPECT_EQ(widget->coordinator().canInsertMimeData(&data), c.enabled) << c.name;
    }
}

TEST(MarkdownPasteRules, EntitiesDecodeOnceAndTextFilesByEncoding)
{
    // Decoding is a single pass: &amp;lt; becomes &lt; and is not decoded again into an angle
    // bracket.
    EXPECT_EQ(MarkdownPasteRules::decodeHtmlEntities(u"&amp;lt; &lt; &amp;amp; &quot;&#39;&apos;"_s),
              u"&lt; < &amp; \"''"_s);
    // FF FE marks UTF-16 with the low byte first, so h 0 i 0 reads as "hi". The explicit length is
    // needed because the data itself contains zero bytes.
    EXPECT_EQ(MarkdownPasteRules::decodeText(QByteArray("\xff\xfeh\0i\0", 6)), u"hi"_s);
    EXPECT_EQ(MarkdownPasteRules::decodeText("plain"), u"plain"_s);
}

} // namespace

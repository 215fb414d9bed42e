#pragma once

#include "velmomarkdown/EmbeddedImageProvider.h"
#include "velmomarkdown/MarkdownEditorBus.h"
#include "velmomarkdown/MarkdownEditorTheme.h"
#include "velmomarkdown/TextRange.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QSizeF>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace velmomarkdown {

// The four kinds of content the editor leaves to its embedder. Each has a
// default that answers nothing, so an editor works on its own. Every
// requirement is called on the main thread and must answer without waiting
// for other main-thread work.

struct WikiLinkResolution {
    QString id;
    bool exists = false;
    friend bool operator==(const WikiLinkResolution&, const WikiLinkResolution&) = default;
};

class WikiLinkResolver {
public:
    virtual ~WikiLinkResolver() = default;
    /// A link target (its id, else its written text) and that text's range in the shown text.
    virtual std::optional<WikiLinkResolution> resolve(const QString& target, TextRange range) const = 0;
    /// The current title of the note with `id`.
    virtual std::optional<QString> title(const QString& id) const = 0;
    virtual Fingerprint fingerprint() const = 0;
};

class NoOpWikiLinkResolver final : public WikiLinkResolver {
public:
    std::optional<WikiLinkResolution> resolve(const QString&, TextRange) const override { return std::nullopt; }
    std::optional<QString> title(const QString&) const override { return std::nullopt; }
    Fingerprint fingerprint() const override { return Fingerprint(0); }
};

/// One coloured run of highlighted code; only the foreground is used.
struct HighlightRun {
    TextRange range;
    QColor foreground;
    friend bool operator==(const HighlightRun&, const HighlightRun&) = default;
};

class SyntaxHighlighter {
public:
    virtual ~SyntaxHighlighter() = default;
    virtual QFont font(double pointSize) const = 0;
    virtual QColor backgroundColor() const = 0;
    /// The colours of `code`, ranges relative to it; none leaves it plain.
    virtual std::optional<std::vector<HighlightRun>> highlight(const QString& code,
                                                               const std::optional<QString>& language) const = 0;
    /// A notification name that stands for a change of its colours.
    virtual std::optional<QString> appearanceChangeNotification() const = 0;
};

/// The desktop's monospaced font, no colours, a transparent background.
class PlainTextSyntaxHighlighter final : public SyntaxHighlighter {
public:
    QFont font(double pointSize) const override;
    QColor backgroundColor() const override { return QColor(255, 255, 255, 0); }
    std::optional<std::vector<HighlightRun>> highlight(const QString&, const std::optional<QString>&) const override
    {
        return std::nullopt;
    }
    std::optional<QString> appearanceChangeNotification() const override { return std::nullopt; }
};

struct LatexRenderResult {
    QImage image;
    /// Points at which the image is laid out.
    QSizeF size;
    /// Vertical offset against the text baseline, points.
    double baselineOffset = 0;
};

class LatexRenderer {
public:
    virtual ~LatexRenderer() = default;
    virtual std::optional<LatexRenderResult> render(const QString& latex, double fontSize,
                                                    const MarkdownEditorTheme& theme) const = 0;
};

class NoOpLatexRenderer final : public LatexRenderer {
public:
    std::optional<LatexRenderResult> render(const QString&, double, const MarkdownEditorTheme&) const override
    {
        return std::nullopt;
    }
};

/// The services and the command-bus names, travelling together in the
/// configuration. Services are shared immutable values: copying the record
/// shares them.
struct MarkdownEditorServices {
    std::shared_ptr<const WikiLinkResolver> wikiLinks;
    std::shared_ptr<const EmbeddedImageProvider> images;
    std::shared_ptr<const SyntaxHighlighter> syntaxHighlighter;
    std::shared_ptr<const LatexRenderer> latex;
    MarkdownEditorBus bus;

    /// The do-nothing services and a bus with every name none; built once.
    static const MarkdownEditorServices& defaultServices();
};

} // namespace velmomarkdown

#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

struct xcb_connection_t;

namespace velm {

/// Reads another program's CLIPBOARD (or PRIMARY) selection over an X connection of our
/// own, not the toolkit's: every request of one read shares one deadline and
/// the targets are asked for together, so a stopped or hung owner costs the
/// deadline once instead of a toolkit time-out per format. Large transfers
/// (INCR) are followed. Not thread-safe; one thread at a time.
class XcbSelectionReader {
public:
    struct Result {
        /// The targets that arrived whole, in the order asked, with their bytes.
        QList<QPair<QString, QByteArray>> formats;
        /// Targets the owner did not answer by the deadline.
        int unanswered = 0;
        /// Targets left out for the size limit or refused by the owner.
        int leftOut = 0;
    };

    /// `display` empty means DISPLAY; `selection` names the selection read.
    explicit XcbSelectionReader(const QByteArray& display = {}, const QString& selection = QStringLiteral("CLIPBOARD"));
    ~XcbSelectionReader();
    XcbSelectionReader(const XcbSelectionReader&) = delete;
    XcbSelectionReader& operator=(const XcbSelectionReader&) = delete;

    bool isConnected() const;
    /// The window owning the clipboard; 0 when none does or on no connection.
    std::uint32_t owner();
    /// The targets the owner offers; none when it did not answer by `deadline`.
    std::optional<QStringList> targets(const QDeadlineTimer& deadline);
    /// `targets` asked for together; `maxTotalBytes` caps what is kept.
    Result read(const QStringList& targets, const QDeadlineTimer& deadline, qsizetype maxTotalBytes);

private:
    std::uint32_t atom(const QString& name);
    std::vector<std::uint32_t> atoms(const QStringList& names);
    QString atomName(std::uint32_t atom);
    /// Takes away events of earlier reads an owner answered too late.
    void dropStaleEvents();

    xcb_connection_t* m_connection = nullptr;
    std::uint32_t m_window = 0;
    std::uint32_t m_clipboard = 0;
    std::uint32_t m_targets = 0;
    std::uint32_t m_incr = 0;
    QHash<QString, std::uint32_t> m_atomByName;
    QHash<std::uint32_t, QString> m_nameByAtom;
    /// One property of our window per target asked for in a read.
    std::vector<std::uint32_t> m_properties;
};

} // namespace velm

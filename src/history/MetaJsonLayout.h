#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;

#include <functional>
#include <limits>
#include <optional>
#include <vector>

namespace velm {

/// Where each member of a JSON object's text lies, found by one pass over its
/// bytes that follows only nesting and strings (values are not decoded), so a
/// file of any size is walked in time and memory of its own size and no more.
/// For the arrays asked for, it also counts the elements and notes where the
/// first `keep` of them end. Any thread.
struct MetaJsonLayout {
    struct Member {
        QString key;
        qint64 keyStart = 0;   ///< The key's opening quote.
        qint64 valueStart = 0; ///< The value's first byte.
        qint64 valueEnd = 0;   ///< Just past the value's last byte.
        /// Arrays asked for only: how many elements, how many are kept and
        /// the end of the last one kept (the opening bracket's end when none are).
        qint64 elementCount = -1;
        qint64 keptCount = 0;
        qint64 keptEnd = 0;
        /// Read from a device only: the key's text, and the value's (for an
        /// array asked for, from its bracket to the end of the last element
        /// kept); none when the value passed the bytes held.
        QByteArray keyText;
        std::optional<QByteArray> valueText;
        std::optional<QByteArray> keptText;
    };
    std::vector<Member> members;
    qint64 closingBrace = 0; ///< Offset of the object's closing brace.

    /// How many elements of the array under `key` to keep; negative: the
    /// array's elements are neither counted nor kept.
    using KeepCount = std::function<qint64(const QString& key)>;
    /// At most `keepBytes` of an array's elements are kept, whatever their count.
    /// Throws the reader's format error when `bytes` is not one JSON object
    /// (an unterminated string or array, brackets that do not match, text
    /// after the end). Nesting of any depth costs no stack.
    static MetaJsonLayout scan(const QByteArray& bytes, const KeepCount& keep = {},
                               qint64 keepBytes = std::numeric_limits<qint64>::max());
    /// The walk's builds: the one for this processor, the one for any
    /// x86-64, and the AVX2 one (the one for any where it cannot run). They
    /// give the same results; tests hold them to that.
    enum class Kernel { chosen, baseline, wide };
    static MetaJsonLayout scan(const QByteArray& bytes, const KeepCount& keep, qint64 keepBytes, Kernel kernel);
    static bool wideKernelSupported();
    /// The same for a file read a piece at a time, each member's text held
    /// up to `textBytes`: memory of the pieces and the texts held, whatever
    /// the file's size.
    static MetaJsonLayout scan(QIODevice& device, const KeepCount& keep, qint64 keepBytes, qint64 textBytes);
};

} // namespace velm

#pragma once

// Collects Qt's own messages (its warnings about painters, layouts and the
// like) while the object lives, and still passes each one on to the handler
// before it. One capture at a time; any thread may log.

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <cstdio>
#include <mutex>

namespace velm::test {

class QtMessageCapture {
public:
    QtMessageCapture()
    {
        std::lock_guard lock(s_mutex);
        s_active = this;
        s_previous = qInstallMessageHandler(&QtMessageCapture::handle);
    }
    ~QtMessageCapture()
    {
        qInstallMessageHandler(s_previous);
        std::lock_guard lock(s_mutex);
        s_active = nullptr;
    }
    QtMessageCapture(const QtMessageCapture&) = delete;
    QtMessageCapture& operator=(const QtMessageCapture&) = delete;

    /// The messages holding `text`.
    QStringList containing(const QString& text) const
    {
        std::lock_guard lock(s_mutex);
        return m_messages.filter(text);
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        QtMessageHandler previous = nullptr;
        {
            std::lock_guard lock(s_mutex);
            if (s_active)
                s_active->m_messages.append(message);
            previous = s_previous;
        }
        if (previous)
            previous(type, context, message);
        else
            std::fprintf(stderr, "%s\n", qPrintable(message));
    }

    static inline std::mutex s_mutex;
    static inline QtMessageHandler s_previous = nullptr;
    static inline QtMessageCapture* s_active = nullptr;
    QStringList m_messages;
};

} // namespace velm::test

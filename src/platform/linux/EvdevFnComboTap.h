#pragma once

#include "platform/FnComboMatcher.h"
#include "platform/FnComboTap.h"
#include "platform/linux/EvdevKeyTranslator.h"
#include "platform/linux/EvdevKeyboards.h"

#include <map>

namespace velm {

/// Fn combinations read from the keyboards' input devices (libevdev), for
/// keyboards whose Fn key reaches the system. Observes only: the keys still
/// reach the focused window. Start fails when no readable keyboard has an Fn
/// key (most keyboards handle Fn in firmware; reading needs the input group).
class EvdevFnComboTap final : public FnComboTap {
    Q_OBJECT
public:
    explicit EvdevFnComboTap(QString deviceFolder = QStringLiteral("/dev/input"), QObject* parent = nullptr);
    ~EvdevFnComboTap() override;

    bool start() override;
    void stop() override;
    void update(const QList<Combo>& combos, bool paused) override;
    void recover() override;

private:
    void handleKey(int device, quint32 linuxKeyCode, int value);
    void report(const FnComboMatcher::Action& action);

    EvdevKeyboards m_keyboards;
    FnComboMatcher m_matcher;
    std::map<int, EvdevKeyTranslator> m_translators; ///< Modifier state per keyboard.
};

} // namespace velm

#pragma once

#include <memory>

class QNetworkAccessManager;

namespace velm {

/// Owns one network manager, made at its first use: a program that sends no
/// request does not touch the network stack (a manager's making alone
/// faults in some 0.6 MB of Qt's network library). Main thread only.
class OnDemandNetworkAccessManager {
public:
    OnDemandNetworkAccessManager();
    ~OnDemandNetworkAccessManager();
    OnDemandNetworkAccessManager(const OnDemandNetworkAccessManager&) = delete;
    OnDemandNetworkAccessManager& operator=(const OnDemandNetworkAccessManager&) = delete;

    /// The manager, made now if it was not yet.
    QNetworkAccessManager& get();
    QNetworkAccessManager* operator->() { return &get(); }
    bool isMade() const { return bool(m_manager); }

    /// How many managers of this class's making are alive in the process.
    static int madeCount();

private:
    std::unique_ptr<QNetworkAccessManager> m_manager;
};

/// The manager a service sends its requests through, reached at each
/// request: either one that exists, or an owner that makes it at the first.
/// Copyable; the manager or its owner outlives every copy. Main thread only.
class NetworkAccess {
public:
    // Implicit: a service given a manager that exists uses it as it is.
    NetworkAccess(QNetworkAccessManager& manager) : m_manager(&manager) {}
    NetworkAccess(OnDemandNetworkAccessManager& owner) : m_owner(&owner) {}

    QNetworkAccessManager& get() const;
    QNetworkAccessManager* operator->() const { return &get(); }

private:
    QNetworkAccessManager* m_manager = nullptr;
    OnDemandNetworkAccessManager* m_owner = nullptr;
};

} // namespace velm

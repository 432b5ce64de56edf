/*
 * Maps each framework instance to its monitoring state under one mutex. The lock covers the lookup
 * only, and callers then use the state without it.
 */
#include "MonitoringRegistry.h"

#include <mutex>

namespace kestova
{

namespace
{

/// Instances on several threads look up their state at the same time; each state is then used by its own thread.
std::mutex &GetRegistryMutex()
{
    static std::mutex mutex;
    return mutex;
}

} // namespace

// To be called with the registry mutex held.
std::unordered_map<const Kestova *, std::unique_ptr<MonitoringInstance>> &MonitoringRegistry::GetInstances()
{
    static std::unordered_map<const Kestova *, std::unique_ptr<MonitoringInstance>> instances;
    return instances;
}

MonitoringInstance &MonitoringRegistry::Get(const Kestova &kestova)
{
    const std::lock_guard<std::mutex> lock(GetRegistryMutex());
    // A new address gets a null pointer here, filled below.
    std::unique_ptr<MonitoringInstance> &pInstance(GetInstances()[&kestova]);

    if (!pInstance)
        pInstance = std::make_unique<MonitoringInstance>();

    // Stays valid after the lock is gone: a rehash moves the pointer, not the state it owns.
    return *pInstance;
}

MonitoringInstance *MonitoringRegistry::Find(const Kestova &kestova)
{
    const std::lock_guard<std::mutex> lock(GetRegistryMutex());
    const auto iter(GetInstances().find(&kestova));
    return (iter == GetInstances().end()) ? nullptr : iter->second.get();
}

void MonitoringRegistry::Release(const Kestova &kestova)
{
    // Declared outside the locked block, so the state is destroyed after the mutex is released and
    // other threads need not wait.
    std::unique_ptr<MonitoringInstance> pInstance;
    {
        const std::lock_guard<std::mutex> lock(GetRegistryMutex());
        const auto iter(GetInstances().find(&kestova));

        if (iter == GetInstances().end())
            return;

        pInstance = std::move(iter->second);
        GetInstances().erase(iter);
    }
}

} // namespace kestova

#include "MonitoringRegistry.h"

namespace kestova
{

std::unordered_map<const Kestova *, std::unique_ptr<MonitoringInstance>> &MonitoringRegistry::GetInstances()
{
    static std::unordered_map<const Kestova *, std::unique_ptr<MonitoringInstance>> instances;
    return instances;
}

MonitoringInstance &MonitoringRegistry::Get(const Kestova &kestova)
{
    std::unique_ptr<MonitoringInstance> &pInstance(GetInstances()[&kestova]);

    if (!pInstance)
        pInstance = std::make_unique<MonitoringInstance>();

    return *pInstance;
}

MonitoringInstance *MonitoringRegistry::Find(const Kestova &kestova)
{
    const auto iter(GetInstances().find(&kestova));
    return (iter == GetInstances().end()) ? nullptr : iter->second.get();
}

void MonitoringRegistry::Release(const Kestova &kestova)
{
    GetInstances().erase(&kestova);
}

} // namespace kestova

#pragma once

#include "MonitoringInstance.h"

#include <memory>
#include <unordered_map>

namespace kestova
{

/// The monitoring state of every framework instance, keyed by the instance's address. The registry is locked, so
/// instances on several threads may use it at once; the state of one instance belongs to the thread that drives it.
class MonitoringRegistry
{
public:
    /// The state of the instance, made on first use.
    static MonitoringInstance &Get(const Kestova &kestova);

    /// The state of the instance, or null if it has none.
    static MonitoringInstance *Find(const Kestova &kestova);

    /// Drops the state of the instance.
    static void Release(const Kestova &kestova);

private:
    static std::unordered_map<const Kestova *, std::unique_ptr<MonitoringInstance>> &GetInstances();
};

} // namespace kestova

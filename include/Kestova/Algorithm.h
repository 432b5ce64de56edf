#pragma once

#include "Kestova/Process.h"

namespace kestova
{

/// An algorithm: run once per event, on the framework's thread, against the event's current lists.
class Algorithm : public Process
{
public:
    virtual StatusCode Run() = 0;
};

/// Creates algorithms of one kind; the framework owns what it returns.
class AlgorithmFactory
{
public:
    virtual Algorithm *CreateAlgorithm() const = 0;
    virtual ~AlgorithmFactory() = default;
};

} // namespace kestova

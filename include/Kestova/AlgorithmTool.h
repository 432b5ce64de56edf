#pragma once

#include "Kestova/Process.h"

namespace kestova
{

/// An algorithm tool: configured like an algorithm, called directly by the algorithms that list it.
class AlgorithmTool : public Process
{
};

/// Creates algorithm tools of one kind; the framework owns what it returns.
class AlgorithmToolFactory
{
public:
    virtual AlgorithmTool *CreateAlgorithmTool() const = 0;
    virtual ~AlgorithmToolFactory() = default;
};

} // namespace kestova

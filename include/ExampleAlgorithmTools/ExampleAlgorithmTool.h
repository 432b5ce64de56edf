#pragma once

#include "ExampleAlgorithms/UseAlgorithmToolAlgorithm.h"

namespace brellis
{

/// An algorithm tool without settings whose only work is to announce itself, while the framework's
/// ShouldDisplayAlgorithmInfo switch is on.
class ExampleAlgorithmTool : public IExampleAlgorithmTool
{
public:
    class Factory : public kestova::AlgorithmToolFactory
    {
    public:
        kestova::AlgorithmTool *CreateAlgorithmTool() const override;
    };

    /// Prints "----> Running Algorithm Tool: <instance name>, <type name>"; the arguments are not looked at. Throws
    /// STATUS_CODE_NOT_INITIALIZED when the framework has not adopted the tool.
    void ExampleToolFunctionality(unsigned int exampleUInt, const kestova::FloatVector &exampleFloatVector) override;

private:
    kestova::StatusCode ReadSettings(const kestova::TiXmlHandle xmlHandle) override;
};

} // namespace brellis

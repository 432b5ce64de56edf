#pragma once

#include "Kestova/Algorithm.h"
#include "Kestova/AlgorithmTool.h"

#include <vector>

namespace brellis
{

/// What an algorithm tool must offer to be used by UseAlgorithmToolAlgorithm.
class IExampleAlgorithmTool : public kestova::AlgorithmTool
{
public:
    /// Does the tool's work with the caller's two configured values.
    virtual void ExampleToolFunctionality(unsigned int exampleUInt, const kestova::FloatVector &exampleFloatVector) = 0;
};

/// Calls, on every event, each configured tool in turn with two configured values. The tools are named under the
/// "ExampleTools" element; each must offer IExampleAlgorithmTool. The framework owns the tools.
class UseAlgorithmToolAlgorithm : public kestova::Algorithm
{
public:
    class Factory : public kestova::AlgorithmFactory
    {
    public:
        kestova::Algorithm *CreateAlgorithm() const override;
    };

    UseAlgorithmToolAlgorithm();

private:
    typedef std::vector<IExampleAlgorithmTool *> ExampleAlgorithmToolVector;

    /// STATUS_CODE_INVALID_PARAMETER, unreported, for a listed tool that does not offer IExampleAlgorithmTool; the
    /// tools before it stay recorded and the two values are not read.
    kestova::StatusCode ReadSettings(const kestova::TiXmlHandle xmlHandle) override;
    kestova::StatusCode Run() override;

    ExampleAlgorithmToolVector m_algorithmToolVector;
    unsigned int m_anExampleUInt;
    kestova::FloatVector m_anExampleFloatVector;
};

} // namespace brellis

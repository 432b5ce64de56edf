/*
 * Hands two configured values to a series of algorithm tools on each run. ReadSettings creates the
 * tools from the XML and keeps those pointers, and Run then calls them in the order in which they
 * were listed.
 */
#include "ExampleAlgorithms/UseAlgorithmToolAlgorithm.h"

#include "Helpers/XmlHelper.h"

namespace brellis
{

using namespace kestova;

Algorithm *UseAlgorithmToolAlgorithm::Factory::CreateAlgorithm() const
{
    return new UseAlgorithmToolAlgorithm;
}

UseAlgorithmToolAlgorithm::UseAlgorithmToolAlgorithm() : m_anExampleUInt(1) {}

StatusCode UseAlgorithmToolAlgorithm::ReadSettings(const TiXmlHandle xmlHandle)
{
    std::vector<AlgorithmTool *> algorithmToolVector;
    RETURN_ON_FAILURE(XmlHelper::ProcessAlgorithmToolList(*this, xmlHandle, "ExampleTools", algorithmToolVector));

    for (AlgorithmTool *const pAlgorithmTool : algorithmToolVector)
    {
        // The helper returns tools by their general base class, while Run needs the example
        // interface. A tool of another kind gives null here and makes the settings fail, so Run
        // needs no check of its own.
        IExampleAlgorithmTool *const pExampleAlgorithmTool(dynamic_cast<IExampleAlgorithmTool *>(pAlgorithmTool));

        if (!pExampleAlgorithmTool)
            return STATUS_CODE_INVALID_PARAMETER;

        m_algorithmToolVector.push_back(pExampleAlgorithmTool);
    }

    // Both values are optional; without its tag the integer stays at the constructor's 1.
    RETURN_ON_FAILURE_EXCEPT_NOT_FOUND(XmlHelper::ReadValue(xmlHandle, "AnExampleUInt", m_anExampleUInt));
    RETURN_ON_FAILURE_EXCEPT_NOT_FOUND(XmlHelper::ReadVectorOfValues(xmlHandle, "AnExampleFloatVector", m_anExampleFloatVector));

    return STATUS_CODE_SUCCESS;
}

StatusCode UseAlgorithmToolAlgorithm::Run()
{
    for (IExampleAlgorithmTool *const pExampleAlgorithmTool : m_algorithmToolVector)
        pExampleAlgorithmTool->ExampleToolFunctionality(m_anExampleUInt, m_anExampleFloatVector);

    return STATUS_CODE_SUCCESS;
}

} // namespace brellis

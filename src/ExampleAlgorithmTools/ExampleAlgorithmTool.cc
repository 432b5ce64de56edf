/*
 * Prints the tool's instance name and type, provided the settings ask for algorithm information.
 * Neither argument affects the result, and no settings are read from the XML.
 */
#include "ExampleAlgorithmTools/ExampleAlgorithmTool.h"

#include "Kestova/Kestova.h"

#include <iostream>

namespace brellis
{

using namespace kestova;

AlgorithmTool *ExampleAlgorithmTool::Factory::CreateAlgorithmTool() const
{
    return new ExampleAlgorithmTool;
}

void ExampleAlgorithmTool::ExampleToolFunctionality(unsigned int, const FloatVector &)
{
    if (!this->GetKestova().GetSettings()->ShouldDisplayAlgorithmInfo())
        return;

    std::cout << "----> Running Algorithm Tool: " << this->GetInstanceName() << ", " << this->GetType() << std::endl;
}

StatusCode ExampleAlgorithmTool::ReadSettings(const TiXmlHandle)
{
    // Nothing is looked up in the handle, so no tag is compulsory.
    return STATUS_CODE_SUCCESS;
}

} // namespace brellis

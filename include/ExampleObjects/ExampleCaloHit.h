#pragma once

#include "Kestova/ObjectCreation.h"
#include "Kestova/ObjectFactory.h"
#include "Kestova/StatusCodes.h"
#include "Objects/CaloHit.h"
#include "Persistency/BinaryFileReader.h"
#include "Persistency/BinaryFileWriter.h"
#include "Persistency/XmlFileReader.h"
#include "Persistency/XmlFileWriter.h"

#include <string>
#include <typeinfo>

/// Creation parameters of an ExampleCaloHit: the framework's hit record and the additional property.
class ExampleCaloHitParameters : public object_creation::CaloHitParameters
{
public:
    std::string m_additionalProperty;
};

/// A calorimeter hit with one extra field, a text property, which travels with the hit through the framework's
/// binary and XML event files.
class ExampleCaloHit : public kestova::CaloHit
{
public:
    /// Builds the standard fields from the record (throwing STATUS_CODE_NOT_INITIALIZED if one is unset) and copies
    /// the property.
    ExampleCaloHit(const ExampleCaloHitParameters &parameters);

    const std::string &GetAdditionalProperty() const;

private:
    std::string m_additionalProperty;
};

/// The factory through which the framework makes ExampleCaloHits and moves their property to and from event files:
/// a string field in binary files, the element "AdditionalProperty" in XML files.
class ExampleCaloHitFactory : public kestova::ObjectFactory<object_creation::CaloHitParameters, kestova::CaloHit>
{
public:
    /// A new, default ExampleCaloHitParameters; the caller owns it.
    Parameters *NewParameters() const override;

    /// Reads the property into the record, which must be an ExampleCaloHitParameters (std::bad_cast otherwise); the
    /// record keeps its former property on failure. STATUS_CODE_INVALID_PARAMETER for a reader of an unknown kind.
    kestova::StatusCode Read(Parameters &parameters, kestova::FileReader &fileReader) const override;

    /// Writes the property of an ExampleCaloHit; STATUS_CODE_INVALID_PARAMETER, writing nothing, for a null hit, a hit
    /// of another type or a writer of an unknown kind.
    kestova::StatusCode Write(const Object *const pObject, kestova::FileWriter &fileWriter) const override;

    /// A new ExampleCaloHit from the record, which must be an ExampleCaloHitParameters (std::bad_cast otherwise);
    /// ownership passes to the framework.
    kestova::StatusCode Create(const Parameters &parameters, const Object *&pObject) const override;
};

inline ExampleCaloHit::ExampleCaloHit(const ExampleCaloHitParameters &parameters) :
    kestova::CaloHit(parameters), m_additionalProperty(parameters.m_additionalProperty)
{
}

inline const std::string &ExampleCaloHit::GetAdditionalProperty() const
{
    return m_additionalProperty;
}

inline ExampleCaloHitFactory::Parameters *ExampleCaloHitFactory::NewParameters() const
{
    return new ExampleCaloHitParameters;
}

inline kestova::StatusCode ExampleCaloHitFactory::Read(Parameters &parameters, kestova::FileReader &fileReader) const
{
    std::string additionalProperty;

    if (kestova::BINARY == fileReader.GetFileType())
    {
        kestova::BinaryFileReader &binaryFileReader(dynamic_cast<kestova::BinaryFileReader &>(fileReader));
        RETURN_ON_FAILURE(binaryFileReader.ReadVariable(additionalProperty));
    }
    else if (kestova::XML == fileReader.GetFileType())
    {
        kestova::XmlFileReader &xmlFileReader(dynamic_cast<kestova::XmlFileReader &>(fileReader));
        RETURN_ON_FAILURE(xmlFileReader.ReadVariable("AdditionalProperty", additionalProperty));
    }
    else
    {
        return kestova::STATUS_CODE_INVALID_PARAMETER;
    }

    ExampleCaloHitParameters &exampleCaloHitParameters(dynamic_cast<ExampleCaloHitParameters &>(parameters));
    exampleCaloHitParameters.m_additionalProperty = additionalProperty;
    return kestova::STATUS_CODE_SUCCESS;
}

inline kestova::StatusCode ExampleCaloHitFactory::Write(const Object *const pObject, kestova::FileWriter &fileWriter) const
{
    const ExampleCaloHit *const pExampleCaloHit(dynamic_cast<const ExampleCaloHit *>(pObject));

    if (!pExampleCaloHit)
        return kestova::STATUS_CODE_INVALID_PARAMETER;

    if (kestova::BINARY == fileWriter.GetFileType())
    {
        kestova::BinaryFileWriter &binaryFileWriter(dynamic_cast<kestova::BinaryFileWriter &>(fileWriter));
        RETURN_ON_FAILURE(binaryFileWriter.WriteVariable(pExampleCaloHit->GetAdditionalProperty()));
    }
    else if (kestova::XML == fileWriter.GetFileType())
    {
        kestova::XmlFileWriter &xmlFileWriter(dynamic_cast<kestova::XmlFileWriter &>(fileWriter));
        RETURN_ON_FAILURE(xmlFileWriter.WriteVariable("AdditionalProperty", pExampleCaloHit->GetAdditionalProperty()));
    }
    else
    {
        return kestova::STATUS_CODE_INVALID_PARAMETER;
    }

    return kestova::STATUS_CODE_SUCCESS;
}

inline kestova::StatusCode ExampleCaloHitFactory::Create(const Parameters &parameters, const Object *&pObject) const
{
    const ExampleCaloHitParameters &exampleCaloHitParameters(dynamic_cast<const ExampleCaloHitParameters &>(parameters));
    pObject = new ExampleCaloHit(exampleCaloHitParameters);
    return kestova::STATUS_CODE_SUCCESS;
}

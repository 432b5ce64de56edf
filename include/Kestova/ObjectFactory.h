#pragma once

#include "Kestova/StatusCodes.h"

namespace kestova
{

class FileReader;
class FileWriter;

/// Builds framework objects of one type from their records, and moves any fields of its own to and from event files.
/// The framework calls Write after an object's standard fields and Read before the object is created.
template <typename PARAMETERS, typename OBJECT>
class ObjectFactory
{
public:
    typedef PARAMETERS Parameters;
    typedef OBJECT Object;

    virtual ~ObjectFactory() = default;

    /// A new, default record of the kind this factory reads; the caller owns it.
    virtual Parameters *NewParameters() const = 0;
    virtual StatusCode Read(Parameters &parameters, FileReader &fileReader) const = 0;
    virtual StatusCode Write(const Object *const pObject, FileWriter &fileWriter) const = 0;

    /// A new object made from the record; ownership passes to the framework.
    virtual StatusCode Create(const Parameters &parameters, const Object *&pObject) const = 0;
};

/// The framework's own factory for a type: objects with the standard fields only.
template <typename PARAMETERS, typename OBJECT>
class KestovaObjectFactory : public ObjectFactory<PARAMETERS, OBJECT>
{
public:
    typedef PARAMETERS Parameters;
    typedef OBJECT Object;

    KestovaObjectFactory() = default;
    ~KestovaObjectFactory() = default;

    Parameters *NewParameters() const override;
    StatusCode Read(Parameters &parameters, FileReader &fileReader) const override;
    StatusCode Write(const Object *const pObject, FileWriter &fileWriter) const override;
    StatusCode Create(const Parameters &parameters, const Object *&pObject) const override;
};

} // namespace kestova

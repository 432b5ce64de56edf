#include "ClientCaloHitFactory.h"

// Up to the instance: the hit factory of event files is registered with it.
#include "Instance/KestovaImpl.h"

#include <typeinfo>

namespace kestova
{

const Persistency::CaloHitFactory *GetClientCaloHitFactory(const Kestova &kestova)
{
    const Persistency::CaloHitFactory &caloHitFactory(KestovaImpl::Of(kestova).GetCaloHitFactory());

    // The framework's default factory knows no fields of its own, so it counts as none set.
    if (typeid(caloHitFactory) == typeid(KestovaObjectFactory<object_creation::CaloHitParameters, CaloHit>))
        return nullptr;

    return &caloHitFactory;
}

} // namespace kestova

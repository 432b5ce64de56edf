#pragma once

#include "Persistency/Persistency.h"

namespace kestova
{

class Kestova;

/// The hit factory that the client set on the instance with KestovaApi::SetCaloHitFactory; null when none was set.
const Persistency::CaloHitFactory *GetClientCaloHitFactory(const Kestova &kestova);

} // namespace kestova

/*
 * Hands out one shared mutex, built at the first call.
 */
#include "Configuration/XmlParsing.h"

namespace kestova
{

std::mutex &GetXmlParseMutex()
{
    static std::mutex mutex;
    return mutex;
}

} // namespace kestova

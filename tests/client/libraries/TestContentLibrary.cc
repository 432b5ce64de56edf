// A content library for the tests of brellis-run --load. What its registration does is chosen when it is built:
// GREETING_TYPE="Name" registers an algorithm of that type, which prints one line per event naming its type, and declares
// nothing of what it carries from event to event; DRAWING registers "Draw", which prints a draw of its random engine
// per event and declares the engine (restarted for each event when the run seeds engines per event);
// REGISTRATION_FAILS returns a failure, REGISTRATION_THROWS throws, NO_REGISTRATION_FUNCTION defines none, and
// REGISTRATION_IS_A_VARIABLE defines a variable of that name in place of the function.
#include "Api/KestovaApi.h"
#include "ExampleHelpers/ExampleRandomEngine.h"
#include "Kestova/Algorithm.h"
#include "Kestova/KestovaSettings.h"

#if !defined(REGISTRATION_IS_A_VARIABLE)
#include "Brellis/ContentRegistration.h"
#endif

#include <iostream>

using namespace kestova;

namespace
{

class GreetingAlgorithm : public Algorithm
{
public:
    class Factory : public AlgorithmFactory
    {
    public:
        Algorithm *CreateAlgorithm() const override { return new GreetingAlgorithm; }
    };

private:
    StatusCode ReadSettings(const TiXmlHandle) override { return STATUS_CODE_SUCCESS; }

    StatusCode Run() override
    {
        std::cout << "--- greeting from " << this->GetType() << std::endl;
        return STATUS_CODE_SUCCESS;
    }
};

class DrawAlgorithm : public Algorithm
{
public:
    class Factory : public AlgorithmFactory
    {
    public:
        Algorithm *CreateAlgorithm() const override { return new DrawAlgorithm; }
    };

private:
    StatusCode ReadSettings(const TiXmlHandle) override { return STATUS_CODE_SUCCESS; }

    StatusCode Run() override
    {
        if (this->GetKestova().GetSettings()->ShouldSeedRandomEnginesPerEvent())
            m_engine.SeedForEvent(this->GetKestova().GetEventNumber());

        std::cout << "--- draw " << m_engine.Step() << std::endl;
        return STATUS_CODE_SUCCESS;
    }

    brellis::ExampleRandomEngine m_engine;
};

} // namespace

#if defined(DRAWING)
StatusCode BrellisRegisterContent(const Kestova &kestova)
{
    return KestovaApi::RegisterAlgorithmFactory(kestova, "Draw", new DrawAlgorithm::Factory, EventToEventState::RANDOM_ENGINES);
}
#elif defined(GREETING_TYPE)
StatusCode BrellisRegisterContent(const Kestova &kestova)
{
    return KestovaApi::RegisterAlgorithmFactory(kestova, GREETING_TYPE, new GreetingAlgorithm::Factory);
}
#elif defined(REGISTRATION_FAILS)
StatusCode BrellisRegisterContent(const Kestova &)
{
    return STATUS_CODE_FAILURE;
}
#elif defined(REGISTRATION_THROWS)
StatusCode BrellisRegisterContent(const Kestova &)
{
    throw StatusCodeException(STATUS_CODE_NOT_INITIALIZED);
}
#elif defined(REGISTRATION_IS_A_VARIABLE)
// Data, not code: calling it as the function would jump into memory that may not be executed.
extern "C"
{
int BrellisRegisterContent = 1;
}
#elif !defined(NO_REGISTRATION_FUNCTION)
#error "choose what the registration does"
#endif

#include "FrameworkHarness.h"
#include "TemporaryFile.h"

#include "ExampleObjects/ExampleCaloHit.h"
#include "Persistency/BinaryFileWriter.h"
#include "Persistency/XmlFileWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>

using namespace kestova;
using namespace brellis_test;

// The writers must give, for the same events, the very bytes of the reference files beside this test, which were
// written when the writers gathered each event whole in memory. BRELLIS_WRITE_REFERENCE_FILES=1 writes them anew
// (after a deliberate change of a format).

namespace
{

const std::string REFERENCE_FOLDER(BRELLIS_SOURCE_DIR "/tests/framework/Persistency/reference-files/");

/// Properties that take every path of the XML text form: plain, empty, white space alone (CDATA), escapes, line
/// breaks, multi-byte characters.
const std::vector<std::string> PROPERTIES{"ExampleAdditionalProperty",
                                          "",
                                          "two words",
                                          "  padded  ",
                                          "   ",
                                          "\t",
                                          " \r\n ",
                                          "line\nbreak\r\nand tab\tinside",
                                          "<&>\"' ]]> &amp; &#x41;",
                                          "\xC3\xA9t\xC3\xA9 \xE6\xBC\xA2 \xF0\x9F\x98\x80"};

/// Draws field values from the generator's raw bits, so that the events are the same on every platform.
class FieldDraws
{
public:
    /// Any finite float, subnormals and negative zero included; every eighth a small integer, as real files hold.
    float Float()
    {
        if (0 == m_generator() % 8)
            return static_cast<float>(m_generator() % 100);

        while (true)
        {
            const std::uint32_t bits(static_cast<std::uint32_t>(m_generator()));
            float value(0.f);
            std::memcpy(&value, &bits, sizeof(value));

            if (std::isfinite(value))
                return value;
        }
    }

    CartesianVector Vector() { return CartesianVector(this->Float(), this->Float(), this->Float()); }
    unsigned int Below(const unsigned int n) { return static_cast<unsigned int>(m_generator() % n); }
    bool Bool() { return 1 == this->Below(2); }
    const void *Address() { return reinterpret_cast<const void *>(static_cast<std::uintptr_t>(m_generator())); }

private:
    std::mt19937_64 m_generator{20261221};
};

void FillCaloHit(FieldDraws &draws, object_creation::CaloHitParameters &parameters)
{
    parameters.m_positionVector = draws.Vector();
    parameters.m_expectedDirection = draws.Vector();
    parameters.m_cellNormalVector = draws.Vector();
    parameters.m_cellGeometry = static_cast<CellGeometry>(draws.Below(POINTING + 1));
    parameters.m_cellSize0 = draws.Float();
    parameters.m_cellSize1 = draws.Float();
    parameters.m_cellThickness = draws.Float();
    parameters.m_nCellRadiationLengths = draws.Float();
    parameters.m_nCellInteractionLengths = draws.Float();
    parameters.m_time = draws.Float();
    parameters.m_inputEnergy = draws.Float();
    parameters.m_mipEquivalentEnergy = draws.Float();
    parameters.m_electromagneticEnergy = draws.Float();
    parameters.m_hadronicEnergy = draws.Float();
    parameters.m_isDigital = draws.Bool();
    parameters.m_hitType = static_cast<HitType>(draws.Below(HIT_CUSTOM + 1));
    parameters.m_hitRegion = static_cast<HitRegion>(draws.Below(SINGLE_REGION + 1));
    parameters.m_layer = draws.Below(1000);
    parameters.m_isInOuterSamplingLayer = draws.Bool();
    parameters.m_pParentAddress = draws.Address();
}

/// nHits hits, custom ones (with the properties in turn) every customHitStep-th, then tracks and MC particles.
void FillEvent(const Kestova &kestova, FieldDraws &draws, const unsigned int nHits, const unsigned int customHitStep,
               const unsigned int nTracks, const unsigned int nMCParticles)
{
    for (unsigned int iHit = 0; iHit < nHits; ++iHit)
    {
        if (0 == iHit % customHitStep)
        {
            ExampleCaloHitParameters parameters;
            FillCaloHit(draws, parameters);
            parameters.m_additionalProperty = PROPERTIES[(iHit / customHitStep) % PROPERTIES.size()];
            ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaApi::CreateCaloHit(kestova, parameters, ExampleCaloHitFactory()));
        }
        else
        {
            object_creation::CaloHitParameters parameters;
            FillCaloHit(draws, parameters);
            ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaApi::CreateCaloHit(kestova, parameters));
        }
    }

    for (unsigned int iTrack = 0; iTrack < nTracks; ++iTrack)
    {
        object_creation::TrackParameters parameters;
        parameters.m_d0 = draws.Float();
        parameters.m_z0 = draws.Float();
        parameters.m_particleId = static_cast<int>(draws.Below(1000)) - 500;
        parameters.m_charge = static_cast<int>(draws.Below(3)) - 1;
        parameters.m_mass = draws.Float();
        parameters.m_momentumAtDca = draws.Vector();
        parameters.m_positionAtStart = draws.Vector();
        parameters.m_positionAtEnd = draws.Vector();
        parameters.m_pParentAddress = draws.Address();
        ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaApi::CreateTrack(kestova, parameters));
    }

    for (unsigned int iMCParticle = 0; iMCParticle < nMCParticles; ++iMCParticle)
    {
        object_creation::MCParticleParameters parameters;
        parameters.m_energy = draws.Float();
        parameters.m_momentum = draws.Vector();
        parameters.m_vertex = draws.Vector();
        parameters.m_endpoint = draws.Vector();
        parameters.m_particleId = static_cast<int>(draws.Below(100000)) - 50000;
        parameters.m_pParentAddress = draws.Address();
        ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaApi::CreateMCParticle(kestova, parameters));
    }
}

/// A factory whose fields are a small tree of every kind of node: attributes (one on the hit's own element), nesting,
/// a comment, a text beside elements, empty elements and a CDATA section.
class TreeWritingFactory : public ExampleCaloHitFactory
{
public:
    StatusCode Write(const Object *const pObject, FileWriter &fileWriter) const override
    {
        const ExampleCaloHit *const pExampleCaloHit(dynamic_cast<const ExampleCaloHit *>(pObject));
        TiXmlElement *const pHitElement(dynamic_cast<XmlFileWriter &>(fileWriter).GetCurrentXmlElement());

        if (!pExampleCaloHit || !pHitElement)
            return STATUS_CODE_INVALID_PARAMETER;

        pHitElement->SetAttribute("Origin", "tree \"factory\"");
        TiXmlElement *const pTree(new TiXmlElement("Tree"));
        pTree->SetAttribute("Kind", "nested");
        pTree->SetAttribute("Quote", "it's");
        TiXmlElement *const pLeaf(new TiXmlElement("Leaf"));
        pLeaf->LinkEndChild(new TiXmlText(pExampleCaloHit->GetAdditionalProperty()));
        pTree->LinkEndChild(pLeaf);
        pTree->LinkEndChild(new TiXmlElement("Empty"));
        pTree->LinkEndChild(new TiXmlComment(" a comment "));
        TiXmlText *const pCData(new TiXmlText(" cdata <kept> "));
        pCData->SetCDATA(true);
        TiXmlElement *const pCDataElement(new TiXmlElement("Raw"));
        pCDataElement->LinkEndChild(pCData);
        pTree->LinkEndChild(pCDataElement);
        pHitElement->LinkEndChild(pTree);
        pHitElement->LinkEndChild(new TiXmlText("loose & text"));
        pHitElement->LinkEndChild(new TiXmlElement("Last"));
        return STATUS_CODE_SUCCESS;
    }
};

std::string ReadFile(const std::string &fileName)
{
    std::ifstream file(fileName, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

/// Where the two texts first differ, for a readable failure.
std::string FirstDifference(const std::string &expected, const std::string &written)
{
    std::size_t offset(0);

    while ((offset < expected.size()) && (offset < written.size()) && (expected[offset] == written[offset]))
        ++offset;

    const std::size_t from((offset > 40) ? offset - 40 : 0);
    return "first difference at byte " + std::to_string(offset) + " of " + std::to_string(expected.size()) + "/" +
           std::to_string(written.size()) + ": reference \"" + expected.substr(from, 80) + "\", written \"" +
           written.substr(from, 80) + "\"";
}

/// The events of the reference files, each {hits, step of the custom hits among them, tracks, MC particles}: mixed
/// hits with tracks and MC particles, an empty event, a track alone, custom hits with an MC particle.
const std::vector<std::vector<unsigned int>> EVENTS{{24, 2, 3, 2}, {0, 1, 0, 0}, {0, 1, 1, 0}, {40, 1, 0, 1}};

/// Writes the events with the writer and compares the file with the reference file of that name.
template <typename WRITER>
void ExpectReferenceBytes(const std::string &referenceName, const std::vector<std::vector<unsigned int>> &events,
                          std::unique_ptr<const ExampleCaloHitFactory> pFactory = nullptr)
{
    TemporaryFile file(referenceName);
    {
        FrameworkHarness harness;
        FieldDraws draws;
        WRITER writer(file.GetName());

        if (pFactory)
            writer.SetCaloHitFactory(std::move(pFactory));

        for (const std::vector<unsigned int> &event : events)
        {
            FillEvent(harness.GetKestova(), draws, event[0], event[1], event[2], event[3]);
            ASSERT_EQ(STATUS_CODE_SUCCESS, writer.WriteEvent(harness.GetKestova())) << writer.GetLastErrorMessage();
            ASSERT_EQ(STATUS_CODE_SUCCESS, harness.Reset());
        }

        ASSERT_EQ(STATUS_CODE_SUCCESS, writer.Close()) << writer.GetLastErrorMessage();
    }

    const std::string written(file.ReadBytes());
    const std::string referenceFileName(REFERENCE_FOLDER + referenceName);
    const char *const pWriteReference(std::getenv("BRELLIS_WRITE_REFERENCE_FILES"));

    if (pWriteReference && (std::string("1") == pWriteReference))
    {
        std::ofstream(referenceFileName, std::ios::binary | std::ios::trunc) << written;
        return;
    }

    const std::string expected(ReadFile(referenceFileName));
    ASSERT_FALSE(expected.empty()) << referenceFileName << " is missing";
    EXPECT_TRUE(expected == written) << FirstDifference(expected, written);
}

} // namespace

TEST(EventFileBytes, BinaryFileIsTheReferenceFile)
{
    ExpectReferenceBytes<BinaryFileWriter>("events.bin", EVENTS);
}

TEST(EventFileBytes, XmlFileIsTheReferenceFile)
{
    ExpectReferenceBytes<XmlFileWriter>("events.xml", EVENTS);
}

TEST(EventFileBytes, XmlFileOfATreeWritingFactoryIsTheReferenceFile)
{
    ExpectReferenceBytes<XmlFileWriter>("tree-factory-events.xml", {{2, 1, 0, 0}}, std::make_unique<TreeWritingFactory>());
}

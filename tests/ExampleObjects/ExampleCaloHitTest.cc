/*
 * Checks how ExampleCaloHitFactory makes hits that carry an extra string property and how it
 * passes that property through binary and XML files. The tests hand a record, reader or writer
 * straight to the factory, then look at the status, at the bytes or elements produced and at the
 * printed text. Two kinds of refusal are told apart: a status code for a hit of another class or
 * an unknown file type, and std::bad_cast for a record, reader or writer whose class is not the
 * expected one. A failed read must also leave the record's property as it was.
 */
#include "FrameworkHarness.h"
#include "TemporaryFile.h"

#include "ExampleObjects/ExampleCaloHit.h"

#include <gtest/gtest.h>

#include <memory>

using namespace kestova;
using namespace brellis_test;

namespace
{

/// A reader or writer of a kind that the factory does not know, or that claims a kind whose class it is not.
class OtherFileReader : public FileReader
{
public:
    OtherFileReader(const FileType fileType) : FileReader("other", fileType) {}

private:
    StatusCode ReadEventContent(const Kestova &, const CaloHitFactory *const) override { return STATUS_CODE_FAILURE; }
};

class OtherFileWriter : public FileWriter
{
public:
    OtherFileWriter(const FileType fileType) : FileWriter("other", fileType) {}
    // Close runs here, while the object is still an OtherFileWriter, so that a virtual call can
    // reach CloseFile below. Once the base destructor runs, this override is out of reach.
    ~OtherFileWriter() { this->Close(); }

private:
    StatusCode WriteEventContent(const CaloHitList &, const TrackList &, const MCParticleList &,
                                 const CaloHitFactory *const) override
    {
        return STATUS_CODE_FAILURE;
    }
    StatusCode CloseFile() override { return STATUS_CODE_SUCCESS; }
};

// Builds the hit from a filled record without the factory, so the write tests do not depend on
// Create. Callers pass get() of the returned temporary, which lives until the end of the full
// expression and so outlasts the Write call.
std::unique_ptr<const ExampleCaloHit> MakeExampleCaloHit(const std::string &additionalProperty)
{
    ExampleCaloHitParameters parameters;
    FillCaloHitParameters(parameters, 1.f, 2.f, 3.f);
    parameters.m_additionalProperty = additionalProperty;
    return std::make_unique<const ExampleCaloHit>(parameters);
}

} // namespace

TEST(ExampleCaloHit, FactoryMakesHitsWithTheRecordsProperty)
{
    const ExampleCaloHitFactory factory;
    const std::unique_ptr<object_creation::CaloHitParameters> pParameters(factory.NewParameters());
    // The record arrives as a pointer to its base type; the cast proves that the factory made the
    // derived record, which alone has the additional property.
    ExampleCaloHitParameters *const pExampleParameters(dynamic_cast<ExampleCaloHitParameters *>(pParameters.get()));
    ASSERT_NE(nullptr, pExampleParameters);
    EXPECT_EQ("", pExampleParameters->m_additionalProperty);
    EXPECT_FALSE(pExampleParameters->m_positionVector.IsInitialized());

    FillCaloHitParameters(*pExampleParameters, 1.f, 2.f, 3.f);
    pExampleParameters->m_additionalProperty = "ExampleAdditionalProperty";
    const CaloHit *pCaloHit(nullptr);
    // The record is passed as a base reference again, so Create has to find the property through
    // the record's actual type.
    ASSERT_EQ(STATUS_CODE_SUCCESS, factory.Create(*pParameters, pCaloHit));
    // Create leaves the new hit to its caller. Taking ownership before the next ASSERT matters,
    // because a failing ASSERT returns from the test at once.
    const std::unique_ptr<const CaloHit> pOwnedCaloHit(pCaloHit);

    const ExampleCaloHit *const pExampleCaloHit(dynamic_cast<const ExampleCaloHit *>(pCaloHit));
    ASSERT_NE(nullptr, pExampleCaloHit);
    EXPECT_EQ("ExampleAdditionalProperty", pExampleCaloHit->GetAdditionalProperty());
    EXPECT_EQ(CartesianVector(1.f, 2.f, 3.f), pExampleCaloHit->GetPositionVector());
}

TEST(ExampleCaloHit, FactoryRefusesRecordsOfAnotherType)
{
    const ExampleCaloHitFactory factory;
    object_creation::CaloHitParameters parameters;
    FillCaloHitParameters(parameters, 1.f, 2.f, 3.f);
    const CaloHit *pCaloHit(nullptr);
    // The mismatch surfaces as an exception, as with a dynamic_cast to a reference, and not as a
    // status code, so callers that only look at the status will not see it.
    EXPECT_THROW(factory.Create(parameters, pCaloHit), std::bad_cast);

    TemporaryFile file(".bin");
    // A complete property, length 1 and then "a", is in the file, so the exception below can only
    // be due to the record's type and not to missing data. The explicit size 5 keeps the zero
    // bytes, at which a plain C string would end.
    file.WriteBytes(BinaryHeaderBytes() + std::string("\x01\x00\x00\x00"
                                                      "a",
                                                      5));
    BinaryFileReader reader(file.GetName());
    EXPECT_THROW(factory.Read(parameters, reader), std::bad_cast);
}

TEST(ExampleCaloHit, BinaryFormOfThePropertyIsAStringField)
{
    TemporaryFile file(".bin");
    {
        // The inner scope destroys the writer before the file's bytes are compared and before a
        // reader opens the same file.
        BinaryFileWriter writer(file.GetName());
        EXPECT_EQ(STATUS_CODE_SUCCESS, ExampleCaloHitFactory().Write(MakeExampleCaloHit("abc").get(), writer));
    }
    // The field is a four-byte length, lowest byte first, followed by the characters without a
    // terminator: 3, then "abc", 7 bytes in all. The literal is split because "\x00abc" would be
    // read as one long hexadecimal escape.
    EXPECT_EQ(BinaryHeaderBytes() + std::string("\x03\x00\x00\x00"
                                                "abc",
                                                7),
              file.ReadBytes());

    BinaryFileReader reader(file.GetName());
    ExampleCaloHitParameters parameters;
    EXPECT_EQ(STATUS_CODE_SUCCESS, ExampleCaloHitFactory().Read(parameters, reader));
    EXPECT_EQ("abc", parameters.m_additionalProperty);
}

TEST(ExampleCaloHit, WriteRefusesHitsThatAreNotExampleCaloHits)
{
    TemporaryFile file(".bin");
    {
        BinaryFileWriter writer(file.GetName());
        object_creation::CaloHitParameters parameters;
        FillCaloHitParameters(parameters, 1.f, 2.f, 3.f);
        const CaloHit plainCaloHit(parameters);
        const std::string output(CaptureStdout(
            [&]()
            {
                EXPECT_EQ(STATUS_CODE_INVALID_PARAMETER, ExampleCaloHitFactory().Write(&plainCaloHit, writer));
                EXPECT_EQ(STATUS_CODE_INVALID_PARAMETER, ExampleCaloHitFactory().Write(nullptr, writer));
            }));
        EXPECT_EQ("", output);
    }
    // Both refused writes must leave no trace, not even a length field, so the file still ends
    // after its header.
    EXPECT_EQ(BinaryHeaderBytes(), file.ReadBytes());
}

TEST(ExampleCaloHit, BinaryReadCutInsideThePropertyReportsAndKeepsTheFormerProperty)
{
    TemporaryFile file(".bin");
    // The length announces 5 characters but only 2 follow, giving 4 + 2 = 6 bytes after the
    // header, so the read runs out of data inside the text.
    file.WriteBytes(BinaryHeaderBytes() + std::string("\x05\x00\x00\x00"
                                                      "ab",
                                                      6));
    BinaryFileReader reader(file.GetName());
    ExampleCaloHitParameters parameters;
    // A preset value makes an untouched property distinguishable from one that was cleared or
    // partly filled by the failed read.
    parameters.m_additionalProperty = "former";

    const std::string output(
        CaptureStdout([&]() { EXPECT_EQ(STATUS_CODE_FAILURE, ExampleCaloHitFactory().Read(parameters, reader)); }));
    // A result of 0 means that the output starts with this text. The comparison stops before the
    // path of the source file, which depends on where the build took place.
    EXPECT_EQ(0u, output.find("binaryFileReader.ReadVariable(additionalProperty) return STATUS_CODE_FAILURE\n"
                              "    in function: Read\n    in file:     "))
        << output;
    EXPECT_EQ("former", parameters.m_additionalProperty);
}

TEST(ExampleCaloHit, XmlFormOfThePropertyIsAnElementAfterThoseAlreadyThere)
{
    TemporaryFile file(".xml");
    XmlFileWriter writer(file.GetName());
    TiXmlElement hitElement("CaloHit");
    // LinkEndChild gives the child to its parent, which deletes it, so the child must come from
    // new, while the parent itself may live on the stack.
    hitElement.LinkEndChild(new TiXmlElement("Earlier"));
    // The writer is pointed at an element that belongs to no document, so the factory's Write can
    // be checked without writing a whole event.
    writer.SetCurrentXmlElement(&hitElement);

    EXPECT_EQ(STATUS_CODE_SUCCESS, ExampleCaloHitFactory().Write(MakeExampleCaloHit("ExampleAdditionalProperty").get(), writer));
    ASSERT_NE(nullptr, hitElement.LastChild());
    EXPECT_EQ(std::string("Earlier"), hitElement.FirstChildElement()->Value());
    ASSERT_NE(nullptr, hitElement.LastChild()->ToElement());
    EXPECT_EQ(std::string("AdditionalProperty"), hitElement.LastChild()->Value());
    EXPECT_EQ(std::string("ExampleAdditionalProperty"), hitElement.LastChild()->ToElement()->GetText());

    // Without a current element the writer has nowhere to put the property and must fail. This
    // also drops the writer's pointer to hitElement, which is destroyed before the writer.
    writer.SetCurrentXmlElement(nullptr);
    const std::string output(CaptureStdout(
        [&]() { EXPECT_EQ(STATUS_CODE_FAILURE, ExampleCaloHitFactory().Write(MakeExampleCaloHit("x").get(), writer)); }));
    EXPECT_EQ(0u, output.find("xmlFileWriter.WriteVariable(\"AdditionalProperty\", pExampleCaloHit->GetAdditionalProperty()) "
                              "return STATUS_CODE_FAILURE\n    in function: Write\n"))
        << output;
}

TEST(ExampleCaloHit, XmlReadTakesTheWholeTextAndReportsAMissingElement)
{
    TemporaryFile file(".xml");
    // An event file without events is enough to open the reader; the hit element to read from is
    // built in memory below.
    file.WriteBytes("<KestovaEventFile version=\"1\">\n</KestovaEventFile>\n");
    XmlFileReader reader(file.GetName());
    ASSERT_EQ(STATUS_CODE_SUCCESS, reader.GetOpenStatus()) << reader.GetLastErrorMessage();

    TiXmlElement hitElement("CaloHit");
    TiXmlElement *const pPropertyElement(new TiXmlElement("AdditionalProperty"));
    // Outer and double spaces show that the text is taken whole; extraction with operator>> would
    // stop after "two".
    pPropertyElement->LinkEndChild(new TiXmlText("  two  words "));
    hitElement.LinkEndChild(pPropertyElement);
    reader.SetCurrentXmlElement(&hitElement);

    ExampleCaloHitParameters parameters;
    EXPECT_EQ(STATUS_CODE_SUCCESS, ExampleCaloHitFactory().Read(parameters, reader));
    EXPECT_EQ("  two  words ", parameters.m_additionalProperty);

    // This element has no children, so the lookup itself fails. The record still holds the text of
    // the first read, which the last check expects to find unchanged.
    const TiXmlElement otherElement("CaloHit");
    reader.SetCurrentXmlElement(&otherElement);
    const std::string output(
        CaptureStdout([&]() { EXPECT_EQ(STATUS_CODE_NOT_FOUND, ExampleCaloHitFactory().Read(parameters, reader)); }));
    EXPECT_EQ(0u,
              output.find("xmlFileReader.ReadVariable(\"AdditionalProperty\", additionalProperty) return STATUS_CODE_NOT_FOUND\n"
                          "    in function: Read\n"))
        << output;
    EXPECT_EQ("  two  words ", parameters.m_additionalProperty);
}

TEST(ExampleCaloHit, ReaderOrWriterOfAnUnknownKindIsRefusedSilently)
{
    OtherFileReader reader(UNKNOWN_FILE_TYPE);
    OtherFileWriter writer(UNKNOWN_FILE_TYPE);
    ExampleCaloHitParameters parameters;
    parameters.m_additionalProperty = "former";

    const std::string output(CaptureStdout(
        [&]()
        {
            EXPECT_EQ(STATUS_CODE_INVALID_PARAMETER, ExampleCaloHitFactory().Read(parameters, reader));
            EXPECT_EQ(STATUS_CODE_INVALID_PARAMETER, ExampleCaloHitFactory().Write(MakeExampleCaloHit("x").get(), writer));
        }));
    EXPECT_EQ("", output);
    EXPECT_EQ("former", parameters.m_additionalProperty);

    // These objects claim a known file type, so the factory goes on to treat them as the matching
    // reader or writer class, and the failed cast throws where an unknown type gave a status.
    OtherFileReader falseBinaryReader(BINARY);
    OtherFileWriter falseXmlWriter(XML);
    EXPECT_THROW(ExampleCaloHitFactory().Read(parameters, falseBinaryReader), std::bad_cast);
    EXPECT_THROW(ExampleCaloHitFactory().Write(MakeExampleCaloHit("x").get(), falseXmlWriter), std::bad_cast);
}

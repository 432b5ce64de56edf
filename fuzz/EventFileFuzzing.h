#pragma once

#include "FuzzingEnvironment.h"

#include "Api/KestovaApi.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace brellis_fuzz
{

/// The run configuration under which read events are processed: the pseudo-layer plugin sees every position read, and
/// a reconstruction chain (clusters, vertices, pfos, printed lists) runs over whatever the file held.
const std::string
    EVENT_FILE_CHAIN("<kestova><PseudoLayerPlugin type=\"ExamplePseudoLayer\"><ZPitch>2</ZPitch></PseudoLayerPlugin>"
                     "<algorithm type=\"AccessLists\"/>"
                     "<algorithm type=\"CreateClusters\"><MaxClusterHitDistance>10</MaxClusterHitDistance>"
                     "<OutputListName>Clusters</OutputListName></algorithm>"
                     "<algorithm type=\"CreateVertices\"><OutputListName>Vertices</OutputListName></algorithm>"
                     "<algorithm type=\"CreatePfos\"><OutputListName>Pfos</OutputListName></algorithm>"
                     "<algorithm type=\"DisplayLists\"><DisplayCurrentCaloHits>true</DisplayCurrentCaloHits>"
                     "<DisplayCurrentTracks>true</DisplayCurrentTracks>"
                     "<DisplayCurrentMCParticles>true</DisplayCurrentMCParticles>"
                     "<DisplayCurrentClusters>true</DisplayCurrentClusters>"
                     "<DisplayCurrentPfos>true</DisplayCurrentPfos></algorithm></kestova>");

/// What reading a file gave.
struct ReadOutcome
{
    unsigned int m_nEventsRead = 0; ///< events read whole
    bool m_isCleanEnd = false;      ///< whether reading ended at a clean end of the file, not on a failure
    bool m_isOpened = false;        ///< whether the reader accepted the file at all
};

/// Reads every event of the file under EVENT_FILE_CHAIN, writes each event read whole to rewrittenPath with WRITER
/// before processing it (so the copy holds the event as read), and processes it. Writing an event that the reader
/// accepted must succeed, unless allowRefusedStrings and the writer refuses a text it cannot carry.
template <typename READER, typename WRITER>
ReadOutcome ReadProcessAndRewrite(const std::string &path, const std::string &rewrittenPath, const bool allowRefusedStrings)
{
    ReadOutcome outcome;
    kestova::Kestova kestova;
    FuzzingEnvironment::RegisterContent(kestova);

    if (kestova::STATUS_CODE_SUCCESS != kestova::KestovaApi::ReadSettingsFromString(kestova, EVENT_FILE_CHAIN))
        FuzzingEnvironment::Fail("the chain is refused: " + kestova::KestovaApi::GetLastErrorMessage(kestova));

    READER reader(path);
    outcome.m_isOpened = (kestova::STATUS_CODE_SUCCESS == reader.GetOpenStatus());

    if (outcome.m_isOpened)
    {
        WRITER writer(rewrittenPath);

        if (kestova::STATUS_CODE_SUCCESS != writer.GetOpenStatus())
            FuzzingEnvironment::Fail("cannot open " + rewrittenPath + ": " + writer.GetLastErrorMessage());

        while (true)
        {
            const kestova::StatusCode readStatusCode(reader.ReadEvent(kestova));

            if (kestova::STATUS_CODE_SUCCESS != readStatusCode)
            {
                outcome.m_isCleanEnd = (kestova::STATUS_CODE_NOT_FOUND == readStatusCode);

                if (!outcome.m_isCleanEnd && reader.GetLastErrorMessage().empty())
                    FuzzingEnvironment::Fail("a failed read gives no message");

                break;
            }

            ++outcome.m_nEventsRead;
            const kestova::StatusCode writeStatusCode(writer.WriteEvent(kestova));

            if ((kestova::STATUS_CODE_SUCCESS != writeStatusCode) &&
                !(allowRefusedStrings && (kestova::STATUS_CODE_INVALID_PARAMETER == writeStatusCode)))
                FuzzingEnvironment::Fail("an event read whole cannot be written back: " + writer.GetLastErrorMessage());

            (void)kestova::KestovaApi::ProcessEvent(kestova);
            (void)kestova::KestovaApi::Reset(kestova);
        }

        (void)kestova::KestovaApi::Reset(kestova);

        if (kestova::STATUS_CODE_SUCCESS != writer.Close())
            FuzzingEnvironment::Fail("cannot close " + rewrittenPath + ": " + writer.GetLastErrorMessage());
    }
    else if (reader.GetLastErrorMessage().empty())
    {
        FuzzingEnvironment::Fail("a refused file gives no message");
    }

    (void)kestova::KestovaApi::EndRun(kestova);
    return outcome;
}

} // namespace brellis_fuzz

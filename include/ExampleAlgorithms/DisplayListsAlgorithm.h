#pragma once

#include "Kestova/Algorithm.h"

namespace brellis
{

/// Prints a summary of each current list that its settings switch on and, when the run has monitoring enabled, hands
/// those lists to the monitoring library and asks it to show the event. Creates and changes nothing.
class DisplayListsAlgorithm : public kestova::Algorithm
{
public:
    class Factory : public kestova::AlgorithmFactory
    {
    public:
        kestova::Algorithm *CreateAlgorithm() const override;
    };

private:
    kestova::StatusCode ReadSettings(const kestova::TiXmlHandle xmlHandle) override;
    kestova::StatusCode Run() override;

    bool m_displayCurrentCaloHits = false;    ///< show the current calo hit list
    bool m_displayCurrentTracks = false;      ///< show the current track list
    bool m_displayCurrentMCParticles = false; ///< show the current MC particle list
    bool m_displayCurrentClusters = false;    ///< show the current cluster list
    bool m_displayCurrentVertices = false;    ///< show the current vertex list
    bool m_displayCurrentPfos = false;        ///< show the current particle flow object list
};

} // namespace brellis

#include "EventDisplay.h"

#include "HtmlPictureWriter.h"
#include "OutputFile.h"
#include "PhoenixJsonWriter.h"

#include <filesystem>
#include <iostream>

namespace kestova
{

void EventDisplay::AddList(DisplayList &&displayList, const unsigned int eventNumber)
{
    if (eventNumber != m_pendingEventNumber)
        m_pendingLists.clear();

    m_pendingEventNumber = eventNumber;
    m_pendingLists.push_back(std::move(displayList));
}

void EventDisplay::View(const std::string &directory, const unsigned int eventNumber)
{
    if (m_hasViewed && (eventNumber == m_lastEventNumber))
    {
        ++m_nViewsOfLastEvent;
    }
    else
    {
        m_nViewsOfLastEvent = 1;
    }

    m_hasViewed = true;
    m_lastEventNumber = eventNumber;

    std::string stem("event_" + std::to_string(eventNumber));
    std::string title("Event " + std::to_string(eventNumber));

    if (m_nViewsOfLastEvent > 1)
    {
        stem += "_" + std::to_string(m_nViewsOfLastEvent);
        title += ", view " + std::to_string(m_nViewsOfLastEvent);
    }

    std::vector<DisplayList> displayLists;

    if (m_pendingEventNumber == eventNumber)
        displayLists.swap(m_pendingLists);

    m_pendingLists.clear();

    std::string error;

    if (!OutputFile::CreateDirectories(directory, error))
    {
        std::cerr << "KestovaMonitoringApi::ViewEvent: cannot write the pictures of " << title << " into \"" << directory
                  << "\": " << error << std::endl;
        return;
    }

    const std::filesystem::path base(std::filesystem::path(directory.empty() ? "." : directory) / stem);
    const std::string picturePath(base.string() + ".html");
    const std::string phoenixPath(base.string() + ".json");

    if (!OutputFile::WriteAtomically(picturePath, HtmlPictureWriter::Render(displayLists, title), error))
        std::cerr << "KestovaMonitoringApi::ViewEvent: cannot write the picture file \"" << picturePath << "\": " << error
                  << std::endl;

    if (!OutputFile::WriteAtomically(phoenixPath, PhoenixJsonWriter::Render(displayLists, title, eventNumber, 0), error))
        std::cerr << "KestovaMonitoringApi::ViewEvent: cannot write the Phoenix file \"" << phoenixPath << "\": " << error
                  << std::endl;
}

} // namespace kestova

#include "EventDisplay.h"

#include "HtmlPictureWriter.h"
#include "OutputFile.h"
#include "PhoenixJsonWriter.h"

#include <filesystem>
#include <iostream>

namespace kestova
{

const char *const EventDisplay::PHOENIX_FILE_NAME("phoenix-events.json");

void EventDisplay::AddList(DisplayList &&displayList, const unsigned int eventNumber)
{
    if (eventNumber != m_pendingEventNumber)
        m_pendingLists.clear();

    m_pendingEventNumber = eventNumber;
    m_pendingLists.push_back(std::move(displayList));
}

EventDisplay::DrawnView EventDisplay::Draw(const unsigned int eventNumber)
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

    DrawnView view;
    view.m_stem = "event_" + std::to_string(eventNumber);
    view.m_title = "Event " + std::to_string(eventNumber);

    if (m_nViewsOfLastEvent > 1)
    {
        view.m_stem += "_" + std::to_string(m_nViewsOfLastEvent);
        view.m_title += ", view " + std::to_string(m_nViewsOfLastEvent);
    }

    std::vector<DisplayList> displayLists;

    if (m_pendingEventNumber == eventNumber)
        displayLists.swap(m_pendingLists);

    m_pendingLists.clear();
    view.m_picture = HtmlPictureWriter::Render(displayLists, view.m_title);
    view.m_phoenixEvent = PhoenixJsonWriter::RenderEvent(displayLists, view.m_title, eventNumber, 0);
    return view;
}

unsigned int EventDisplay::Write(const std::string &directory, const DrawnView &view)
{
    const std::string &title(view.m_title);
    std::string error;

    if (!OutputFile::CreateDirectories(directory, error))
    {
        std::cerr << "KestovaMonitoringApi::ViewEvent: cannot write the pictures of " << title << " into \"" << directory
                  << "\": " << error << std::endl;
        return 2;
    }

    const std::filesystem::path folder(directory.empty() ? "." : directory);
    const std::string picturePath((folder / (view.m_stem + ".html")).string());
    const std::string phoenixPath((folder / PHOENIX_FILE_NAME).string());

    unsigned int nFailedFiles(0);

    if (!OutputFile::WriteAtomically(picturePath, view.m_picture, error))
    {
        ++nFailedFiles;
        std::cerr << "KestovaMonitoringApi::ViewEvent: cannot write the picture file \"" << picturePath << "\": " << error
                  << std::endl;
    }

    if (!m_phoenixRunFile.AddEvent(phoenixPath, view.m_phoenixEvent, error))
    {
        ++nFailedFiles;
        std::cerr << "KestovaMonitoringApi::ViewEvent: cannot write " << title << " into the Phoenix file \"" << phoenixPath
                  << "\": " << error << std::endl;
    }

    return nFailedFiles;
}

unsigned int EventDisplay::EndRun()
{
    const std::string path(m_phoenixRunFile.GetPath());
    std::string error;

    if (m_phoenixRunFile.Finish(error))
        return 0;

    std::cerr << "KestovaMonitoringApi::EndRun: cannot write the Phoenix file \"" << path << "\": " << error << std::endl;
    return 1;
}

} // namespace kestova

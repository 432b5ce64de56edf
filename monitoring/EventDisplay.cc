/*
 * Keeps the lists handed over for an event until a view, then turns them into an HTML picture and
 * a Phoenix event. Draw renders both as strings in memory and touches no file; Write puts them on
 * disk, so the two halves can run at different times. The first Write or RecordFile starts the run
 * in the output folder, and later calls reuse it. EndRun completes the Phoenix file and the index,
 * and the summary built from the members it leaves stays readable until another run starts.
 */
#include "EventDisplay.h"

#include "HtmlPictureWriter.h"
#include "OutputFiles/OutputFile.h"
#include "PhoenixJsonWriter.h"

#include <filesystem>
#include <iostream>

namespace kestova
{

const char *const EventDisplay::PHOENIX_FILE_NAME("phoenix-events.json");

namespace
{

// Makes the plural by adding an "s", so it suits only nouns with a regular plural: 1 gives "1
// event", 0 gives "0 events".
std::string CountOf(const std::size_t n, const std::string &noun)
{
    return std::to_string(n) + " " + noun + ((n == 1) ? "" : "s");
}

/// "CurrentCaloHits: 240 calo hits, CurrentClusterList: 14 clusters", for the index.
std::string DescribeLists(const std::vector<DisplayList> &displayLists)
{
    std::string text;

    for (const DisplayList &displayList : displayLists)
    {
        text += (text.empty() ? "" : ", ") + displayList.GetName() + ": " + std::to_string(displayList.GetNListElements()) + " " +
                displayList.GetKindNoun();
    }

    return text.empty() ? "no lists" : text;
}

} // namespace

void EventDisplay::AddList(DisplayList &&displayList, const unsigned int eventNumber)
{
    // Pending lists belong to a single event number, so a list with another number empties the
    // store before it goes in.
    if (eventNumber != m_pendingEventNumber)
        m_pendingLists.clear();

    m_pendingEventNumber = eventNumber;
    m_pendingLists.push_back(std::move(displayList));
}

EventDisplay::DrawnView EventDisplay::Draw(const unsigned int eventNumber)
{
    // Counts views of the same event in a row: two views of event 7 give counts 1 and 2, hence the
    // stems "event_7" and "event_7_2".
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

    // Only lists of the viewed event are drawn. Lists pending for another number stay out of the
    // picture and are dropped by the clear below; the view is then still rendered, with "no lists"
    // as its description.
    if (m_pendingEventNumber == eventNumber)
        displayLists.swap(m_pendingLists);

    m_pendingLists.clear();
    view.m_picture = HtmlPictureWriter::Render(displayLists, view.m_title);
    view.m_phoenixEvent = PhoenixJsonWriter::RenderEvent(displayLists, view.m_title, eventNumber, 0);
    view.m_lists = DescribeLists(displayLists);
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
        // Both files of the view, the picture and the Phoenix entry, count as not written.
        return 2;
    }

    const std::filesystem::path folder(directory.empty() ? "." : directory);
    const std::string pictureName(view.m_stem + ".html");
    const std::string picturePath((folder / pictureName).string());
    const std::string phoenixPath((folder / PHOENIX_FILE_NAME).string());

    if (!m_outputFolder.IsStarted() && !this->StartRun(folder.string(), error))
        std::cerr << "KestovaMonitoringApi::ViewEvent: the monitoring output folder \"" << folder.string()
                  << "\" cannot be used: " << error << "; no picture of the run is written there" << std::endl;

    // Said once, when the run started there: its pictures and Phoenix events are not written.
    if (!m_outputFolder.IsUsable())
        return 2;

    unsigned int nFailedFiles(0);

    // The index lists only the pictures written.
    if (m_outputFolder.WriteFile(pictureName, view.m_picture, error))
    {
        // The count is tested before it is incremented, so only the first written picture sets the
        // first path; a failed one changes neither path nor count.
        m_firstPicturePath = (m_nPictures++ == 0) ? picturePath : m_firstPicturePath;
        m_lastPicturePath = picturePath;
        m_outputFolder.AddIndexEntry(RunOutputFolder::IndexEntry{title, pictureName, view.m_lists}, PHOENIX_FILE_NAME);
    }
    else
    {
        ++nFailedFiles;
        std::cerr << "KestovaMonitoringApi::ViewEvent: cannot write the picture file \"" << picturePath << "\": " << error
                  << std::endl;
    }

    // Tried even when the picture failed, since the two files are independent; the result is
    // therefore 0, 1 or 2.
    if (!m_phoenixRunFile.AddEvent(phoenixPath, view.m_phoenixEvent, error))
    {
        ++nFailedFiles;
        std::cerr << "KestovaMonitoringApi::ViewEvent: cannot write " << title << " into the Phoenix file \"" << phoenixPath
                  << "\": " << error << std::endl;
    }

    return nFailedFiles;
}

bool EventDisplay::StartRun(const std::string &folder, std::string &error)
{
    // The picture paths need no reset: GetOutputSummary reads them only when the count is above
    // zero, and by then Write has set both.
    m_nPictures = 0;
    m_indexPath.clear();
    m_phoenixFileSummary.clear();
    return m_outputFolder.Start(folder, error);
}

bool EventDisplay::RecordFile(const std::string &directory, const std::string &fileName, const std::string &workingFileName,
                              std::string &error)
{
    const std::string folder(directory.empty() ? "." : directory);

    if (!m_outputFolder.IsStarted() && !this->StartRun(folder, error))
    {
        // The right-hand side is built first, so the reason from StartRun ends up inside the
        // longer message.
        error = "the monitoring output folder \"" + folder + "\" cannot be used: " + error;
        return false;
    }

    if (!m_outputFolder.IsUsable())
    {
        error = "the monitoring output folder \"" + folder + "\" could not be used for this run";
        return false;
    }

    return m_outputFolder.RecordFile(fileName, workingFileName, error);
}

unsigned int EventDisplay::EndRun()
{
    if (!m_outputFolder.IsUsable())
    {
        m_outputFolder.EndRun();
        return 0;
    }

    unsigned int nFailedFiles(0);
    // Copied before Finish, so that the message and summary below do not depend on what Finish
    // does to the path.
    const std::string path(m_phoenixRunFile.GetPath());
    std::string error;

    if (!m_phoenixRunFile.Finish(error))
    {
        ++nFailedFiles;
        std::cerr << "KestovaMonitoringApi::EndRun: cannot write the Phoenix file \"" << path << "\": " << error << std::endl;
    }

    // What the summary tells is the file in place, which after a failed write holds the events before it.
    if (m_phoenixRunFile.GetNEventsInPlace() > 0)
        m_phoenixFileSummary = "the Phoenix file " + path + " (" + CountOf(m_phoenixRunFile.GetNEventsInPlace(), "event") + ")";

    if (m_outputFolder.WriteIndex(PHOENIX_FILE_NAME, error))
    {
        m_indexPath = (std::filesystem::path(m_outputFolder.GetDirectory()) / RunOutputFolder::INDEX_FILE_NAME).string();
    }
    else
    {
        ++nFailedFiles;
        std::cerr << "KestovaMonitoringApi::EndRun: " << error << std::endl;
    }

    // Comes last because the Phoenix file is committed through this folder and the index path is
    // read from it.
    m_outputFolder.EndRun();
    return nFailedFiles;
}

std::vector<std::string> EventDisplay::GetOutputSummary() const
{
    std::vector<std::string> lines;

    if (m_nPictures == 1)
        lines.push_back("the event picture " + m_firstPicturePath);
    else if (m_nPictures > 1)
        lines.push_back(std::to_string(m_nPictures) + " event pictures, " + m_firstPicturePath + " to " + m_lastPicturePath);

    // Must precede the Phoenix line, so that back() is still the picture line; without pictures
    // the index goes unmentioned.
    if (!lines.empty() && !m_indexPath.empty())
        lines.back() += ", listed in " + m_indexPath;

    if (!m_phoenixFileSummary.empty())
        lines.push_back(m_phoenixFileSummary);

    return lines;
}

} // namespace kestova

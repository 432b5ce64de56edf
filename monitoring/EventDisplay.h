#pragma once

#include "DisplayList.h"
#include "PhoenixRunFile.h"
#include "RunOutputFolder.h"

#include <string>
#include <vector>

namespace kestova
{

/// The display of one framework instance: the lists handed over since the last view, and the writing of each view
/// as an HTML picture named after the event and as an event of the run's Phoenix file.
class EventDisplay
{
public:
    EventDisplay() = default;

    /// Ends the run if it was not ended (EndRun).
    ~EventDisplay() { this->EndRun(); }

    EventDisplay(const EventDisplay &) = delete;
    EventDisplay &operator=(const EventDisplay &) = delete;

    /// Adds a list handed over during the event of that number. Lists still pending from an earlier event (whose
    /// algorithm failed before its view) are dropped first, so that no picture shows another event's lists.
    void AddList(DisplayList &&displayList, const unsigned int eventNumber);

    const std::vector<DisplayList> &GetPendingLists() const { return m_pendingLists; }

    /// Writes "event_<n>.html" into the folder (made if missing) and adds the event to the run's Phoenix file
    /// PHOENIX_FILE_NAME there, then forgets the pending lists. A second view of the same event number gets
    /// "event_<n>_2" (and the Phoenix event "Event <n>, view 2"), and so on, so that no view overwrites another.
    /// Failures are told on standard error, one line per file; returns the number of files not written.
    unsigned int View(const std::string &directory, const unsigned int eventNumber)
    {
        return this->Write(directory, this->Draw(eventNumber));
    }

    /// Claims the folder for the run before its first view (RunOutputFolder::Reserve); false with the reason.
    bool Reserve(const std::string &directory, std::string &error) { return m_outputFolder.Reserve(directory, error); }

    /// A view drawn but not yet written: what View writes.
    struct DrawnView
    {
        std::string m_stem; ///< "event_<n>", or "event_<n>_<view>"
        std::string m_title;
        std::string m_picture;      ///< the HTML page
        std::string m_phoenixEvent; ///< the event's entry in the Phoenix file
        std::string m_lists;        ///< the lists and their counts, for the index
    };

    /// The first half of View: draws the pending lists as the next view of the event, and forgets them.
    DrawnView Draw(const unsigned int eventNumber);

    /// The second half of View: writes a drawn view (of this display or of another's) into the folder.
    unsigned int Write(const std::string &directory, const DrawnView &view);

    /// Names a file that the client writes into the folder in the run's record (RunOutputFolder::RecordFile),
    /// starting the run there when no view did; false with the reason.
    bool RecordFile(const std::string &directory, const std::string &fileName, const std::string &workingFileName,
                    std::string &error);

    /// Completes the run's Phoenix file and its index page; returns the number of files not written, each told on
    /// standard error. A later view starts a new run, which first takes away this run's files (RunOutputFolder).
    unsigned int EndRun();

    /// What the last run wrote, one line per kind of file: the pictures (how many, the first and the last) and their
    /// index, the Phoenix file with its number of events.
    std::vector<std::string> GetOutputSummary() const;

    static const char *const PHOENIX_FILE_NAME;

private:
    /// Starts the run in the folder, once (RunOutputFolder::Start); false with the reason.
    bool StartRun(const std::string &folder, std::string &error);

    std::vector<DisplayList> m_pendingLists;
    unsigned int m_pendingEventNumber = 0;
    bool m_hasViewed = false;
    unsigned int m_lastEventNumber = 0;
    unsigned int m_nViewsOfLastEvent = 0;
    RunOutputFolder m_outputFolder; ///< before the Phoenix file, which it records, and so gone after it
    PhoenixRunFile m_phoenixRunFile{[this](WorkingFile &workingFile, std::string &error)
                                    { return m_outputFolder.CommitFile(PHOENIX_FILE_NAME, workingFile, error); }};
    std::size_t m_nPictures = 0;
    std::string m_firstPicturePath;
    std::string m_lastPicturePath;
    std::string m_indexPath;
    std::string m_phoenixFileSummary;
};

} // namespace kestova

#pragma once

#include <string_view>

namespace zuvalo::journal {

// How a take came to an end, as the take's sidecar records it.
enum class TakeEnd {
    EndOfSong,    // the progress tick found the song over
    Escape,       // the user pressed Escape
    WindowClosed, // the recorder window was closed while capturing
    NotEnded,     // never told: the program was killed or crashed mid-take
};

// Where the recording hands every take as it is captured. The recorder calls it on the UI
// thread; an implementation must return at once and never throw, whatever happens to the
// take's files.
class TakeLog {
public:
    // Capture began with the music file `musicFile` (the name as the recorder opened it).
    virtual void takeStarted(std::string_view musicFile) = 0;
    // One step line ("L 1520", no line end) was appended to the take's step list.
    virtual void stepAdded(std::string_view stepLine) = 0;
    // The capture ended.
    virtual void takeEnded(TakeEnd how) = 0;
    // The latest take's step list was saved as a step file named `fileName` (Save Steps).
    virtual void takeSaved(std::string_view fileName) = 0;

protected:
    ~TakeLog() = default;
};

// The words the sidecar and the listing use for `how`.
std::string_view TakeEndText(TakeEnd how);

} // namespace zuvalo::journal

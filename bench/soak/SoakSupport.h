#pragma once

// What the soak programs share: the run's length, the process's memory, and the memory the
// note sprites take by themselves.
#include "display/NoteWindow.h"
#include "stepdata/Lanes.h"

#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <string>
#include <unistd.h>

namespace zuvalo::soak {

// The run's length in minutes: ZUVALO_SOAK_MINUTES (for a shortened run), else 30.
inline double SoakMinutes() {
    const char* text = std::getenv("ZUVALO_SOAK_MINUTES");
    const double minutes = text != nullptr ? std::atof(text) : 0.0;
    return minutes > 0 ? minutes : 30.0;
}

// The process's resident memory, in MB.
inline double ResidentMb() {
    long pages = 0;
    long resident = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) {
            resident = 0;
        }
        std::fclose(statm);
    }
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / 1e6;
}

// Heap bytes in use, in MB.
inline double HeapInUseMb() {
    return static_cast<double>(::mallinfo2().uordblks) / 1e6;
}

// The sprites' own share of memory: the heap taken by `count` more notes on `window` (made here,
// as the run made its own), in MB.
inline double SpritesMb(display::NoteWindow window, std::size_t count, display::StartRow row,
                        bool previewer) {
    const double before = HeapInUseMb();
    for (std::size_t i = 0; i < count; ++i) {
        const Lane& lane = kLanes[i % kLanes.size()];
        display::CreateNoteSprite(window, previewer ? lane.previewerPicture : lane.recorderPicture,
                                  previewer ? lane.previewerX : lane.recorderX, row);
    }
    return HeapInUseMb() - before;
}

} // namespace zuvalo::soak

#pragma once

#include "display/NoteWindow.h"

#include <string>
#include <string_view>

namespace zuvalo::recorder {

// The recorder window's controls that the recording changes, by their layout names.
enum class Control {
    Button1,          // "Start Recording"
    Button2,          // "Save Steps"
    Edit1,            // music file name
    Edit2,            // output file name
    FlatSpeedButton1, // music file picker
    FlatSpeedButton2, // output file picker
};

// What the recording needs of its window. The window implements it over its widgets; tests use
// a fake that records every call in order. UI thread.
class RecorderView {
public:
    virtual void setEnabled(Control control, bool enabled) = 0;

    // Label10, the countdown label.
    virtual void setLabel10Text(std::string_view text) = 0;
    virtual void setLabel10Visible(bool visible) = 0;

    // DXDraw1, the drawing strip.
    virtual void setDXDraw1Visible(bool visible) = 0;

    // Gives the key sink Edit3 the keyboard focus (activating the window if need be).
    virtual void focusEdit3() = 0;

    // Edit1's text as a file name.
    virtual std::string musicFileName() const = 0;

    // Indicator `indicator` (1..6, Image1..Image6) shows picture `picture` of its strip and is
    // repainted at once.
    virtual void showIndicator(int indicator, int picture) = 0;

    // A rising note on the strip (CreateNoteSprite on the recorder's drawing strip).
    virtual void createNote(std::string_view picture, int x, display::StartRow row) = 0;

protected:
    ~RecorderView() = default;
};

} // namespace zuvalo::recorder

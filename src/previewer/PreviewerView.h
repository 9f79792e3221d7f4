#pragma once

#include "display/NoteWindow.h"

#include <string_view>

namespace zuvalo::previewer {

// What the previewer's rules need of its window. The window implements it over its widgets and
// drawing surface; tests use a fake that records the calls. UI thread.
class PreviewerView {
public:
    // Button3, "Play".
    virtual void setPlayEnabled(bool enabled) = 0;

    // A receptor, standing at the top of the surface (CreateReceptorSprite).
    virtual void createReceptor(std::string_view picture, int x) = 0;

    // A rising note on the surface (CreateNoteSprite on the previewer's surface).
    virtual void createNote(std::string_view picture, int x, display::StartRow row) = 0;

    // The surface's frame timer, DXTimer1.
    virtual void setFrameTimerEnabled(bool enabled) = 0;

protected:
    ~PreviewerView() = default;
};

} // namespace zuvalo::previewer

#pragma once

#include "AssetPaths.h"
#include "display/NoteWindow.h"
#include "display/Pictures.h"
#include "gui/base/ErrorBox.h"

#include <QString>

namespace zuvalo::gui {

// Attaches a window's drawing-surface and frame-timer handlers (DXDraw1Finalize,
// DXTimer1Activate, DXTimer1Timer) and loads its pictures with `background` as item 0. Errors
// raised there reach the error box. The previewer attaches its DXDraw1Initialize itself.
template <typename Window> void ConnectDisplay(Window& window, const char* background) {
    display::BindNoteWindow(window.noteWindow());
    window.DXDraw1->OnFinalize = [&window] {
        window.DXDraw1Finalize();
    };
    window.DXDraw1->onError = [](const std::exception& error) {
        ReportError(error);
    };
    window.DXTimer1.OnActivate = [&window] {
        window.DXTimer1Activate();
    };
    window.DXTimer1.OnTimer = [&window](int lagCount) {
        window.DXTimer1Timer(lagCount);
    };
    Guarded([&] {
        display::LoadWindowPictures(window.DXImageList1, QString::fromLatin1(background),
                                    QString::fromLatin1(assets::kLanePictureFolder));
    });
}

} // namespace zuvalo::gui

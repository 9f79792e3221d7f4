#pragma once

#include <QString>

class QMenu;

namespace zuvalo::settings {
class SettingsStore;
}

namespace zuvalo::gui {

class EditorContext;
class Dialogs;

// The chart editor's state kept between runs in the settings store: the window's size and
// place, the zoom, the rate and pitch choice and the ticks, restored when the editor gets the
// store and kept when it closes; and the Open Recent menu over the store's recent charts. UI
// thread.
class EditorSettings {
public:
    EditorSettings(settings::SettingsStore& store, EditorContext& window, Dialogs& dialogs);

    settings::SettingsStore& store() { return m_store; }
    // Puts the kept state on the window; what was never kept stays as the window starts.
    void restore();
    // Keeps the window's state now. A rate the player cannot play is not kept over the one
    // kept before.
    void keep();
    // The recent charts, newest first, into `menu` (emptied first); the charts gone since they
    // were listed are dropped and named there as removed.
    void fillRecentMenu(QMenu& menu);
    // Opens a recent chart; a chart gone by then is dropped with a message.
    void openRecent(const QString& chart);

private:
    settings::SettingsStore& m_store;
    EditorContext& m_window;
    Dialogs& m_dialogs;
};

} // namespace zuvalo::gui

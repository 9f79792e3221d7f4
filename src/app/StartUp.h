#pragma once

namespace zuvalo::app {

// Gives the application object its names and look, once it exists: its name and version, the
// desktop entry it belongs to (the desktop names the program's windows after that entry, whose
// name is the application title), the window icon and the windows' font. It sets no display
// name, which the toolkit would append to every window's caption. UI thread.
void ConfigureApplication();

} // namespace zuvalo::app

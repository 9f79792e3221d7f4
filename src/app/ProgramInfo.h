#pragma once

// How the program names itself to the system.
namespace zuvalo::app {

// The program's file name, its name to the toolkit and the class of its windows (WM_CLASS).
inline constexpr char kProgramName[] = "zuvalo-stepgen";

// The version, from the build.
inline constexpr char kProgramVersion[] = ZUVALO_VERSION;

// The desktop entry's id (its file name less ".desktop"), also the AppStream component id. The
// desktop shows the entry's name, the application title, for the program's windows.
inline constexpr char kDesktopId[] = "org.example.zuvalo.stepgen";

} // namespace zuvalo::app

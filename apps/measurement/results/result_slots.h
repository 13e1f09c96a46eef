#pragma once
// Fills the shell's slots with the result panes, the statistics pane, the file
// browser, the window list, the project files and the Excel export. Called once
// at start-up, before the main frame is created.
namespace quantora {

void InstallResultSlots();

}  // namespace quantora

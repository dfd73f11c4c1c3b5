#pragma once

// Starts the station program: the sign-in screen, then the work screen of the cell.
// Also takes the command line of the planning office's password tool.
int runStationProgram(int argc, char **argv);

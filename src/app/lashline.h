// The program: reads the command line, builds the scene and its modules,
// picks the host, loads the start scene "Scenes/Main" at the scene root (the
// context view on its root runs the whole start-up) and runs the frames.
//
// Exit status: 0 after the run (failures inside the game are log lines and
// do not end it), 1 when --levels played a stage that was not won or an
// output (a picture, the trace, the recording, `out` itself) could not be
// written in full, 2 for a bad command line, an unknown --level, a touch
// script that cannot be read or is malformed, a recording replayed at
// another frame time or from other settings, a --settings file that cannot
// be used (in no folder, an input of the run, inside the assets), an output
// over an input, a trace file that cannot be written or a start scene that
// cannot be read.
//
// A headless run without --settings keeps its settings in memory, starting
// fresh (or from a replayed recording's): only the window and the page use
// the player's progress.
#pragma once

#include <ostream>
#include <string>
#include <vector>

/// `args` without the program name; messages go to `out` and `err`.
int RunLashline(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

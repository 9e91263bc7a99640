#pragma once
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace meadow {

// The whole run of the game's executable: the command line, the tuning file, the scenes and
// the shell. A bad command line or a tuning file that is missing, malformed, mistyped or out
// of range is reported on `err`, one line per fault naming the file and the field, and stops
// the run with status 2 before anything opens.
int RunMeadow(std::vector<std::string> args, std::ostream& out, std::ostream& err);

class Application;
// RunMeadow up to the shell's start, for a host that drives the frames itself: the shell ready
// to run, or none with `status` set (0 after --help, 2 after a refusal already reported).
std::unique_ptr<Application> PrepareMeadow(std::vector<std::string> args, std::ostream& out, std::ostream& err,
                                           int& status);

} // namespace meadow

#pragma once
// What the window program does with the arguments it is started with (a
// command line, or the file manager's "open with"): the first path opens as
// a song chosen in "Öffnen..." would, a folder in the collection window; the
// paths after it are named in a short message. Shared by the Qt and the
// Windows front, which hand in the arguments left after their toolkit took
// its own options.

#include <functional>
#include <string>
#include <vector>

namespace liedtaster::form {

struct LaunchPlan {
    std::u16string open;          // the path to open as given; empty: none
    bool openFolder = false;      // open is a folder: scan it as a collection
    std::vector<std::u16string> notOpened;       // the other paths, in order
    std::vector<std::u16string> unknownOptions;  // arguments starting with "-"
    std::u16string message;       // German text naming what is left; empty when nothing is
};

// arguments: without the program's name. "--" ends the options: every later
// argument is a path, also one starting with "-". Empty arguments are no
// paths. isFolder is asked about the path to open only.
LaunchPlan PlanLaunch(const std::vector<std::u16string>& arguments,
                      const std::function<bool(const std::u16string& path)>& isFolder);

}  // namespace liedtaster::form

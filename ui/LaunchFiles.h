#pragma once
// Songs the window program is started with (a command line, or the file
// manager's "open with"): the first opens as if chosen in "Öffnen...", a
// folder in the collection window, and a short message names the rest.

#include <QString>
#include <QStringList>
#include <functional>

namespace liedtaster::ui {

class TForm1;

// arguments: the program's arguments after Qt took its own options, without
// the program's name. Acts once the event loop runs, so the window is on
// screen before any box. showMessage is a seam for tests; by default an
// information box over the window.
void OpenLaunchFiles(TForm1& form, const QStringList& arguments,
                     std::function<void(const QString& message)> showMessage = {});

}  // namespace liedtaster::ui

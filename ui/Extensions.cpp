#include "Extensions.h"

#include "SongDrop.h"
#include "PreviewMenu.h"
#include "Unit1.h"

namespace liedtaster::ui {

void Extend(TForm1& form) {
    new SongDrop(form);  // owned by the window
    InstallPreviewMenu(form);
}

}  // namespace liedtaster::ui

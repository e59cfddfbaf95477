#include "Extensions.h"

#include "SongDrop.h"
#include "Unit1.h"

namespace liedtaster::ui {

void Extend(TForm1& form) {
    new SongDrop(form);  // owned by the window
}

}  // namespace liedtaster::ui

#include "Extensions.h"

#include "CollectionWindow.h"
#include "Unit1.h"

namespace liedtaster::ui {

void Extend(TForm1& form) {
    (void)form;
    InstallCollection(form);
}

}  // namespace liedtaster::ui

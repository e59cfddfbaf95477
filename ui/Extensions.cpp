#include "Extensions.h"

#include "PreviewMenu.h"
#include "Unit1.h"

namespace liedtaster::ui {

void Extend(TForm1& form) {
    (void)form;
    InstallPreviewMenu(form);
}

}  // namespace liedtaster::ui

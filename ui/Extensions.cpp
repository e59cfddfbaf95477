#include "Extensions.h"

#include "Unit1.h"

namespace liedtaster::ui {

void Extend(TForm1& form) {
    (void)form;
}

}  // namespace liedtaster::ui

#include "Extensions.h"

#include "CollectionWindow.h"
#include "PreviewMenu.h"
#include "SectionOptions.h"
#include "SongDrop.h"
#include "Unit1.h"
#include "VoiceMenu.h"

namespace liedtaster::ui {

void Extend(TForm1& form) {
    auto* drop = new SongDrop(form);  // owned by the window
    // Key changes and the choice for unplayable notes, as the user left them;
    // nothing is converted until the user acts.
    RestoreSectionOptions(*form.InstallSectionOptions());
    InstallPreviewMenu(form);
    InstallCollection(form);
    InstallVoiceMenu(form);
    // A dropped folder is a song collection to rank.
    drop->TakeFolder = [&form](const QString& folder) {
        OpenCollectionWindow(form, folder);
        return true;
    };
}

}  // namespace liedtaster::ui

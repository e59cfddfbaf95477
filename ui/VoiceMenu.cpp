#include "VoiceMenu.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QPointer>

#include "QtText.h"
#include "Unit1.h"
#include "VoiceChoice.h"

namespace liedtaster::ui {

namespace {

// A menu entry shows "&" as it is.
QString EntryText(std::u16string_view text) { return Q(text).replace(u'&', QStringLiteral("&&")); }

}  // namespace

void InstallVoiceMenu(TForm1& form) {
    form.InstallVoiceChoice();
    QObject::connect(&form, &TForm1::SongMenuBuilt, &form, [&form](QMenu* menu) { AddVoiceMenu(form, *menu); });
}

QMenu* AddVoiceMenu(TForm1& form, QMenu& menu) {
    menu.addSeparator();
    QMenu* voices = menu.addMenu(Q(form::VoiceMenuText));
    voices->setObjectName(QStringLiteral("VoiceMenu"));
    form::VoiceChoice* choice = form.VoiceChoice();
    const std::vector<form::VoiceItem> items = choice ? choice->Items() : std::vector<form::VoiceItem>{};
    voices->menuAction()->setEnabled(!items.empty());
    auto* group = new QActionGroup(voices);
    group->setExclusive(true);
    for (const form::VoiceItem& item : items) {
        QAction* action = voices->addAction(EntryText(item.text));
        action->setCheckable(true);
        action->setChecked(item.current);
        action->setData(item.number);
        group->addAction(action);
        QObject::connect(action, &QAction::triggered, &form, [&form, number = item.number] {
            // Opened once the menu has closed: an error box may follow.
            QMetaObject::invokeMethod(
                &form,
                [&form, number] {
                    if (form::VoiceChoice* chosen = form.VoiceChoice()) chosen->Choose(number);
                },
                Qt::QueuedConnection);
        });
    }
    return voices;
}

}  // namespace liedtaster::ui

#include "LaunchArguments.h"

#include <string_view>

namespace liedtaster::form {

namespace {

// A dropped selection of hundreds of files would make a box taller than the
// screen; the ones after this many are only counted.
constexpr std::size_t kNamedAtMost = 10;

std::u16string Number(std::size_t value) {
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

void AppendNamed(std::u16string& text, const std::vector<std::u16string>& items) {
    for (std::size_t i = 0; i < items.size() && i < kNamedAtMost; ++i) text += u'\n' + items[i];
    if (items.size() > kNamedAtMost) text += u"\nund " + Number(items.size() - kNamedAtMost) + u" weitere";
}

}  // namespace

LaunchPlan PlanLaunch(const std::vector<std::u16string>& arguments,
                      const std::function<bool(const std::u16string& path)>& isFolder) {
    LaunchPlan plan;
    bool optionsEnded = false;
    for (const std::u16string& argument : arguments) {
        if (argument.empty()) continue;
        if (!optionsEnded && argument == u"--") {
            optionsEnded = true;
            continue;
        }
        // "-" alone is a name like any other (and no file, so opening it says so).
        if (!optionsEnded && argument.size() > 1 && argument[0] == u'-') {
            plan.unknownOptions.push_back(argument);
            continue;
        }
        if (plan.open.empty())
            plan.open = argument;
        else
            plan.notOpened.push_back(argument);
    }
    if (!plan.open.empty()) plan.openFolder = isFolder && isFolder(plan.open);

    std::u16string& text = plan.message;
    if (!plan.notOpened.empty()) {
        text = u"Geöffnet wird nur " + plan.open + u". Nicht geöffnet:";
        AppendNamed(text, plan.notOpened);
    }
    if (!plan.unknownOptions.empty()) {
        if (!text.empty()) text += u"\n\n";
        text += plan.unknownOptions.size() == 1 ? u"Unbekannte Option:" : u"Unbekannte Optionen:";
        AppendNamed(text, plan.unknownOptions);
    }
    return plan;
}

}  // namespace liedtaster::form

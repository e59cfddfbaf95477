#include "OutputMenu.h"

namespace liedtaster::win {

std::optional<UnplayableChoice> UnplayableChoiceOfCommand(int id) {
    for (const UnplayableChoice choice :
         {UnplayableChoice::X, UnplayableChoice::Down, UnplayableChoice::Up, UnplayableChoice::Near})
        if (UnplayableCommandId(choice) == id) return choice;
    return std::nullopt;
}

std::vector<std::u16string> SummaryMenuLines(std::u16string_view summary, std::size_t maxLines) {
    std::vector<std::u16string> lines;
    std::size_t start = 0;
    while (start < summary.size()) {
        std::size_t end = summary.find(u'\n', start);
        if (end == std::u16string_view::npos) end = summary.size();
        std::u16string_view line = summary.substr(start, end - start);
        if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
        if (!line.empty()) lines.emplace_back(line);
        start = end + 1;
    }
    if (maxLines > 0 && lines.size() > maxLines) {
        // The counts come first and last: keep the last line, cut the sections.
        std::u16string last = std::move(lines.back());
        lines.resize(maxLines - 1);
        if (last.starts_with(u"Angepasste Noten")) {
            lines.back() = u"…";
            lines.push_back(std::move(last));
        } else {
            lines.push_back(u"…");
        }
    }
    return lines;
}

std::u16string MenuText(std::u16string_view text) {
    std::u16string shown;
    for (const char16_t c : text) {
        if (c == u'&') shown.push_back(u'&');
        shown.push_back(c);
    }
    return shown;
}

}  // namespace liedtaster::win

/*
 * Turns a list of arguments into a flat list of song files. A folder is searched with its
 * subfolders, while any other argument is listed as it stands, whatever its extension. Entries
 * follow the order of the arguments and, inside a folder, that of the sorted names. A folder that
 * fails to read adds an entry with its error text, and the search goes on. A stop request cuts
 * folder searches short, and what was found until then is still returned.
 */
#include "SongFolders.h"

#include <algorithm>
#include <system_error>

#include "Messages.h"
#include "TextFile.h"

namespace liedtaster::platform {

namespace fs = std::filesystem;

namespace {

std::u16string FolderError(const fs::path& folder, const std::error_code& ec) {
    return ErrorBoxText(FileOpenErrorMessage(FullPathText(folder), SystemErrorReason(ec.value())));
}

// Gathers the entries of one run. extensions_ is only a view, so the caller's array must outlive
// the Lister.
class Lister {
public:
    Lister(std::span<const std::string_view> extensions, std::stop_token stop)
        : extensions_(extensions), stop_(std::move(stop)) {}

    void Argument(const std::string& argument) {
        const fs::path path = PathFromUtf8(argument);
        std::error_code ec;
        // A folder named directly is searched, also through a link.
        if (fs::is_directory(path, ec)) {
            Folder(path);
        } else {
            // A path that does not exist lands here too, because is_directory gives false on an
            // error; it is listed without an error text.
            entries_.push_back({path, PathText(path), {}});
        }
    }

    // Empties the Lister, so it comes after the last Argument call.
    std::vector<SongListEntry> Take() { return std::move(entries_); }

private:
    void Folder(const fs::path& folder) {
        if (stop_.stop_requested()) return;
        std::error_code ec;
        fs::directory_iterator it(folder, ec);
        std::vector<fs::directory_entry> children;
        // increment(ec) reports a failure through ec instead of throwing, which a range-based for
        // would do. The loop then ends and keeps the children read so far.
        for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) children.push_back(*it);
        if (ec) {
            entries_.push_back({folder, PathText(folder), FolderError(folder, ec)});
            // What could be read is still searched.
        }
        // The system gives the names in no particular order. Sorting compares code units, so
        // "Z.txt" comes before "a.txt" and "10.txt" before "2.txt".
        std::sort(children.begin(), children.end(), [](const fs::directory_entry& a, const fs::directory_entry& b) {
            return a.path().filename().native() < b.path().filename().native();
        });
        for (const auto& child : children) {
            if (stop_.stop_requested()) return;
            std::error_code typeError;
            // Asked first because is_directory looks through links: a link to a parent folder
            // would otherwise be searched again and again.
            const bool isLink = child.is_symlink(typeError);
            if (isLink) {
                // Links to folders are not followed; a link to a file is.
                std::error_code targetError;
                if (fs::is_directory(child.path(), targetError)) continue;
                // A link whose target is missing also gets here and is listed if its name fits.
                if (HasSongExtension(child.path().filename(), extensions_))
                    entries_.push_back({child.path(), PathText(child.path()), {}});
                continue;
            }
            if (child.is_directory(typeError)) {
                Folder(child.path());
            } else if (child.is_regular_file(typeError) && HasSongExtension(child.path().filename(), extensions_)) {
                entries_.push_back({child.path(), PathText(child.path()), {}});
            }
            // Pipes, sockets and devices are no song files: reading a pipe could block.
        }
    }

    std::span<const std::string_view> extensions_;
    std::stop_token stop_;
    std::vector<SongListEntry> entries_;
};

}  // namespace

// Compares the end of the name, ignoring case for A to Z only: "Lied.TXT" fits ".txt". The
// extension must bring its own dot, as none is added.
bool HasSongExtension(const fs::path& name, std::span<const std::string_view> extensions) {
    const auto& text = name.native();
    for (std::string_view extension : extensions) {
        // The name must be longer than the extension, so a file called just ".txt" does not count;
        // this also keeps the subtraction below inside the text.
        if (text.size() <= extension.size()) continue;
        const bool same = std::equal(extension.begin(), extension.end(), text.end() - static_cast<std::ptrdiff_t>(extension.size()),
                                     [](char a, auto b) {
                                         const auto lower = [](auto c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
                                         return lower(static_cast<int>(a)) == lower(static_cast<int>(b));
                                     });
        if (same) return true;
    }
    return false;
}

std::vector<SongListEntry> ListSongFiles(std::span<const std::string> arguments,
                                         std::span<const std::string_view> extensions, std::stop_token stop) {
    Lister lister(extensions, std::move(stop));
    // Nothing removes duplicates: a file named twice, or named along with its folder, can be
    // listed twice.
    for (const auto& argument : arguments) lister.Argument(argument);
    return lister.Take();
}

}  // namespace liedtaster::platform

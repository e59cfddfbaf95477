#include "FormUnit.h"

#include <algorithm>
#include <cerrno>
#include <new>

#include "ControlRules.h"
#include "IntegerText.h"
#include "Messages.h"
#include "SongBytes.h"
#include "SongFile.h"
#include "SongSource.h"
#include "TextFile.h"
#include "Transposition.h"
#include "WindowFiles.h"

namespace liedtaster::form {

namespace {

// Which handler each control event runs.
struct Wire {
    int firstId, lastId;
    Event event;
    void (Unit1::*handler)();
};

void ConvertAndShow(Unit1& unit) { unit.Button3Click(true); }

constexpr Wire kWiring[] = {
    {EditId(1), EditId(KeyBoxCount), Event::Changed, &Unit1::EditChange},
    {ComboBox2Id, ComboBox2Id, Event::Picked, &Unit1::ComboBox2Change},
    {MemoId(1), MemoId(1), Event::Exited, &Unit1::Memo1Exit},
    {ButtonId(2), ButtonId(2), Event::Clicked, &Unit1::Button2Click},
    {ButtonId(5), ButtonId(5), Event::Clicked, &Unit1::Button5Click},
    {ButtonId(4), ButtonId(4), Event::Clicked, &Unit1::Button4Click},
    {SpinEdit1Id, SpinEdit1Id, Event::Changed, &Unit1::SpinEdit1Change},
    {SpinEdit1Id, SpinEdit1Id, Event::Exited, &Unit1::SpinEdit1Exit},
};
// Button3Click serves the hidden Button3 and the three check boxes.
constexpr int kButton3ClickIds[] = {ButtonId(3), CheckBoxId(1), CheckBoxId(2), CheckBoxId(3)};

std::filesystem::path PathOf(std::u16string_view text) { return platform::PathFromUtf8(Utf16ToUtf8(text)); }

}  // namespace

void Unit1::FormCreate() { ComboBox2Change(); }

void Unit1::Raise(int id, Event event) {
    if (event == Event::Clicked)
        for (int served : kButton3ClickIds)
            if (id == served) return Handle([this] { ConvertAndShow(*this); });
    for (const Wire& wire : kWiring)
        if (wire.event == event && id >= wire.firstId && id <= wire.lastId)
            return Handle([this, handler = wire.handler] { (this->*handler)(); });
}

void Unit1::Handle(const std::function<void()>& action) {
    try {
        action();
    } catch (const EConvertError& error) {
        front_.ShowError(error.Message());
    } catch (const std::bad_alloc&) {
        front_.ShowError(u"Zu wenig Arbeitsspeicher");
    } catch (const std::exception& error) {
        front_.ShowError(Utf8ToUtf16(error.what()));
    }
}

ConversionSettings Unit1::CurrentSettings() const {
    ConversionSettings settings;
    settings.Layout = KeyLayout;
    settings.Tables.Keys3x7 = Keys3x7;
    settings.Tables.Keys2x8 = Keys2x8;
    settings.Tables.Keys3x8 = Keys3x8;
    settings.OctaveSwitch = front_.Checked(CheckBoxId(1));
    settings.Lyrics = front_.Checked(CheckBoxId(2));
    settings.Tildes = front_.Checked(CheckBoxId(3));
    settings.TemplateItem = front_.ItemIndex(ComboBox2Id);
    return settings;
}

void Unit1::ShowLayoutBoxes() {
    // Every key group box is set each time, so exactly one layout shows.
    for (int number : {1, 2, 3, 7, 8, 9, 10, 11})
        front_.SetVisible(GroupBoxId(number), GroupBoxShownFor(number, KeyLayout));
}

void Unit1::ComboBox2Change() {
    if (extension_) extension_->TemplatePicked();
    const int index = front_.ItemIndex(ComboBox2Id);
    if (const auto layout = LayoutOfItem(index)) KeyLayout = *layout;
    ShowLayoutBoxes();
    const auto values = TemplateOfItem(index);
    const int firstBox = ShapeOf(KeyLayout).firstBox;
    // Each write that changes a box runs EditChange before it returns.
    for (std::size_t i = 0; i < values.size(); ++i)
        front_.SetText(EditId(firstBox + static_cast<int>(i)), IntToStr(values[i]));
}

void Unit1::EditChange() {
    std::array<std::u16string, KeyBoxCount> texts;
    for (int number = 1; number <= KeyBoxCount; ++number)
        texts[static_cast<std::size_t>(number - 1)] = front_.Text(EditId(number));
    const KeyTables tables = ReadKeyBoxes(texts);
    Keys3x7 = tables.Keys3x7;
    Keys2x8 = tables.Keys2x8;
    Keys3x8 = tables.Keys3x8;
}

void Unit1::Memo1Exit() {
    TSongLines read = ReadSongText(front_.Text(MemoId(1)));
    // Leaving the box without editing it keeps what the extension holds.
    const auto same = [](const TLine& a, const TLine& b) { return a.Pitch == b.Pitch && a.Syllable == b.Syllable; };
    const bool changed = extension_ && !std::equal(read.begin(), read.end(), SongLines.begin(), SongLines.end(), same);
    SongLines = std::move(read);
    if (changed) extension_->SongChanged();
}

void Unit1::Button3Click(bool ShowResult) {
    std::optional<ConversionResult> extended;
    if (extension_) extended = extension_->Convert(CurrentSettings(), ShowResult);
    ConversionResult result =
        extended ? std::move(*extended) : Convert(SongLines, CurrentSettings(), Transposition, ShowResult);
    UnplayableCount = result.UnplayableCount;
    OctaveChangeCount = result.OctaveChangeCount;
    if (!ShowResult) return;
    front_.SetText(MemoId(2), result.OutputText);
    front_.SetText(LabelId(4), IntToStr(UnplayableCount));
    front_.SetText(LabelId(6), IntToStr(OctaveChangeCount));
}

void Unit1::SpinEdit1Change() {
    Transposition = LowByte(StrToIntDef(front_.Text(SpinEdit1Id), 0));
    front_.SetText(LabelId(7), KeyLabel(Transposition, front_.ItemIndex(ComboBox2Id)));
    if (extension_) extension_->TranspositionChanging(optimising_);
    Button3Click(true);
}

void Unit1::SpinEdit1Exit() {
    if (const auto clamped = SpinClampedText(front_.Text(SpinEdit1Id))) front_.SetText(SpinEdit1Id, *clamped);
}

void Unit1::Button4Click() {
    if (extension_)
        if (const auto chosen = extension_->Optimise(CurrentSettings())) return PutIntoEffect(*chosen);
    const std::int8_t before = Transposition;
    const SweepCounts counts = Sweep(SongLines, CurrentSettings());
    const SweepBest best = BestOf(counts);
    // The sweep leaves the counts of its last pass (127), and its 8-bit
    // counter wraps past 127 to -128.
    UnplayableCount = counts.back().UnplayableCount;
    OctaveChangeCount = counts.back().OctaveChangeCount;
    Transposition = -128;
    std::int32_t current = 0;
    try {
        current = StrToInt(front_.Text(SpinEdit1Id));
    } catch (const EConvertError&) {
        Transposition = before;  // keep converting at what the spin box last applied
        throw;
    }
    if (current == best.transposition)
        SpinEdit1Change();
    else
        front_.SetText(SpinEdit1Id, IntToStr(best.transposition));
}

void Unit1::PutIntoEffect(std::int8_t chosen) {
    // As the sweep's best: the spin box read strictly, then changed (or the
    // change handler run once) with the extension told it is the optimiser.
    std::int32_t current = 0;
    try {
        current = StrToInt(front_.Text(SpinEdit1Id));
    } catch (const EConvertError&) {
        extension_->OptimiseFailed();
        throw;
    }
    optimising_ = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{optimising_};
    if (current == chosen)
        SpinEdit1Change();
    else
        front_.SetText(SpinEdit1Id, IntToStr(chosen));
}

void Unit1::LoadSongText(std::u16string_view text) {
    front_.SetText(MemoId(1), text);
    Memo1Exit();
}

void Unit1::Button2Click() {
    const auto chosen = front_.ChooseSongFile(lastOpened_);
    if (!chosen || chosen->empty()) return;
    OpenChosenFile(*chosen);
}

void Unit1::OpenChosenFile(std::u16string_view path) {
    lastOpened_ = FullPathText(PathOf(path));
    Handle([this, chosen = lastOpened_] { OpenSong(chosen); });
}

void Unit1::OpenSong(std::u16string_view path, const SongSourceOptions& source) {
    const std::filesystem::path file = PathOf(path);
    const std::u16string fullPath = FullPathText(file);
    const FileBytes read = platform::ReadChosenFile(file, MaxSongFileSize);
    if (!read.ok) {
        front_.ShowError(FileOpenErrorMessage(fullPath, read.reason));
        return;
    }
    const std::u16string fileName = platform::PathText(file.filename());
    const PreparedSong prepared = PrepareSong(read.bytes, fileName, source);
    if (!prepared.ok) {
        front_.ShowError(MidiFileErrorMessage(fullPath));
        return;
    }
    const std::string_view songBytes = prepared.Bytes(read.bytes);
    DecodedText decoded = DecodeSongFile(songBytes);
    if (!decoded.ok) {
        front_.ShowError(FileUtf8ErrorMessage(fullPath));
        return;
    }
    const std::u16string_view text = UpToFirstNul(decoded.text);
    openedFile_ = fullPath;
    const LoadedSong loaded{fullPath, fileName, read.bytes, prepared.converted, source.voice};
    if (!front_.KeepsLines(text)) {
        LoadSongText(text);
        if (SongLoaded) SongLoaded(loaded);
        return;
    }
    // The box holds the file's lines as they are, so the song is read from
    // the file's bytes: much faster than taking a long text back out of it.
    front_.SetText(MemoId(1), text);
    std::u16string().swap(decoded.text);
    SongLines = ReadSongBytes(songBytes, SongFileEncoding{decoded.ok, decoded.encoding});
    if (extension_) extension_->SongChanged();
    if (SongLoaded) SongLoaded(loaded);
}

void Unit1::Button5Click() {
    const Front::Clipboard clipboard = front_.ClipboardText();
    if (!clipboard.opened) {
        front_.ShowError(ClipboardErrorMessage(clipboard.reason));
        return;
    }
    openedFile_.clear();
    LoadSongText(UpToFirstNul(clipboard.text));
    if (SongLoaded) SongLoaded({});
}

}  // namespace liedtaster::form

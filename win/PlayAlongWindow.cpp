#include "PlayAlongWindow.h"

#include <commctrl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <new>

#include "FormControls.h"
#include "IntegerText.h"
#include "LinesColours.h"
#include "Messages.h"
#include "StoredOptions.h"
#include "SystemServices.h"
#include "TimedSong.h"
#include "WideText.h"
#include "ChildControls.h"
#include "ChildFocus.h"
#include "WindowProcedure.h"

namespace liedtaster::win {

namespace {

using form::practice::Sound;

constexpr DWORD kWindowStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr DWORD kWindowExStyle = WS_EX_CONTROLPARENT;
constexpr UINT_PTR kTickTimer = 1;
// Said after the message that found it: never inside the timer's tick.
constexpr UINT kSongAudioFailed = WM_APP + 1;
constexpr UINT kTickMs = 10;
// The live instrument: the player's presses and, quieter, the melody, on
// channels of their own (the preview plays on the first).
constexpr int kPlayerChannel = 1, kMelodyChannel = 2;
constexpr int kPlayerVelocity = 100, kMelodyVelocity = 60;
// Key ids: the main keyboard's digits by their virtual key, the number
// pad's apart (each is held and released on its own), a typed character
// without its key press apart again.
constexpr int kNumberPadKey = 0x100, kCharacterKey = 0x200;

// Sizes at 96 dpi.
constexpr int kMargin = 8, kRowHeight = 24, kGap = 6;
constexpr int kInitialWidth = 900, kInitialHeight = 480, kMinWidth = 640, kMinHeight = 360;
// The lines view keeps at least this height (the Qt window's too).
constexpr int kMinLinesHeight = 150;
// The summary: its type as the Qt window's, the space inside its frame.
constexpr int kSummaryPixels = 13, kSummaryPadding = 8;
// A check box's text starts this far from its left edge; a drop-down list's
// text and arrow take this beside the text.
constexpr int kCheckBoxIndent = 24, kDropDownExtra = 30, kButtonPadding = 20;

// The lines' look, as in the Qt window.
using Colours = form::PracticeColours;
constexpr COLORREF ToColorRef(form::Rgb colour) { return RGB(colour.Red, colour.Green, colour.Blue); }
constexpr COLORREF kHitColour = ToColorRef(Colours::Hit), kWrongColour = ToColorRef(Colours::Wrong),
                   kDueColour = ToColorRef(Colours::Due), kComingColour = ToColorRef(Colours::Coming),
                   kNeverDueColour = ToColorRef(Colours::NeverDue), kNextBackground = ToColorRef(Colours::NextBackground),
                   kSwitchComing = ToColorRef(Colours::SwitchComing), kSwitchFill = ToColorRef(Colours::SwitchFill),
                   kSwitchFrame = ToColorRef(Colours::SwitchFrame), kPlayheadColour = ToColorRef(Colours::Playhead),
                   kAdjustedFrame = ToColorRef(Colours::AdjustedFrame), kKeyChangeColour = ToColorRef(Colours::KeyChange),
                   kHeaderColour = ToColorRef(Colours::Header), kSummaryColour = ToColorRef(Colours::Summary);
constexpr int kKeyPixels[2] = {60, 30};
constexpr int kSyllablePixels[2] = {19, 13};
constexpr int kLineMargin = 18, kNoteGap = 14, kLegendPixels = 12;
constexpr double kSwitchScale = 0.6;
constexpr int kSwitchPad[2] = {4, 2};
constexpr int kSwitchGap[2] = {3, 2};

COLORREF LookColour(form::SymbolLook look, bool isSwitch) { return ToColorRef(Colours::Look(look, isSwitch)); }

bool FileExists(const std::u16string& path) {
    const DWORD attributes = ::GetFileAttributesW(Wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A font of the lines at a pixel height.
class Font {
public:
    Font(int pixels, bool bold, std::u16string_view family)
        : font_(::CreateFontW(-pixels, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                              OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
                              DEFAULT_PITCH | FF_DONTCARE, Wide(family).c_str())) {}
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;
    ~Font() {
        if (font_) ::DeleteObject(font_);
    }
    HFONT Handle() const { return font_; }

private:
    HFONT font_;
};

struct Metrics {
    int ascent = 0, descent = 0, height = 0;
};

Metrics MetricsOf(HDC dc, HFONT font) {
    const HGDIOBJ old = ::SelectObject(dc, font);
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(dc, &metrics);
    ::SelectObject(dc, old);
    return {metrics.tmAscent, metrics.tmDescent, metrics.tmHeight};
}

int TextWidth(HDC dc, HFONT font, std::u16string_view text) {
    if (text.empty()) return 0;
    const HGDIOBJ old = ::SelectObject(dc, font);
    SIZE size{};
    ::GetTextExtentPoint32W(dc, reinterpret_cast<const wchar_t*>(text.data()), static_cast<int>(text.size()), &size);
    ::SelectObject(dc, old);
    return size.cx;
}

void DrawTextAt(HDC dc, HFONT font, COLORREF colour, int x, int baseline, std::u16string_view text) {
    const HGDIOBJ old = ::SelectObject(dc, font);
    ::SetTextColor(dc, colour);
    ::SetTextAlign(dc, TA_LEFT | TA_BASELINE);
    ::TextOutW(dc, x, baseline, reinterpret_cast<const wchar_t*>(text.data()), static_cast<int>(text.size()));
    ::SelectObject(dc, old);
}

void DrawTextIn(HDC dc, HFONT font, COLORREF colour, RECT box, UINT format, std::u16string_view text) {
    const HGDIOBJ old = ::SelectObject(dc, font);
    ::SetTextColor(dc, colour);
    ::SetTextAlign(dc, TA_LEFT | TA_TOP);
    ::DrawTextW(dc, reinterpret_cast<const wchar_t*>(text.data()), static_cast<int>(text.size()), &box,
                format | DT_NOPREFIX | DT_SINGLELINE);
    ::SelectObject(dc, old);
}

void RoundBox(HDC dc, RECT box, int radius, COLORREF fill, bool filled, COLORREF frame, int frameWidth, int penStyle) {
    HPEN pen = frameWidth > 0 ? ::CreatePen(penStyle, penStyle == PS_SOLID ? frameWidth : 1, frame)
                              : static_cast<HPEN>(::GetStockObject(NULL_PEN));
    HBRUSH brush = filled ? ::CreateSolidBrush(fill) : static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
    const HGDIOBJ oldPen = ::SelectObject(dc, pen);
    const HGDIOBJ oldBrush = ::SelectObject(dc, brush);
    ::RoundRect(dc, box.left, box.top, box.right, box.bottom, radius, radius);
    ::SelectObject(dc, oldPen);
    ::SelectObject(dc, oldBrush);
    if (frameWidth > 0) ::DeleteObject(pen);
    if (filled) ::DeleteObject(brush);
}

// One line laid out in its band: the fonts, where the keys and syllables
// go, each note's left edge (then the end of the last), each symbol's box.
class LineLayout {
public:
    LineLayout(HDC dc, const form::ShownLine& line, const RECT& band, bool current, int dpi, std::u16string_view family)
        : line_(line), current_(current), size_(current ? 0 : 1), dpi_(dpi), family_(family) {
        const auto scaled = [dpi](int pixels) { return ::MulDiv(pixels, dpi, 96); };
        int keyPixels = scaled(kKeyPixels[size_]), syllablePixels = scaled(kSyllablePixels[size_]);
        MakeFonts(keyPixels, syllablePixels);
        // A long line is drawn smaller until it fits the width.
        const int available = std::max(1, static_cast<int>(band.right - band.left) - 2 * scaled(kLineMargin));
        const int natural = NaturalWidth(dc);
        if (natural > available) {
            const double scale = static_cast<double>(available) / natural;
            MakeFonts(std::max(8, static_cast<int>(keyPixels * scale)),
                      std::max(7, static_cast<int>(syllablePixels * scale)));
        }
        const Metrics keys = MetricsOf(dc, key_->Handle()), syllables = MetricsOf(dc, syllable_->Handle());
        const Metrics switches = MetricsOf(dc, switch_->Handle());
        const int blockHeight = keys.height + 2 + syllables.height;
        top = band.top + std::max(0, (static_cast<int>(band.bottom - band.top) - blockHeight) / 2);
        keyBaseline = top + keys.ascent;
        syllableBaseline = keyBaseline + keys.descent + syllables.ascent + 2;
        bottom = syllableBaseline + syllables.descent;

        symbols.assign(line.Symbols.size(), RECT{});
        int x = band.left + scaled(kLineMargin);
        int end = x;
        const int gap = scaled(kNoteGap) / (current ? 1 : 2);
        for (const form::ShownNote& note : line.Notes) {
            noteX.push_back(x);
            int keyX = x;
            for (int k = note.FirstSymbol; k < note.FirstSymbol + note.SymbolCount; ++k) {
                const int width = SymbolWidth(dc, static_cast<std::size_t>(k));
                if (line.Symbols[static_cast<std::size_t>(k)].Switch) {
                    const int pad = scaled(kSwitchPad[size_]);
                    symbols[static_cast<std::size_t>(k)] = {keyX, keyBaseline - switches.ascent - pad,
                                                            keyX + width - scaled(kSwitchGap[size_]),
                                                            keyBaseline + switches.descent + pad};
                } else {
                    symbols[static_cast<std::size_t>(k)] = {keyX, top, keyX + width, top + keys.height};
                }
                keyX += width;
            }
            const int cell = std::max(keyX - x, TextWidth(dc, syllable_->Handle(), note.Syllable));
            end = x + cell;
            x += cell + gap;
        }
        noteX.push_back(end);
    }

    void Draw(HDC dc, std::optional<double> playhead, int comingFrom) const {
        const auto scaled = [this](int pixels) { return ::MulDiv(pixels, dpi_, 96); };
        // Grounds first: the next symbol's, the switches' frames, the adjusted keys' dashes.
        for (std::size_t k = 0; k < symbols.size(); ++k) {
            const RECT& box = symbols[k];
            if (box.right <= box.left) continue;
            const form::ShownSymbol& symbol = line_.Symbols[k];
            const bool next = current_ && symbol.Next;
            if (symbol.Switch) {
                RoundBox(dc, box, scaled(8), next ? kNextBackground : kSwitchFill, true, kSwitchFrame,
                         current_ ? 2 : 1, PS_SOLID);
            } else if (next) {
                RoundBox(dc, {box.left - 3, box.top, box.right + 3, box.bottom}, scaled(12), kNextBackground, true,
                         0, 0, PS_SOLID);
            }
            if (symbol.Adjusted)
                RoundBox(dc, {box.left - 3, box.top, box.right + 3, box.bottom}, scaled(12), 0, false,
                         kAdjustedFrame, 1, PS_DASH);
        }
        // The playhead, under the symbols so they stay readable.
        const int x = form::PlayheadPixel(noteX, playhead, comingFrom);
        if (x >= 0) {
            HPEN pen = ::CreatePen(PS_SOLID, scaled(3), kPlayheadColour);
            const HGDIOBJ old = ::SelectObject(dc, pen);
            ::MoveToEx(dc, x, top - 2, nullptr);
            ::LineTo(dc, x, bottom + 2);
            ::SelectObject(dc, old);
            ::DeleteObject(pen);
            HBRUSH brush = ::CreateSolidBrush(kPlayheadColour);
            const HGDIOBJ oldBrush = ::SelectObject(dc, brush);
            const HGDIOBJ oldPen = ::SelectObject(dc, ::GetStockObject(NULL_PEN));
            const POINT tip[3] = {{x - scaled(6), top - scaled(10)}, {x + scaled(6), top - scaled(10)}, {x, top - 2}};
            ::Polygon(dc, tip, 3);
            ::SelectObject(dc, oldBrush);
            ::SelectObject(dc, oldPen);
            ::DeleteObject(brush);
        }
        for (std::size_t k = 0; k < symbols.size(); ++k) {
            const RECT& box = symbols[k];
            if (box.right <= box.left) continue;
            const form::ShownSymbol& symbol = line_.Symbols[k];
            const char16_t text[1] = {symbol.Text};
            DrawTextAt(dc, symbol.Switch ? switch_->Handle() : key_->Handle(), LookColour(symbol.Look, symbol.Switch),
                       symbol.Switch ? box.left + scaled(kSwitchPad[size_]) : box.left, keyBaseline,
                       std::u16string_view(text, 1));
        }
        const COLORREF syllableColour = ToColorRef(current_ ? Colours::CurrentSyllable : Colours::NextSyllable);
        for (std::size_t n = 0; n < line_.Notes.size(); ++n)
            DrawTextAt(dc, syllable_->Handle(), syllableColour, noteX[n], syllableBaseline, line_.Notes[n].Syllable);
    }

    int top = 0, bottom = 0, keyBaseline = 0, syllableBaseline = 0;
    std::vector<int> noteX;
    std::vector<RECT> symbols;

private:
    void MakeFonts(int keyPixels, int syllablePixels) {
        key_ = std::make_unique<Font>(keyPixels, true, family_);
        switch_ = std::make_unique<Font>(std::max(6, static_cast<int>(std::lround(keyPixels * kSwitchScale))), true,
                                         family_);
        syllable_ = std::make_unique<Font>(syllablePixels, false, family_);
    }
    int SymbolWidth(HDC dc, std::size_t k) const {
        const form::ShownSymbol& symbol = line_.Symbols[k];
        const char16_t text[1] = {symbol.Text};
        if (!symbol.Switch) return TextWidth(dc, key_->Handle(), std::u16string_view(text, 1));
        return TextWidth(dc, switch_->Handle(), std::u16string_view(text, 1)) +
               ::MulDiv(2 * kSwitchPad[size_] + kSwitchGap[size_], dpi_, 96);
    }
    int NaturalWidth(HDC dc) const {
        int width = 0;
        for (const form::ShownNote& note : line_.Notes) {
            int symbols = 0;
            for (int k = note.FirstSymbol; k < note.FirstSymbol + note.SymbolCount; ++k)
                symbols += SymbolWidth(dc, static_cast<std::size_t>(k));
            width += std::max(symbols, TextWidth(dc, syllable_->Handle(), note.Syllable)) +
                     ::MulDiv(kNoteGap, dpi_, 96) / (current_ ? 1 : 2);
        }
        return width;
    }

    const form::ShownLine& line_;
    bool current_;
    int size_;
    int dpi_;
    std::u16string_view family_;
    std::unique_ptr<Font> key_, switch_, syllable_;
};

}  // namespace

void PlayAlongWindow::RegisterClass(HINSTANCE instance) {
    // The position's trackbar and the tempo's arrows.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES | ICC_UPDOWN_CLASS};
    ::InitCommonControlsEx(&controls);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &PlayAlongWindow::Procedure;
    windowClass.hInstance = instance;
    windowClass.hIcon = ::LoadIconW(instance, MAKEINTRESOURCEW(1));
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = ClassName;
    ::RegisterClassExW(&windowClass);
}

PlayAlongWindow::PlayAlongWindow(HINSTANCE instance, HWND owner, Source source)
    : instance_(instance), owner_(owner), source_(std::move(source)) {
    ::QueryPerformanceFrequency(&frequency_);
    Clock = [this] {
        LARGE_INTEGER counter{};
        ::QueryPerformanceCounter(&counter);
        return static_cast<double>(counter.QuadPart) * 1000.0 / static_cast<double>(frequency_.QuadPart);
    };
}

PlayAlongWindow::~PlayAlongWindow() {
    if (hwnd_) ::DestroyWindow(hwnd_);
    if (font_) ::DeleteObject(font_);
    if (boldFont_) ::DeleteObject(boldFont_);
    if (summaryFont_) ::DeleteObject(summaryFont_);
    if (summaryBrush_) ::DeleteObject(summaryBrush_);
}

void PlayAlongWindow::Show() {
    if (!hwnd_ && !Create()) return;
    if (::IsIconic(hwnd_)) ::ShowWindow(hwnd_, SW_RESTORE);
    ::ShowWindow(hwnd_, SW_SHOW);
    ::SetForegroundWindow(hwnd_);
    ::SetActiveWindow(hwnd_);
}

bool PlayAlongWindow::Create() {
    // A fresh window: a fresh run, the options as a new window has them.
    session_ = std::make_unique<PracticeSession>(PracticeSchedule{});
    lines_.SetSession(session_.get());
    mediaClock_ = {};
    held_.clear();
    programItem_ = -2;
    summaryShown_ = dragging_ = tempoTyping_ = false;
    tempo_ = form::practice::TempoDefault;
    lastSound_ = static_cast<int>(Sound::Instrument);
    bestKey_.clear();
    audioFile_.clear();
    best_ = form::practice::NoBest;

    lastFocus_ = nullptr;
    hwnd_ = ::CreateWindowExW(kWindowExStyle, ClassName, Wide(form::practice::TitlePrefix).c_str(), kWindowStyle,
                              CW_USEDEFAULT, CW_USEDEFAULT, 0, 0, owner_, nullptr, instance_, this);
    if (!hwnd_) return false;
    dpi_ = ::GetDpiForWindow(hwnd_);
    MakeFonts();
    CreateControls();
    // In the middle of the main window's screen, whole.
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    ::GetMonitorInfoW(::MonitorFromWindow(owner_, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT& free = monitor.rcWork;
    const int width = std::min<int>(Scaled(kInitialWidth), free.right - free.left - 20);
    const int height = std::min<int>(Scaled(kInitialHeight), free.bottom - free.top - 40);
    ::SetWindowPos(hwnd_, nullptr, free.left + (free.right - free.left - width) / 2,
                   std::max<int>(free.top, free.top + (free.bottom - free.top - height) / 2), width, height,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    Layout();
    Rebuild();
    // The instrument is ready before the first press.
    Output();
    SetPrograms();
    return true;
}

void PlayAlongWindow::MakeFonts() {
    const form::WindowSpec& window = form::MainWindow();
    if (font_) ::DeleteObject(font_);
    if (boldFont_) ::DeleteObject(boldFont_);
    if (summaryFont_) ::DeleteObject(summaryFont_);
    const auto make = [&](int pixels, int weight) {
        return ::CreateFontW(-Scaled(pixels), 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                             Wide(window.fontFamily).c_str());
    };
    font_ = make(window.fontPixelHeight, FW_NORMAL);
    boldFont_ = make(13, FW_BOLD);
    summaryFont_ = make(kSummaryPixels, FW_NORMAL);
    if (!summaryBrush_) summaryBrush_ = ::CreateSolidBrush(kSummaryColour);
}

void PlayAlongWindow::CreateControls() {
    constexpr DWORD focusable = WS_TABSTOP | WS_GROUP;
    const ChildControl children[] = {
        {LinesViewId, WC_STATICW, u"", SS_OWNERDRAW, 0},
        // Drawn by the window: its text with space around it.
        {SummaryId, WC_STATICW, u"", SS_OWNERDRAW | SS_NOPREFIX, WS_EX_STATICEDGE},
        {PlayButtonId, WC_BUTTONW, form::practice::PlayText, BS_PUSHBUTTON | focusable, 0},
        {TempoLabelId, WC_STATICW, form::practice::TempoLabel, SS_LEFT | SS_CENTERIMAGE, 0},
        {TempoBoxId, WC_EDITW, u"", ES_AUTOHSCROLL | ES_RIGHT | focusable, WS_EX_CLIENTEDGE},
        {TempoArrowsId, UPDOWN_CLASSW, u"", UDS_ARROWKEYS | UDS_ALIGNRIGHT, 0},
        {TempoUnitId, WC_STATICW, u"%", SS_LEFT | SS_CENTERIMAGE, 0},
        {LoopBoxId, WC_BUTTONW, form::practice::LoopText, BS_AUTOCHECKBOX | focusable, 0},
        {WaitBoxId, WC_BUTTONW, form::practice::WaitText, BS_AUTOCHECKBOX | focusable, 0},
        {SoundLabelId, WC_STATICW, form::practice::SoundLabel, SS_LEFT | SS_CENTERIMAGE, 0},
        {SoundBoxId, WC_COMBOBOXW, u"", CBS_DROPDOWNLIST | WS_VSCROLL | focusable, 0},
        {PartBoxId, WC_COMBOBOXW, u"", CBS_DROPDOWNLIST | WS_VSCROLL | focusable, 0},
        {PositionId, TRACKBAR_CLASSW, u"", TBS_HORZ | TBS_NOTICKS | focusable, 0},
        {TimeLabelId, WC_STATICW, u"", SS_RIGHT | SS_CENTERIMAGE | SS_NOPREFIX, 0},
        {ScoreLabelId, WC_STATICW, u"", SS_LEFT | SS_CENTERIMAGE | SS_NOPREFIX, 0},
        {BestLabelId, WC_STATICW, u"", SS_RIGHT | SS_CENTERIMAGE | SS_NOPREFIX, 0},
        {KeysHintId, WC_STATICW, form::practice::KeysHint, SS_LEFT | SS_CENTERIMAGE | SS_NOPREFIX, 0},
        {GameViewButtonId, WC_BUTTONW, form::practice::GameViewText, BS_PUSHBUTTON | focusable, 0},
    };
    for (const ChildControl& child : children) {
        const bool visible = child.id != SummaryId && child.id != PartBoxId && child.id != BestLabelId;
        const bool bold = child.id == ScoreLabelId || child.id == BestLabelId;
        CreateChildControl(hwnd_, instance_, child, visible, bold ? boldFont_ : font_);
    }
    ::SetWindowTextW(Item(TempoBoxId), std::to_wstring(tempo_).c_str());
    for (const std::u16string_view item : form::practice::SoundItems)
        ::SendMessageW(Item(SoundBoxId), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(item).c_str()));
    ::SendMessageW(Item(SoundBoxId), CB_SETCURSEL, static_cast<WPARAM>(Sound::Instrument), 0);
    for (const std::u16string_view item : form::practice::PartItems)
        ::SendMessageW(Item(PartBoxId), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(item).c_str()));
    ::SendMessageW(Item(PartBoxId), CB_SETCURSEL, 0, 0);
    ::SendMessageW(Item(PositionId), TBM_SETRANGEMIN, FALSE, 0);
    ::SendMessageW(Item(PositionId), TBM_SETRANGEMAX, FALSE, 0);
    ::SendMessageW(Item(PositionId), TBM_SETLINESIZE, 0, 1000);
    ::SendMessageW(Item(PositionId), TBM_SETPAGESIZE, 0, 10000);
    ::SendMessageW(Item(TempoArrowsId), UDM_SETRANGE32, form::practice::TempoMin, form::practice::TempoMax);
}

void PlayAlongWindow::Layout() {
    if (!hwnd_ || !Item(PlayButtonId)) return;  // not before its controls are made
    RECT client;
    ::GetClientRect(hwnd_, &client);
    const int width = client.right, height = client.bottom;
    const int margin = Scaled(kMargin), row = Scaled(kRowHeight), gap = Scaled(kGap);
    const auto place = [this](int id, int x, int y, int w, int h) {
        ::SetWindowPos(Item(id), nullptr, x, y, std::max(0, w), std::max(0, h), SWP_NOZORDER | SWP_NOACTIVATE);
    };
    // The controls as wide as their texts, at least as wide as the Qt window has them.
    const auto widest = [this](auto texts) {
        int pixels = 0;
        for (const std::u16string_view text : texts) pixels = std::max(pixels, TextPixels(font_, text));
        return pixels;
    };
    const int playWidth = std::max(Scaled(90), widest(std::array{form::practice::PlayText, form::practice::PauseText}) +
                                                   Scaled(kButtonPadding));
    const int tempoLabelWidth = TextPixels(font_, form::practice::TempoLabel) + Scaled(6);
    const int loopWidth = TextPixels(font_, form::practice::LoopText) + Scaled(kCheckBoxIndent);
    const int waitWidth = TextPixels(font_, form::practice::WaitText) + Scaled(kCheckBoxIndent);
    const int soundLabelWidth = TextPixels(font_, form::practice::SoundLabel) + Scaled(6);
    const int soundWidth = std::max(Scaled(110), widest(form::practice::SoundItems) + Scaled(kDropDownExtra));
    const int partWidth = std::max(Scaled(90), widest(form::practice::PartItems) + Scaled(kDropDownExtra));
    const bool partShown = ::IsWindowVisible(Item(PartBoxId)) != FALSE;

    // From the bottom up: the keys' hint, the score, the position, the controls, the summary.
    int y = height - margin - row;
    place(KeysHintId, margin, y, width - 2 * margin, row);
    y -= row;
    const int bestWidth = Scaled(160);
    place(ScoreLabelId, margin, y, width - 2 * margin - bestWidth - gap, row);
    place(BestLabelId, width - margin - bestWidth, y, bestWidth, row);
    y -= row + gap;
    const int timeWidth = Scaled(90);
    place(PositionId, margin, y, width - 2 * margin - timeWidth - gap, row);
    place(TimeLabelId, width - margin - timeWidth, y, timeWidth, row);
    y -= row + gap;
    int x = margin;
    place(PlayButtonId, x, y, playWidth, row);
    x += playWidth + 2 * gap;
    place(TempoLabelId, x, y, tempoLabelWidth, row);
    x += tempoLabelWidth;
    place(TempoBoxId, x, y, Scaled(56), row);
    ::SendMessageW(Item(TempoArrowsId), UDM_SETBUDDY, reinterpret_cast<WPARAM>(Item(TempoBoxId)), 0);
    x += Scaled(56) + 2;
    place(TempoUnitId, x, y, Scaled(16), row);
    x += Scaled(16) + 2 * gap;
    place(LoopBoxId, x, y, loopWidth, row);
    x += loopWidth + gap;
    place(WaitBoxId, x, y, waitWidth, row);
    x += waitWidth + 2 * gap;
    place(SoundLabelId, x, y, soundLabelWidth, row);
    x += soundLabelWidth;
    place(SoundBoxId, x, y, soundWidth, Scaled(120));
    x += soundWidth + gap;
    place(PartBoxId, x, y, partWidth, Scaled(80));
    // A duet's part box only counts when it is shown; "Spielansicht" keeps
    // to the right end of the row, never over the boxes before it.
    const int partEnd = partShown ? x + partWidth : x - gap;
    const int gameViewWidth = std::max(Scaled(100), TextPixels(font_, form::practice::GameViewText) +
                                                        Scaled(kButtonPadding));
    place(GameViewButtonId, std::max(partEnd + 2 * gap, width - margin - gameViewWidth), y, gameViewWidth, row);
    const int rowEnd = partEnd + 2 * gap + gameViewWidth;
    const bool summary = ::IsWindowVisible(Item(SummaryId)) != FALSE;
    const int summaryHeight = summary ? SummaryHeight() : 0;
    if (summary) place(SummaryId, margin, y - gap - summaryHeight, width - 2 * margin, summaryHeight);
    const int linesBottom = y - gap - (summary ? summaryHeight + gap : 0);
    place(LinesViewId, margin, margin, width - 2 * margin, linesBottom - margin);

    // The window never gets so small that a control leaves it or the lines
    // lose their room.
    minClientWidth_ = rowEnd + margin;
    minClientHeight_ = (height - linesBottom) + Scaled(kMinLinesHeight) + margin;
    ::InvalidateRect(hwnd_, nullptr, TRUE);
    // The two drawn by the window show nothing of where other controls were.
    ::InvalidateRect(Item(LinesViewId), nullptr, FALSE);
    if (summary) ::InvalidateRect(Item(SummaryId), nullptr, TRUE);
    // A window already smaller (the summary or the part box just shown) grows to it.
    if ((width < minClientWidth_ || height < minClientHeight_) && !::IsIconic(hwnd_) && !::IsZoomed(hwnd_)) {
        RECT frame;
        ::GetWindowRect(hwnd_, &frame);
        const SIZE outer = MinimumWindowSize();
        ::SetWindowPos(hwnd_, nullptr, 0, 0, std::max<int>(frame.right - frame.left, outer.cx),
                       std::max<int>(frame.bottom - frame.top, outer.cy), SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
    }
}

SIZE PlayAlongWindow::MinimumWindowSize() const {
    RECT frame{0, 0, std::max(Scaled(kMinWidth), minClientWidth_), std::max(Scaled(kMinHeight), minClientHeight_)};
    ::AdjustWindowRectExForDpi(&frame, kWindowStyle, FALSE, kWindowExStyle, dpi_);
    return {frame.right - frame.left, frame.bottom - frame.top};
}

int PlayAlongWindow::TextPixels(HFONT font, std::u16string_view text) const {
    if (text.empty()) return 0;
    HDC dc = ::GetDC(hwnd_);
    const int pixels = TextWidth(dc, font, text);
    ::ReleaseDC(hwnd_, dc);
    return pixels;
}

int PlayAlongWindow::SummaryHeight() const {
    const std::wstring text = WindowText(Item(SummaryId));
    const int lines = 1 + static_cast<int>(std::count(text.begin(), text.end(), L'\n'));
    HDC dc = ::GetDC(hwnd_);
    const int lineHeight = MetricsOf(dc, summaryFont_).height;
    ::ReleaseDC(hwnd_, dc);
    return lines * lineHeight + 2 * Scaled(kSummaryPadding) + 2 * ::GetSystemMetrics(SM_CYBORDER);
}

void PlayAlongWindow::SetText(int id, std::u16string_view text) {
    HWND control = Item(id);
    if (!control || WindowText(control) == Wide(text)) return;
    ::SetWindowTextW(control, Wide(text).c_str());
}

// ---------------------------------------------------------------- the song

void PlayAlongWindow::Rebuild() {
    if (!hwnd_ || !source_.unit) return;
    Guarded([this] {
        const form::Unit1& unit = *source_.unit;
        settings_ = unit.CurrentSettings();
        builtPlan_ = source_.options ? source_.options->PlanInEffect() : WholeSong(unit.Transposition);
        builtChoice_ = source_.options ? source_.options->Unplayable() : UnplayableChoice::X;
        const int part = static_cast<int>(::SendMessageW(Item(PartBoxId), CB_GETCURSEL, 0, 0));
        form::PracticeSong song = form::BuildPracticeSong(source_.songText ? source_.songText() : std::u16string(),
                                                          unit.SongLines, settings_, builtPlan_, builtChoice_,
                                                          std::max(0, part));
        session_->SetSchedule(std::move(song.Schedule));
        SendMelody(session_->TakeMelodyEvents());
        hasBpm_ = song.HasBpm;
        duet_ = song.Duet;
        lines_.SetSession(session_.get());

        const std::u16string& opened = unit.OpenedFile();
        const std::u16string fileName(form::FileNameOf(opened));
        ::SetWindowTextW(hwnd_, Wide(form::PracticeWindowTitle(song.Header, fileName)).c_str());
        const std::u16string key = form::PracticeBestKey(song.Header, fileName);
        if (key != bestKey_) {
            bestKey_ = key;
            ShowBest();
        }
        std::u16string file = form::PracticeAudioPath(opened, song.Header.Audio);
        if (!file.empty() && !FileExists(file)) file.clear();
        if (file != audioFile_) {
            audioFile_ = file;
            songAudio_.Close();
            if (SoundChoice() == Sound::Original) OpenSongAudio();
        }
        // Another template item is another instrument.
        if (programItem_ != settings_.TemplateItem) SetPrograms();
        UpdateControls();
        UpdateLabels();
        ::InvalidateRect(Item(LinesViewId), nullptr, FALSE);
    });
}

void PlayAlongWindow::OptionsChanged() {
    if (!hwnd_ || !source_.options) return;
    if (source_.options->PlanInEffect() != builtPlan_ || source_.options->Unplayable() != builtChoice_) Rebuild();
}

void PlayAlongWindow::Guarded(const std::function<void()>& action) {
    // No exception may leave a window procedure.
    try {
        action();
    } catch (const std::bad_alloc&) {
        ShowErrorBox(hwnd_, u"Zu wenig Arbeitsspeicher");
    } catch (const std::exception& error) {
        const std::string what = error.what();
        ShowErrorBox(hwnd_, std::u16string(what.begin(), what.end()));
    }
}

// ---------------------------------------------------------------- playing

double PlayAlongWindow::Now() {
    const double now = std::max(Clock ? Clock() : 0.0, lastNow_);  // the session's clock never runs back
    lastNow_ = now;
    return now;
}

MidiSound& PlayAlongWindow::Output() {
    if (source_.sound) return source_.sound();
    if (!ownSound_) ownSound_ = std::make_unique<MidiSound>();
    return *ownSound_;
}

void PlayAlongWindow::Silence() {
    // The window's own channels: a preview playing on the same output goes on.
    MidiSound& sound = Output();
    sound.AllNotesOff(kPlayerChannel);
    sound.AllNotesOff(kMelodyChannel);
}

void PlayAlongWindow::SetPrograms() {
    programItem_ = settings_.TemplateItem;
    const int program = GeneralMidiProgram(settings_.TemplateItem);
    MidiSound& sound = Output();
    sound.ProgramChange(kPlayerChannel, program);
    sound.ProgramChange(kMelodyChannel, program);
}

void PlayAlongWindow::TogglePlay() {
    if (session_->Playing())
        PausePlaying(true);
    else
        StartPlaying();
}

void PlayAlongWindow::StartPlaying() {
    if (!hasBpm_) {
        ShowErrorBox(hwnd_, NoBpmMessage());
        return;
    }
    ::ShowWindow(Item(SummaryId), SW_HIDE);
    if (summaryShown_) Layout();
    summaryShown_ = false;
    // The sound log counts from the start of each run.
    Output().ResetClock();
    session_->Play(Now());
    ::SetTimer(hwnd_, kTickTimer, kTickMs, nullptr);
    UpdateControls();
    Tick();
}

void PlayAlongWindow::PausePlaying(bool byPlayer) {
    if (session_->Playing()) session_->Pause(Now());
    SendMelody(session_->TakeMelodyEvents());
    ::KillTimer(hwnd_, kTickTimer);
    songAudio_.Pause();
    Silence();
    held_.clear();
    UpdateControls();
    // "Pause" after the last line ends the run as the song's end does.
    if (byPlayer && form::PauseEndsRun(*session_)) ShowSummary();
    ::InvalidateRect(Item(LinesViewId), nullptr, FALSE);
    UpdateLabels();
}

void PlayAlongWindow::StopEverything() {
    if (!session_) return;
    if (hwnd_) ::KillTimer(hwnd_, kTickTimer);
    if (session_->Playing()) session_->Pause(Now());
    songAudio_.Close();
    if (!held_.empty() || programItem_ != -2) Silence();
    held_.clear();
}

void PlayAlongWindow::Tick() {
    if (!hwnd_) return;
    if (session_->Playing()) {
        const double now = Now();
        std::vector<MelodyEvent> events;
        if (songAudio_.IsOpen() && SoundChoice() == Sound::Original) {
            events = mediaClock_.Advance(*session_, songAudio_, now, tempo_);
            if (songAudio_.Stalled()) SongAudioFailed();
        } else {
            events = session_->Advance(now);
        }
        SendMelody(events);
        if (!session_->Playing()) {  // the session stopped itself at the end
            PausePlaying(false);
            if (session_->Ended()) ShowSummary();
        }
    }
    ::InvalidateRect(Item(LinesViewId), nullptr, FALSE);
    UpdateLabels();
}

void PlayAlongWindow::SendMelody(const std::vector<MelodyEvent>& events) {
    if (events.empty()) return;
    MidiSound& sound = Output();
    const bool melody = SoundChoice() == Sound::Instrument;
    for (const MelodyEvent& event : events) {
        if (!event.On)
            sound.NoteOff(kMelodyChannel, event.MidiNote);
        else if (melody)
            sound.NoteOn(kMelodyChannel, event.MidiNote, kMelodyVelocity);
    }
}

void PlayAlongWindow::Seek(int songMs) {
    const bool playing = session_->Playing();
    const double now = Now();
    if (playing) session_->Pause(now);
    session_->Seek(songMs);
    Silence();
    held_.clear();
    if (songAudio_.IsOpen()) {
        songAudio_.SetPosition(songMs);
        mediaClock_.Moved();
    }
    if (playing) session_->Play(now);
    SendMelody(session_->TakeMelodyEvents());
    ::ShowWindow(Item(SummaryId), SW_HIDE);
    if (summaryShown_) Layout();
    summaryShown_ = false;
    ::InvalidateRect(Item(LinesViewId), nullptr, FALSE);
    UpdateLabels();
}

void PlayAlongWindow::ApplyTempo(int percent) {
    tempo_ = percent;
    SetText(TempoBoxId, IntToStr(percent));
    session_->SetTempo(percent, Now());
    songAudio_.SetRate(percent);
}

void PlayAlongWindow::TempoTyped() {
    tempoTyping_ = false;
    ApplyTempo(form::PracticeTempoFromText(Utf16(WindowText(Item(TempoBoxId))), tempo_));
}

// ---------------------------------------------------------------- keys

void PlayAlongWindow::PressDigit(char16_t digit, int keyId) {
    if (held_.contains(keyId)) return;
    // While paused a press is heard, not judged.
    const SimulatedInstrument::Sound sound = session_->Press(digit, Now()).Sound;
    SendMelody(session_->TakeMelodyEvents());
    if (sound.MidiNote >= 0) {
        Output().NoteOn(kPlayerChannel, sound.MidiNote, kPlayerVelocity);
        held_[keyId] = sound.MidiNote;
    }
    ::InvalidateRect(Item(LinesViewId), nullptr, FALSE);
    UpdateLabels();
}

void PlayAlongWindow::ReleaseDigit(int keyId) {
    const auto held = held_.find(keyId);
    if (held == held_.end()) return;
    Output().NoteOff(kPlayerChannel, held->second);
    held_.erase(held);
}

bool PlayAlongWindow::PreTranslate(MSG& message) {
    if (!hwnd_ || (message.hwnd != hwnd_ && !::IsChild(hwnd_, message.hwnd))) return false;
    // A click into the tempo box's text: the player types a tempo.
    if ((message.message == WM_LBUTTONDOWN || message.message == WM_LBUTTONDBLCLK) &&
        message.hwnd == Item(TempoBoxId))
        tempoTyping_ = true;
    if (Key(message.hwnd, message.message, message.wParam, message.lParam)) return true;
    return ::IsDialogMessageW(hwnd_, &message) != FALSE;
}

bool PlayAlongWindow::Key(HWND target, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_KEYDOWN && message != WM_KEYUP && message != WM_CHAR) return false;
    if (::GetKeyState(VK_CONTROL) < 0 || ::GetKeyState(VK_MENU) < 0) return false;
    const bool typing = tempoTyping_ && target == Item(TempoBoxId);
    if (typing) {
        if (message == WM_KEYDOWN && wParam == VK_RETURN) {
            TempoTyped();
            return true;
        }
        if (message == WM_KEYDOWN && wParam == VK_ESCAPE) {
            tempoTyping_ = false;
            SetText(TempoBoxId, IntToStr(tempo_));  // the typed text goes back to the value
            return true;
        }
        return false;  // the box takes what is typed
    }
    const bool repeat = (lParam & (LPARAM{1} << 30)) != 0;
    if (message == WM_CHAR) {
        if (wParam == L' ') return true;
        if (wParam < L'0' || wParam > L'9') return false;
        const int n = static_cast<int>(wParam - L'0');
        // The character of a key press already played is not played again.
        if (held_.contains('0' + n) || held_.contains(kNumberPadKey + n) || repeat) return true;
        PressDigit(static_cast<char16_t>(wParam), kCharacterKey + n);
        ReleaseDigit(kCharacterKey + n);
        return true;
    }
    if (wParam == VK_SPACE) {
        // Taken on press and release alike, so a focused button or check box
        // never acts on it as well.
        if (message == WM_KEYDOWN && !repeat) TogglePlay();
        return true;
    }
    int n = -1, keyId = 0;
    if (wParam >= '0' && wParam <= '9') {
        n = static_cast<int>(wParam - '0');
        keyId = static_cast<int>(wParam);
    } else if (wParam >= VK_NUMPAD0 && wParam <= VK_NUMPAD9) {
        n = static_cast<int>(wParam - VK_NUMPAD0);
        keyId = kNumberPadKey + n;
    }
    if (n < 0) return false;
    if (message == WM_KEYDOWN) {
        if (!repeat) PressDigit(static_cast<char16_t>(u'0' + n), keyId);
    } else {
        ReleaseDigit(keyId);
    }
    return true;
}

// ---------------------------------------------------------------- sound

Sound PlayAlongWindow::SoundChoice() const {
    const auto index = static_cast<int>(::SendMessageW(Item(SoundBoxId), CB_GETCURSEL, 0, 0));
    return index < 0 ? Sound::Instrument : static_cast<Sound>(index);
}

void PlayAlongWindow::SoundChanged() {
    Silence();
    held_.clear();
    UpdateControls();  // without a file "Originalaudio" falls back to "Stumm"
    if (SoundChoice() == Sound::Original)
        OpenSongAudio();
    else
        songAudio_.Close();
    lastSound_ = static_cast<int>(SoundChoice());
}

void PlayAlongWindow::OpenSongAudio() {
    if (audioFile_.empty() || songAudio_.IsOpen()) return;
    std::wstring path = Wide(audioFile_);
    for (wchar_t& c : path)
        if (c == L'/') c = L'\\';
    if (songAudio_.Open(path, hwnd_)) {
        songAudio_.SetRate(tempo_);
        songAudio_.SetPosition(std::max(0.0, session_->SongMs()));
        mediaClock_.Moved();
        return;
    }
    SongAudioFailed();
}

void PlayAlongWindow::SongAudioFailed() {
    // The sound falls back to "Stumm", the practice goes on by its own clock.
    songAudio_.Close();
    ::SendMessageW(Item(SoundBoxId), CB_SETCURSEL, static_cast<WPARAM>(Sound::Mute), 0);
    lastSound_ = static_cast<int>(Sound::Mute);
    // Said once for each attempt: the file is closed, so it fails no more.
    ::PostMessageW(hwnd_, kSongAudioFailed, 0, 0);
}

// ---------------------------------------------------------------- labels

void PlayAlongWindow::UpdateControls() {
    const form::PracticeControls controls =
        form::PracticeControlsFor(session_->Playing(), duet_, !audioFile_.empty(), best_, SoundChoice());
    SetText(PlayButtonId, controls.PlayText);
    if (controls.Sound != SoundChoice())
        ::SendMessageW(Item(SoundBoxId), CB_SETCURSEL, static_cast<WPARAM>(controls.Sound), 0);
    ::ShowWindow(Item(PartBoxId), controls.PartShown ? SW_SHOWNA : SW_HIDE);
    ::ShowWindow(Item(BestLabelId), controls.BestShown ? SW_SHOWNA : SW_HIDE);
}

void PlayAlongWindow::UpdateLabels() {
    const double end = session_->Schedule().EndMs;
    SetText(TimeLabelId, form::PracticeTimeText(session_->SongMs(), end));
    SetText(ScoreLabelId, form::PracticeScoreText(session_->Score(), session_->ExpectedSwitches()));
    if (!dragging_) {
        HWND position = Item(PositionId);
        const auto maximum = static_cast<LPARAM>(std::clamp(end, 0.0, 1e9));
        if (::SendMessageW(position, TBM_GETRANGEMAX, 0, 0) != maximum)
            ::SendMessageW(position, TBM_SETRANGEMAX, TRUE, maximum);
        const auto at = static_cast<LPARAM>(std::clamp(session_->SongMs(), 0.0, 1e9));
        if (::SendMessageW(position, TBM_GETPOS, 0, 0) != at) ::SendMessageW(position, TBM_SETPOS, TRUE, at);
    }
}

void PlayAlongWindow::ShowSummary() {
    if (summaryShown_) return;
    summaryShown_ = true;
    const PracticeScore score = session_->Score();
    const int share = score.HitPercent(session_->Expected());
    const bool newBest = form::IsNewBest(session_->Rated(), bestKey_, share, best_);
    if (newBest) {
        WriteStoredBest(bestKey_, share);
        best_ = share;
        SetText(BestLabelId, form::PracticeBestText(best_));
        UpdateControls();
    }
    std::u16string text = form::PracticeSummaryText(score, session_->Expected(), session_->ExpectedSwitches(),
                                                    session_->Rated(), newBest);
    // A static control breaks lines at CR LF.
    std::u16string shown;
    for (const char16_t c : text) {
        if (c == u'\n') shown += u'\r';
        shown += c;
    }
    SetText(SummaryId, shown);
    ::ShowWindow(Item(SummaryId), SW_SHOWNA);
    Layout();
    ::InvalidateRect(Item(SummaryId), nullptr, TRUE);
}

void PlayAlongWindow::ShowBest() {
    best_ = form::practice::NoBest;
    if (const std::optional<int> stored = ReadStoredBest(bestKey_)) best_ = form::StoredBest(*stored);
    SetText(BestLabelId, form::PracticeBestText(best_));
    UpdateControls();
}

// ---------------------------------------------------------------- drawing

void PlayAlongWindow::DrawLines(const DRAWITEMSTRUCT& item) {
    const RECT area = item.rcItem;
    const int width = area.right - area.left, height = area.bottom - area.top;
    if (width <= 0 || height <= 0) return;
    // Drawn off screen first: no flicker at a hundred frames a second.
    HDC dc = ::CreateCompatibleDC(item.hDC);
    HBITMAP bitmap = ::CreateCompatibleBitmap(item.hDC, width, height);
    const HGDIOBJ oldBitmap = ::SelectObject(dc, bitmap);
    const RECT all{0, 0, width, height};
    ::FillRect(dc, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    ::SetBkMode(dc, TRANSPARENT);

    const std::u16string_view family = form::MainWindow().fontFamily;
    const form::LinesFrame frame = lines_.Frame();
    const Font small(Scaled(form::MainWindow().fontPixelHeight), false, family);
    const Font smallBold(Scaled(form::MainWindow().fontPixelHeight), true, family);
    const Font legend(Scaled(kLegendPixels), false, family);
    const Font legendBold(Scaled(kLegendPixels), true, family);
    const int margin = Scaled(kLineMargin);
    const RECT header{margin, Scaled(6), width - margin, Scaled(22)};
    if (!frame.CurrentLine) {
        DrawTextIn(dc, small.Handle(), kHeaderColour, all, DT_CENTER | DT_VCENTER, form::PracticeLines::NoLinesText);
    } else {
        DrawTextIn(dc, small.Handle(), kHeaderColour, header, DT_LEFT | DT_VCENTER, frame.Header);
        // The key of this line, a key change here in its own colour.
        if (!frame.KeyText.empty()) {
            RECT key = header;
            key.left += TextWidth(dc, small.Handle(), frame.Header) + Scaled(16);
            DrawTextIn(dc, frame.KeyChangeHere ? smallBold.Handle() : small.Handle(),
                       frame.KeyChangeHere ? kKeyChangeColour : kHeaderColour, key, DT_LEFT | DT_VCENTER,
                       frame.KeyText);
        }
        if (!frame.CountIn.empty())
            DrawTextIn(dc, small.Handle(), kHeaderColour, header, DT_CENTER | DT_VCENTER, frame.CountIn);
        // The legends at the top right: octave switches, adjusted keys.
        RECT legends = header;
        if (lines_.SwitchSample()) {
            DrawTextIn(dc, legend.Handle(), kHeaderColour, legends, DT_RIGHT | DT_VCENTER,
                       form::PracticeLines::SwitchLegendText);
            legends.right -= TextWidth(dc, legend.Handle(), form::PracticeLines::SwitchLegendText) + Scaled(6);
            const char16_t sample[1] = {lines_.SwitchSample()};
            const int sampleWidth = TextWidth(dc, legendBold.Handle(), std::u16string_view(sample, 1));
            const RECT box{legends.right - sampleWidth - Scaled(4), legends.top, legends.right, legends.bottom};
            RoundBox(dc, box, Scaled(6), kSwitchFill, true, kSwitchFrame, 1, PS_SOLID);
            DrawTextIn(dc, legendBold.Handle(), kSwitchComing, box, DT_CENTER | DT_VCENTER,
                       std::u16string_view(sample, 1));
            legends.right = box.left - Scaled(16);
        }
        if (lines_.AnyAdjusted()) {
            DrawTextIn(dc, legend.Handle(), kHeaderColour, legends, DT_RIGHT | DT_VCENTER,
                       form::PracticeLines::AdjustedLegendText);
            legends.right -= TextWidth(dc, legend.Handle(), form::PracticeLines::AdjustedLegendText) + Scaled(6);
            const RECT box{legends.right - Scaled(12), legends.top, legends.right, legends.bottom};
            RoundBox(dc, box, Scaled(6), 0, false, kAdjustedFrame, 1, PS_DASH);
            DrawTextIn(dc, legendBold.Handle(), kComingColour, box, DT_CENTER | DT_VCENTER, u"1");
        }

        const int bigHeight = height * 5 / 8;
        const RECT band{0, Scaled(24), width, bigHeight};
        const LineLayout current(dc, *frame.CurrentLine, band, true, static_cast<int>(dpi_), family);
        current.Draw(dc, frame.Playhead, band.left + 4);
        if (frame.NextLine) {
            HPEN pen = ::CreatePen(PS_SOLID, 1, ToColorRef(Colours::Divider));
            const HGDIOBJ old = ::SelectObject(dc, pen);
            ::MoveToEx(dc, margin, bigHeight, nullptr);
            ::LineTo(dc, width - margin, bigHeight);
            ::SelectObject(dc, old);
            ::DeleteObject(pen);
            const RECT nextBand{0, bigHeight + 4, width, height - 4};
            const LineLayout next(dc, *frame.NextLine, nextBand, false, static_cast<int>(dpi_), family);
            next.Draw(dc, std::nullopt, 0);
            // The key changes with the next line: the player is told before it comes.
            if (!frame.NextKeyChange.empty())
                DrawTextIn(dc, legendBold.Handle(), kKeyChangeColour,
                           {margin, bigHeight + 3, width - margin, bigHeight + 3 + Scaled(16)}, DT_RIGHT | DT_VCENTER,
                           frame.NextKeyChange);
        }
    }
    ::BitBlt(item.hDC, area.left, area.top, width, height, dc, 0, 0, SRCCOPY);
    ::SelectObject(dc, oldBitmap);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
}

void PlayAlongWindow::DrawSummary(const DRAWITEMSTRUCT& item) {
    // The text on its paper, in the summary's type, with space around it.
    ::FillRect(item.hDC, &item.rcItem, summaryBrush_);
    const std::wstring text = WindowText(item.hwndItem);
    RECT box = item.rcItem;
    ::InflateRect(&box, -Scaled(kSummaryPadding), -Scaled(kSummaryPadding));
    const int oldMode = ::SetBkMode(item.hDC, TRANSPARENT);
    const COLORREF oldColour = ::SetTextColor(item.hDC, ::GetSysColor(COLOR_BTNTEXT));
    const HGDIOBJ oldFont = ::SelectObject(item.hDC, summaryFont_);
    ::DrawTextW(item.hDC, text.c_str(), static_cast<int>(text.size()), &box, DT_LEFT | DT_TOP | DT_NOPREFIX);
    ::SelectObject(item.hDC, oldFont);
    ::SetTextColor(item.hDC, oldColour);
    ::SetBkMode(item.hDC, oldMode);
}

// ---------------------------------------------------------------- messages

LRESULT CALLBACK PlayAlongWindow::Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return ForwardToWindow(&PlayAlongWindow::hwnd_, &PlayAlongWindow::Handle, hwnd, message, wParam, lParam);
}

void PlayAlongWindow::Command(int id, int code) {
    switch (id) {
    case PlayButtonId:
        if (code == BN_CLICKED) TogglePlay();
        break;
    case GameViewButtonId:
        if (code == BN_CLICKED && source_.openGameView) source_.openGameView();
        break;
    case LoopBoxId:
        if (code == BN_CLICKED) session_->SetLoop(::SendMessageW(Item(LoopBoxId), BM_GETCHECK, 0, 0) == BST_CHECKED);
        break;
    case WaitBoxId:
        if (code == BN_CLICKED) session_->SetWait(::SendMessageW(Item(WaitBoxId), BM_GETCHECK, 0, 0) == BST_CHECKED);
        break;
    case SoundBoxId:
        if (code == CBN_SELCHANGE && static_cast<int>(SoundChoice()) != lastSound_) SoundChanged();
        break;
    case PartBoxId:
        if (code == CBN_SELCHANGE) Rebuild();
        break;
    case TempoBoxId:
        // Leaving the box takes what was typed; anything unreadable goes back to the tempo.
        if (code == EN_KILLFOCUS) TempoTyped();
        break;
    default: break;
    }
}

LRESULT PlayAlongWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        if (lParam != 0) Guarded([&] { Command(LOWORD(wParam), HIWORD(wParam)); });
        return 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR: {
        // Sent straight to the window rather than posted.
        bool taken = false;
        Guarded([&] { taken = Key(hwnd_, message, wParam, lParam); });
        if (taken) return 0;
        break;
    }
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header->idFrom == TempoArrowsId && header->code == UDN_DELTAPOS) {
            const auto* change = reinterpret_cast<const NMUPDOWN*>(lParam);
            const int step = change->iDelta > 0 ? form::practice::TempoStep : -form::practice::TempoStep;
            tempoTyping_ = false;
            Guarded([&] {
                ApplyTempo(std::clamp(tempo_ + step, form::practice::TempoMin, form::practice::TempoMax));
            });
            return TRUE;  // the text is the window's, not the arrows'
        }
        break;
    }
    case WM_HSCROLL:
        if (reinterpret_cast<HWND>(lParam) == Item(PositionId)) {
            const int code = LOWORD(wParam);
            dragging_ = code == TB_THUMBTRACK;
            if (code != TB_ENDTRACK) {
                const auto at = static_cast<int>(::SendMessageW(Item(PositionId), TBM_GETPOS, 0, 0));
                Guarded([&] { Seek(at); });
            }
            return 0;
        }
        break;
    case WM_TIMER:
        if (wParam == kTickTimer) {
            Guarded([this] { Tick(); });
            return 0;
        }
        break;
    case WM_DRAWITEM: {
        const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (item.CtlID == LinesViewId) {
            Guarded([&] { DrawLines(item); });
            return TRUE;
        }
        if (item.CtlID == SummaryId) {
            DrawSummary(item);
            return TRUE;
        }
        break;
    }
    case WM_CTLCOLORSTATIC: {
        auto dc = reinterpret_cast<HDC>(wParam);
        if (reinterpret_cast<HWND>(lParam) == Item(SummaryId)) {
            ::SetBkColor(dc, kSummaryColour);
            ::SetTextColor(dc, ::GetSysColor(COLOR_BTNTEXT));
            return reinterpret_cast<LRESULT>(summaryBrush_);
        }
        ::SetBkColor(dc, ::GetSysColor(COLOR_BTNFACE));
        ::SetTextColor(dc, reinterpret_cast<HWND>(lParam) == Item(KeysHintId) ? RGB(102, 102, 102)
                                                                               : ::GetSysColor(COLOR_BTNTEXT));
        return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
    }
    case kSongAudioFailed: {
        std::wstring path = Wide(audioFile_);
        for (wchar_t& c : path)
            if (c == L'/') c = L'\\';
        ShowErrorBox(hwnd_, form::AudioFailedText(Utf16(path)));
        return 0;
    }
    case WM_SIZE:
        Layout();
        return 0;
    case WM_GETMINMAXINFO: {
        auto& limits = *reinterpret_cast<MINMAXINFO*>(lParam);
        const SIZE smallest = MinimumWindowSize();
        limits.ptMinTrackSize = {smallest.cx, smallest.cy};
        return 0;
    }
    case WM_DPICHANGED: {
        dpi_ = HIWORD(wParam);
        MakeFonts();
        for (HWND child = ::GetWindow(hwnd_, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
            const int id = ::GetDlgCtrlID(child);
            const bool bold = id == ScoreLabelId || id == BestLabelId;
            ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(bold ? boldFont_ : font_), TRUE);
        }
        const RECT& suggested = *reinterpret_cast<const RECT*>(lParam);
        ::SetWindowPos(hwnd_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                       suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_ACTIVATE:
        // The focus comes back to the control that had it, at first
        // "Abspielen" (as in the Qt window), never to the window itself.
        if (KeepChildFocus(hwnd_, wParam, lastFocus_, Item(PlayButtonId))) return 0;
        break;
    case WM_CLOSE:
        StopEverything();
        ::DestroyWindow(hwnd_);
        return 0;
    case WM_DESTROY:
        StopEverything();
        break;
    default: break;
    }
    return ::DefWindowProcW(hwnd_, message, wParam, lParam);
}

}  // namespace liedtaster::win

#include "MidiSong.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <utility>

#include "GmInstruments.h"
#include "MelodyVoice.h"
#include "MidiPhrases.h"
#include "RiffMidi.h"
#include "TextFile.h"

namespace liedtaster {

namespace {

// Absolute ticks saturate here: far beyond any song, and small enough that
// every product below (ticks x 8, x 2^10) stays inside 64 bits.
constexpr std::int64_t kMaxTick = std::int64_t{1} << 48;

enum class EventKind { Channel, Meta, SysEx, TrackEnd };

struct SmfEvent {
    EventKind kind = EventKind::Channel;
    int track = 0;
    std::int64_t tick = 0;
    std::uint8_t status = 0;  // channel message status, or the meta type
    std::uint8_t data1 = 0, data2 = 0;
    std::string_view data;  // meta and SysEx payload
    std::size_t left = 0;   // the track's bytes after a channel event
};

struct SmfHeader {
    int format = 0;
    int trackCount = 0;
    int division = 0;  // ticks per quarter note
};

std::uint32_t Be(std::string_view b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | static_cast<std::uint8_t>(b[at + static_cast<std::size_t>(i)]);
    return v;
}

// Variable-length quantity of at most four bytes, inside [p, end).
std::optional<std::uint32_t> ReadVlq(std::string_view b, std::size_t& p, std::size_t end) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        if (p >= end) return std::nullopt;
        const auto byte = static_cast<std::uint8_t>(b[p++]);
        v = (v << 7) | (byte & 0x7Fu);
        if (!(byte & 0x80u)) return v;
    }
    return std::nullopt;
}

template <typename OnEvent>
bool WalkTrack(std::string_view b, std::size_t p, std::size_t end, int track, OnEvent& onEvent) {
    std::int64_t tick = 0;
    std::uint8_t running = 0;
    while (p < end) {
        const auto delta = ReadVlq(b, p, end);
        if (!delta || p >= end) return false;
        tick = std::min(tick + *delta, kMaxTick);
        SmfEvent e;
        e.track = track;
        e.tick = tick;
        std::uint8_t status = static_cast<std::uint8_t>(b[p]);
        if (status < 0x80) {
            if (!running) return false;  // running status with no status before it
            status = running;
        } else {
            ++p;
        }
        if (status < 0xF0) {
            running = status;
            const std::size_t n = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
            if (end - p < n) return false;
            e.kind = EventKind::Channel;
            e.status = status;
            e.data1 = static_cast<std::uint8_t>(b[p] & 0x7F);
            if (n == 2) e.data2 = static_cast<std::uint8_t>(b[p + 1] & 0x7F);
            p += n;
            e.left = end - p;
            onEvent(e);
        } else if (status == 0xFF) {
            if (p >= end) return false;
            e.kind = EventKind::Meta;
            e.status = static_cast<std::uint8_t>(b[p++]);
            const auto length = ReadVlq(b, p, end);
            if (!length || *length > end - p) return false;
            e.data = b.substr(p, *length);
            p += *length;
            if (e.status == 0x2F) break;  // end of track: anything after it is not played
            onEvent(e);
        } else if (status == 0xF0 || status == 0xF7) {
            // Running status is kept across SysEx and meta events: files that
            // rely on it are common, and nothing is lost by allowing it.
            const auto length = ReadVlq(b, p, end);
            if (!length || *length > end - p) return false;
            p += *length;
        } else {
            return false;  // system messages other than SysEx have no place in a file
        }
    }
    SmfEvent last;
    last.kind = EventKind::TrackEnd;
    last.track = track;
    last.tick = tick;
    onEvent(last);
    return true;
}

// Reads the header and every track chunk the header announces, handing each
// event to onEvent in file order. False for a broken or refused file.
template <typename OnEvent>
bool WalkSmf(std::string_view b, SmfHeader& header, OnEvent&& onEvent) {
    if (b.size() < 14 || b.substr(0, 4) != "MThd") return false;
    const std::uint32_t headerLength = Be(b, 4, 4);
    if (headerLength < 6 || headerLength > b.size() - 8) return false;
    header.format = static_cast<int>(Be(b, 8, 2));
    header.trackCount = static_cast<int>(Be(b, 10, 2));
    header.division = static_cast<int>(Be(b, 12, 2));
    // Format 2 (independent patterns), unknown formats and SMPTE time are refused.
    if (header.format > 1 || (header.division & 0x8000) || header.division == 0) return false;
    std::size_t p = 8 + std::size_t{headerLength};
    for (int track = 0; track < header.trackCount;) {
        if (b.size() - p < 8) return false;
        const std::uint32_t length = Be(b, p + 4, 4);
        if (length > b.size() - p - 8) return false;
        if (b.substr(p, 4) == "MTrk") {
            if (!WalkTrack(b, p + 8, p + 8 + length, track, onEvent)) return false;
            ++track;
        }
        p += 8 + std::size_t{length};  // other chunk types are skipped
    }
    return true;
}

bool IsNoteOn(const SmfEvent& e) {
    return e.kind == EventKind::Channel && (e.status & 0xF0) == 0x90 && e.data2 > 0;
}
bool IsNoteOff(const SmfEvent& e) {
    return e.kind == EventKind::Channel &&
           ((e.status & 0xF0) == 0x80 || ((e.status & 0xF0) == 0x90 && e.data2 == 0));
}
constexpr int kPercussionChannel = 9;  // channel 10 as users count

using VoiceKey = std::pair<int, int>;  // track, channel (0 to 15)

// For choosing the melody voice, a voice's note-ons within a 32nd note
// (division / 8 ticks) of an onset's first note belong to that onset: a
// chord strummed a few ticks apart is one onset, as a chord on one tick is,
// so it cannot outnumber a line sung one note at a time.
bool JoinsOnset(std::int64_t onsetTick, std::int64_t tick, std::int64_t division) {
    return onsetTick >= 0 && (tick - onsetTick) * 8 <= division;
}

// Notes of each voice kept for choosing the melody: a song has a few
// thousand at most; a file of millions is judged by its opening.
constexpr std::size_t kChoiceNotes = std::size_t{1} << 15;

struct VoiceStats {
    int notes = 0;
    int lowestKey = 127, highestKey = 0;
    int starts = 0;  // onsets: a chord is one start
    std::int64_t onsetTick = -1;  // the first note-on of the latest onset
    std::int64_t firstTick = 0;   // its first note-on
    int program = -1;             // its instrument (see GatherFacts); -1 for none
    std::vector<VoiceNote> firstNotes;  // up to kChoiceNotes
};

// A track's first program change on one channel.
struct ProgramChange {
    int track = -1;  // -1 for none
    std::int64_t tick = 0;
    int program = 0;
};

// Of the tracks' first program changes on one channel, the two earliest (of
// two on one tick the lower track's): the earliest of any track but one is
// one of them.
struct EarliestPrograms {
    ProgramChange first, second;
    void Add(const ProgramChange& p) {
        if (first.track < 0 || p.tick < first.tick) {
            second = first;
            first = p;
        } else if (second.track < 0 || p.tick < second.tick) {
            second = p;
        }
    }
};

struct TextEvent {
    int track;
    std::int64_t tick;
    std::uint8_t type;  // meta type 01 to 07
    std::string_view bytes;
};

struct TimeSignature {
    std::int64_t tick;
    int numerator, denominatorPower;
};

// What one pass over the file gathers: everything except the notes of the
// melody voice, which a later pass takes once the voice is known.
struct MidiFacts {
    SmfHeader header;
    std::vector<TextEvent> texts;
    std::map<VoiceKey, VoiceStats> voices;
    std::map<int, std::string_view> trackNames;
    std::optional<std::uint32_t> tempo;  // microseconds per quarter note
    std::int64_t tempoTick = 0;
    std::vector<TimeSignature> timeSignatures;
    std::array<EarliestPrograms, 16> programs;  // by channel
};

// A voice's instrument: the first program change on its channel in its own
// track before its first note; without one, a program change for that
// channel in another track (a setup track, as some sequencers write) at or
// before the voice's first note, the earliest (of two on one tick the lower
// track's). -1 when there is none.
int VoiceProgram(const MidiFacts& f, VoiceKey key, const VoiceStats& v) {
    if (v.program >= 0) return v.program;
    const EarliestPrograms& earliest = f.programs[static_cast<std::size_t>(key.second)];
    const ProgramChange& other = earliest.first.track == key.first ? earliest.second : earliest.first;
    return other.track >= 0 && other.tick <= v.firstTick ? other.program : -1;
}

std::optional<MidiFacts> GatherFacts(std::string_view bytes) {
    MidiFacts f;
    // The voices of the track being read, by channel, and their pairings of
    // note-ons and note-offs.
    int track = -1;
    std::array<VoiceStats*, 16> current{};
    std::array<NotePairing, 16> pairings;
    // The track's first program change on each channel, -1 before one.
    std::array<int, 16> trackPrograms{};
    bool trackReserved = false;  // a voice of the track has its notes' room
    const bool ok = WalkSmf(bytes, f.header, [&](const SmfEvent& e) {
        if (e.track != track) {
            track = e.track;
            current.fill(nullptr);
            trackPrograms.fill(-1);
            trackReserved = false;
        }
        if (e.kind == EventKind::TrackEnd) {
            for (std::size_t channel = 0; channel < 16; ++channel)
                if (current[channel]) pairings[channel].End(current[channel]->firstNotes, e.tick);
        } else if (IsNoteOn(e)) {
            const int channel = e.status & 0x0F;
            if (channel == kPercussionChannel) return;
            VoiceStats*& voice = current[static_cast<std::size_t>(channel)];
            if (!voice) {
                voice = &f.voices[{e.track, channel}];
                voice->firstTick = e.tick;
                voice->program = trackPrograms[static_cast<std::size_t>(channel)];
                // The track's first voice gets room for the notes it can
                // still have (a note-on takes at least 3 bytes), so its list
                // is not copied as it grows; once a track, so what is
                // reserved stays within 4 bytes a byte of the file.
                if (!trackReserved) voice->firstNotes.reserve(std::min(kChoiceNotes, e.left / 3 + 1));
                trackReserved = true;
            }
            VoiceStats& v = *voice;
            ++v.notes;
            if (v.firstNotes.size() < kChoiceNotes)
                pairings[static_cast<std::size_t>(channel)].On(v.firstNotes, e.tick, e.data1, e.data2);
            // One track's events come in time order, so an onset ends at the
            // first note-on beyond its reach.
            if (!JoinsOnset(v.onsetTick, e.tick, f.header.division)) {
                ++v.starts;
                v.onsetTick = e.tick;
            }
            v.lowestKey = std::min<int>(v.lowestKey, e.data1);
            v.highestKey = std::max<int>(v.highestKey, e.data1);
        } else if (IsNoteOff(e)) {
            if (VoiceStats* v = current[e.status & 0x0F]) pairings[e.status & 0x0F].Off(v->firstNotes, e.tick, e.data1);
        } else if (e.kind == EventKind::Channel && (e.status & 0xF0) == 0xC0) {
            int& first = trackPrograms[e.status & 0x0F];
            if (first < 0) {
                first = e.data1;
                f.programs[e.status & 0x0F].Add({e.track, e.tick, e.data1});
            }
        } else if (e.kind == EventKind::Meta) {
            if (e.status >= 0x01 && e.status <= 0x07) {
                f.texts.push_back({e.track, e.tick, e.status, e.data});
                if (e.status == 0x03) f.trackNames.try_emplace(e.track, e.data);
            } else if (e.status == 0x51 && e.data.size() >= 3) {
                const std::uint32_t microseconds = Be(e.data, 0, 3);
                // The earliest tempo wins; at the same tick the lower track.
                if (microseconds > 0 && (!f.tempo || e.tick < f.tempoTick)) {
                    f.tempo = microseconds;
                    f.tempoTick = e.tick;
                }
            } else if (e.status == 0x58 && e.data.size() >= 2) {
                const int numerator = static_cast<std::uint8_t>(e.data[0]);
                const int power = static_cast<std::uint8_t>(e.data[1]);
                if (numerator > 0 && power <= 10) f.timeSignatures.push_back({e.tick, numerator, power});
            }
        }
    });
    if (!ok) return std::nullopt;
    // Into time order; stable, so each track's events keep their file order.
    // Texts of one track are in order already, and sorting needs a copy.
    const auto byTick = [](const auto& a, const auto& b) { return a.tick < b.tick; };
    if (!std::is_sorted(f.texts.begin(), f.texts.end(), byTick))
        std::stable_sort(f.texts.begin(), f.texts.end(), byTick);
    std::stable_sort(f.timeSignatures.begin(), f.timeSignatures.end(), byTick);
    return f;
}

// Windows-1252 for 0x80..0x9F; the five undefined bytes keep their value,
// as the song file decoding does.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

struct TextDecoder {
    bool utf8 = true;
    std::u16string operator()(std::string_view bytes) const {
        if (utf8) return Utf8ToUtf16(bytes);
        std::u16string out;
        out.reserve(bytes.size());
        for (const char c : bytes) {
            const auto b = static_cast<std::uint8_t>(c);
            out.push_back(b >= 0x80 && b <= 0x9F ? kCp1252High[b - 0x80] : static_cast<char16_t>(b));
        }
        return out;
    }
};

// All texts of a file share one encoding: UTF-8 when every one is valid
// UTF-8, else Windows-1252.
TextDecoder DecoderFor(const MidiFacts& f) {
    for (const auto& t : f.texts)
        if (!IsValidUtf8(t.bytes)) return {false};
    return {true};
}

bool IsLineBreakChar(char16_t c) { return c == u'\r' || c == u'\n' || c == 0x2028 || c == 0x2029; }

// Characters that would split or cut the song text's lines: line breaks,
// and NUL, where the song box ends.
std::u16string WithoutBreaks(std::u16string_view text) {
    std::u16string out;
    for (const char16_t c : text)
        if (!IsLineBreakChar(c) && c != 0) out.push_back(c);
    return out;
}

std::u16string HeaderValue(std::u16string_view text) {
    std::u16string out = WithoutBreaks(text);
    const auto first = out.find_first_not_of(u' ');
    if (first == std::u16string::npos) return {};
    return out.substr(first, out.find_last_not_of(u' ') - first + 1);
}

bool EndsWithKar(std::u16string_view name) {
    if (name.size() < 4) return false;
    std::u16string tail(name.substr(name.size() - 4));
    for (auto& c : tail)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    return tail == u".kar";
}

bool StartsWithAt(std::string_view bytes) { return !bytes.empty() && bytes[0] == '@'; }

// A text marking a line: starting with "/" or "\\", or holding a CR or LF.
bool MarksLine(std::string_view bytes) {
    return !bytes.empty() && (bytes[0] == '/' || bytes[0] == '\\' || bytes.find_first_of("\r\n") != bytes.npos);
}

// The lyric events the song's syllables come from, in file order: lyric
// events (FF 05) when the file has any, else, in a karaoke file only, text
// events (FF 01); always from one track, the one with the most of them.
// Header texts ("@...") and empty texts are left out. A karaoke file whose
// lyric events mark no line but whose text events do, at least half as
// many, takes the text events: its lyrics with their lines are there, the
// lyric events a copy without them (a few comments are no such lyrics).
std::vector<const TextEvent*> ChooseLyrics(const MidiFacts& f, std::u16string_view fileName) {
    const auto pick = [&](std::uint8_t type) {
        std::map<int, int> perTrack;
        for (const auto& t : f.texts)
            if (t.type == type && !t.bytes.empty() && !StartsWithAt(t.bytes)) ++perTrack[t.track];
        std::vector<const TextEvent*> chosen;
        int best = -1, count = 0;
        for (const auto& [track, n] : perTrack)
            if (n > count) best = track, count = n;
        // Texts are sorted by tick, stably, so one track's events keep their file order.
        for (const auto& t : f.texts)
            if (t.track == best && t.type == type && !t.bytes.empty() && !StartsWithAt(t.bytes))
                chosen.push_back(&t);
        return chosen;
    };
    const auto marked = [](const std::vector<const TextEvent*>& events) {
        return std::any_of(events.begin(), events.end(), [](const TextEvent* t) { return MarksLine(t->bytes); });
    };
    auto lyrics = pick(0x05);
    if (!lyrics.empty() && marked(lyrics)) return lyrics;
    bool karaoke = EndsWithKar(fileName);
    for (const auto& t : f.texts)
        karaoke = karaoke || ((t.type == 0x01 || t.type == 0x05) && StartsWithAt(t.bytes));
    if (!karaoke) return lyrics;
    auto texts = pick(0x01);
    if (lyrics.empty() || (marked(texts) && 2 * texts.size() >= lyrics.size())) return texts;
    return lyrics;
}

// One lyric event as the song text uses it.
struct Syllable {
    std::int64_t tick = 0;
    std::u16string text;      // CR, LF and a leading "/" or "\" removed
    bool breakBefore = false;  // "/" or "\" mark, or a text of only CR and LF
    bool breakAfter = false;   // the text ended in CR or LF
};

Syllable ReadSyllable(const TextEvent& event, const TextDecoder& decode) {
    const std::u16string raw = decode(event.bytes);
    Syllable s;
    s.tick = event.tick;
    s.text = WithoutBreaks(raw);
    const bool onlyBreaks = std::all_of(raw.begin(), raw.end(), [](char16_t c) { return c == u'\r' || c == u'\n'; });
    if (onlyBreaks) {
        s.breakBefore = true;
        return s;
    }
    s.breakAfter = raw.back() == u'\r' || raw.back() == u'\n';
    if (!s.text.empty() && (s.text[0] == u'/' || s.text[0] == u'\\')) {
        s.breakBefore = true;
        s.text.erase(0, 1);
    }
    return s;
}

// A line break inside a word moved to the word's end. In a file whose
// words end with a space on their last syllable (and hardly any syllable
// starts with one), the last syllable of a line as well as a rule (three
// breaks in four or more), a break between a syllable ending in a letter
// and one starting with one splits a word (some files put the CR of a
// line's end before its last syllable, on the same tick); the break goes
// after the word's end instead, when that comes within three syllables.
// Other files keep their breaks: those whose words start with a space or a
// line mark, those whose lines end without a space, per-letter files
// (there the spaces are syllables of their own).
void MendSplitWords(std::vector<Syllable>& syllables) {
    const auto isSpace = [](char16_t c) { return c == u' ' || c == u'\t'; };
    const auto isLetter = [&](char16_t c) {
        return c >= 0x80 || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
               c == u'\'';
    };
    std::vector<std::size_t> sung;
    std::size_t trailing = 0, leading = 0;
    for (std::size_t k = 0; k < syllables.size(); ++k) {
        const std::u16string& t = syllables[k].text;
        if (t.empty()) continue;
        sung.push_back(k);
        trailing += t.size() > 1 && isSpace(t.back()) ? 1 : 0;
        leading += t.size() > 1 && isSpace(t.front()) ? 1 : 0;
    }
    if (4 * trailing < sung.size() || 4 * leading > trailing) return;
    const auto endsWord = [&](std::size_t i) { return isSpace(syllables[sung[i]].text.back()); };
    const auto breakBefore = [&](std::size_t i) {  // between sung syllables i - 1 and i
        bool marked = syllables[sung[i - 1]].breakAfter || syllables[sung[i]].breakBefore;
        for (std::size_t k = sung[i - 1] + 1; k < sung[i]; ++k) marked = marked || syllables[k].breakBefore;
        return marked;
    };
    // Only where the lines' last syllables keep their space as a rule.
    std::size_t breaks = 0, afterSpace = 0;
    for (std::size_t i = 1; i < sung.size(); ++i)
        if (breakBefore(i)) {
            ++breaks;
            afterSpace += endsWord(i - 1) ? 1 : 0;
        }
    if (2 * afterSpace < breaks) return;
    for (std::size_t i = 1; i < sung.size(); ++i) {
        Syllable& before = syllables[sung[i - 1]];
        Syllable& after = syllables[sung[i]];
        if (!breakBefore(i) || !isLetter(before.text.back()) || !isLetter(after.text.front())) continue;
        std::size_t end = i;
        while (end < i + 3 && end < sung.size() && !endsWord(end)) ++end;
        if (end == i + 3 || end == sung.size()) continue;
        before.breakAfter = after.breakBefore = false;
        for (std::size_t k = sung[i - 1] + 1; k < sung[i]; ++k) syllables[k].breakBefore = false;
        syllables[sung[end]].breakAfter = true;
        i = end;
    }
}

// Pairs one voice's note starts, given in time order and once per tick,
// with the syllable times (eight times the tick, sorted): each syllable in
// turn takes the nearest start within a 32nd note of it (of two as near, the
// earlier) among those after the start the syllable before took. It holds
// one start at most, so millions of notes need no list of them.
class SyllableMatcher {
public:
    SyllableMatcher(const std::vector<std::int64_t>& syllables8, std::int64_t division)
        : syllables8_(&syllables8), division_(division) {}

    void Start(std::int64_t tick) {
        const std::int64_t at = tick * 8;  // a 32nd note is division/8 ticks
        while (next_ < syllables8_->size()) {
            const std::int64_t syllable = (*syllables8_)[next_];
            if (at < syllable - division_) return;  // too early for this syllable and every later one
            if (at <= syllable) {
                held_ = at;  // nearer than the start held before
                return;
            }
            // The first start after the syllable decides it.
            const bool fits = at - syllable <= division_;
            const bool takeHeld = held_ && (!fits || syllable - *held_ <= at - syllable);
            ++next_;
            held_.reset();
            if (takeHeld) {
                ++matched_;
                continue;  // this start may still serve the next syllable
            }
            if (fits) {
                ++matched_;
                return;
            }
        }
    }

    int Matched() const { return matched_ + (held_ ? 1 : 0); }

private:
    const std::vector<std::int64_t>* syllables8_;
    std::int64_t division_;
    std::size_t next_ = 0;
    std::optional<std::int64_t> held_;
    int matched_ = 0;
};

// Of every voice (in keys order), the syllables its onsets match. An onset
// is matched at its top note's time (the earlier of equal ones): the top
// note stands for the chord, as it does in the voice's notes.
std::vector<int> MatchSyllables(std::string_view bytes, const MidiFacts& f, const std::vector<VoiceKey>& keys,
                                const std::vector<Syllable>& syllables) {
    std::vector<std::int64_t> syllables8;
    for (const auto& s : syllables)
        if (!s.text.empty()) syllables8.push_back(s.tick * 8);
    std::sort(syllables8.begin(), syllables8.end());
    struct Voice {
        SyllableMatcher matcher;
        std::int64_t onsetTick = -1;
        std::int64_t topTick = 0;
        int topKey = -1;
        // Top ticks strictly increase: the next onset starts beyond this one's reach.
        void EndOnset() {
            if (onsetTick >= 0) matcher.Start(topTick);
        }
    };
    const std::int64_t division = f.header.division;
    std::map<VoiceKey, Voice> voices;
    for (const auto& key : keys) voices.emplace(key, Voice{SyllableMatcher(syllables8, division)});
    SmfHeader header;
    WalkSmf(bytes, header, [&](const SmfEvent& e) {
        if (!IsNoteOn(e)) return;
        const auto found = voices.find({e.track, e.status & 0x0F});
        if (found == voices.end()) return;  // percussion
        Voice& v = found->second;
        if (!JoinsOnset(v.onsetTick, e.tick, division)) {
            v.EndOnset();
            v.onsetTick = e.tick;
            v.topKey = -1;
        }
        if (e.data1 > v.topKey) {
            v.topKey = e.data1;
            v.topTick = e.tick;
        }
    });
    std::vector<int> matched;
    for (const auto& key : keys) {
        Voice& v = voices.at(key);
        v.EndOnset();
        matched.push_back(v.matcher.Matched());
    }
    return matched;
}

// With lyrics: the voice with the best balance of matched syllables against
// its own starts, F1 = 2 x matched / (starts + syllables), so a part playing
// on every beat loses to the one singing a note per syllable. Ties: more
// matched, then the earlier voice in (track, channel) order.
std::size_t VoiceSingingLyrics(const MidiFacts& f, const std::vector<VoiceKey>& keys, const std::vector<int>& matched,
                               std::int64_t syllableCount) {
    std::size_t best = 0;
    for (std::size_t i = 1; i < keys.size(); ++i) {
        const std::int64_t m = matched[i], bestM = matched[best];
        const std::int64_t lhs = m * (f.voices.at(keys[best]).starts + syllableCount);
        const std::int64_t rhs = bestM * (f.voices.at(keys[i]).starts + syllableCount);
        if (lhs > rhs || (lhs == rhs && m > bestM)) best = i;
    }
    return best;
}

bool NamesMelody(std::u16string name) {
    for (auto& c : name)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    constexpr std::u16string_view kWords[] = {u"melod", u"vocal", u"voice", u"lead",
                                              u"solo",  u"sing",  u"gesang", u"stimme"};
    for (const auto word : kWords)
        if (name.find(word) != std::u16string::npos) return true;
    return false;
}

// Without lyrics: the voice whose notes look most like a sung line (see
// MelodyVoice); a track name saying it is the melody counts a little. The
// voices' first notes go to the choice (and are gone from f).
std::size_t VoiceWithoutLyrics(MidiFacts& f, const std::vector<VoiceKey>& keys, const TextDecoder& decode) {
    std::vector<MelodyCandidate> voices(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        voices[i].notes = std::move(f.voices.at(keys[i]).firstNotes);
        const auto name = f.trackNames.find(keys[i].first);
        voices[i].namedMelody = name != f.trackNames.end() && NamesMelody(decode(name->second));
    }
    if (keys.size() < 2) return 0;
    // Where a voice was cut short, every voice is judged up to there.
    std::uint32_t until = std::numeric_limits<std::uint32_t>::max();
    for (const auto& v : voices)
        if (v.notes.size() >= kChoiceNotes) until = std::min(until, v.notes.back().start);
    if (until != std::numeric_limits<std::uint32_t>::max())
        for (auto& v : voices) {
            while (!v.notes.empty() && v.notes.back().start >= until) v.notes.pop_back();
            for (VoiceNote& n : v.notes) n.end = std::min(n.end, until);
        }
    // Bars as the first time signature gives them, 4/4 without one.
    const std::int64_t division = f.header.division;
    std::int64_t barTicks = 4 * division;
    if (!f.timeSignatures.empty()) {
        const TimeSignature& t = f.timeSignatures.front();
        barTicks = std::max<std::int64_t>(1, (std::int64_t{t.numerator} * 4 * division) >> t.denominatorPower);
    }
    return ChooseMelodyVoice(voices, f.header.division, barTicks).voice;
}

// Kept small: a file of tens of megabytes can hold millions of notes.
struct MelodyNote {
    std::int64_t start = 0, end = -1;  // ticks; end -1 while it sounds
    std::int32_t syllable = -1;        // index into the sung texts, -1 for none
    std::uint8_t key = 0;
    bool breakBefore = false;
};

// The voice's notes one at a time: of notes starting together the highest,
// and a note starting while another sounds ends that one.
std::vector<MelodyNote> MelodyNotes(std::string_view bytes, VoiceKey voice, int noteStarts) {
    std::vector<MelodyNote> notes;
    notes.reserve(static_cast<std::size_t>(noteStarts));
    std::optional<std::size_t> sounding;
    // Note-offs still to come for notes a later start ended: a key played
    // again legato must not end with the earlier note's off.
    std::array<std::uint32_t, 128> owedOffs{};
    SmfHeader header;
    WalkSmf(bytes, header, [&](const SmfEvent& e) {
        if (e.track != voice.first) return;
        if (e.kind == EventKind::TrackEnd) {
            if (sounding) notes[*sounding].end = e.tick;
            sounding.reset();
            return;
        }
        if ((e.status & 0x0F) != voice.second) return;
        if (IsNoteOn(e)) {
            if (!notes.empty() && notes.back().start == e.tick) {
                if (e.data1 > notes.back().key) {
                    notes.back().key = e.data1;
                    notes.back().end = -1;
                    sounding = notes.size() - 1;
                }
                return;
            }
            if (sounding) {
                notes[*sounding].end = e.tick;
                ++owedOffs[notes[*sounding].key];
            }
            MelodyNote note;
            note.start = e.tick;
            note.key = e.data1;
            notes.push_back(std::move(note));
            sounding = notes.size() - 1;
        } else if (IsNoteOff(e)) {
            if (owedOffs[e.data1] > 0) {
                --owedOffs[e.data1];
            } else if (sounding && notes[*sounding].key == e.data1) {
                notes[*sounding].end = e.tick;
                sounding.reset();
            }
        }
    });
    return notes;
}

// Sixteenth notes from ticks, halves rounded up.
std::int64_t Beats(std::int64_t ticks, std::int64_t division) { return (ticks * 8 + division) / (2 * division); }

// One note per start beat: of the notes starting on one sixteenth (a grace
// note, a slide, chord notes a few ticks apart) the highest, sounding until
// the last of them ends. Its start tick becomes the group's last, so a
// syllable placed by tick lands where it would have landed on any of them.
void OnePerBeat(std::vector<MelodyNote>& notes, std::int64_t division) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        if (kept > 0 && Beats(notes[kept - 1].start, division) == Beats(notes[i].start, division)) {
            MelodyNote& group = notes[kept - 1];
            group.start = notes[i].start;
            group.end = std::max(group.end, notes[i].end);
            group.key = std::max(group.key, notes[i].key);
            continue;
        }
        notes[kept++] = notes[i];
    }
    notes.resize(kept);
}

// Gives each note its syllables (in sung, one text per note) and line marks.
void PlaceSyllables(std::vector<MelodyNote>& notes, std::vector<std::u16string>& sung,
                    const std::vector<Syllable>& syllables, std::int64_t division) {
    // The note a syllable's tick belongs to: the first note starting at or
    // after the tick minus a 32nd note, unless the tick falls in the first
    // half of the note before and nearer to that note's start than to the
    // next one's (a syllable, or one letter of a word, given while its note
    // is held).
    // A syllable ending its line stays on the note sounding at its tick,
    // even in the note's second half: the next line starts after it.
    const auto noteFor = [&](std::int64_t tick, bool endsLine) {
        const auto it = std::lower_bound(notes.begin(), notes.end(), tick * 8 - division,
                                         [](const MelodyNote& n, std::int64_t at) { return n.start * 8 < at; });
        const auto first = static_cast<std::size_t>(it - notes.begin());
        if (first == 0) return first;
        const MelodyNote& before = notes[first - 1];
        const bool sounding = before.start < tick && before.end > tick;
        if (sounding && endsLine && (first == notes.size() || notes[first].start * 8 > tick * 8 + division))
            return first - 1;
        const bool firstHalf = sounding && tick - before.start < before.end - tick;
        if (firstHalf && (first == notes.size() || tick - before.start < notes[first].start - tick)) return first - 1;
        return first;
    };
    std::optional<std::size_t> lastSung;
    // A break after a syllable, or a mark alone, starts the line at the next
    // syllable's note: notes between (an instrumental fill in the voice) end
    // the line before. Texts before the first note (a title, credits) go to
    // it; a break among or after them is before the first line, none.
    bool breakPending = false;
    const auto beforeFirst = [&](std::int64_t tick) {
        return !notes.empty() && tick * 8 < notes[0].start * 8 - division;
    };
    for (std::size_t k = 0; k < syllables.size(); ++k) {
        const Syllable& s = syllables[k];
        const bool markNext = k + 1 < syllables.size() && syllables[k + 1].text.empty() &&
                              (syllables[k + 1].breakBefore || syllables[k + 1].breakAfter);
        const std::size_t at = noteFor(s.tick, s.breakAfter || markNext);
        if (s.text.empty()) {
            breakPending = (breakPending || s.breakBefore || s.breakAfter) && !beforeFirst(s.tick);
            continue;
        }
        if (at >= notes.size()) continue;  // after the last note: dropped
        MelodyNote& note = notes[at];
        if (s.breakBefore || (breakPending && (!lastSung || at > *lastSung))) note.breakBefore = true;
        // A break whose next syllable shares the line's last note: before the note after.
        if (breakPending && lastSung && at <= *lastSung && *lastSung + 1 < notes.size())
            notes[*lastSung + 1].breakBefore = true;
        breakPending = false;
        if (note.syllable < 0) {
            note.syllable = static_cast<std::int32_t>(sung.size());
            sung.emplace_back();
        }
        sung[static_cast<std::size_t>(note.syllable)] += s.text;
        lastSung = at;
        breakPending = s.breakAfter && !beforeFirst(s.tick);
    }
    // A line without a syllable before another line (a file marking a break
    // twice: a CR at the end of one line, a "/" at the start of the next,
    // with a held note between them) joins the line before.
    std::optional<std::size_t> lineStart;
    bool lineSung = false;
    for (std::size_t i = 1; i < notes.size(); ++i) {
        if (notes[i].breakBefore) {
            if (lineStart && !lineSung) notes[*lineStart].breakBefore = false;
            lineStart = i;
            lineSung = false;
        }
        lineSung = lineSung || notes[i].syllable >= 0;
    }
}

// Line breaks by phrase: each line a phrase of the melody (MidiPhrases).
void BreakByPhrase(std::vector<MelodyNote>& notes, const MidiFacts& f) {
    std::vector<PhraseMeter> meters;
    meters.reserve(f.timeSignatures.size());
    for (const auto& t : f.timeSignatures) meters.push_back({t.tick, t.numerator, t.denominatorPower});
    PhraseFinder phrases(f.header.division, meters);
    phrases.Reserve(notes.size());
    for (const MelodyNote& n : notes) phrases.Add(n.start, std::max(n.end, n.start), n.key);
    for (const std::size_t i : phrases.LineStarts()) notes[i].breakBefore = true;
}

std::u16string Ascii(const std::string& s) { return std::u16string(s.begin(), s.end()); }

std::string BpmText(std::uint32_t microsecondsPerQuarter) {
    const std::int64_t us = microsecondsPerQuarter;
    const std::int64_t hundredths = (std::int64_t{12'000'000'000} + us) / (2 * us);
    std::string text = std::to_string(hundredths / 100);
    const int fraction = static_cast<int>(hundredths % 100);
    if (fraction != 0) {
        text += '.';
        text += static_cast<char>('0' + fraction / 10);
        if (fraction % 10 != 0) text += static_cast<char>('0' + fraction % 10);
    }
    return text;
}

std::u16string WithoutExtension(std::u16string_view name) {
    const auto dot = name.rfind(u'.');
    return std::u16string(dot == std::u16string_view::npos || dot == 0 ? name : name.substr(0, dot));
}

struct Analysis {
    MidiFacts facts;
    TextDecoder decode;
    std::vector<VoiceKey> keys;  // the voices in (track, channel) order
    std::vector<Syllable> syllables;
    bool hasLyrics = false;  // a syllable left after marks are removed
    std::vector<int> matched;  // per voice: the syllables its starts match
    std::size_t melody = 0;
};

std::optional<Analysis> Analyse(std::string_view bytes, std::u16string_view fileName) {
    auto facts = GatherFacts(bytes);
    if (!facts || facts->voices.empty()) return std::nullopt;
    Analysis a{std::move(*facts), {}, {}, {}, false, {}, 0};
    a.decode = DecoderFor(a.facts);
    for (const auto& [key, stats] : a.facts.voices) a.keys.push_back(key);
    const auto lyrics = ChooseLyrics(a.facts, fileName);
    a.syllables.reserve(lyrics.size());
    for (const TextEvent* event : lyrics) a.syllables.push_back(ReadSyllable(*event, a.decode));
    MendSplitWords(a.syllables);
    a.hasLyrics = std::any_of(a.syllables.begin(), a.syllables.end(), [](const Syllable& s) { return !s.text.empty(); });
    if (a.hasLyrics) {
        a.matched = MatchSyllables(bytes, a.facts, a.keys, a.syllables);
        const auto syllableCount = std::count_if(a.syllables.begin(), a.syllables.end(),
                                                 [](const Syllable& s) { return !s.text.empty(); });
        a.melody = VoiceSingingLyrics(a.facts, a.keys, a.matched, syllableCount);
        for (auto& [key, stats] : a.facts.voices) std::vector<VoiceNote>().swap(stats.firstNotes);
    } else {
        a.matched.assign(a.keys.size(), 0);
        a.melody = VoiceWithoutLyrics(a.facts, a.keys, a.decode);
    }
    return a;
}

}  // namespace

bool IsMidiFile(std::string_view bytes) { return bytes.substr(0, 4) == "MThd" || IsRiffMidi(bytes); }

MidiVoices ListMidiVoices(std::string_view bytes, std::u16string_view fileName) {
    bytes = UnwrapRiffMidi(bytes);
    MidiVoices out;
    const auto a = Analyse(bytes, fileName);
    if (!a) {
        out.status = MidiStatus::Broken;
        return out;
    }
    for (std::size_t i = 0; i < a->keys.size(); ++i) {
        const auto& [track, channel] = a->keys[i];
        const VoiceStats& stats = a->facts.voices.at(a->keys[i]);
        MidiVoice v;
        v.number = static_cast<int>(i) + 1;
        v.track = track;
        v.channel = channel + 1;
        if (const auto name = a->facts.trackNames.find(track); name != a->facts.trackNames.end())
            v.trackName = HeaderValue(a->decode(name->second));
        v.notes = stats.notes;
        v.lowestPitch = stats.lowestKey - 60;
        v.highestPitch = stats.highestKey - 60;
        v.syllables = a->matched[i];
        v.program = std::max(0, VoiceProgram(a->facts, a->keys[i], stats));
        out.voices.push_back(std::move(v));
    }
    out.melody = static_cast<int>(a->melody) + 1;
    out.lyrics = a->hasLyrics;
    return out;
}

std::u16string MidiVoicesText(const MidiVoices& voices) {
    std::u16string text = u"Stimme\tSpur\tKanal\tNoten\tTiefste\tHöchste\tMelodie\tSilben\tInstrument\n";
    for (const auto& v : voices.voices) {
        std::u16string name = v.trackName;
        std::replace(name.begin(), name.end(), u'\t', u' ');
        text += Ascii(std::to_string(v.number)) + u'\t' + name + u'\t' + Ascii(std::to_string(v.channel)) + u'\t' +
                Ascii(std::to_string(v.notes)) + u'\t' + Ascii(std::to_string(v.lowestPitch)) + u'\t' +
                Ascii(std::to_string(v.highestPitch)) + u'\t' + (v.number == voices.melody ? u"*" : u"") + u'\t' +
                (voices.lyrics ? Ascii(std::to_string(v.syllables)) : u"") + u'\t' +
                std::u16string(GmInstrumentName(v.program)) + u'\n';
    }
    return text;
}

MidiUltraStar MidiToUltraStar(std::string_view bytes, std::u16string_view fileName, const MidiOptions& options) {
    bytes = UnwrapRiffMidi(bytes);
    auto a = Analyse(bytes, fileName);
    if (!a) return {MidiStatus::Broken, {}};
    std::size_t voice = a->melody;
    if (options.voice != 0) {
        if (options.voice < 0 || static_cast<std::size_t>(options.voice) > a->keys.size())
            return {MidiStatus::NoSuchVoice, {}};
        voice = static_cast<std::size_t>(options.voice) - 1;
    }
    const std::int64_t division = a->facts.header.division;
    std::vector<MelodyNote> notes = MelodyNotes(bytes, a->keys[voice], a->facts.voices.at(a->keys[voice]).notes);
    OnePerBeat(notes, division);
    std::vector<std::u16string> sung;
    if (a->hasLyrics)
        PlaceSyllables(notes, sung, a->syllables, division);
    else
        BreakByPhrase(notes, a->facts);

    // Header: "@T" texts give title and artist, "@L" the language.
    std::vector<std::u16string> titles;
    std::u16string language;
    for (const auto& t : a->facts.texts) {
        if ((t.type != 0x01 && t.type != 0x05) || t.bytes.size() < 2 || t.bytes[0] != '@') continue;
        const std::u16string value = HeaderValue(a->decode(t.bytes.substr(2)));
        if (value.empty()) continue;
        if (t.bytes[1] == 'T') titles.push_back(value);
        if (t.bytes[1] == 'L' && language.empty()) language = value;
    }
    std::u16string title = titles.empty() ? std::u16string() : titles[0];
    if (title.empty())
        if (const auto name = a->facts.trackNames.find(0); name != a->facts.trackNames.end())
            title = HeaderValue(a->decode(name->second));
    if (title.empty()) title = HeaderValue(WithoutExtension(fileName));

    const std::string eol = options.crlf ? "\r\n" : "\n";
    std::string text;
    text.reserve(notes.size() * 20 + 256);
    const auto header = [&](const char* tag, std::u16string_view value) {
        text += tag;
        AppendUtf8(text, value);
        text += eol;
    };
    header("#TITLE:", title);
    if (titles.size() > 1) header("#ARTIST:", titles[1]);
    if (!language.empty()) header("#LANGUAGE:", language);
    text += "#BPM:" + BpmText(a->facts.tempo.value_or(500'000)) + eol;
    text += "#GAP:0" + eol;
    // Appended piece by piece: a song may have millions of lines.
    const auto number = [&](std::int64_t value) {
        char digits[24];
        text.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
    };
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const MelodyNote& n = notes[i];
        const std::int64_t start = Beats(n.start, division);
        if (i > 0 && n.breakBefore) {
            text += "- ";
            number(start);
            text += eol;
        }
        text += ": ";
        number(start);
        // Ends rounded, and cut where the next note starts; a note rounded
        // to no length lasts one beat (the next starts a beat later at least).
        std::int64_t end = Beats(std::max(n.end, n.start), division);
        if (i + 1 < notes.size()) end = std::min(end, Beats(notes[i + 1].start, division));
        text += ' ';
        number(std::max<std::int64_t>(1, end - start));
        text += ' ';
        number(n.key - 60);
        text += ' ';
        if (n.syllable >= 0)
            AppendUtf8(text, sung[static_cast<std::size_t>(n.syllable)]);
        else
            text += '~';
        text += eol;
    }
    text += "E" + eol;
    return {MidiStatus::Ok, std::move(text)};
}

SongText SongUltraStarText(std::string_view fileBytes, std::u16string_view fileName, const SongSourceOptions& options,
                           bool crlf) {
    if (IsMidiFile(fileBytes)) {
        MidiUltraStar converted = MidiToUltraStar(fileBytes, fileName, {options.voice, crlf});
        switch (converted.status) {
        case MidiStatus::Ok: return {SongTextStatus::Ok, std::move(converted.text)};
        case MidiStatus::NoSuchVoice: return {SongTextStatus::NoSuchVoice, {}};
        case MidiStatus::Broken: break;
        }
        return {SongTextStatus::BrokenMidi, {}};
    }
    const DecodedText decoded = DecodeSongFile(fileBytes);
    if (!decoded.ok) return {SongTextStatus::InvalidUtf8, {}};
    std::u16string_view text = UpToFirstNul(decoded.text);
    std::string out;
    out.reserve(text.size());
    // Decoding made every line break CR LF.
    std::size_t from = 0;
    while (from < text.size()) {
        const auto cr = text.find(u"\r\n", from);
        const auto upTo = cr == std::u16string_view::npos ? text.size() : cr;
        AppendUtf8(out, text.substr(from, upTo - from));
        if (cr == std::u16string_view::npos) break;
        out += crlf ? "\r\n" : "\n";
        from = cr + 2;
    }
    return {SongTextStatus::Ok, std::move(out)};
}

}  // namespace liedtaster

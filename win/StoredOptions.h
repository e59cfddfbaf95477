#pragma once
// The output box menu's options, remembered between runs in the registry
// under the user's key.

#include <windows.h>

#include "KeyChanges.h"

namespace liedtaster::win {

// HKEY_CURRENT_USER\Software\Liedtaster\Liedtaster: "KeyChanges" (REG_DWORD
// 0 or 1) and "Unplayable" (REG_SZ "x", "down", "up" or "near").
inline constexpr wchar_t OptionsKey[] = L"Software\\Liedtaster\\Liedtaster";
inline constexpr wchar_t KeyChangesValue[] = L"KeyChanges";
inline constexpr wchar_t UnplayableValue[] = L"Unplayable";

struct StoredOptions {
    bool keyChanges = false;
    UnplayableChoice unplayable = UnplayableChoice::X;
};

// What is stored; a missing, mistyped or unknown value gives its default.
StoredOptions ReadStoredOptions();
// Writes both; false when the registry refuses (the options then last as
// long as the program runs).
bool WriteStoredOptions(const StoredOptions& options);

}  // namespace liedtaster::win

#pragma once
// The command line's modes. Each takes its arguments without the program
// name and the mode's own name, and returns the exit status.

#include <span>
#include <string>

// liedtaster-cli [OPTIONEN] [DATEI]: one song's key text.
int CliSingle(std::span<const std::string> args);
// liedtaster-cli scan [OPTIONEN] PFAD...: ranks a song collection.
int CliScan(std::span<const std::string> args);
// liedtaster-cli voices DATEI: the voices of a MIDI file.
int CliVoices(std::span<const std::string> args);
// liedtaster-cli ultrastar [--voice N] [--crlf] DATEI: the UltraStar text a song file is read as.
int CliUltraStar(std::span<const std::string> args);

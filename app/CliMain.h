#pragma once
// The command-line companion behind its entry point: arguments as UTF-8,
// the program name first; returns the exit status.

#include <string>
#include <vector>

int CliMain(const std::vector<std::string>& args);

// Entry point of liedtaster-cli: hands the arguments over as UTF-8.

#include <string>
#include <vector>

#include "CliMain.h"

int main(int argc, char** argv) {
    return CliMain(std::vector<std::string>(argv, argv + argc));
}

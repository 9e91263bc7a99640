// The game's executable: everything it does is in RunMeadow, so tests can run it too.
#include <iostream>
#include <string>
#include <vector>

#include "scenes/MeadowGame.h"

int main(int argc, char** argv) {
    return meadow::RunMeadow(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}

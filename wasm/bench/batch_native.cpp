// The native side of the module's benchmark: the batch compare.mjs writes (one search a
// line, the command's arguments separated by tabs, the chord last), run through the same
// code the module runs, `rounds` times. Prints the nanoseconds per search.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "command.h"
#include "options.h"

int main(int argc, char** argv) {
    using namespace Velmora::cli;
    if (argc != 3) {
        std::cerr << "usage: batch_native BATCH ROUNDS\n";
        return 2;
    }
    std::vector<std::vector<std::string>> batch;
    std::ifstream in(argv[1]);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> args;
        std::istringstream parts(line);
        for (std::string part; std::getline(parts, part, '\t');) args.push_back(part);
        batch.push_back(std::move(args));
    }
    const int rounds = std::atoi(argv[2]);
    std::size_t bytes = 0;
    const auto search_all = [&] {
        for (const std::vector<std::string>& args : batch) {
            std::vector<const char*> pointers;
            for (const std::string& arg : args) pointers.push_back(arg.c_str());
            const Options options =
                parse_options(static_cast<int>(pointers.size()), pointers.data());
            bool found = false;
            bytes += chord_search_json(options, options.inputs.front(), false, found).size();
        }
    };
    search_all();  // the catalogue and the caches, as the module's first search loads them
    const auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < rounds; ++r) search_all();
    const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
    std::printf("%.0f %zu\n", spent.count() / (static_cast<double>(rounds) * batch.size()), bytes);
    return 0;
}

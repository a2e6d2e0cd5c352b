// A tiny host: searches C and prints the first fingering's notation, after drawing it with
// the installed diagrams library. Exits non-zero on any failure.
//
// With "--restore-catalogue HIDDEN CATALOGUE" it first expects the library to fail to load
// (the catalogue has been moved to HIDDEN), then moves the catalogue back and expects the
// next call to load it.
#include <TavriloShared.h>
#include <svg.h>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

int search_c() {
    Velmora::ChordFinder finder;
    finder.ChordSpec(u"C");
    finder.Search();
    if (finder.SearchResults().Count() == 0) {
        std::cerr << "no fingerings for C\n";
        return 1;
    }
    const Velmora::render::Chart chart{finder.SearchResults()[0], u"C", u"major", u"1, 3, 5", {}};
    const std::string svg = Velmora::render::svg_diagram(chart, {});
    if (svg.find("<svg") == std::string::npos) {
        std::cerr << "the diagrams library drew no SVG\n";
        return 1;
    }
    std::cout << Velmora::to_utf8(finder.SearchResults()[0].TextNotation()) << "\n";
    return 0;
}

int expect_load_failure() {
    try {
        Velmora::ChordFinder finder;
    } catch (const Velmora::LibraryLoadException& e) {
        // A missing file reads as empty: the reader stops at its first character.
        if (std::string(e.what()) != "line 1, column 1: expected <") {
            std::cerr << "unexpected load message: " << e.what() << "\n";
            return 1;
        }
        return 0;
    }
    std::cerr << "the library loaded without its catalogue\n";
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        if (argc == 4 && std::string(argv[1]) == "--restore-catalogue") {
            if (expect_load_failure() != 0) return 1;
            if (std::rename(argv[2], argv[3]) != 0) {
                std::cerr << "cannot move the catalogue back\n";
                return 1;
            }
        } else if (argc != 1) {
            std::cerr << "usage: tavrilo_consumer [--restore-catalogue HIDDEN CATALOGUE]\n";
            return 2;
        }
        return search_c();
    } catch (const std::exception& e) {
        std::cerr << "error: " << e.what() << "\n";
    } catch (const char* message) {
        std::cerr << "error: " << message << "\n";
    }
    return 1;
}

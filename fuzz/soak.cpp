// Soak: many thousand random searches and rule edits over several finders, with the
// instrument and the order changing now and then. Memory must stay bounded: the fingering
// cache never holds more than its three lists, and the peak resident size after the second
// half of the run is within a small margin of the peak after the first half.
//
//   fuzz_soak [ITERATIONS [SEED]]       (default 20000 iterations, seed 1)
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"

#if defined(__SANITIZE_ADDRESS__)
#define TAVRILO_SOAK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang reports the sanitizer through __has_feature, where GCC defines __SANITIZE_ADDRESS__. The
// test sits in its own nested #if because a preprocessor without __has_feature could not parse the
// call in a shared condition.
#define TAVRILO_SOAK_ASAN 1
#endif
#endif

using namespace Velmora;

namespace {

// Peak resident set size in KiB.
long peak_rss_kib() {
    // Scans the status text for the peak line. The prefix "VmHWM:" is 6 characters, so strtol
    // starts just after it, skips the blanks and stops at the unit.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    rusage usage{};
    // Reached only when no VmHWM line was found. On Linux ru_maxrss is in KiB as well, so both
    // sources can be compared with each other.
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

long rss_kib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    // Zero means the line was not found. The value is only printed, so it cannot fail the run.
    return 0;
}

// Texts for both kinds of search. Keep to texts the library accepts: the loop in main catches only
// std::out_of_range, so another exception from a refused text would end the run.
const char16_t* const chords[] = {
    u"C",
    u"Am7",
    u"D\u266Fm7\u266D5",
    u"G7\u266D9",
    u"E/G\u266F",
    u"Cmaj7",
    u"F\u266F",
    u"B\u266D13",
    u"C7+5",
    u"Dm/F",
    u"Gsus4",
    u"A9",
    u"C13 \u266D9 -5 /B\u266D",
    u"Em",
    u"Fdim7",
    u"A5",
    u"G6",
    u"C/E",
    u"Dm7-5",
    u"E7\u266F9",
    u"B\u266Dm",
    u"A\u266Dmaj7",
    u"Dm9/C",
    u"F\u266Fm7",
};

struct Setup {
    std::vector<int> tuning;
    int frets;
    int capo;
    int span;
};

// The instrument is shared by all the finders, so a SetGuitar call on one of them also changes
// what the others search next.
const Setup setups[] = {
    {{40, 45, 50, 55, 59, 64}, 12, 0, 4},     {{40, 45, 50, 55, 59, 64}, 15, 2, 4},
    {{38, 45, 50, 55, 59, 64}, 12, 0, 5},     {{28, 33, 38, 43}, 20, 0, 4},
    {{35, 40, 45, 50, 55, 59, 64}, 12, 0, 4},
};

}  // namespace

int main(int argc, char** argv) {
    const long iterations = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 20000;
    const unsigned seed = argc > 2 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)) : 1u;
    tavrilo_fuzz::load_library();
    std::mt19937 rng(seed);
    // Gives 0 to n - 1. n must be above zero, because the modulo would otherwise divide by zero;
    // callers that pass a count check it first or add 1.
    auto below = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };

    constexpr int num_finders = 4;
    std::unique_ptr<ChordFinder> finders[num_finders];
    for (auto& f : finders) f = std::make_unique<ChordFinder>();
    // Filled up to 64 entries and never emptied, so its own share of memory stays bounded.
    std::vector<std::shared_ptr<ChordRule>> kept;  // rules that outlive their list or finder

    long searches = 0;
    long edits = 0;
    long instruments = 0;
    long recreated = 0;
    std::size_t results = 0;
    long peak_half = 0;
    const auto start = std::chrono::steady_clock::now();

    for (long it = 0; it < iterations; ++it) {
        ChordFinder& f = *finders[below(num_finders)];
        // Out of 100 passes, on average 35 search, 10 run a saved search, 43 edit rules, 5 change
        // the order, 2 the instrument, 3 terminate and 2 replace a finder.
        const int op = below(100);
        try {
            if (op < 35) {
                f.ChordSpec(std::u16string(chords[below(static_cast<int>(std::size(chords)))]));
                f.Search();
                ++searches;
                results += static_cast<std::size_t>(f.SearchResults().Count());
            } else if (op < 45) {
                ChordFinder::RuleList rules;
                // The start value is drawn once, so the list gets 0 to 3 rules; an empty list is a
                // case too.
                for (int i = below(4); i > 0; --i)
                    rules.push_back(MakeRule(static_cast<ChordRuleChoice>(below(12))));
                f.DoSavedSearch(std::u16string(chords[below(static_cast<int>(std::size(chords)))]),
                                &rules);
                ++searches;
            } else if (op < 60) {
                const int n = f.Rules().Count();
                if (n > 0) f.ChangeRule(below(n), static_cast<ChordRuleChoice>(below(12)));
                ++edits;
            } else if (op < 70) {
                // The + 1 lets the index equal the count, which inserts at the end and also works
                // on an empty list.
                f.InsertEmptyRule(below(f.Rules().Count() + 1));
                ++edits;
            } else if (op < 78) {
                if (f.Rules().Count() > 0) {
                    const int i = below(f.Rules().Count());
                    // The shared pointer is copied before the removal, so the rule stays alive and
                    // can still be edited in a later pass when no list holds it.
                    if (kept.size() < 64) kept.push_back(f.Rules()[i]);
                    f.RemoveRule(i);
                }
                ++edits;
            } else if (op < 88) {
                std::shared_ptr<ChordRule> rule;
                // Takes a listed rule about half the time, otherwise a kept one. With neither at
                // hand the pointer stays null; dynamic_cast of null gives null, so every edit
                // below is skipped.
                if (f.Rules().Count() > 0 && below(2) == 0) {
                    rule = f.Rules()[below(f.Rules().Count())];
                } else if (!kept.empty()) {
                    rule = kept[static_cast<std::size_t>(below(static_cast<int>(kept.size())))];
                }
                if (auto* r = dynamic_cast<NotePitchChordRule*>(rule.get()))
                    r->Pitch(40 + below(40));
                if (auto* r = dynamic_cast<FretChordRule*>(rule.get())) r->Fret(below(12));
                if (auto* r = dynamic_cast<NoteClassChordRule*>(rule.get())) {
                    // below(13) - 1 covers -1 to 11, so the choice below zero is set as well as
                    // the twelve from 0 up.
                    r->Note(static_cast<NoteClassChoice>(below(13) - 1));
                }
                if (auto* r = dynamic_cast<InversionChordRule*>(rule.get())) {
                    r->Inversion(static_cast<InversionChoice>(below(5)));
                }
                ++edits;
            } else if (op < 93) {
                f.SetChordOrder(static_cast<ChordOrder>(below(4)));
            } else if (op < 95) {
                const Setup& s = setups[below(static_cast<int>(std::size(setups)))];
                f.SetGuitar(s.tuning, s.frets, s.capo, s.span);
                ++instruments;
            } else if (op < 98) {
                f.Terminate();
            } else {
                // Destroys the old finder in that slot, which may be the one f refers to. Nothing
                // later in this pass may use f.
                finders[below(num_finders)] = std::make_unique<ChordFinder>();
                ++recreated;
            }
        } catch (const std::out_of_range&) {
            // An index that a rebuilt rule list no longer has; refused, nothing changed.
        }
        // Stands outside the try block, so the limit is checked after every operation, also after
        // one that was refused with std::out_of_range.
        if (chord_generator.get_num_cached() > Chord_generator::max_cached_lists) {
            std::fprintf(stderr, "the cache holds %zu lists\n", chord_generator.get_num_cached());
            return 1;
        }
        // With 20000 iterations this reads the peak at it = 9999, after 10000 passes. At least 2
        // iterations are needed for the reading to be taken.
        if (it + 1 == iterations / 2) peak_half = peak_rss_kib();
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The kernel updates the high-water mark lazily; it never goes below an earlier reading.
    const long peak_end = std::max(peak_rss_kib(), peak_half);
    // Allocators hold on to freed pages unevenly; a leak of one list per search would grow
    // the peak by megabytes.
    const long margin = std::max(2048L, peak_half / 20);

    std::printf(
        "soak: %ld iterations in %.1f s (seed %u): %ld searches, %ld rule edits, "
        "%ld instrument changes, %ld finders recreated, %zu results published\n",
        iterations, seconds, seed, searches, edits, instruments, recreated, results);
    std::printf(
        "soak: peak RSS %ld KiB after the first half, %ld KiB at the end (growth %ld KiB, "
        "margin %ld KiB); RSS now %ld KiB; cache %zu lists\n",
        peak_half, peak_end, peak_end - peak_half, margin, rss_kib(),
        chord_generator.get_num_cached());
#ifdef TAVRILO_SOAK_ASAN
    // Only the memory comparison is left out here; the cache limit was still enforced in every
    // pass of the loop.
    std::printf(
        "soak: AddressSanitizer keeps freed memory in quarantine; the peak is not judged\n");
    return 0;
#else
    // A first-half peak of 100000 KiB allows 5000 KiB of growth, one twentieth; at 30000 KiB a
    // twentieth is only 1500, so the floor of 2048 applies.
    if (peak_end - peak_half > margin) {
        std::fprintf(stderr, "memory grew over the second half\n");
        return 1;
    }
    return 0;
#endif
}

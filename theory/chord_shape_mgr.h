// The chord type catalogue, read from chord_types.xml, and the lookup that turns the text
// after a chord's root ("m7", "7 b9", "/E") into a chord type.
#pragma once

#include <atomic>
#include <istream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "theory/chord_shape.h"

namespace Velmora {

// The folder of the library's own module file as an absolute path ending in "/", the
// folder the catalogue is read from ("./" if the module cannot be found). The process's
// current directory stays as it is, so a host's relative paths keep their meaning.
std::string get_resource_path();

class Chord_shape_mgr {
  public:
    // An empty catalogue.
    Chord_shape_mgr() = default;
    // Reads a catalogue from a stream. Errors are bare message texts.
    explicit Chord_shape_mgr(std::istream& in);
    // Reads a catalogue from its text; `consumed` receives how many characters were taken,
    // on an error too, so that the caller can say where it was met.
    Chord_shape_mgr(std::string_view text, std::size_t& consumed);
    // Reads a catalogue file; a missing file reads as empty, giving "expected <".
    explicit Chord_shape_mgr(const std::string& path);

    Chord_shape_mgr(const Chord_shape_mgr&) = delete;
    Chord_shape_mgr& operator=(const Chord_shape_mgr&) = delete;
    void swap(Chord_shape_mgr& other) noexcept {
        shapes.swap(other.shapes);
        first_of_symbol.swap(other.first_of_symbol);
        std::swap(longest_symbol, other.longest_symbol);
        std::swap(revision_number, other.revision_number);
    }

    int get_num_shapes() const { return static_cast<int>(shapes.size()); }
    const Counted_handle<Chord_shape>& get_chord_shape(int idx) const { return shapes[idx]; }
    // A number no other catalogue read in this process has (0 for an empty one), which a
    // swap carries with the entries: what is made from a catalogue is checked against it
    // instead of against every entry.
    unsigned long revision() const { return revision_number; }

    // The chord type that `descr` describes: the catalogue's own entry for a bare symbol
    // (with trailing spaces), or, when `allow_custom_shapes`, a new chord type carrying the
    // alterations and bass note that follow, or else the one the composer (below) makes of
    // the text. An empty handle when there is none. With `entry`, a type found in the
    // catalogue or altered from it sets it to the position of that entry (a composed one
    // leaves it as it is).
    Counted_handle<Chord_shape> get_chord_shape(std::u16string_view descr, bool allow_custom_shapes,
                                                int* entry = nullptr) const;

    // Chord types beyond the catalogue and its alterations ("m7(♭9)"), written in the one
    // form the composer makes: it answers an empty handle for any other text. Set once by
    // the library that composes them; none in a bare engine.
    using Composer = Counted_handle<Chord_shape> (*)(std::u16string_view descr);
    static void set_composer(Composer composer_val) { composer = composer_val; }

  private:
    void read(std::string_view text, std::size_t& consumed);
    Counted_handle<Chord_shape> get_altered_shape(std::u16string_view descr,
                                                  bool allow_custom_shapes, int* entry) const;

    std::vector<Counted_handle<Chord_shape>> shapes;
    // Each symbol's first entry, so that a lookup tries the prefixes of a text instead of
    // every symbol; the views point into the entries, which live as long as the catalogue.
    std::unordered_map<std::u16string_view, int> first_of_symbol;
    std::size_t longest_symbol = 0;
    unsigned long revision_number = 0;
    static inline std::atomic<unsigned long> revisions{0};
    static inline Composer composer = nullptr;
};

// The catalogue of the library, read from chord_types.xml beside it.
extern Chord_shape_mgr chord_shape_mgr;

}  // namespace Velmora

/*
 * Loads chord types from XML text and turns a chord description into one of them. The reading
 * constructors all end in read(), which parses the entries and then indexes their symbols, so that
 * a lookup can test prefixes of a text by hash. get_chord_shape() first asks get_altered_shape(),
 * which matches the longest known symbol and applies the alterations and bass note after it to a
 * copy of that entry. The composer gets its turn only when that fails and custom shapes are
 * allowed.
 */
#include "theory/chord_shape_mgr.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "theory/pitch.h"
#include "theory/xml_parser.h"

namespace Velmora {

std::string get_resource_path() {
    Dl_info info{};
    // The address of this very function identifies the module it was loaded from, be that a shared
    // library or the program itself.
    if (dladdr(reinterpret_cast<void*>(&get_resource_path), &info) == 0 ||
        info.dli_fname == nullptr || info.dli_fname[0] == '\0') {
        return "./";
    }
    std::string module = info.dli_fname;
    if (module.find('/') == std::string::npos) {
        // A program started through PATH is named without its folder; the kernel knows it.
        char self[4096];
        // readlink() writes no terminator, so the length it returns is what bounds the string
        // below.
        const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        if (n <= 0) return "./";
        module.assign(self, static_cast<std::size_t>(n));
    }
    // The slash is kept: "/usr/lib/x.so" gives "/usr/lib/".
    std::string folder = module.substr(0, module.rfind('/') + 1);
    // Absolute and without "..": a relative name ("bin/../lib/tavrilo/...") is resolved
    // against the current directory, which the library never changes.
    if (std::unique_ptr<char, decltype(&std::free)> real(realpath(folder.c_str(), nullptr),
                                                         &std::free);
        real) {
        folder = real.get();
        // realpath() drops the final slash except for the root folder, which must not get a second
        // one.
        if (folder.back() != '/') folder += '/';
    }
    return folder;
}

namespace {
// The rest of a stream, taken from its buffer in blocks; a stream without one reads as empty.
std::string read_all(std::istream& in) {
    std::string text;
    std::streambuf* buf = in.rdbuf();
    if (buf == nullptr) return text;
    char block[4096];
    for (std::streamsize n; (n = buf->sgetn(block, sizeof block)) > 0;) {
        text.append(block, static_cast<std::size_t>(n));
    }
    return text;
}
}  // namespace

Chord_shape_mgr::Chord_shape_mgr(std::istream& in) {
    const std::string text = read_all(in);
    std::size_t consumed = 0;
    read(text, consumed);
}

Chord_shape_mgr::Chord_shape_mgr(std::string_view text, std::size_t& consumed) {
    read(text, consumed);
}

Chord_shape_mgr::Chord_shape_mgr(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string text = read_all(in);
    std::size_t consumed = 0;
    read(text, consumed);
}

void Chord_shape_mgr::read(std::string_view text, std::size_t& consumed) {
    // Taken before parsing, so a read that fails uses up a number too. Incrementing first makes
    // the first catalogue 1 and leaves 0 to the empty one.
    revision_number = ++revisions;
    XML_text in(text);
    // Wherever it stops, the caller learns how far it got.
    struct Report {
        const XML_text& in;
        std::size_t& consumed;
        // Runs on return and while an error unwinds. The report is declared after `in`, so it is
        // destroyed first and can still read the position.
        ~Report() { consumed = in.consumed(); }
    } report{in, consumed};
    XML_parser::skip_header(in);
    bool start;
    std::string_view tag;
    XML_parser::get_tag(in, start, tag);
    if (!start) throw "expected a start tag";
    if (tag != "chord_types") throw "expected <chord_types>";
    XML_parser::get_tag(in, start, tag);
    while (start && tag == "chord_type") {
        // The entry has to consume its own </chord_type>: the next tag must open another entry or
        // close the list.
        shapes.emplace_back(new Tetra_chord_shape(in));
        XML_parser::get_tag(in, start, tag);
    }
    if (start) throw "expected <chord_type>";
    if (tag != "chord_types") throw "expected </chord_types>";
    // Sized once: growing it symbol by symbol rehashes it a dozen times.
    std::size_t num_symbols = 0;
    // A symbol shared by several entries is counted each time, so the sum is an upper bound for
    // the index.
    for (const Counted_handle<Chord_shape>& shape : shapes) {
        num_symbols += shape->get_symbols().size();
    }
    first_of_symbol.reserve(num_symbols);
    for (int i = 0; i < get_num_shapes(); ++i) {
        for (const std::u16string& symbol : shapes[static_cast<std::size_t>(i)]->get_symbols()) {
            // An existing key is left alone: a symbol carried by entries 3 and 7 stays with 3.
            // Catalogue order therefore decides between duplicates.
            first_of_symbol.try_emplace(symbol, i);
            longest_symbol = std::max(longest_symbol, symbol.size());
        }
    }
}

Counted_handle<Chord_shape> Chord_shape_mgr::get_chord_shape(std::u16string_view descr,
                                                             bool allow_custom_shapes,
                                                             int* entry) const {
    Counted_handle<Chord_shape> found = get_altered_shape(descr, allow_custom_shapes, entry);
    // The composer receives the whole text, not the rest after a symbol. With "m7" in the
    // catalogue, "m7(♭9)" matches that symbol, fails at the bracket and arrives here complete.
    if (!found && allow_custom_shapes && composer != nullptr) return composer(descr);
    return found;
}

Counted_handle<Chord_shape> Chord_shape_mgr::get_altered_shape(std::u16string_view descr,
                                                               bool allow_custom_shapes,
                                                               int* entry) const {
    // The longest symbol that begins the text, of the first entry that has it.
    const Counted_handle<Chord_shape>* best = nullptr;
    // One more than the first length to try, because the loop decrements before use: a text of 2
    // characters starts at 3 and tries 2, 1 and 0. After a miss at 0 the value has wrapped, so the
    // null check must come before best_end is used.
    std::size_t best_end = std::min(descr.size(), longest_symbol) + 1;
    while (best == nullptr && best_end-- > 0) {
        const auto it = first_of_symbol.find(descr.substr(0, best_end));
        if (it != first_of_symbol.end()) best = &shapes[static_cast<std::size_t>(it->second)];
    }
    if (best == nullptr) return Counted_handle<Chord_shape>(nullptr);
    const int found = static_cast<int>(best - shapes.data());

    // The loop stops without another decrement, so best_end is the length of the matched symbol.
    // That match is final: if the rest cannot be read, no shorter symbol is tried.
    std::size_t pos = best_end;
    skip_whitespace(descr, pos);
    if (pos == descr.size()) {
        if (entry != nullptr) *entry = found;
        return *best;
    }
    if (!allow_custom_shapes) return Counted_handle<Chord_shape>(nullptr);

    // Every catalogue entry is a Tetra_chord_shape, the only kind that can be altered.
    std::unique_ptr<Chord_shape> copy((*best)->get_dyn_copy());
    auto* tetra = dynamic_cast<Tetra_chord_shape*>(copy.get());
    if (tetra == nullptr) return Counted_handle<Chord_shape>(nullptr);

    // With "7" as the symbol, "7 ♭9/E" comes here at position 2, lowers degree 9 and moves to 4.
    // The slash then leads to bass 4 and the text ends at 6. One alteration that is refused
    // rejects the whole text.
    while (pos < descr.size() && is_degree_modifier(descr[pos])) {
        int degree;
        int alteration;
        const std::optional<std::size_t> next = get_degree_modifier(descr, pos, degree, alteration);
        if (!next || !tetra->change_note(degree, alteration, false)) {
            return Counted_handle<Chord_shape>(nullptr);
        }
        pos = *next;
        skip_whitespace(descr, pos);
    }
    if (pos < descr.size() && descr[pos] == u'/') {
        ++pos;
        skip_whitespace(descr, pos);
        int bass;
        int len;
        // Without an octave the bass is a pitch class, and get_pitch() does not check what follows
        // the name; the end test below does. `len` counts from the start of the substring, hence
        // the addition.
        if (!get_pitch(bass, descr.substr(pos), false, len, true)) {
            return Counted_handle<Chord_shape>(nullptr);
        }
        tetra->set_altered_bass(bass);
        pos += static_cast<std::size_t>(len);
    }
    skip_whitespace(descr, pos);
    if (pos != descr.size()) return Counted_handle<Chord_shape>(nullptr);
    if (entry != nullptr) *entry = found;
    // Until here the unique_ptr owns the copy, so each failing return above frees the partly
    // altered shape and leaves the catalogue's entry untouched.
    return Counted_handle<Chord_shape>(copy.release());
}

}  // namespace Velmora

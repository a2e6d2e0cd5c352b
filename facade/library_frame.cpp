// The global objects, defined in one place so that they come up in start-up order and go
// down in the reverse order: catalogue, built-in predicates, the four guitars, generator.
#include "facade/library_frame.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <ios>
#include <string>
#include <system_error>

#include "filter/chord_predicate.h"
#include "filter/guitar_chord_coln.h"
#include "guitar/chord_generator.h"
#include "guitar/guitar.h"
#include "theory/chord_shape_mgr.h"

namespace Velmora {

// Empty until ensure_library_loaded reads chord_types.xml, so that a missing or malformed
// file reaches the caller as an error instead of failing the load of the host.
Chord_shape_mgr chord_shape_mgr;

Chord_num_notes no_less_than_5_notes_p(5, Chord_num_notes::at_least);
Chord_num_notes four_notes_p(4, Chord_num_notes::equal);
Allow_silent_gstrings silent_gstrings_outside_chord_p(Allow_silent_gstrings::outside_chord);
Allow_silent_gstrings silent_gstrings_btw_index_n_thumb_p(
    Allow_silent_gstrings::outside_or_btw_index_n_thumb);
Complete_shape complete_shape_p;
Chord_inversion root_pos_chord_p(0);
Chord_inversion first_inv_chord_p(1);
Chord_inversion second_inv_chord_p(2);
Chord_inversion third_inv_chord_p(3);
Chord_inversion any_inv_chord_p(-1);
Chord_top_note_degree top_note_is_root_p(1);
Chord_top_note_degree top_note_is_3rd_p(3);
Chord_top_note_degree top_note_is_5th_p(5);
Chord_top_note_degree top_note_is_7th_p(7);
Chord_top_note_degree top_note_is_9th_p(9);
Chord_top_note_degree top_note_is_11th_p(11);
Chord_top_note_degree top_note_is_13th_p(13);
No_barre_predicate no_barre_p;
Ignore_gstring_predicate ignore_gstring0_p(0);
Ignore_gstring_predicate ignore_gstring1_p(1);
Ignore_gstring_predicate ignore_gstring2_p(2);
Ignore_gstring_predicate ignore_gstring3_p(3);
Ignore_gstring_predicate ignore_gstring4_p(4);
Ignore_gstring_predicate ignore_gstring5_p(5);

Classical_guitar classical_guitar;
Acoustic_guitar acoustic_guitar;
Jazz_guitar jazz_guitar;
Electric_guitar electric_guitar;

Chord_generator chord_generator;

Chord_comparator_id chord_comparator_id = by_fret_id;

namespace {
bool catalogue_loaded = false;
}

#ifdef TAVRILO_BUILTIN_CATALOGUE
// A build with no file system (WebAssembly) links the catalogue in; the host supplies it.
extern const char builtin_catalogue[];
extern const std::size_t builtin_catalogue_size;

std::string catalogue_path() {
    return "(built in)";
}
#else
std::string catalogue_path() {
    static const std::string path = get_resource_path() + "chord_types.xml";
    return path;
}
#endif

namespace {
#ifndef TAVRILO_BUILTIN_CATALOGUE
// The whole file into `text`, sized from the file's length with a byte to spare, so that
// its end is seen without growing; a file that cannot be opened reads as empty. Not through a
// stream: a character at a time that was a fifth of start-up, and its buffer and a growing string
// touched pages for nothing.
void read_catalogue_file(const std::string& path, std::string& text) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat info {};
    const bool sized = fstat(fd, &info) == 0 && info.st_size > 0;
    text.resize(sized ? static_cast<std::size_t>(info.st_size) + 1 : 4096);
    std::size_t used = 0;
    for (;;) {
        if (used == text.size()) text.resize(2 * text.size());
        const ssize_t got = read(fd, text.data() + used, text.size() - used);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            // As the file stream reported it (a folder in the catalogue's place): callers
            // tell this failure from a malformed catalogue.
            const int error = errno;
            close(fd);
            throw std::ios_base::failure("basic_filebuf::underflow error reading the file",
                                         std::error_code(error, std::system_category()));
        }
        if (got == 0) break;
        used += static_cast<std::size_t>(got);
    }
    text.resize(used);
    close(fd);
}
#endif

// Found while the library loads: a module named by a relative path is resolved against the
// directory the process had then, before a host could change it.
[[maybe_unused]] const bool catalogue_found_at_load = !catalogue_path().empty();
}  // namespace

namespace {

// "line L, column C: " of where the reader stopped in `text` after taking `consumed`
// characters: at the last one it took, which it could not use, or after the last one when
// it took none. Columns count characters.
std::string position_in(const std::string& text, std::size_t consumed) {
    std::size_t at = text.size();
    if (consumed > 0) at = std::min(text.size(), consumed - 1);
    const std::size_t line_start = text.rfind('\n', at == 0 ? std::string::npos : at - 1);
    const std::size_t from = line_start == std::string::npos ? 0 : line_start + 1;
    std::size_t column = 1;
    for (std::size_t i = from; i < at; ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++column;
    }
    const auto lines =
        std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(from), '\n');
    return "line " + std::to_string(lines + 1) + ", column " + std::to_string(column) + ": ";
}

}  // namespace

void ensure_library_loaded() {
    if (catalogue_loaded) return;
    // Read whole first, so that a refusal can say where in the text it stopped.
    std::string text;
#ifdef TAVRILO_BUILTIN_CATALOGUE
    text.assign(builtin_catalogue, builtin_catalogue_size);
#else
    read_catalogue_file(catalogue_path(), text);
#endif
    std::size_t consumed = 0;
    try {
        Chord_shape_mgr loaded(text, consumed);
        chord_shape_mgr.swap(loaded);
    } catch (const char* message) {
        // Still a bare text for the callers; it lives until this thread's next refusal.
        thread_local std::string located;
        located = position_in(text, consumed) + message;
        throw located.c_str();
    }
    catalogue_loaded = true;
}

bool is_library_loaded() {
    return catalogue_loaded;
}

}  // namespace Velmora

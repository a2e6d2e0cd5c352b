// JSON output: one object per line. Texts are UTF-8, or \u escapes when ASCII is asked.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "TavriloShared.h"

namespace Velmora::cli {

// Builds one JSON value into a line of text.
class Json_writer {
  public:
    explicit Json_writer(bool ascii_val) : ascii(ascii_val), out(1024, '\0') {}

    Json_writer& begin_object();
    Json_writer& end_object();
    Json_writer& begin_array();
    Json_writer& end_array();
    // The name of the next member of the object being written: printable ASCII without
    // quotes or backslashes, as every member name here is, so it goes out as it stands.
    Json_writer& key(std::string_view name) {
        separate();
        char* o = room(name.size() + 4);
        *o++ = '"';
        o += name.copy(o, name.size());
        *o++ = '"';
        *o++ = ':';
        *o = ' ';
        length += name.size() + 4;
        after_key = true;
        return *this;
    }
    Json_writer& value(std::u16string_view text);
    // Keeps a literal from converting to bool.
    Json_writer& value(const char16_t* text) { return value(std::u16string_view(text)); }
    Json_writer& value(int number);
    Json_writer& value(bool flag);
    // A number with two decimals; null when it is not finite.
    Json_writer& number(double value);
    Json_writer& null();

    // The value written, in UTF-8, without a line end; handed over without a copy, so the
    // writer is done with once asked.
    std::string str() {
        out.resize(length);
        length = 0;
        return std::move(out);
    }

  private:
    // Small and called for every value: defined here to be inlined.
    void separate() {
        if (after_key) {
            after_key = false;
            return;
        }
        if (!has_member.empty()) {
            if (has_member.back()) put(", ");
            has_member.back() = 1;
        }
    }
    void string(std::u16string_view text);
    // Where `count` more bytes go; the writer moves `length` past those it wrote.
    char* room(std::size_t count) {
        if (length + count > out.size()) [[unlikely]]
            out.resize(std::max(2 * out.size(), length + count));
        return out.data() + length;
    }
    void put(std::string_view text) {
        text.copy(room(text.size()), text.size());
        length += text.size();
    }

    bool ascii;
    // The line as UTF-8 in its first `length` bytes, then room to write through a pointer:
    // the command writes a line per chord searched, and growing a string a character at a
    // time, or a UTF-16 line converted at the end, cost more than all else it does per line.
    std::string out;
    std::size_t length = 0;
    // Per open object or array: whether it has a member yet.
    std::vector<char> has_member;
    bool after_key = false;
};

// {"notation": ..., "startFret": ..., "capo": ..., "barre": ..., "notes": [...],
// "barres": [...]} as members of the object being written.
void write_fingering_members(Json_writer& json, const GuitarChord& chord);

}  // namespace Velmora::cli

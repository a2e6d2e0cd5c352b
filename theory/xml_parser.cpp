#include "theory/xml_parser.h"

#include <algorithm>

namespace Velmora {

namespace {
// White space as the "C" locale has it: the catalogue is ASCII, whatever locale a host sets.
bool is_space(char ch) {
    return ch == ' ' || (ch >= '\t' && ch <= '\r');
}

void skip_whitespace(std::string_view text, std::size_t& pos) {
    while (pos < text.size() && is_space(text[pos])) ++pos;
}

// The position is left as a character-at-a-time reader would leave it: after the last
// character taken, and never past the end.
void read_tag(std::string_view text, std::size_t& pos, bool& start, std::string_view& tag) {
    tag = {};
    skip_whitespace(text, pos);
    if (pos == text.size() || text[pos++] != '<') throw "expected <";
    start = pos == text.size() || text[pos] != '/';
    if (!start) ++pos;
    const std::size_t end = text.find('>', pos);
    if (end == std::string_view::npos) {
        pos = text.size();
        throw "expected >";
    }
    tag = text.substr(pos, end - pos);
    pos = end + 1;
}
}  // namespace

void XML_parser::skip_header(XML_text& in) {
    const std::size_t end = in.text.find('\n', in.pos);
    in.pos = end == std::string_view::npos ? in.text.size() : end + 1;
}

void XML_parser::get_tag(XML_text& in, bool& start, std::string_view& tag) {
    read_tag(in.text, in.pos, start, tag);
}

bool XML_parser::get_basic_element(XML_text& in, std::string_view& tag, std::string_view& content) {
    content = {};
    bool start;
    read_tag(in.text, in.pos, start, tag);
    if (!start) return false;
    const std::size_t end = std::min(in.text.find('<', in.pos), in.text.size());
    content = in.text.substr(in.pos, end - in.pos);
    in.pos = end;
    std::string_view end_tag;
    read_tag(in.text, in.pos, start, end_tag);
    if (start) throw "expected an end tag";
    if (end_tag != tag) throw "the start and end tags are not the same";
    return true;
}

}  // namespace Velmora

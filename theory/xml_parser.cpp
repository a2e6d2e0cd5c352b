/*
 * Reads a stream one character at a time without building a tree, so callers must ask for tags and
 * elements in document order.
 */
#include "theory/xml_parser.h"

#include "theory/pitch.h"

namespace Velmora {

namespace {
constexpr int eof = std::char_traits<char>::eof();
}

void XML_parser::skip_header(std::istream& in) {
    for (int ch = in.get(); ch != eof && ch != '\n'; ch = in.get()) {
    }
}

void XML_parser::get_tag(std::istream& in, bool& start, std::string& tag) {
    tag.clear();
    skip_whitespace(in);
    if (in.get() != '<') throw "expected <";
    int ch = in.get();
    if (ch == '/') {
        start = false;
    } else {
        start = true;
        // Returns the name's first character to the stream; at the end of input there is none, and
        // the loop below reports the missing ">".
        if (ch != eof) in.unget();
    }
    for (ch = in.get(); ch != '>'; ch = in.get()) {
        if (ch == eof) throw "expected >";
        tag.push_back(static_cast<char>(ch));
    }
}

bool XML_parser::get_basic_element(std::istream& in, std::string& tag, std::string& content) {
    tag.clear();
    content.clear();
    bool start;
    get_tag(in, start, tag);
    // The tag just read closes the enclosing element, which tells a caller looping over child
    // elements to stop.
    if (!start) return false;
    for (int ch = in.get(); ch != eof; ch = in.get()) {
        if (ch == '<') {
            in.unget();
            break;
        }
        content.push_back(static_cast<char>(ch));
    }
    std::string end_tag;
    get_tag(in, start, end_tag);
    if (start) throw "expected an end tag";
    if (end_tag != tag) throw "the start and end tags are not the same";
    return true;
}

}  // namespace Velmora

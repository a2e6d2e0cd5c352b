// The small XML reader of the chord type catalogue: tags without attributes and simple
// elements holding plain text. Every error is thrown as a bare message text.
#pragma once

#include <istream>
#include <string>

namespace Velmora {

class XML_parser {
  public:
    // Drops everything up to and including the first line feed.
    static void skip_header(std::istream& in);
    // Reads "<name>" or "</name>" after optional white space; `start` tells which.
    static void get_tag(std::istream& in, bool& start, std::string& tag);
    // Reads "<tag>content</tag>" and returns true, or meets an end tag, leaves its name in
    // `tag` and returns false.
    static bool get_basic_element(std::istream& in, std::string& tag, std::string& content);
};

}  // namespace Velmora

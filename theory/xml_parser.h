// The small XML reader of the chord type catalogue: tags without attributes and simple
// elements holding plain text. Every error is thrown as a bare message text.
#pragma once

#include <cstddef>
#include <string_view>

namespace Velmora {

// The catalogue's text and how far it has been read. Tags and contents come back as views
// of the text, so reading makes no string of its own.
class XML_text {
  public:
    explicit XML_text(std::string_view text_val) : text(text_val) {}
    // How many characters have been taken: on an error, the last one taken is where it was
    // met.
    std::size_t consumed() const { return pos; }

  private:
    friend class XML_parser;
    std::string_view text;
    std::size_t pos = 0;
};

class XML_parser {
  public:
    // Drops everything up to and including the first line feed.
    static void skip_header(XML_text& in);
    // Reads "<name>" or "</name>" after optional white space; `start` tells which.
    static void get_tag(XML_text& in, bool& start, std::string_view& tag);
    // Reads "<tag>content</tag>" and returns true, or meets an end tag, leaves its name in
    // `tag` and returns false.
    static bool get_basic_element(XML_text& in, std::string_view& tag, std::string_view& content);
};

}  // namespace Velmora

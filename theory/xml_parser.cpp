#include "theory/xml_parser.h"

#include <cctype>
#include <streambuf>

namespace Velmora {

namespace {
constexpr int eof = std::char_traits<char>::eof();

// The stream's characters straight from its buffer: read through the stream one at a time,
// each would build a sentry, which was most of the cost of reading the catalogue. A stream
// without a buffer reads as empty.
class Reader {
  public:
    explicit Reader(std::istream& in) : buf(in.rdbuf()) {}
    int peek() { return buf != nullptr ? buf->sgetc() : eof; }
    int get() { return buf != nullptr ? buf->sbumpc() : eof; }
    void skip_whitespace() {
        for (int ch = peek(); ch != eof && std::isspace(static_cast<unsigned char>(ch));
             ch = peek()) {
            get();
        }
    }

  private:
    std::streambuf* buf;
};

void read_tag(Reader& in, bool& start, std::string& tag) {
    tag.clear();
    in.skip_whitespace();
    if (in.get() != '<') throw "expected <";
    start = in.peek() != '/';
    if (!start) in.get();
    for (int ch = in.get(); ch != '>'; ch = in.get()) {
        if (ch == eof) throw "expected >";
        tag.push_back(static_cast<char>(ch));
    }
}
}  // namespace

void XML_parser::skip_header(std::istream& in) {
    Reader reader(in);
    for (int ch = reader.get(); ch != eof && ch != '\n'; ch = reader.get()) {
    }
}

void XML_parser::get_tag(std::istream& in, bool& start, std::string& tag) {
    Reader reader(in);
    read_tag(reader, start, tag);
}

bool XML_parser::get_basic_element(std::istream& in, std::string& tag, std::string& content) {
    Reader reader(in);
    tag.clear();
    content.clear();
    bool start;
    read_tag(reader, start, tag);
    if (!start) return false;
    for (int ch = reader.peek(); ch != eof && ch != '<'; ch = reader.peek()) {
        content.push_back(static_cast<char>(ch));
        reader.get();
    }
    std::string end_tag;
    read_tag(reader, start, end_tag);
    if (start) throw "expected an end tag";
    if (end_tag != tag) throw "the start and end tags are not the same";
    return true;
}

}  // namespace Velmora

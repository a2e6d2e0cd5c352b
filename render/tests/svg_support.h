// Reads the SVG the renderer writes the way another program would, with libxml2: well-formed
// XML, valid against the W3C's SVG 1.1 DTD (Debian's w3c-sgml-lib), free of references to
// anything outside the document, and queried by element class with XPath.
#pragma once

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/valid.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#ifndef TAVRILO_SVG11_DTD
// Fallback so that the header compiles in a build that does not define the DTD's path itself.
#define TAVRILO_SVG11_DTD ""
#endif

namespace svg_test {

// Tries to open the file, so a path that is set but cannot be read counts as a missing DTD too.
inline bool have_svg11_dtd() {
    const std::string dtd_path = TAVRILO_SVG11_DTD;
    return !dtd_path.empty() && std::ifstream(dtd_path).good();
}

// Owns the parsed document and its XPath context. The nodes that root(), select() and with_class()
// hand out point into that document, so they must not be used after the Svg is gone.
class Svg {
  public:
    // Throws std::runtime_error with the parser's message for text that is not XML.
    explicit Svg(const std::string& text_val) : text(text_val) {
        // NONET keeps the parser off the network. NOERROR and NOWARNING stop it printing, and the
        // message is fetched from xmlGetLastError() below instead.
        doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "diagram.svg", nullptr,
                            XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
        // A throw here skips the destructor, which leaks nothing: there is no document, and the
        // XPath context is not made yet.
        if (!doc) {
            const xmlError* error = xmlGetLastError();
            throw std::runtime_error(std::string("not XML: ") + (error ? error->message : "?"));
        }
        xpath = xmlXPathNewContext(doc);
        // XPath 1.0 has no default namespace, so a bare "title" would not match an SVG element.
        // Queries have to say "s:title".
        xmlXPathRegisterNs(xpath, BAD_CAST "s", BAD_CAST "http://www.w3.org/2000/svg");
    }
    ~Svg() {
        // The context refers to the document, so it goes first.
        xmlXPathFreeContext(xpath);
        xmlFreeDoc(doc);
    }
    // A copy would hold the same pointers and free them a second time.
    Svg(const Svg&) = delete;
    Svg& operator=(const Svg&) = delete;

    xmlNode* root() const { return xmlDocGetRootElement(doc); }

    // What keeps the document from being valid SVG 1.1; empty when it is.
    std::string validity_errors() const {
        const std::string dtd_path = TAVRILO_SVG11_DTD;
        if (!have_svg11_dtd()) return "the SVG 1.1 DTD is missing (install Debian's w3c-sgml-lib)";
        // The DTD is loaded separately and passed to the validator, so the document needs no
        // DOCTYPE of its own.
        xmlDtd* dtd = xmlParseDTD(nullptr, BAD_CAST dtd_path.c_str());
        if (!dtd) return "cannot read " + dtd_path;
        std::string errors;
        xmlValidCtxt* context = xmlNewValidCtxt();
        // libxml2 passes userData to the callbacks as their first argument. collect() casts it
        // back to std::string, so the two types must stay in step.
        context->userData = &errors;
        context->error = &collect;
        context->warning = &collect;
        const int valid = xmlValidateDtd(context, doc, dtd);
        xmlFreeValidCtxt(context);
        xmlFreeDtd(dtd);
        // Callers read an empty string as valid, so a failure that came without a message still
        // has to return something.
        if (!valid && errors.empty()) errors = "invalid";
        return errors;
    }

    // Elements, attributes or values that would make a viewer fetch or run something.
    std::string external_references() const {
        std::string found;
        walk(root(), found);
        return found;
    }

    // Evaluates `path` relative to `context`, or to the root element when none is given: "s:title"
    // finds the root's own children, ".//s:title" those at any depth.
    std::vector<xmlNode*> select(const std::string& path, xmlNode* context = nullptr) const {
        xpath->node = context ? context : root();
        xmlXPathObject* result = xmlXPathEvalExpression(BAD_CAST path.c_str(), xpath);
        if (!result) throw std::runtime_error("bad XPath " + path);
        std::vector<xmlNode*> nodes;
        if (result->nodesetval) {
            for (int i = 0; i < result->nodesetval->nodeNr; ++i) {
                nodes.push_back(result->nodesetval->nodeTab[i]);
            }
        }
        // Frees the result and its list, not the nodes, which belong to the document.
        xmlXPathFreeObject(result);
        return nodes;
    }

    // Elements `name` (any, for "*") below `context` whose class has the token `cls`.
    std::vector<xmlNode*> with_class(const std::string& cls, xmlNode* context = nullptr,
                                     const std::string& name = "*") const {
        // The spaces around both sides make whole tokens match: "string s1" becomes " string s1 ",
        // which contains " s1 ", while " string s10 " does not.
        return select(".//" + (name == "*" ? std::string("*") : "s:" + name) +
                          "[contains(concat(' ', @class, ' '), ' " + cls + " ')]",
                      context);
    }

    // A missing attribute and an empty one both give "". xmlGetProp returns a copy, which must be
    // freed here.
    static std::string attr(xmlNode* node, const char* name) {
        xmlChar* value = xmlGetProp(node, BAD_CAST name);
        if (!value) return {};
        std::string out = reinterpret_cast<const char*>(value);
        xmlFree(value);
        return out;
    }
    // Throws for a missing attribute rather than returning 0, which could pass for a real
    // coordinate.
    static double number_attr(xmlNode* node, const char* name) {
        const std::string value = attr(node, name);
        if (value.empty()) throw std::runtime_error(std::string("no attribute ") + name);
        return std::stod(value);
    }
    static std::string content(xmlNode* node) {
        xmlChar* value = xmlNodeGetContent(node);
        std::string out = value ? reinterpret_cast<const char*>(value) : "";
        xmlFree(value);
        return out;
    }
    static std::set<std::string> classes(xmlNode* node) {
        std::istringstream in(attr(node, "class"));
        std::set<std::string> out;
        for (std::string token; in >> token;) out.insert(token);
        return out;
    }
    static bool has_class(xmlNode* node, const std::string& cls) {
        return classes(node).count(cls) > 0;
    }
    // The number after `prefix` in a class token ("s3" with prefix "s" is 3), or -1.
    static int class_number(xmlNode* node, const std::string& prefix) {
        for (const std::string& token : classes(node)) {
            // Digits must follow the prefix to the token's end, so prefix "f" takes "f3" but
            // passes over "fret", "from1" and "finger2". The size test keeps an empty string from
            // reaching stoi.
            if (token.size() > prefix.size() && token.compare(0, prefix.size(), prefix) == 0 &&
                token.find_first_not_of("0123456789", prefix.size()) == std::string::npos) {
                return std::stoi(token.substr(prefix.size()));
            }
        }
        return -1;
    }

  private:
    // A printf-style callback for libxml2. It appends, since one validation may report several
    // times, and a message longer than the buffer is cut to 1023 characters.
    static void collect(void* user, const char* format, ...) {
        char buffer[1024];
        va_list args;
        va_start(args, format);
        std::vsnprintf(buffer, sizeof buffer, format, args);
        va_end(args);
        *static_cast<std::string*>(user) += buffer;
    }

    // Goes along the siblings in the loop and down to the children by recursion, adding each find
    // to `found`.
    static void walk(xmlNode* node, std::string& found) {
        for (; node; node = node->next) {
            if (node->type != XML_ELEMENT_NODE) continue;
            const std::string name = reinterpret_cast<const char*>(node->name);
            for (const char* banned : {"image", "script", "style", "foreignObject", "a", "use"}) {
                if (name == banned) found += "<" + name + "> ";
            }
            for (xmlAttr* a = node->properties; a; a = a->next) {
                // libxml2 keeps the local name here, so xlink:href is seen as "href".
                const std::string attribute = reinterpret_cast<const char*>(a->name);
                const std::string value = attr(node, attribute.c_str());
                // "url(" is reported even when it points inside the document, as in "url(#a)", so
                // gradients and clip paths used that way count as references too.
                if (attribute == "href" || attribute == "src" ||
                    value.find("url(") != std::string::npos ||
                    (value.find("://") != std::string::npos && attribute != "xmlns")) {
                    found += attribute + "=\"" + value + "\" ";
                }
            }
            walk(node->children, found);
        }
    }

    std::string text;
    xmlDoc* doc = nullptr;
    xmlXPathContext* xpath = nullptr;
};

// Valid SVG 1.1. Without the DTD the test reports itself skipped; its other checks still
// run and still fail it.
inline void expect_valid(const Svg& svg) {
    // GTEST_SKIP returns from this helper alone, so the calling test carries on with its next
    // check.
    if (!have_svg11_dtd()) GTEST_SKIP() << "the SVG 1.1 DTD is missing (Debian's w3c-sgml-lib)";
    EXPECT_EQ(svg.validity_errors(), "");
}

}  // namespace svg_test

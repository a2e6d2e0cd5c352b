// The engine of the Python package: the command's answers (host_calls.h) with the
// interpreter's lock released while the library works, so that other Python threads run
// meanwhile. The library's own lock still makes the calls one at a time; no Python object is
// touched while it is held, so the two locks are never waited for in opposite orders.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <string>
#include <utility>
#include <vector>

#include "host_calls.h"

namespace py = pybind11;

namespace {

using Velmora::cli::Host_answer;
using Velmora::cli::Option_pairs;
using Texts = std::vector<std::string>;

// (status, body, problems) as bytes: the package decodes them, so that no text conversion
// can fail here.
template <class Call>
py::tuple released(Call call) {
    Host_answer answer;
    {
        const py::gil_scoped_release release;
        answer = call();
    }
    return py::make_tuple(static_cast<int>(answer.status), py::bytes(answer.body),
                          py::bytes(answer.problems));
}

}  // namespace

PYBIND11_MODULE(_engine, module) {
    module.doc() = "The command's answers as JSON; the tavrilo package is the API.";
    using Status = Host_answer::Status;
    for (const auto& [name, status] : {std::pair{"ANSWERED", Status::answered},
                                       {"REFUSED", Status::refused},
                                       {"USAGE", Status::usage},
                                       {"LOAD_FAILED", Status::load_failed},
                                       {"FAILED", Status::failed},
                                       {"OUT_OF_MEMORY", Status::out_of_memory}}) {
        module.attr(name) = static_cast<int>(status);
    }
    // `options` are (name, value) pairs, the command's option names without their dashes.
    module.def("search", [](const Option_pairs& options, const std::string& chord, bool pictures) {
        return released([&] { return Velmora::cli::host_search(options, chord, pictures); });
    });
    module.def("name", [](const Option_pairs& options, const std::string& fingering, bool named,
                          bool pictures) {
        return released(
            [&] { return Velmora::cli::host_name(options, fingering, named, pictures); });
    });
    module.def("sheet", [](const Option_pairs& options, const Texts& fingerings) {
        return released([&] { return Velmora::cli::host_sheet(options, fingerings); });
    });
    module.def("read_chord_text", [](const std::string& text) {
        return released([&] { return Velmora::cli::host_read_chord_text(text); });
    });
    module.def("instruments",
               [] { return released([] { return Velmora::cli::host_instruments(); }); });
    module.def("chord_types",
               [] { return released([] { return Velmora::cli::host_chord_types(); }); });
    module.def("song", [](const Option_pairs& options, const std::string& text) {
        return released([&] { return Velmora::cli::host_song(options, text); });
    });
}

// The engine's error object for impossible requests (an invalid fret or string).
#pragma once

#include <string>
#include <utility>

namespace Velmora {

class Internal_error {
  public:
    explicit Internal_error(std::string msg) : err_msg(std::move(msg)) {}
    const std::string& get_msg() const { return err_msg; }

  private:
    std::string err_msg;
};

}  // namespace Velmora

#pragma once
// The one exception type of the socket component. Hard socket failures throw it;
// every caller catches it by reference and turns it into a status code.
#include <exception>
#include <string>
#include <utility>

namespace YQComponent {

class SocketException : public std::exception {
 public:
  explicit SocketException(std::string message) : mMessage(std::move(message)) {}
  const char* what() const noexcept override { return mMessage.c_str(); }

 private:
  std::string mMessage;
};

}  // namespace YQComponent

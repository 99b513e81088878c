#pragma once
// A shared library opened when first needed instead of linked. Every linked library, and every library it needs in
// turn, is loaded, relocated and initialised at each start, before the window can open, whether or not anything
// calls it; the ones only a few commands use are opened here, the first time one of them runs.

#include <string>

#include "lib/result.hpp"

namespace korvenast {

class SharedLibrary {
 public:
  // Opens the library by its versioned name; it stays open for the life of the process. Its symbols stay out of
  // the program's global scope.
  static Result<SharedLibrary> open(const char* soname);

  // Points `function` at the library's function `name`; a missing one makes `check` fail.
  template <class F>
  SharedLibrary& bind(F& function, const char* name) {
    function = reinterpret_cast<F>(find(name));
    if (!function && missing_.empty()) missing_ = name;
    return *this;
  }
  // Fails naming the library and the first function it lacks.
  Result<void> check() const;

 private:
  SharedLibrary(void* handle, std::string soname) : handle_(handle), soname_(std::move(soname)) {}
  void* find(const char* name) const;

  void* handle_;
  std::string soname_;
  std::string missing_;
};

}  // namespace korvenast

/*
 * Loads a library and looks up its functions by name. Binding records the first missing name and
 * check() reports it, so check() belongs after the last bind and before the first call.
 */
#include "lib/shared_library.hpp"

#include <dlfcn.h>

namespace korvenast {

Result<SharedLibrary> SharedLibrary::open(const char* soname) {
  void* handle = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (!handle) return fail(std::string("the library ") + soname + " could not be loaded: " + ::dlerror());
  return SharedLibrary(handle, soname);
}

void* SharedLibrary::find(const char* name) const { return ::dlsym(handle_, name); }

Result<void> SharedLibrary::check() const {
  if (!missing_.empty()) return fail("the library " + soname_ + " has no function " + missing_);
  return {};
}

}  // namespace korvenast

#pragma once
// State values shared by every command that asks for their type; each is made once at start-up.

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>

#include "lib/fatal.hpp"

namespace korvenast {

class ManagedState {
 public:
  template <class T>
  void manage() {
    if (!values_.try_emplace(typeid(T), std::make_shared<T>()).second) {
      fatal_error("state for type '" + type_name<T>() + "' is already being managed");
    }
  }

  template <class T>
  T& get() const {
    return *static_cast<T*>(values_.at(typeid(T)).get());
  }

 private:
  template <class T>
  static std::string type_name() {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(typeid(T).name(), nullptr, nullptr, &status),
                                                std::free);
    return status == 0 && name ? name.get() : typeid(T).name();
  }

  std::unordered_map<std::type_index, std::shared_ptr<void>> values_;
};

}  // namespace korvenast

// Starting the application when the user logs in.
#pragma once

#include <string>

namespace kv {

// Status of the login item: 0 not registered, 1 enabled, 2 requires
// approval, 3 not found. Only 1 counts as on.
class LoginItemService {
 public:
  virtual ~LoginItemService() = default;
  virtual int status() const = 0;
  // false with *error set (the system's error text) on failure.
  virtual bool register_item(std::string* error) = 0;
  virtual bool unregister_item(std::string* error) = 0;
};

}  // namespace kv

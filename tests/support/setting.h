#pragma once

#include <cstdlib>
#include <string>

namespace tandem::testing {

// A setting of this process for as long as it lives, as the door batch file sets it.
class Setting {
 public:
  Setting(const char* name, const std::string& value) : name_(name) {
    ::setenv(name, value.c_str(), 1);
  }
  Setting(const Setting&) = delete;
  Setting& operator=(const Setting&) = delete;
  ~Setting() { ::unsetenv(name_); }

 private:
  const char* name_;
};

}  // namespace tandem::testing

// Modal alerts.
#pragma once

#include <string>
#include <vector>

namespace kv {

constexpr int kAlertFirstButton = 1000;

class Alerts {
 public:
  virtual ~Alerts() = default;
  // Shows the alert and waits for the user: 1000 for the first button,
  // 1001 for the second and so on; another value when it was dismissed.
  virtual int run_modal(const std::string& message, const std::string& informative,
                        const std::vector<std::string>& buttons) = 0;
};

}  // namespace kv

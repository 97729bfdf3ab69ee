#pragma once

#include "core/node.hpp"
#include "sim/wind_field.hpp"

namespace aerovant {
class Context;
class Config;
}  // namespace aerovant

namespace aerovant::sim {

// The world outside the vehicle: holds the wind field built on a configuration's wind regions.
// That configuration must outlive the environment and keep its region list unchanged while
// the environment may be queried.
class Environment : public Node {
 public:
  Environment(Context& context, const Config& config);
  ~Environment() override;

  const WindField& getWindField() const noexcept { return windField_; }

 private:
  WindField windField_;
};

}  // namespace aerovant::sim

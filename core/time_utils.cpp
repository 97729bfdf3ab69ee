#include "core/time_utils.hpp"

#include <chrono>

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid.hpp>
#include <boost/uuid/uuid_io.hpp>

namespace aerovant {

std::string formatDateTime(const std::tm& fields) {
  // strftime's numeric conversions are the same in every locale.
  char buffer[64];
  const std::size_t length = std::strftime(buffer, sizeof(buffer), "%Y-%m-%d_%H-%M-%S", &fields);
  return std::string(buffer, length);
}

std::string currentDateTimeString() {
  const auto now = std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now());
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm fields{};
  localtime_r(&seconds, &fields);
  return formatDateTime(fields);
}

std::string generateUuid() {
  // A fresh generator per call, seeded from the operating system's random source.
  boost::uuids::random_generator generator;
  return boost::uuids::to_string(generator());
}

}  // namespace aerovant

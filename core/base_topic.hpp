#pragma once

#include <typeinfo>

namespace aerovant {

// Polymorphic base through which the registry owns topics of different payload types.
class BaseTopic {
 public:
  virtual ~BaseTopic() = default;
  // Type identity of the topic's message type.
  virtual const std::type_info& type() const noexcept = 0;

 protected:
  BaseTopic() = default;
  BaseTopic(const BaseTopic&) = delete;
  BaseTopic& operator=(const BaseTopic&) = delete;
};

}  // namespace aerovant

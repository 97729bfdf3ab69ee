#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "core/node_type.hpp"

namespace aerovant {

class RuntimeContext;
struct SimReportCmd;
template <typename T>
class Publisher;
template <typename T>
class Subscriber;

// Base of every component: type, name, context, and the answer to the
// end-of-run report request (a synchronous subscription on SimReport).
class Node {
 public:
  // Throws exceptions::ConfigurationException for a type outside NodeType, before any topic is touched.
  Node(RuntimeContext& context, NodeType type, std::string_view suffix = {});
  virtual ~Node();

  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  // Answers a report request; the default has nothing to report.
  virtual void summarize();

  NodeType type() const noexcept { return type_; }
  const std::string& name() const noexcept { return name_; }
  RuntimeContext* context() const noexcept { return context_; }

 protected:
  // Overrides of summarize() publish their report through this.
  const Publisher<SimReportCmd>& reportPublisher() const noexcept { return *reportPublisher_; }

 private:
  NodeType type_;
  std::string name_;
  RuntimeContext* context_;
  std::unique_ptr<Publisher<SimReportCmd>> reportPublisher_;
  std::unique_ptr<Subscriber<SimReportCmd>> reportSubscriber_;
};

}  // namespace aerovant

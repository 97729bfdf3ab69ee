#pragma once

#include <atomic>
#include <filesystem>

#include "core/node.hpp"
#include "core/runtime_context.hpp"

namespace aerovant::testing {

// A node with no behaviour of its own; counts report requests when asked to.
class PlainNode : public Node {
 public:
  explicit PlainNode(RuntimeContext& context, NodeType type = NodeType::Mixer, std::string_view suffix = {})
      : Node(context, type, suffix) {}
};

// A context on a root that is never touched: the core objects do no I/O of their own.
inline std::filesystem::path unusedRoot() { return std::filesystem::path("/nonexistent-aerovant-root"); }

}  // namespace aerovant::testing

/*
 * Gives each node its name and its answer to the end-of-run report request. The name is the type's
 * text with the suffix appended, a publisher and subscriber are made on TopicKey::SimReport, and a
 * synchronous subscription calls the virtual summarize() for requests only.
 */
#include "core/node.hpp"

#include <spdlog/spdlog.h>

#include "core/publisher.hpp"
#include "core/runtime_context.hpp"
#include "core/sim_report.hpp"
#include "core/subscriber.hpp"

namespace aerovant {

Node::Node(RuntimeContext& context, NodeType type, std::string_view suffix)
    : type_(type), name_(std::string(toString(type)).append(suffix)), context_(&context) {
  reportPublisher_ = std::make_unique<Publisher<SimReportCmd>>(context, this, TopicKey::SimReport);
  reportSubscriber_ = std::make_unique<Subscriber<SimReportCmd>>(context, this, TopicKey::SimReport);
  spdlog::info("[{}] Initializing service", name_);
  // Synchronous, so summarize() runs on the thread that publishes the request; the filter passes
  // only requests sent as Main, so the reports nodes publish in answer never trigger it.
  reportSubscriber_->subscribeSync([this](const Message<SimReportCmd>&) { summarize(); },
                                   [](const Message<SimReportCmd>& message) {
                                     const SimReportCmd& command = message.get();
                                     return command.kind == SimReportCmd::kRequest &&
                                            command.nodeType == NodeType::Main;
                                   });
}

Node::~Node() {
  spdlog::debug("[{}] Has been destroyed.", name_);
  // The subscriber goes first, so its slot is deactivated before the publisher an override of
  // summarize() uses is destroyed.
  reportSubscriber_.reset();
  reportPublisher_.reset();
}

void Node::summarize() { spdlog::trace("[{}] Received Request. Nothing to summarize.", name_); }

}  // namespace aerovant

#pragma once

// The start of every run's record, headless or in the window: a run folder of its own, the
// configuration it flies as config_used.json, and its entry in the Context's run list.

#include <string>
#include <vector>

#include "config/metadata.hpp"

namespace aerovant {
class Context;
}

namespace aerovant::sim {

struct RunRegistration {
  enum class Failure { None, Folder, UsedConfiguration };
  Failure failure = Failure::None;
  RunMetadata run;    // the registered run
  std::string error;  // why no folder was made

  explicit operator bool() const noexcept { return failure == Failure::None; }
};

// Creates a new folder for a run started at `dateTime`, numbered above every run of `listed`; the
// run's metadata comes from the Context's configuration, which takes it as its own and is
// committed; config_used.json is written into the folder and the run joins the Context's run list
// (and becomes the folder the recorder writes into). Never writes into a folder this call did not
// create; when config_used.json cannot be written, the folder it created is removed again.
RunRegistration registerNewRun(Context& context, const std::vector<RunMetadata>& listed, const std::string& dateTime);

}  // namespace aerovant::sim

/*
 * Drives the editor GUI through EditorFixture. Each test sets config lists directly, picks a
 * section through guiContext.editorSection, renders frames, clicks controls by their label, and
 * then checks the config and the notifications. The tests cover capacity limits, where an add is
 * refused with a notification, the defaults of a new wind region, the order of removal and
 * renumbering, locked event rules, and which session run states allow loading and removing
 * waypoints.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/editor_test_support.hpp"
#include "gui/panels/editor/editor_rules.hpp"

namespace aerovant::gui {
namespace {

using editortest::EditorFixture;
using session::SessionRunState;

TEST(EditorLists, FullListsOnlyNotifyAndStayAsTheyAre) {
  EditorFixture f;
  f.useLiveSession();
  Config& config = f.config();
  // The lists are filled to 100 wind regions, 10 policy rules, 5 event rules and 1000 waypoints.
  // Each add below must leave its list's size unchanged and post one notification, in the order
  // checked at the end.
  config.windRegions().assign(100, editor::newWindRegion());
  config.flightManager().rules.assign(10, editor::newPolicyRule());
  config.flightManager().event_rules.resize(5);
  config.mission().waypoints.assign(1000, msg::Waypoint{});
  config.updateModified();

  f.guiContext.editorSection = 12;
  f.frames();
  // The add button sits after the list, so the tab is scrolled to its end before the click.
  f.scrollToEnd("TabEdit");
  ASSERT_TRUE(f.clickText("Add Wind Region"));
  EXPECT_EQ(config.windRegions().size(), 100u);

  f.guiContext.editorSection = 1;
  f.frames();
  ASSERT_TRUE(f.clickText("Policy Rules"));
  f.scrollToEnd("TabEdit");
  ASSERT_TRUE(f.clickText("Add New Rule"));
  EXPECT_EQ(config.flightManager().rules.size(), 10u);
  f.scrollToEnd("TabEdit", 0.0f);
  ASSERT_TRUE(f.clickText("Policy Rules"));
  ASSERT_TRUE(f.clickText("Event Rules"));
  f.scrollToEnd("TabEdit");
  ASSERT_TRUE(f.clickText("Add New Rule"));
  EXPECT_EQ(config.flightManager().event_rules.size(), 5u);

  f.guiContext.editorSection = 4;
  f.frames();
  ASSERT_TRUE(f.clickText("Load Waypoint"));
  EXPECT_EQ(config.mission().waypoints.size(), 1000u);

  EXPECT_EQ(f.notificationTexts(), (std::vector<std::string>{"Cannot add new wind region, at capacity (100)",
                                                             "Cannot add new rule, reached capacity (10)",
                                                             "Cannot add new rule, reached capacity (5)",
                                                             "Cannot load waypoint: reached capacity (1000)"}));
}

TEST(EditorLists, WindRegionsAreAddedWithDefaultsAndRemoved) {
  EditorFixture f;
  f.useLiveSession();
  Config& config = f.config();
  config.windRegions().clear();
  config.updateModified();
  f.guiContext.editorSection = 12;
  f.frames();
  // There is no region header before the add.
  EXPECT_FALSE(f.editorText("Region 0").has_value());
  ASSERT_TRUE(f.clickText("Add Wind Region"));
  ASSERT_EQ(config.windRegions().size(), 1u);
  // An added region equals editor::newWindRegion() and marks the config modified.
  EXPECT_TRUE(config.windRegions()[0] == editor::newWindRegion());
  EXPECT_TRUE(config.isModified());
  ASSERT_TRUE(f.clickText("Region 0"));
  // "Constant Wind" shows east 1, north 2, up 0.
  for (const char* value : {"1.00", "2.00", "0.00", "Box", "Constant"}) {
    EXPECT_TRUE(f.editorText(value).has_value()) << value;
  }
  // The vectors say in which axes they are shown, a gust's direction too, and their labels show whole.
  const auto shownWhole = [&](const std::string& label) {
    const auto text = f.editorText(label);
    return text.has_value() && text->showsWhole(label);
  };
  for (const char* label : {"Constant Wind (XYZ Enu) [m/s]", "Position (XYZ Enu) [m]", "Size (XYZ Enu) [m]"}) {
    EXPECT_TRUE(shownWhole(label)) << label;
  }
  // Only a gusty region shows a direction vector, so the type is switched directly and a frame is
  // drawn.
  config.windRegions()[0].type = msg::WindFieldType::Gusty;
  f.frames();
  EXPECT_TRUE(shownWhole("Direction (XYZ Enu)"));
  ASSERT_TRUE(f.clickText("Region 0"));

  // Three regions told apart by their swirl strength; the first is removed.
  config.windRegions().assign(3, editor::newWindRegion());
  // Swirl strengths 0, 1 and 2 identify the regions. Removing Region 0 must leave 1 and 2, and the
  // headers must renumber to Region 0 and Region 1.
  for (int i = 0; i < 3; ++i) config.windRegions()[static_cast<std::size_t>(i)].swirl_strength = i;
  f.frames();
  ASSERT_TRUE(f.clickText("Region 0"));
  ASSERT_TRUE(f.clickText("Remove Region"));
  ASSERT_EQ(config.windRegions().size(), 2u);
  EXPECT_EQ(config.windRegions()[0].swirl_strength, 1.0);
  EXPECT_EQ(config.windRegions()[1].swirl_strength, 2.0);
  f.frames();
  EXPECT_TRUE(f.editorText("Region 1").has_value());
  EXPECT_FALSE(f.editorText("Region 2").has_value());
}

TEST(EditorLists, RulesAreNumberedRemovedAndLockedRulesStayPut) {
  EditorFixture f;
  f.useLiveSession();
  Config& config = f.config();
  auto& rules = config.flightManager().rules;
  rules.assign(3, editor::newPolicyRule());
  // Priorities 0, 1 and 2 identify the rules. Rule labels start at 1, so "Rule 2" is the one with
  // priority 1. Removing it leaves priorities 0 and 2, headers Rule 1 and Rule 2, and no Rule 3.
  for (std::size_t i = 0; i < 3; ++i) rules[i].priority = i;
  config.updateModified();
  f.guiContext.editorSection = 1;
  f.frames();
  ASSERT_TRUE(f.clickText("Policy Rules"));
  ASSERT_TRUE(f.clickText("Rule 2"));
  ASSERT_TRUE(f.clickText("Remove Rule"));
  ASSERT_EQ(rules.size(), 2u);
  EXPECT_EQ(rules[0].priority, 0u);
  EXPECT_EQ(rules[1].priority, 2u);
  f.frames();
  EXPECT_TRUE(f.editorText("Rule 2").has_value());
  EXPECT_FALSE(f.editorText("Rule 3").has_value());
  ASSERT_TRUE(f.clickText("Policy Rules"));

  // A locked event rule cannot be removed, even in an idle live session.
  auto& events = config.flightManager().event_rules;
  events.assign(2, editor::newEventRule());
  // Rule 1 is this locked rule. Its Remove click is ignored, and the button is drawn dimmed, with
  // alpha below 0.9.
  events[0].locked = true;
  config.updateModified();
  f.frames();
  ASSERT_TRUE(f.clickText("Event Rules"));
  ASSERT_TRUE(f.clickText("Rule 1"));
  ASSERT_TRUE(f.clickText("Remove Rule"));
  EXPECT_EQ(events.size(), 2u);
  const auto removeLabel = f.editorText("Remove Rule");
  ASSERT_TRUE(removeLabel.has_value());
  EXPECT_LT(removeLabel->alpha(), 0.9f);
}

TEST(EditorLists, WaypointsCanBeAddedDuringARunButNotRemoved) {
  struct Case {
    const char* name;
    SessionRunState state;
    bool loads;
    bool removes;
  };
  // Loading is allowed in every state except Stopped, and removal only while Idle.
  // waypointsHandled counts the loads that reach the session. Remove and then Remove all are
  // clicked, and only the Idle case must end with an empty list.
  const Case cases[] = {{"idle", SessionRunState::Idle, true, true},
                        {"running", SessionRunState::Running, true, false},
                        {"paused", SessionRunState::Paused, true, false},
                        {"stopped", SessionRunState::Stopped, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditorFixture f;
    editortest::StateSession& session = f.useStateSession(false, c.state);
    auto& waypoints = f.config().mission().waypoints;
    const std::size_t count = waypoints.size();
    ASSERT_GT(count, 0u);
    f.guiContext.editorSection = 4;
    f.frames();
    ASSERT_TRUE(f.clickText("Load Waypoint"));
    EXPECT_EQ(session.waypointsHandled, c.loads ? 1 : 0);
    ASSERT_TRUE(f.clickText("Remove"));
    ASSERT_TRUE(f.clickText("Remove all"));
    EXPECT_EQ(waypoints.empty(), c.removes) << waypoints.size();
  }
}

}  // namespace
}  // namespace aerovant::gui

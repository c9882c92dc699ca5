/*
 * Checks, for the four swipe directions, that the string constants of a show command and its hide
 * command agree, without starting a game or executing a command.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "ui/ui_swipe_down_tutorial_hide_command.h"
#include "ui/ui_swipe_down_tutorial_show_command.h"
#include "ui/ui_swipe_left_tutorial_hide_command.h"
#include "ui/ui_swipe_left_tutorial_show_command.h"
#include "ui/ui_swipe_right_tutorial_hide_command.h"
#include "ui/ui_swipe_right_tutorial_show_command.h"
#include "ui/ui_swipe_up_tutorial_hide_command.h"
#include "ui/ui_swipe_up_tutorial_show_command.h"

namespace {

// A hint's hide command removes the object its show command's template
// makes: the template "Prefabs/UI/<Name>" is loaded as the object <Name>.
TEST(SwipeHintCommands, EachHideRemovesWhatItsShowLoads) {
  struct Case {
    std::string_view path, name;
  };
  for (const Case& c : {
           // Each row must pair the two commands of one direction; a hint left out of this list
           // goes unchecked.
           Case{UISwipeUpTutorialShowCommand::PATH, UISwipeUpTutorialHideCommand::NAME},
           Case{UISwipeDownTutorialShowCommand::PATH, UISwipeDownTutorialHideCommand::NAME},
           Case{UISwipeLeftTutorialShowCommand::PATH, UISwipeLeftTutorialHideCommand::NAME},
           Case{UISwipeRightTutorialShowCommand::PATH, UISwipeRightTutorialHideCommand::NAME},
       }) {
    // The match is exact, case included: the name UISwipeUpTutorial requires the path
    // Prefabs/UI/UISwipeUpTutorial.
    EXPECT_EQ(std::string(c.path), "Prefabs/UI/" + std::string(c.name));
  }
}

}  // namespace

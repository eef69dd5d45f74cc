// The demo's scripted caller: it reads the password from the password box, with or without
// colour sequences around it, and answers its cues with it.
#include "door/sim/scripted_caller.h"

#include <gtest/gtest.h>

#include <string>

#include "sim/sim_line.h"
#include "sim/virtual_clock.h"

namespace rv {
namespace {

void send_all(SimLine& line, const std::string& bytes) {
  for (char c : bytes) line.send(static_cast<std::uint8_t>(c));
}

std::string colour(int fg) {
  return "\033[1m\033[" + std::to_string(fg) + "m\033[40m";
}

TEST(ScriptedCaller, ReadsThePasswordBetweenColourSequences) {
  VirtualClock clock;
  ScriptedCaller caller;
  SimLine line(clock, &caller);
  send_all(line, colour(33) + "\n\r   PASSWORD -------->" + colour(31) + " QWER " + colour(33) +
                     "<-------- PASSWORD\n\r\n\r");
  EXPECT_EQ(caller.password(), "QWER");
}

TEST(ScriptedCaller, ReadsThePlainPasswordBoxAndAnswersWithIt) {
  VirtualClock clock;
  ScriptedCaller caller;
  caller.on("PASSWORD?", "{password}\r", 100);
  SimLine line(clock, &caller);
  send_all(line, "PASSWORD --------> ZXCV <-------- PASSWORD\n\rEnter the PASSWORD?");
  EXPECT_EQ(caller.password(), "ZXCV");
  clock.advance(100);
  std::string answer;
  while (line.data_waiting()) answer.push_back(static_cast<char>(line.receive()));
  EXPECT_EQ(answer, "ZXCV\r");
  EXPECT_EQ(caller.cues_left(), 0u);
}

}  // namespace
}  // namespace rv

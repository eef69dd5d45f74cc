// Why a run ended on the caller's time limit, for the sysop: the local screen and standard
// error say the login time and the limit the drop file gave and the time now. A time that
// was already used up when the run started means the drop file is not this call's (kept
// from an earlier call, or made by hand): that is said with the fix, since such a drop file
// ends every run at once. The caller is sent nothing more, and the log lines stay as they are.
#include <cstdio>
#include <string>

#include "door/core/door.h"

namespace rv {

namespace {

std::string clock_text(int minutes_of_day) {
  minutes_of_day = ((minutes_of_day % 1440) + 1440) % 1440;
  char text[8];
  std::snprintf(text, sizeof text, "%02d:%02d", minutes_of_day / 60, minutes_of_day % 60);
  return text;
}

// Minutes left at hour:minute, as timer() counts them.
int minutes_left_at(const Door& d, int hour, int minute) {
  int hours = d.caller().log_hour + d.caller().limit_hour - hour;
  if (hour < d.caller().log_hour) hours -= 24;
  return hours * 60 + d.caller().log_min + d.caller().limit_min - minute;
}

}  // namespace

void Door::report_time_used_up() {
  const int login = caller_.log_hour * 60 + caller_.log_min;
  const int limit = caller_.limit_hour * 60 + caller_.limit_min;
  const std::string facts = "the drop file gives a login at " + clock_text(login) +
                            " and a time limit of " + std::to_string(limit) + " minute" +
                            (limit == 1 ? "" : "s") + " (up at " + clock_text(login + limit) +
                            "), and it is " +
                            clock_text(time_of_day_now.hour * 60 + time_of_day_now.minute);
  const bool at_start = minutes_left_at(*this, start_time.tm_hour, start_time.tm_min) <= 0;
  std::string text = "The caller's time is used up: " + facts + ". The run ends.";
  if (at_start)
    text +=
        " The time was up before the run began: the drop file must be the one the BBS wrote "
        "for this call, with its login time (a sample with the login time of now: "
        "rellavox-demo --sample-node DIR).";
  platform.screen.put("\r\n" + text + "\r\n");
  platform.std_out.report("rellavox: " + text);
}

}  // namespace rv

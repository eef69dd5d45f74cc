// Why a run ended on the caller's time limit, for the sysop: the local screen and standard
// error say the login time and the limit the drop file gave and the time now. A time that
// was already used up when the run started means the drop file is not this call's (kept
// from an earlier call, or made by hand): that is said with the fix, since such a drop file
// ends every run at once. The caller is sent nothing more, and the log lines stay as they are.
#include <cstdio>
#include <string>

#include "door/line/caller_line.h"

namespace rv {

namespace {

std::string clock_text(int minutes_of_day) {
  minutes_of_day = ((minutes_of_day % 1440) + 1440) % 1440;
  char text[8];
  std::snprintf(text, sizeof text, "%02d:%02d", minutes_of_day / 60, minutes_of_day % 60);
  return text;
}

// Minutes left at hour:minute, as timer() counts them.
int minutes_left_at(const CallerTerms& c, int hour, int minute) {
  int hours = c.log_hour + c.limit_hour - hour;
  if (hour < c.log_hour) hours -= 24;
  return hours * 60 + c.log_min + c.limit_min - minute;
}

}  // namespace

void CallerLine::report_time_used_up() {
  const CallerTerms c = run_.caller_terms();
  const int login = c.log_hour * 60 + c.log_min;
  const int limit = c.limit_hour * 60 + c.limit_min;
  const std::string facts = "the drop file gives a login at " + clock_text(login) +
                            " and a time limit of " + std::to_string(limit) + " minute" +
                            (limit == 1 ? "" : "s") + " (up at " + clock_text(login + limit) +
                            "), and it is " +
                            clock_text(time_of_day_now_.hour * 60 + time_of_day_now_.minute);
  const bool at_start = minutes_left_at(c, c.start_hour, c.start_min) <= 0;
  std::string text = "The caller's time is used up: " + facts + ". The run ends.";
  if (at_start)
    text +=
        " The time was up before the run began: the drop file must be the one the BBS wrote "
        "for this call, with its login time (a sample with the login time of now: "
        "rellavox-demo --sample-node DIR).";
  screen_.put("\r\n" + text + "\r\n");
  std_out_.report("rellavox: " + text);
}

}  // namespace rv

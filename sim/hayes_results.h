// Hayes result codes and how they look on the serial line: verbose "\r\nCONNECT 2400\r\n"
// (S3 and S4 around the text) or numeric "10\r". Numeric codes follow the common table
// (USR-style for the speeds and RINGING):
//   0 OK, 1 CONNECT, 2 RING, 3 NO CARRIER, 4 ERROR, 5 CONNECT 1200, 6 NO DIAL TONE, 7 BUSY,
//   8 NO ANSWER, 10 CONNECT 2400, 11 RINGING, 13 CONNECT 9600, 18 CONNECT 4800,
//   25 CONNECT 14400; a CONNECT at any other speed is 1 (verbose: "CONNECT <speed>").
// At X0 a CONNECT carries no speed ("CONNECT", 1), and so does a 300 bps one.
#pragma once

#include <string>

namespace rv {

enum class HayesResult {
  ok,
  connect,
  ring,
  no_carrier,
  error,
  no_dial_tone,
  busy,
  no_answer,
  ringing
};

// The verbose text of a result: "OK", "CONNECT 2400".
std::string result_text(HayesResult r, int speed, bool with_speed);
int result_number(HayesResult r, int speed, bool with_speed);
// The result as sent to the DTE.
std::string format_result(HayesResult r, int speed, bool with_speed, bool verbose, char cr,
                          char lf);

}  // namespace rv

// A sample callback history for the report's tests and the --history command's.
#pragma once

#include <string>

namespace rv::test {

// Runs of three nodes over two weeks, a hold and a limit line, a name with ESC and a byte
// above 127, an older format and a line that is none.
inline const std::string kSample =
    "RVH1|2026-12-20T19:02:11+01:00|COM1|node1|r1|hold|Ada Lovelace|217-555-1234||local||\n"
    "RVH1|2026-12-20T19:03:40+01:00|COM1|node1|r1|call|Ada Lovelace|217-555-1234|555-1234|local|"
    "validated|validated, access upgraded\n"
    "RVH1|2026-12-21T08:15:00+01:00|COM2|node2|r2|call|Bob \\e[2J\\x9B|312-555-9876|"
    "1-312-555-9876|long distance|busy|no carrier on callback\n"
    "RVH1|2026-12-21T08:10:00+01:00|COM2|node2|r3|call|Carol||||caller quit before the call|"
    "caller quit at the selection\n"
    "RVH1|2026-12-22T20:05:00+01:00|COM1|node1|r4|limit|Bob \\e[2J\\x9B|312-555-9876||"
    "long distance|limit reached|number called 3 times in 24 hours\n"
    "RVH1|2026-12-22T20:06:30+01:00|COM1|node1|r4|call|Bob \\e[2J\\x9B|312-555-9876||"
    "long distance|limit reached|caller picked a number that may not be called\n"
    "RVH1|2026-12-10T10:00:00+01:00|COM1|node1|r0|call|Old|555-0000|555-0000|local|validated|"
    "validated, access upgraded\n"
    "RVH2|a later format|\n"
    "not a line at all\n"
    "RVH1|2026-12-22T21:00:00+01:00|COM1|node1|r5|call|Dave|555-4321|555-4321|local|no carrier|"
    "no carrier on callback\n"
    "RVH1|2026-12-22T21:30:00+01:00|COM3|node3|r6|call|eve|555-7777|555-7777|local|no carrier|"
    "no carrier on callback\n"
    "RVH1|2026-12-22T21:31:00+01:00|COM3|node3|r7|call|Eve|555-7777|555-7777|local|validat";

}  // namespace rv::test

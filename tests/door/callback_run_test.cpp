// Whole runs through the door's run() against the emulated modem world, one per road a
// callback can take: what the modem received, what the caller saw, the log and the drop
// file.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <string_view>

#include "common/visible_text.h"
#include "harness/callback_world.h"

namespace rv::test {
namespace {

const std::vector<std::size_t> kUpgraded = {361, 373};  // flag A and the level's low byte
const char* kFarewellLocal = "\n\rReturning you to the BBS......\n\r";
const char* kFarewellHangUp =
    "\n\rTo preserve the sysop's phonebill, this call is being\n\rterminated.";

// The sample caller's data number 312-555-9876 is long distance; her home number
// 217-555-1234 is local.
void long_distance(CallbackWorld& w, const char* ld_string = "") {
  w.node.config.ld = 1;
  set_text(w.node.config.ld_string, ld_string);
  w.caller_calls_in("2");
}

PhoneNetwork& chicago(CallbackWorld& w) {
  return w.world.pcp().node("ILCHI")->phone();
}

// The network's report of the log-off, with the time the outdial session was open.
std::string log_off(const char* session) {
  return std::string("\\r\\nDISCONNECTED ") + session + "\\r\\n@\r\n";
}

// Runs `act` once `moment` holds, looking every 10 virtual ms.
void when(CallbackWorld& w, std::function<bool()> moment, std::function<void()> act) {
  // The pending timer holds the look; the look itself only a weak reference to it.
  auto look = std::make_shared<std::function<void()>>();
  std::weak_ptr<std::function<void()>> self = look;
  *look = [&w, moment, act, self] {
    if (moment()) return act();
    if (auto again = self.lock()) w.clock.schedule_in(10, [again] { (*again)(); });
  };
  w.clock.schedule_in(10, [look] { (*look)(); });
}

// The BBS's modem loses its call (the caller's, or the outdial network's) once the caller
// has received `text`.
void call_drops_after(CallbackWorld& w, const std::string& text) {
  when(
      w, [&w, text] { return w.caller.received().find(text) != std::string::npos; },
      [&w] { w.world.modem().lose_carrier_at(w.clock.now()); });
}

// The BBS's modem loses its call the moment the local screen shows `text` (which the door
// echoes as it sends it), in the middle of what the door is sending.
struct DropsWhenShown : ScreenObserver {
  DropsWhenShown(CallbackWorld& world, std::string shown) : w(world), text(std::move(shown)) {}
  void screen_changed() override {
    if (done || w.screen.text(1, 1, 80, 25).find(text) == std::string::npos) return;
    done = true;
    w.world.modem().lose_carrier_at(w.clock.now());
    w.clock.run_due();
  }
  CallbackWorld& w;
  std::string text;
  bool done = false;
};

void call_drops_when_shown(CallbackWorld& w, const std::string& text) {
  w.screen_watch = std::make_unique<DropsWhenShown>(w, text);
  w.screen.set_observer(w.screen_watch.get());
}

// The real file calls, except that the drop file's write-back finds the line gone: the
// call drops at that moment, and the write-back fails when `fails` is set.
struct LineDropsAtTheWriteBack : FileOps {
  LineDropsAtTheWriteBack(CallbackWorld& world, bool fails) : w(world), fail(fails) {}
  int open(const char* path, int flags, mode_t mode) override {
    // The first open for writing is the read at the start; the next one is the write-back.
    if (std::string_view(path).ends_with("EXITINFO.BBS") && (flags & O_ACCMODE) == O_RDWR &&
        ++opened_for_writing == 2) {
      w.world.modem().lose_carrier_at(w.clock.now());
      w.clock.run_due();
      if (fail) {
        errno = EIO;
        return -1;
      }
    }
    return real.open(path, flags, mode);
  }
  int create_exclusive(const char* path, mode_t mode) override {
    return real.create_exclusive(path, mode);
  }
  ssize_t read(int fd, void* data, std::size_t size) override { return real.read(fd, data, size); }
  ssize_t pread(int fd, void* data, std::size_t size, off_t offset) override {
    return real.pread(fd, data, size, offset);
  }
  int stat(const char* path, struct stat* st) override { return real.stat(path, st); }
  int set_blocking(int fd) override { return real.set_blocking(fd); }
  ssize_t write(int fd, const void* data, std::size_t size) override {
    return real.write(fd, data, size);
  }
  off_t seek(int fd, off_t offset, int whence) override { return real.seek(fd, offset, whence); }
  int fstat(int fd, struct stat* st) override { return real.fstat(fd, st); }
  int ftruncate(int fd, off_t length) override { return real.ftruncate(fd, length); }
  int fsync(int fd) override { return real.fsync(fd); }
  int fchown(int fd, uid_t owner, gid_t group) override { return real.fchown(fd, owner, group); }
  int fchmod(int fd, mode_t mode) override { return real.fchmod(fd, mode); }
  int close(int fd) override { return real.close(fd); }
  int rename(const char* from, const char* to) override { return real.rename(from, to); }
  int unlink(const char* path) override { return real.unlink(path); }
  int open_directory(const char* path) override { return real.open_directory(path); }
  int lock(int fd, FileLock kind) override { return real.lock(fd, kind); }

  CallbackWorld& w;
  bool fail;
  int opened_for_writing = 0;
  FileOps& real = system_file_ops();
};

void line_drops_at_the_write_back(CallbackWorld& w, bool fails) {
  w.files = std::make_unique<LineDropsAtTheWriteBack>(w, fails);
  w.setup().files = w.files.get();
}

struct Road {
  const char* name;
  std::function<void(CallbackWorld&)> setup;
  EndReason why;
  std::vector<std::string> modem_lines;  // what the BBS's modem received
  std::string log;
  bool upgraded;
  std::string caller_saw_last = "";  // the end of what the caller received, when it matters
  std::int64_t over_by_ms = 0;       // when not 0: the run has ended by this virtual time
  std::string sent_last = "";        // the end of what the door sent on its line, when it matters
};

void PrintTo(const Road& r, std::ostream* os) {
  *os << r.name;
}

class Roads : public ::testing::TestWithParam<Road> {};

TEST_P(Roads, ModemLinesLogAndDropFile) {
  const Road& r = GetParam();
  CallbackWorld w;
  r.setup(w);
  EXPECT_EQ(w.run(), 0);
  EXPECT_EQ(w.why(), r.why);
  EXPECT_EQ(w.modem_lines(), r.modem_lines);
  EXPECT_EQ(w.log(), r.log);
  EXPECT_EQ(w.changed_drop_bytes(), r.upgraded ? kUpgraded : std::vector<std::size_t>{});
  if (r.upgraded) {
    EXPECT_EQ(w.drop_byte(361), 0x01);
    EXPECT_EQ(w.drop_byte(373), 50);
    EXPECT_EQ(w.drop_byte(374), 0);
  }
  if (!r.caller_saw_last.empty()) {
    EXPECT_TRUE(w.caller.received().ends_with(r.caller_saw_last)) << w.caller.received();
  }
  if (r.over_by_ms != 0) {
    EXPECT_LE(w.clock.now_ms(), r.over_by_ms);
  }
  if (!r.sent_last.empty()) {
    EXPECT_TRUE(w.line->sent().ends_with(r.sent_last)) << printable(w.line->sent());
  }
  if (HasFailure()) std::cout << w.world.describe() << "\n" << w.line->journal(true);
}

const std::vector<std::string> kPrepare = {"AT&FE0V1X4&C1&D2", "ATM0H1", "ATH0"};
std::vector<std::string> prepare_and(std::vector<std::string> more) {
  std::vector<std::string> all = kPrepare;
  all.insert(all.end(), more.begin(), more.end());
  return all;
}

INSTANTIATE_TEST_SUITE_P(
    Callback, Roads,
    ::testing::Values(
        Road{"LocalSuccess",
             [](CallbackWorld& w) {
               w.caller_calls_in("1");
               w.caller_answers_at("555-1234");
               w.caller_types_the_password();
             },
             EndReason::validated, prepare_and({"ATDT555-1234"}),
             "Carrier dropped properly.\r\nValidation successful, access upgraded.\r\n", true,
             kFarewellLocal},
        Road{"HomeAreaToll",
             [](CallbackWorld& w) {
               w.node.drop.user.home_phone = "217-777-1234";
               w.node.config.ld = 1;
               w.caller_calls_in("1");
               w.caller_answers_at("1-777-1234");
               w.caller_types_the_password();
             },
             EndReason::validated, prepare_and({"ATDT1-777-1234"}),
             "Carrier dropped properly.\r\nValidation successful, access upgraded.\r\n", true,
             kFarewellHangUp},
        Road{"OtherAreaWithLdString",
             [](CallbackWorld& w) {
               long_distance(w, "ATX4DT9,");
               w.caller_answers_at("9,1-312-555-9876");
               w.caller_types_the_password();
             },
             EndReason::validated, prepare_and({"ATX4DT9,1-312-555-9876"}),
             "Carrier dropped properly.\r\nValidation successful, access upgraded.\r\n", true,
             kFarewellHangUp},
        Road{"OtherAreaWithoutLdString",
             [](CallbackWorld& w) {
               long_distance(w);
               w.caller_answers_at("1-312-555-9876");
               w.caller_types_the_password();
             },
             EndReason::validated, prepare_and({"ATDT1-312-555-9876"}),
             "Carrier dropped properly.\r\nValidation successful, access upgraded.\r\n", true,
             kFarewellHangUp},
        Road{"Busy",
             [](CallbackWorld& w) {
               w.caller_calls_in("1");
               w.world.phone().add("555-1234", Answer::busy());
             },
             EndReason::no_carrier_on_callback, prepare_and({"ATDT555-1234"}),
             "Carrier dropped properly.\r\nNo carrier present on callback.\r\n\r\n", false},
        Road{"NoAnswer",
             [](CallbackWorld& w) {
               w.caller_calls_in("1");
               w.world.phone().add("555-1234", Answer::never());
             },
             EndReason::no_carrier_on_callback, prepare_and({"ATDT555-1234"}),
             "Carrier dropped properly.\r\nNo carrier present on callback.\r\n\r\n", false},
        Road{"NoDialTone",
             [](CallbackWorld& w) {
               w.caller_calls_in("1");
               w.world.phone().set_dial_tone(false);
             },
             EndReason::no_carrier_on_callback, prepare_and({"ATDT555-1234"}),
             "Carrier dropped properly.\r\nNo carrier present on callback.\r\n\r\n", false},
        Road{"CallerWhoDoesNotHangUp",
             [](CallbackWorld& w) {
               w.caller_calls_in("1");
               w.world.modem().set_hang_up_fails();
             },
             EndReason::could_not_disconnect,
             {"+++", "ATH0"},
             "Could not disconnect user.\r\n",
             false,
             "\n\r\a\aERROR disconnecting, please hang up your modem!\n\r"},
        Road{"ThreeWrongPasswordsLocal",
             [](CallbackWorld& w) {
               w.caller_calls_in("1");
               w.caller_answers_at("555-1234");
               w.caller_types({"AAAA\r", "BBBB\r", "CCCC\r"});
             },
             EndReason::password_failed, prepare_and({"ATDT555-1234"}),
             "Carrier dropped properly.\r\nPassword Error Try #0\r\nPassword Error Try #1\r\n"
             "Password Error Try #2\r\nPassword failure.\r\n",
             false, kFarewellLocal},
        Road{"ThreeWrongPasswordsLongDistance",
             [](CallbackWorld& w) {
               long_distance(w);
               w.caller_answers_at("1-312-555-9876");
               w.caller_types({"AAAA\r", "BBBB\r", "CCCC\r"});
             },
             EndReason::password_failed, prepare_and({"ATDT1-312-555-9876"}),
             "Carrier dropped properly.\r\nPassword Error Try #0\r\nPassword Error Try #1\r\n"
             "Password Error Try #2\r\nPassword failure.\r\n",
             false, kFarewellHangUp},
        Road{"TwoMinutePauseInTheEntry",
             [](CallbackWorld& w) {
               w.caller_calls_in("1");
               w.caller_answers_at("555-1234");
               w.caller.on("Please enter the PASSWORD? ", "{password}", 1000);
               // Nothing more for two minutes; the warning comes, then the CR.
               w.caller.on("Hey!!  Where are you ???", "\r", 5000);
             },
             EndReason::validated, prepare_and({"ATDT555-1234"}),
             "Carrier dropped properly.\r\nValidation successful, access upgraded.\r\n", true},
        Road{"DropFileCannotBeWritten",
             [](CallbackWorld& w) {
               // The drop file is cut short while the door dials (it was read at the start).
               w.clock.schedule_at(20000, [&w] {
                 std::string drop = w.dir.read("EXITINFO.BBS");
                 w.dir.write("EXITINFO.BBS", drop.substr(0, 370));
               });
               w.caller_calls_in("1");
               w.caller_answers_at("555-1234");
               w.caller_types_the_password();
             },
             EndReason::upgrade_not_written, prepare_and({"ATDT555-1234"}),
             "Carrier dropped properly.\r\nValidation successful, but EXITINFO.BBS could not be "
             "updated: the file is too short to hold the flags and the level\r\n",
             false, kFarewellLocal},
        Road{"PursuitSuccess",
             [](CallbackWorld& w) {
               pursuit(w);
               chicago(w).add("9,555-9876", Answer::after_rings(2, w.caller));
               w.caller_types_the_password();
             },
             // The log-off drops the line: no farewell follows it.
             EndReason::validated, prepare_and({"ATDT555-0000"}),
             "Carrier dropped properly.\r\nValidation successful, access upgraded.\r\n" +
                 log_off("00:00:25"),
             true, "\n\rCall Back Anytime!  Bye!\n\r", 0, "hang\r\n"},
        // The upgrade is written as soon as the password is right: a network that hangs up
        // as the log-off begins, or a line that is gone when the drop file is written,
        // costs no validation, and the log says what happened.
        Road{"PursuitNetworkHangsUpAtTheLogOff",
             [](CallbackWorld& w) {
               pursuit(w);
               chicago(w).add("9,555-9876", Answer::after_rings(2, w.caller));
               w.caller_types_the_password();
               call_drops_after(w, "\n\rCall Back Anytime!  Bye!\n\r");
             },
             EndReason::validated, prepare_and({"ATDT555-0000"}),
             "Carrier dropped properly.\r\nValidation successful, access upgraded.\r\n"
             "Carrier dropped during transmit cycle.\r\n",
             true},
        Road{"PursuitLineGoneAtTheWriteBack",
             [](CallbackWorld& w) {
               pursuit(w);
               chicago(w).add("9,555-9876", Answer::after_rings(2, w.caller));
               w.caller_types_the_password();
               line_drops_at_the_write_back(w, false);
             },
             EndReason::validated, prepare_and({"ATDT555-0000"}),
             "Carrier dropped properly.\r\nValidation successful, access upgraded.\r\n"
             "Carrier dropped during transmit cycle.\r\n",
             true},
        Road{"PursuitWriteBackFailsWithTheLineGone",
             [](CallbackWorld& w) {
               pursuit(w);
               chicago(w).add("9,555-9876", Answer::after_rings(2, w.caller));
               w.caller_types_the_password();
               line_drops_at_the_write_back(w, true);
             },
             EndReason::upgrade_not_written, prepare_and({"ATDT555-0000"}),
             "Carrier dropped properly.\r\nValidation successful, but EXITINFO.BBS could not be "
             "updated: open failed: Input/output error\r\n"
             "Carrier dropped during transmit cycle.\r\n",
             false},
        Road{"CallerHangsUpAsThePasswordIsRight",
             [](CallbackWorld& w) {
               w.caller_calls_in("1");
               w.caller_answers_at("555-1234");
               w.caller_types_the_password();
               // Her line drops while "Password correct." goes out.
               call_drops_when_shown(w, "Password co");
             },
             EndReason::validated, prepare_and({"ATDT555-1234"}),
             "Carrier dropped properly.\r\nValidation successful, access upgraded.\r\n"
             "Carrier dropped during transmit cycle.\r\n",
             true},
        // Every end while the outdial session is open logs off first.
        Road{"PursuitEscAtThePasswordPrompt",
             [](CallbackWorld& w) {
               pursuit(w);
               chicago(w).add("9,555-9876", Answer::after_rings(2, w.caller));
               when(
                   w,
                   [&w] {
                     return w.caller.received().find("Please enter the PASSWORD? ") !=
                            std::string::npos;
                   },
                   [&w] { w.keyboard.type("\x1b", w.clock.now() + 1000); });
             },
             EndReason::local_esc, prepare_and({"ATDT555-0000"}),
             "Carrier dropped properly.\r\n" + log_off("00:00:23"), false, "", 0, "hang\r\n"},
        Road{"PursuitTimeLimitAtThePasswordPrompt",
             [](CallbackWorld& w) {
               pursuit(w);
               w.node.drop.login_time = "19:06";  // her hour is up at 20:06
               chicago(w).add("9,555-9876", Answer::after_rings(2, w.caller));
             },
             EndReason::time_limit, prepare_and({"ATDT555-0000"}),
             "Carrier dropped properly.\r\n" + log_off("00:00:28"), false},
        Road{"PursuitOutdialModemRefusesItsReset",
             [](CallbackWorld& w) {
               pursuit(w);
               w.world.pcp().node("ILCHI")->modem().error_next(4);
               chicago(w).add("9,555-9876", Answer::after_rings(2, w.caller));
             },
             EndReason::modem_refused, prepare_and({"ATDT555-0000"}),
             "Carrier dropped properly.\r\nModem would not accept command\r\n" + log_off("00:00:08"),
             false},
        Road{"PursuitRefused", [](CallbackWorld& w) { pursuit(w).set_refuse(); },
             EndReason::pcp_refused, prepare_and({"ATDT555-0000"}),
             "Carrier dropped properly.\r\n\\r\\nILCHI REFUSED\\r\\n@\r\n" + log_off("00:00:00"),
             false},
        // A NUL in a network reply: the reply is searched and logged whole.
        Road{"PursuitConnectAfterANul",
             [](CallbackWorld& w) {
               pursuit(w).set_reply_lead(PcpCore::Step::password, std::string(1, '\0'));
               chicago(w).add("9,555-9876", Answer::after_rings(2, w.caller));
               w.caller_types_the_password();
             },
             EndReason::validated, prepare_and({"ATDT555-0000"}),
             "Carrier dropped properly.\r\nValidation successful, access upgraded.\r\n" +
                 log_off("00:00:25"),
             true},
        // The outdial modem's answers come padded with a NUL after each CR: the words
        // after the NUL still count (RINGING, then CONNECT).
        Road{"PursuitOutdialAnswersPaddedWithNuls",
             [](CallbackWorld& w) {
               pursuit(w).set_pad_after_cr(std::string(1, '\0'));
               chicago(w).add("9,555-9876", Answer::after_rings(2, w.caller));
               w.caller_types_the_password();
             },
             EndReason::validated, prepare_and({"ATDT555-0000"}),
             "Carrier dropped properly.\r\nValidation successful, access upgraded.\r\n" +
                 log_off("00:00:25"),
             true},
        Road{"PursuitRefusalAfterANulIsLoggedWhole",
             [](CallbackWorld& w) {
               pursuit(w).set_refuse();
               w.world.pcp().set_reply_lead(PcpCore::Step::password, std::string("\0\0", 2));
             },
             EndReason::pcp_refused, prepare_and({"ATDT555-0000"}),
             "Carrier dropped properly.\r\n\\x00\\x00\\r\\nILCHI REFUSED\\r\\n@\r\n" +
                 log_off("00:00:00"),
             false},
        Road{"PursuitOneLetterPasswordEchoedInLowerCase",
             [](CallbackWorld& w) {
               pursuit(w).set_echo_password(true, true);
               set_text(w.node.config.pcp_pass, "E");  // not the network's: refused
             },
             EndReason::pcp_refused, prepare_and({"ATDT555-0000"}),
             // The echo is masked; the E of other words is not.
             "Carrier dropped properly.\r\n*\\r\\n\\r\\nINVALID PASSWORD\\r\\n@\r\n" +
                 log_off("00:00:00"),
             false},
        Road{"PursuitFourRings",
             [](CallbackWorld& w) {
               pursuit(w);
               chicago(w).add("9,555-9876", Answer::after_rings(6, w.caller));
             },
             EndReason::pcp_no_answer, prepare_and({"ATDT555-0000"}),
             "Carrier dropped properly.\r\n" + log_off("00:00:27"), false},
        Road{"PursuitClockRunsOut",
             [](CallbackWorld& w) {
               pursuit(w);
               chicago(w).add("9,555-9876", Answer::after_rings(2, w.caller));
               w.caller_types({"AAAA\r"});  // then nothing more
             },
             EndReason::pcp_clock_expired, prepare_and({"ATDT555-0000"}),
             "Carrier dropped properly.\r\nPassword Error Try #0\r\n" + log_off("00:01:13"), false},
        Road{"CallerHangsUpAtThePrompt",
             [](CallbackWorld& w) {
               w.caller_calls_in("1");
               w.caller_answers_at("555-1234");
               w.caller.on("Please enter the PASSWORD? ", "", 2000, true);
             },
             EndReason::carrier_lost, prepare_and({"ATDT555-1234"}),
             "Carrier dropped properly.\r\n", false},
        Road{"ModemRefusesThreeTimesThenTakesTheLine",
             [](CallbackWorld& w) {
               w.caller_calls_in("1");
               w.caller_answers_at("555-1234");
               w.caller_types_the_password();
               w.world.modem().error_next(3);
             },
             EndReason::validated,
             {"AT&FE0V1X4&C1&D2", "AT&FE0V1X4&C1&D2", "AT&FE0V1X4&C1&D2", "AT&FE0V1X4&C1&D2",
              "ATM0H1", "ATH0", "ATDT555-1234"},
             "Carrier dropped properly.\r\nValidation successful, access upgraded.\r\n",
             true},
        Road{"ModemRefusesFourTimes",
             [](CallbackWorld& w) {
               w.caller_calls_in("1");
               w.world.modem().error_next(4);
             },
             EndReason::modem_refused,
             {"AT&FE0V1X4&C1&D2", "AT&FE0V1X4&C1&D2", "AT&FE0V1X4&C1&D2", "AT&FE0V1X4&C1&D2", "@",
              "D", "hang"},
             // The modem ignores D.
             "Carrier dropped properly.\r\nModem would not accept command\r\n\r\n",
             false},
        Road{"RingComesInBeforeTheDial",
             [](CallbackWorld& w) {
               w.caller_calls_in("1");
               w.caller_answers_at("555-1234");
               w.caller_types_the_password();
               // Someone calls the BBS in the pause between the hang-up line and the dial.
               w.clock.schedule_at(45500, [&w] { w.world.modem().ring_in(w.someone_else, 1); });
             },
             EndReason::validated, prepare_and({"ATDT555-1234"}),
             "Carrier dropped properly.\r\nValidation successful, access upgraded.\r\n", true,
             kFarewellLocal},
        Road{"RingingBeforeTheConnect",
             [](CallbackWorld& w) {
               w.caller_calls_in("1");
               w.world.modem().set_report_ringing();
               w.caller_answers_at("555-1234", 4);
               w.caller_types_the_password();
             },
             EndReason::validated, prepare_and({"ATDT555-1234"}),
             "Carrier dropped properly.\r\nValidation successful, access upgraded.\r\n", true,
             kFarewellLocal},
        Road{"CarrierReportedLate",
             [](CallbackWorld& w) {
               w.caller_calls_in("1");
               // A network serial server that reports carrier detect 1.5 s after the data.
               w.world.modem().set_carrier_report_delay(1500);
               w.caller_answers_at("555-1234");
               w.caller_types_the_password();
             },
             EndReason::validated, prepare_and({"ATDT555-1234"}),
             "Carrier dropped properly.\r\nValidation successful, access upgraded.\r\n", true,
             kFarewellLocal},
        Road{"PursuitIndialCarrierReportedLate",
             [](CallbackWorld& w) {
               pursuit(w);
               w.world.modem().set_carrier_report_delay(1500);
               w.world.modem().set_report_ringing();  // and the indial rings first
               chicago(w).add("9,555-9876", Answer::after_rings(2, w.caller));
               w.caller_types_the_password();
             },
             EndReason::validated, prepare_and({"ATDT555-0000"}),
             "Carrier dropped properly.\r\nValidation successful, access upgraded.\r\n" +
                 log_off("00:00:25"),
             true, "", 0, "hang\r\n"},
        Road{"AnswerBytesComeSlowly",
             [](CallbackWorld& w) {
               w.caller_calls_in("1");
               w.world.modem().set_byte_gap(300);
               w.caller_answers_at("555-1234");
               w.caller_types_the_password();
             },
             EndReason::validated, prepare_and({"ATDT555-1234"}),
             "Carrier dropped properly.\r\nValidation successful, access upgraded.\r\n", true,
             kFarewellLocal},
        Road{"ModemStreamsNulsWithoutALineEnd",
             [](CallbackWorld& w) {
               w.caller_calls_in("1");
               // From before the first command on, a NUL every 100 ms for two and a half
               // minutes: the answer to it never ends, and its 60 s do not start again.
               w.clock.schedule_at(8000, [&w] {
                 w.world.modem().set_silent();
                 w.world.modem().babble_at(8000, 158000, 0, 100);
               });
             },
             EndReason::command_timeout,
             {"AT&FE0V1X4&C1&D2"},
             "Carrier dropped properly.\r\nCommand time out, waiting for input\r\n",
             false, "", 8750 + 60000},
        Road{"NetworkPortClosesDuringTheDial",
             [](CallbackWorld& w) {
               w.caller_calls_in("1");
               w.caller_answers_at("555-1234");
               w.caller_types_the_password();
               // The dial goes out at 47.5 s; the server's connection closes at 50 s.
               w.line->close_at(50000);
             },
             EndReason::carrier_lost, prepare_and({"ATDT555-1234"}),
             "Carrier dropped properly.\r\n", false, "", 50000},
        Road{"SilentModem",
             [](CallbackWorld& w) {
               w.caller_calls_in("1");
               w.clock.schedule_at(8000, [&w] { w.world.modem().set_silent(); });
             },
             EndReason::command_timeout,
             {"AT&FE0V1X4&C1&D2"},
             "Carrier dropped properly.\r\nCommand time out, waiting for input\r\n",
             false}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Records every text the local screen ever showed.
struct ScreenHistory : ScreenObserver {
  explicit ScreenHistory(Screen& s) : screen(s) { screen.set_observer(this); }
  ~ScreenHistory() override { screen.set_observer(nullptr); }
  void screen_changed() override {
    std::string now = screen.text(1, 1, 80, 25);
    if (seen.empty() || seen.back() != now) seen.push_back(now);
  }
  bool ever_showed(const std::string& text) const {
    for (const std::string& s : seen)
      if (s.find(text) != std::string::npos) return true;
    return false;
  }
  Screen& screen;
  std::vector<std::string> seen;
};

// The network's dialogue fails before the login (no TERMINAL, no prompt, no address
// prompt): the network call is hung up on each of these ends, so the BBS's modem is not
// left on line to the network, which bills the call.
TEST(CallbackRun, OutdialDialogueThatFailsHangsUpTheNetworkCall) {
  struct Case {
    PcpCore::Step step;
    EndReason why;
  };
  for (const Case& c : {Case{PcpCore::Step::terminal, EndReason::pcp_no_terminal},
                        Case{PcpCore::Step::prompt, EndReason::pcp_no_prompt},
                        Case{PcpCore::Step::address, EndReason::pcp_no_connect_prompt}}) {
    CallbackWorld w;
    // A reply past the 198 bytes collected: the word looked for is not among them.
    pursuit(w).set_long_reply(c.step, 300);
    EXPECT_EQ(w.run(), 0);
    EXPECT_EQ(w.why(), c.why);
    EXPECT_EQ(w.log(), "Carrier dropped properly.\r\n");
    EXPECT_EQ(w.modem_lines(), prepare_and({"ATDT555-0000"}));
    EXPECT_FALSE(w.world.modem().call_up()) << to_string(c.why) << "\n" << w.world.describe();
    EXPECT_FALSE(w.world.modem().core().off_hook()) << to_string(c.why);
    EXPECT_TRUE(w.line->dtr()) << to_string(c.why);
  }
}

// ESC on the local keyboard at the selection, before any callback: the call is the
// caller's own, to the BBS. Even with long-distance callbacks allowed and a first number
// that is not local, she is sent back to the BBS on line; nothing is hung up or dialed.
TEST(CallbackRun, EscAtTheSelectionLeavesTheCallerOnLineWithTheBbs) {
  CallbackWorld w;
  w.node.drop.user.home_phone = "312-555-9876";  // long distance
  w.node.config.ld = 1;
  w.caller_calls_in("1");
  when(
      w,
      [&w] { return w.caller.received().find("Select number for callback?") != std::string::npos; },
      [&w] { w.keyboard.type("\x1b", w.clock.now() + 500); });
  EXPECT_EQ(w.run(), 0);
  EXPECT_EQ(w.why(), EndReason::local_esc);
  EXPECT_TRUE(w.caller.received().ends_with(kFarewellLocal)) << w.caller.received();
  EXPECT_EQ(w.caller.received().find("phonebill"), std::string::npos);
  EXPECT_TRUE(w.modem_lines().empty());
  EXPECT_TRUE(w.line->control_changes().empty()) << w.line->journal(true);
  EXPECT_TRUE(w.world.modem().call_up());
  EXPECT_EQ(w.log(), "");
}

// The outdial session's line drops at the password prompt: nothing is left to log off
// from, and the door drops DTR so the call is surely over (a carrier report alone may have
// been lost).
TEST(CallbackRun, OutdialLineLostAtThePromptIsHungUp) {
  CallbackWorld w;
  pursuit(w);
  chicago(w).add("9,555-9876", Answer::after_rings(2, w.caller));
  std::int64_t lost_at = -1;
  when(
      w,
      [&w] { return w.caller.received().find("Please enter the PASSWORD? ") != std::string::npos; },
      [&] {
        lost_at = w.clock.now() + 1000;
        w.world.modem().lose_carrier_at(lost_at);
      });
  EXPECT_EQ(w.run(), 0);
  EXPECT_EQ(w.why(), EndReason::carrier_lost);
  EXPECT_EQ(w.log(), "Carrier dropped properly.\r\n");
  EXPECT_EQ(w.modem_lines(), prepare_and({"ATDT555-0000"}));
  ASSERT_GE(lost_at, 0);
  bool dropped_after = false;
  for (const auto& c : w.line->control_changes())
    if (c.at_ms >= lost_at && !c.dtr) dropped_after = true;
  EXPECT_TRUE(dropped_after) << w.line->journal(true);
}

// A network that echoes what it is sent: the password it echoes is shown and logged as
// asterisks, and the rest of its reply as it came.
TEST(CallbackRun, EchoedOutdialPasswordNeverReachesTheScreenOrTheLog) {
  CallbackWorld w;
  ScreenHistory history(w.screen);
  PcpNetwork& pcp = pursuit(w);
  pcp.set_echo_password();
  pcp.set_refuse();
  EXPECT_EQ(w.run(), 0);
  EXPECT_EQ(w.why(), EndReason::pcp_refused);
  EXPECT_FALSE(history.ever_showed("SECRET"));
  EXPECT_TRUE(history.ever_showed("******"));
  EXPECT_EQ(w.log().find("SECRET"), std::string::npos) << w.log();
  EXPECT_NE(w.log().find("******"), std::string::npos) << w.log();
  EXPECT_NE(w.log().find("REFUSED"), std::string::npos) << w.log();
}

// The caller's password box and the outdial's seconds: the caller is told how many of the
// 65 seconds are left before the first prompt.
TEST(CallbackRun, OutdialCallerIsToldTheSecondsLeft) {
  CallbackWorld w;
  pursuit(w);
  chicago(w).add("9,555-9876", Answer::after_rings(2, w.caller));
  w.caller_types_the_password();
  w.run();
  const std::string& got = w.caller.received();
  const auto at = got.find("seconds left!  Hurry!");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(got.substr(got.rfind("You have ", at), at - got.rfind("You have ", at)),
            "You have 51 ");
  EXPECT_TRUE(got.find("\n\rCall Back Anytime!  Bye!\n\r") != std::string::npos);
}

}  // namespace
}  // namespace rv::test

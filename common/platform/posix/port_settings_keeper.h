// The serial port's settings as found, kept where a signal handler can put them back: a
// run that is ended at once (a second stop signal) leaves the port as the BBS set it, as
// an orderly close does. Fixed storage for a few ports; put_back_port_settings_now() is
// async-signal-safe (tcsetattr only).
#pragma once

#include <termios.h>

namespace rv {

// Keeps the settings that closing descriptor fd puts back.
void keep_port_settings(int fd, const termios& settings);
// The descriptor is closing (its own close puts them back).
void forget_port_settings(int fd);
// Async-signal-safe: every kept port gets its settings back.
void put_back_port_settings_now();

}  // namespace rv
